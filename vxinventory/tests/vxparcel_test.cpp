// Parcel records, landmarks with the region-handle cache, economy data, friendships and object categories.
#include "vxeconomy.h"
#include "vxlandmark.h"
#include "vxobjectcategory.h"
#include "vxparcel.h"
#include "vxrelationship.h"
#include "vxsaleinfo.h"

#include "vxframetimer.h"
#include "vxinventorytestutil.h"
#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxsdutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const VXUUID OWNER("22222222-2222-2222-2222-222222222222");
const VXUUID AGENT("44444444-4444-4444-4444-444444444444");
const VXUUID GROUP("33333333-3333-3333-3333-333333333333");
const VXUUID REGION("55555555-6666-7777-8888-999999999999");

VXUUID nthID(int n)
{
    VXUUID id;
    id.set("00000000-0000-0000-0000-" + std::string(12 - std::to_string(n + 1).size(), '0') + std::to_string(n + 1));
    return id;
}

void buildProperties(VXMessageSystem* msg, const VXParcel& parcel, bool media, bool linkSharing)
{
    msg->newMessage("ParcelProperties");
    msg->nextBlock("ParcelData");
    msg->addS32("LocalID", 7);
    parcel.packMessage(msg);
    msg->addBOOL("SeeAVs", false);
    msg->addBOOL("AnyAVSounds", true);
    msg->addBOOL("GroupAVSounds", false);
    if (media)
    {
        msg->nextBlock("MediaData");
        msg->addString("MediaDesc", "Movie");
        msg->addString("MediaType", "video/mp4");
        msg->addS32("MediaWidth", 640);
        msg->addS32("MediaHeight", 480);
        msg->addU8("MediaLoop", 0);
    }
    if (linkSharing)
    {
        msg->nextBlock("MediaLinkSharing");
        msg->addString("MediaCurrentURL", "http://example.invalid/now");
        msg->addU8("MediaAllowNavigate", 0);
        msg->addU8("MediaPreventCameraZoom", 1);
        msg->addF32("MediaURLTimeout", 2.5f);
    }
}
} // namespace

TEST(VXParcelTest, NewRecordAndSetters)
{
    VXParcel parcel;
    EXPECT_EQ(parcel.getParcelFlags(), 0x7E00044Bu);
    EXPECT_EQ(parcel.getSalePrice(), 10000);
    EXPECT_EQ(parcel.getPassPrice(), 10);
    EXPECT_EQ(parcel.getPassHours(), 1.f);
    EXPECT_EQ(parcel.getLocalID(), -1);
    EXPECT_EQ(parcel.getStatus(), -1);
    EXPECT_EQ(parcel.getEnvironmentVersion(), -2);
    EXPECT_EQ(parcel.getLandingType(), 1);
    EXPECT_EQ(parcel.getMediaLoop(), 1);
    EXPECT_EQ(parcel.getMediaAllowNavigate(), 1);
    EXPECT_TRUE(parcel.getSeeAVs() && parcel.getAllowAnyAVSounds() && parcel.getAllowGroupAVSounds());
    EXPECT_EQ(parcel.getCenterpoint().mV[0], 0.f);
    EXPECT_EQ(parcel.getCenterpoint().mV[2], 0.f);

    parcel.setName("Caf\xC3\xA9\tBar");
    EXPECT_EQ(parcel.getName(), "Caf??"
                                "?Bar");
    parcel.setMediaType("");
    EXPECT_EQ(parcel.getMediaType(), "");
    parcel.setMediaURL("http://example.invalid/");
    parcel.setMediaType("");
    EXPECT_EQ(parcel.getMediaType(), "video/vnd.aervale.qt.legacy");
    parcel.setDesc("ok \xC3\xA9");
    EXPECT_EQ(parcel.getDesc(), "ok \xC3\xA9");

    parcel.setArea(1024, 15000);
    EXPECT_EQ(parcel.getMaxPrimCapacity(), 234);
    parcel.init(VXUUID::null, false, false, false, 0, 0, 1, 512, 0, 1.f);
    EXPECT_EQ(parcel.getTotalRent(), 0);
    parcel.setDiscountRate(0.5f);
    EXPECT_EQ(parcel.getTotalRent(), 256);

    EXPECT_EQ(category_string_to_category("rental"), VXParcel::C_RENTAL);
    vxtest::LogCapture log;
    EXPECT_EQ(VXParcel::getCategoryFromString("Rental"), VXParcel::C_NONE);
    EXPECT_TRUE(log.contains("Parcel category outside of possibilities Rental"));
    EXPECT_EQ(VXParcel::getCategoryUIString(VXParcel::C_ANY), "Any");
    EXPECT_EQ(VXParcel::getCategoryString(VXParcel::ECategory(15)), "none");
}

TEST(VXParcelTest, ModifyRights)
{
    VXParcel parcel;
    parcel.init(OWNER, false, false, false, 0, 0, 0, 0, 0, 1.f);
    parcel.setGroupID(GROUP);
    EXPECT_TRUE(parcel.allowModifyBy(VXUUID::null, VXUUID::null));
    EXPECT_TRUE(parcel.allowModifyBy(OWNER, VXUUID::null));
    EXPECT_TRUE(parcel.getParcelFlag(PF_CREATE_GROUP_OBJECTS)) << "on for a new parcel";
    parcel.setParcelFlag(PF_CREATE_GROUP_OBJECTS, false);
    EXPECT_FALSE(parcel.allowModifyBy(AGENT, GROUP));
    parcel.setParcelFlag(PF_CREATE_GROUP_OBJECTS, true);
    EXPECT_TRUE(parcel.allowModifyBy(AGENT, GROUP));
    EXPECT_FALSE(parcel.allowModifyBy(AGENT, VXUUID::null));
    parcel.setParcelFlag(PF_CREATE_OBJECTS, true);
    EXPECT_TRUE(parcel.allowModifyBy(AGENT, VXUUID::null));
}

TEST(VXParcelTest, AccessListsAndExperienceKeys)
{
    VXParcel parcel;
    parcel.init(OWNER, true, false, false, 0, 0, 0, 0, 0, 1.f);
    EXPECT_FALSE(parcel.addToAccessList(OWNER, 0));
    struct Step
    {
        int32_t time;
        bool added;
        int32_t stored;
    } steps[] = {{0, true, 0}, {100, false, 0}, {0, true, 0}};
    for (const Step& s : steps)
    {
        EXPECT_EQ(parcel.addToBanList(AGENT, s.time), s.added);
        EXPECT_EQ(parcel.getBanList().at(AGENT).mTime, s.stored);
    }
    parcel.removeFromBanList(AGENT);
    EXPECT_TRUE(parcel.addToBanList(AGENT, 100));
    EXPECT_TRUE(parcel.addToBanList(AGENT, 0)) << "a permanent entry replaces a timed one";
    parcel.removeFromBanList(AGENT);
    EXPECT_TRUE(parcel.addToBanList(AGENT, 100));
    EXPECT_TRUE(parcel.addToBanList(AGENT, 200));
    EXPECT_FALSE(parcel.addToBanList(AGENT, 100));
    EXPECT_EQ(parcel.getBanList().at(AGENT).mTime, 200);

    for (int i = 0; i < 300; ++i)
    {
        EXPECT_TRUE(parcel.addToAccessList(nthID(i), 0));
    }
    EXPECT_FALSE(parcel.addToAccessList(nthID(300), 0));
    EXPECT_EQ(parcel.getAccessList().size(), 300u);

    for (int i = 0; i < 24; ++i)
    {
        parcel.setExperienceKeyType(nthID(i), VXParcel::EXPERIENCE_KEY_TYPE_ALLOWED);
    }
    parcel.setExperienceKeyType(nthID(24), VXParcel::EXPERIENCE_KEY_TYPE_ALLOWED);
    EXPECT_EQ(parcel.getExperienceKeysByType(VXParcel::EXPERIENCE_KEY_TYPE_ALLOWED).size(), 24u);
    parcel.setExperienceKeyType(nthID(24), VXParcel::EXPERIENCE_KEY_TYPE_BLOCKED);
    parcel.setExperienceKeyType(nthID(0), VXParcel::EXPERIENCE_KEY_TYPE_NONE);
    EXPECT_EQ(parcel.getExperienceKeysByType(VXParcel::EXPERIENCE_KEY_TYPE_ALLOWED).size(), 23u);
    parcel.clearExperienceKeysByType(VXParcel::EXPERIENCE_KEY_TYPE_BLOCKED);
    EXPECT_TRUE(parcel.getExperienceKeysByType(VXParcel::EXPERIENCE_KEY_TYPE_BLOCKED).empty());

    vxinvtest::MessageSystem msg;
    msg->newMessage("ParcelAccessListReply");
    msg->nextBlock("Data");
    msg->addUUID("AgentID", OWNER);
    msg->addS32("SequenceID", 1);
    msg->addU32("Flags", 1);
    msg->addS32("LocalID", 7);
    for (const VXUUID& id : {AGENT, VXUUID::null, nthID(500)})
    {
        msg->nextBlock("List");
        msg->addUUID("ID", id);
        msg->addS32("Time", 55);
        msg->addU32("Flags", 1);
    }
    ASSERT_TRUE(msg.roundTrip());
    access_map_t list;
    parcel.unpackAccessEntries(msg.get(), &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(AGENT).mTime, 55);
    EXPECT_EQ(list.at(AGENT).mFlags, 1u);
    parcel.unpackExperienceEntries(msg.get(), VXParcel::EXPERIENCE_KEY_TYPE_BLOCKED);
    EXPECT_EQ(parcel.getExperienceKeysByType(VXParcel::EXPERIENCE_KEY_TYPE_BLOCKED).size(), 2u);
}

TEST(VXParcelTest, PropertiesMessages)
{
    VXParcel sent;
    sent.init(OWNER, true, true, false, 0, 0, 0, 0, 0, 1.f);
    sent.setName("Plot");
    sent.setDesc("Nice plot");
    sent.setMediaURL("http://example.invalid/");
    sent.setGroupID(GROUP);
    sent.setCategory(VXParcel::C_PARK);
    sent.setSalePrice(42);
    vxinvtest::MessageSystem msg;
    for (bool optional : {true, false})
    {
        buildProperties(msg.get(), sent, optional, optional);
        ASSERT_TRUE(msg.roundTrip());
        VXParcel read;
        read.unpackMessage(msg.get());
        EXPECT_EQ(read.getName(), "Plot");
        EXPECT_EQ(read.getDesc(), "Nice plot");
        EXPECT_EQ(read.getGroupID(), GROUP);
        EXPECT_EQ(read.getCategory(), VXParcel::C_PARK);
        EXPECT_EQ(read.getSalePrice(), 42);
        EXPECT_EQ(read.getParcelFlags(), sent.getParcelFlags());
        EXPECT_FALSE(read.getSeeAVs());
        EXPECT_TRUE(read.getHaveNewParcelLimitData());
        EXPECT_EQ(read.getMediaType(), optional ? "video/mp4" : "video/vnd.aervale.qt.legacy");
        EXPECT_EQ(read.getMediaDesc(), optional ? "Movie" : "No Description available without Server Upgrade");
        EXPECT_EQ(read.getMediaWidth(), optional ? 640 : 0);
        EXPECT_EQ(read.getMediaCurrentURL(), optional ? "http://example.invalid/now" : "");
        EXPECT_EQ(read.getMediaURLTimeout(), optional ? 2.5f : 0.f);
    }

    // An older message without the avatar fields.
    msg->newMessage("ParcelPropertiesOld");
    msg->nextBlock("ParcelData");
    sent.packMessage(msg.get());
    ASSERT_TRUE(msg.roundTrip());
    VXParcel old;
    old.unpackMessage(msg.get());
    EXPECT_TRUE(old.getSeeAVs() && old.getAllowAnyAVSounds() && old.getAllowGroupAVSounds());
    EXPECT_FALSE(old.getHaveNewParcelLimitData());

    VXSD sd;
    sent.packMessage(sd);
    EXPECT_EQ(vx_U32_from_sd(sd["parcel_flags"]), sent.getParcelFlags());
    EXPECT_EQ(sd["name"].asString(), "Plot");
    EXPECT_EQ(sd["user_location"].size(), 3u);
    EXPECT_FALSE(sd["obscure_media"].asBoolean());
    EXPECT_TRUE(sd.has("obscure_moap"));
}

TEST(VXLandmarkTest, ParsingVersions)
{
    struct Case
    {
        std::string text;
        bool parsed;
        const char* log;
    } cases[] = {
        {"Landmark version 1\nposition 256000.5 256100.25 22.0\n", true, "Landmark read: "},
        {"Landmark version 2\nregion_id 55555555-6666-7777-8888-999999999999\nlocal_pos 128 64 30\n", true, nullptr},
        {"Landmark version 3\nregion_id x\n", false, "Encountered Unknown landmark version 3"},
        {"Landmark version 3\n", false, "bad _DATA_ block"},
        {"Landmark version 2\nregion_id 00000000-0000-0000-0000-000000000000\nlocal_pos 1 2 3\n", false,
         "Bad Landmark Asset: bad _DATA_ block."},
        {"Landmark version 2\nregion_id nonsense\nlocal_pos 1 2 3\n", false, "bad _DATA_ block"},
        {"Landmark version 2\nregion_id 55555555-6666-7777-8888-999999999999\nlocal_pos 1 2\n", false,
         "bad _DATA_ block"},
        {"Landmark version 1\nposition 1 2\n", false, "bad _DATA_ block"},
        {"Landmark version 1", false, "bad _DATA_ block"},
        {"", false, "bad _DATA_ block"},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
        std::unique_ptr<VXLandmark> landmark(VXLandmark::constructFromString(c.text.data(), c.text.size()));
        VXError::setDefaultLevel(VXError::LEVEL_INFO);
        EXPECT_EQ(landmark != nullptr, c.parsed) << c.text;
        if (c.log)
        {
            EXPECT_TRUE(log.contains(c.log)) << c.text << "\n" << log.text();
        }
    }
    // The length given bounds the scan even when more text follows in memory.
    const std::string text = "Landmark version 1\nposition 1 2 3\n";
    EXPECT_EQ(VXLandmark::constructFromString(text.data(), 19), nullptr);

    std::unique_ptr<VXLandmark> v1(VXLandmark::constructFromString(cases[0].text.data(), cases[0].text.size()));
    VXVector3d pos;
    ASSERT_TRUE(v1->getGlobalPos(pos));
    EXPECT_EQ(pos.mdV[0], 256000.5);
    EXPECT_EQ(pos.mdV[1], 256100.25);
    EXPECT_EQ(pos.mdV[2], 22.0);
    VXUUID region;
    EXPECT_FALSE(v1->getRegionID(region));
}

TEST(VXLandmarkTest, RegionHandlesThroughMessages)
{
    VXLandmark::clearRegionHandles();
    vxinvtest::MessageSystem msg;
    VXLandmark::registerCallbacks(msg.get());
    const std::string text = "Landmark version 2\nregion_id " + REGION.asString() + "\nlocal_pos 128 64 30\n";
    std::unique_ptr<VXLandmark> landmark(VXLandmark::constructFromString(text.data(), text.size()));
    ASSERT_NE(landmark, nullptr);
    VXVector3d pos;
    EXPECT_FALSE(landmark->getGlobalPos(pos));

    std::vector<std::string> calls;
    auto record = [&calls](const char* name)
    { return [&calls, name](const VXUUID&, uint64_t handle) { calls.push_back(name + std::to_string(handle)); }; };
    // A local host nobody listens on: the request is built and sent; the reply is made here.
    const VXHost upstream(0x0100007F, 9);
    VXLandmark::requestRegionHandle(msg.get(), upstream, REGION, record("A"));
    VXLandmark::requestRegionHandle(msg.get(), upstream, REGION, record("B"));
    EXPECT_EQ(VXLandmark::pendingCallbackCount(), 2u);
    VXLandmark::requestRegionHandle(msg.get(), upstream, VXUUID::null, record("N"));
    EXPECT_EQ(calls, std::vector<std::string>{"N0"});
    calls.clear();

    const uint64_t handle = (uint64_t(256000) << 32) | 256256;
    msg->newMessage("RegionIDAndHandleReply");
    msg->nextBlock("ReplyBlock");
    msg->addUUID("RegionID", REGION);
    msg->addU64("RegionHandle", handle);
    ASSERT_TRUE(msg.roundTrip());
    EXPECT_EQ(calls, (std::vector<std::string>{"A" + std::to_string(handle), "B" + std::to_string(handle)}));
    EXPECT_EQ(VXLandmark::pendingCallbackCount(), 0u);
    calls.clear();
    VXLandmark::requestRegionHandle(msg.get(), upstream, REGION, record("C"));
    EXPECT_EQ(calls, std::vector<std::string>{"C" + std::to_string(handle)});

    ASSERT_TRUE(landmark->getGlobalPos(pos));
    EXPECT_EQ(pos.mdV[0], 256128.0);
    EXPECT_EQ(pos.mdV[1], 256320.0);
    EXPECT_EQ(pos.mdV[2], 30.0);

    // A handle with a zero half never places a landmark.
    VXLandmark::clearRegionHandles();
    msg->newMessage("RegionIDAndHandleReply");
    msg->nextBlock("ReplyBlock");
    msg->addUUID("RegionID", REGION);
    msg->addU64("RegionHandle", uint64_t(256000) << 32);
    ASSERT_TRUE(msg.roundTrip());
    std::unique_ptr<VXLandmark> other(VXLandmark::constructFromString(text.data(), text.size()));
    EXPECT_FALSE(other->getGlobalPos(pos));
    VXLandmark::clearRegionHandles();
}

TEST(VXEconomyTest, MessageReplacesAllValuesAndPrintShowsThem)
{
    VXBaseEconomy economy;
    EXPECT_EQ(economy.getPriceUpload(), -1);
    EXPECT_EQ(economy.getTeleportPriceExponent(), -1.f);
    vxinvtest::MessageSystem msg;
    for (int32_t base : {10, 20})
    {
        msg->newMessage("EconomyData");
        msg->nextBlock("Info");
        const char* ints[] = {"ObjectCapacity",         "ObjectCount",
                              "PriceEnergyUnit",        "PriceObjectClaim",
                              "PricePublicObjectDecay", "PricePublicObjectDelete",
                              "PriceParcelClaim",       "PriceUpload",
                              "PriceRentLight",         "TeleportMinPrice",
                              "PriceParcelRent",        "PriceGroupCreate"};
        for (size_t i = 0; i < std::size(ints); ++i)
        {
            msg->addS32(ints[i], base + int32_t(i));
        }
        for (const char* reals : {"PriceParcelClaimFactor", "TeleportPriceExponent", "EnergyEfficiency",
                                  "PriceObjectRent", "PriceObjectScaleFactor"})
        {
            msg->addF32(reals, float(base) / 4.f);
        }
        ASSERT_TRUE(msg.roundTrip());
        VXBaseEconomy::processEconomyData(msg.get(), &economy);
        EXPECT_EQ(economy.getObjectCapacity(), base);
        EXPECT_EQ(economy.getPriceObjectClaim(), base + 3);
        EXPECT_EQ(economy.getPriceUpload(), base + 7);
        EXPECT_EQ(economy.getPriceGroupCreate(), base + 11);
        EXPECT_EQ(economy.getTeleportPriceExponent(), float(base) / 4.f);
    }
    vxtest::LogCapture log;
    economy.print();
    EXPECT_TRUE(log.contains("Release Price Per Public Object: " + std::to_string(23 - 25)));
    EXPECT_TRUE(log.contains("Price Per Upload: 27"));
    EXPECT_EQ(VXGlobalEconomy::getInstance()->getPriceUpload(), -1);
}

TEST(VXRelationshipTest, RightsAndChangeCount)
{
    VXRelationship friendship(VXRelationship::GRANT_ONLINE_STATUS, VXRelationship::GRANT_MAP_LOCATION, false);
    EXPECT_TRUE(friendship.isRightGrantedFrom(0));
    EXPECT_TRUE(friendship.isRightGrantedFrom(VXRelationship::GRANT_MAP_LOCATION));
    EXPECT_FALSE(friendship.isRightGrantedFrom(6));
    EXPECT_TRUE(friendship.isRightGrantedTo(1));
    friendship.setOnline(false);
    friendship.setOnline(true);
    EXPECT_EQ(friendship.getChangeSerialNum(), 2);
    EXPECT_TRUE(friendship.isOnline());
}

TEST(VXObjectCategoryTest, CategoryBytesMostSignificantFirst)
{
    vxinvtest::MessageSystem msg;
    msg->newMessage("ObjectProperties");
    for (uint32_t category : {0x01020304u, 0xA0B0C0D0u})
    {
        vxinvtest::addObjectData(msg.get(), AGENT, VXPermissions(), VXSaleInfo(), category, 0);
    }
    ASSERT_TRUE(msg.roundTrip());
    VXObjectCategory first;
    first.unpackMessage(msg.get(), "ObjectData");
    const uint8_t expected[] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(first.getBytes(), expected, 4), 0);
    VXObjectCategory second;
    second.unpackMultiMessage(msg.get(), "ObjectData", 1);
    EXPECT_EQ(second.getValue(), 0xA0B0C0D0u);
}
