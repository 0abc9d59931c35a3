// Permissions and sale info: mask fix-ups, operations allowed per agent, ownership changes, and the text,
// structured-data and message forms.
#include "vxpermissions.h"
#include "vxsaleinfo.h"

#include "vxinventorytestutil.h"
#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxsdutil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
const VXUUID CREATOR("11111111-1111-1111-1111-111111111111");
const VXUUID OWNER("22222222-2222-2222-2222-222222222222");
const VXUUID GROUP("33333333-3333-3333-3333-333333333333");
const VXUUID OTHER("44444444-4444-4444-4444-444444444444");

VXPermissions owned(PermissionMask base, PermissionMask owner, PermissionMask everyone, PermissionMask group,
                    PermissionMask next, const VXUUID& ownerID = OWNER, const VXUUID& groupID = GROUP)
{
    VXPermissions perm;
    perm.init(CREATOR, ownerID, VXUUID::null, groupID);
    perm.initMasks(base, owner, everyone, group, next);
    return perm;
}
} // namespace

TEST(VXPermissionsTest, InitMasksAddsMoveAndTransferAndKeepsInvariants)
{
    struct Case
    {
        PermissionMask base, next;
        PermissionMask expectBase, expectNext;
    } cases[] = {
        {PERM_COPY, PERM_FULL, 0x00088000, 0x00088000},
        {PERM_MODIFY, PERM_FULL, 0x00086000, 0x00086000},
        {PERM_FULL, 0, PERM_FULL, 0},
        {PERM_FULL, PERM_COPY, PERM_FULL, PERM_COPY | PERM_MOVE},
    };
    for (const Case& c : cases)
    {
        const VXPermissions perm = owned(c.base, PERM_FULL, PERM_FULL, PERM_FULL, c.next);
        EXPECT_EQ(perm.getMaskBase(), c.expectBase);
        EXPECT_EQ(perm.getMaskNextOwner(), c.expectNext);
        EXPECT_EQ(perm.getMaskOwner() & ~perm.getMaskBase(), 0u);
        EXPECT_EQ(perm.getMaskGroup() & ~perm.getMaskOwner(), 0u);
        EXPECT_EQ(perm.getMaskEveryone() & PERM_MODIFY, 0u);
    }
    // Without transfer in the base mask, only a group-owned object keeps copy for its group.
    const VXPermissions single = owned(0x00088000, PERM_FULL, PERM_FULL, PERM_FULL, PERM_FULL);
    EXPECT_EQ(single.getMaskGroup() & PERM_COPY, 0u);
    EXPECT_EQ(single.getMaskEveryone() & PERM_COPY, 0u);
    VXPermissions groupOwned;
    groupOwned.init(CREATOR, VXUUID::null, VXUUID::null, GROUP);
    groupOwned.initMasks(0x00088000, PERM_FULL, PERM_FULL, PERM_FULL, PERM_FULL);
    EXPECT_TRUE(groupOwned.isGroupOwned());
    EXPECT_NE(groupOwned.getMaskGroup() & PERM_COPY, 0u);
}

TEST(VXPermissionsTest, InitMasksByInventoryType)
{
    VXPermissions perm = owned(PERM_COPY, 0, 0, 0, 0);
    EXPECT_FALSE(perm.initMasks(VXInventoryType::IT_OBJECT));
    EXPECT_EQ(perm.getMaskBase(), 0x00088000u);
    EXPECT_TRUE(perm.initMasks(VXInventoryType::IT_LANDMARK));
    EXPECT_EQ(perm.getMaskBase(), PERM_FULL);
    EXPECT_EQ(perm.getMaskEveryone(), 0x7FFFBFFFu);
}

TEST(VXPermissionsTest, AllowOperationByAgent)
{
    VXPermissions none = owned(PERM_FULL, 0, 0, 0, 0);
    none.initMasks(0, 0, 0, 0, 0);
    VXPermissions perm = owned(PERM_FULL, PERM_FULL, PERM_COPY, PERM_MODIFY | PERM_COPY, PERM_FULL);
    VXPermissions groupOwned;
    groupOwned.init(CREATOR, VXUUID::null, VXUUID::null, GROUP);
    groupOwned.initMasks(PERM_FULL, PERM_MODIFY | PERM_COPY | PERM_TRANSFER, PERM_COPY, PERM_TRANSFER, PERM_FULL);
    struct Case
    {
        const VXPermissions* perm;
        PermissionMask op;
        VXUUID agent, group;
        bool allowed;
    } cases[] = {
        {&none, PERM_MODIFY, VXUUID::null, VXUUID::null, true},
        {&perm, PERM_MODIFY, OWNER, VXUUID::null, true},
        {&perm, PERM_MODIFY, OTHER, GROUP, true},
        {&perm, PERM_MODIFY, OTHER, VXUUID::null, false},
        {&perm, PERM_COPY, OTHER, VXUUID::null, true},
        {&groupOwned, PERM_MODIFY, GROUP, VXUUID::null, true},
        {&groupOwned, PERM_MOVE, GROUP, VXUUID::null, false},
        {&groupOwned, PERM_TRANSFER, OTHER, GROUP, true},
        {&groupOwned, PERM_COPY, OTHER, VXUUID::null, true},
        {&groupOwned, PERM_TRANSFER, OTHER, VXUUID::null, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.perm->allowOperationBy(c.op, c.agent, c.group), c.allowed) << std::hex << c.op;
    }
}

TEST(VXPermissionsTest, OwnershipChanges)
{
    VXPermissions perm = owned(PERM_FULL, PERM_FULL & ~PERM_TRANSFER, 0, 0, PERM_COPY | PERM_MODIFY);
    const VXPermissions before = perm;
    EXPECT_FALSE(perm.setOwnerAndGroup(OWNER, OTHER, GROUP, false));
    EXPECT_TRUE(perm == before);
    EXPECT_TRUE(perm.setOwnerAndGroup(VXUUID::null, OTHER, GROUP, false));
    EXPECT_EQ(perm.getOwner(), OTHER);
    EXPECT_EQ(perm.getLastOwner(), OWNER);
    EXPECT_EQ(perm.getMaskBase(), PERM_COPY | PERM_MODIFY | PERM_MOVE);

    VXUUID ownerID;
    bool isGroup = true;
    EXPECT_TRUE(perm.getOwnership(ownerID, isGroup));
    EXPECT_EQ(ownerID, OTHER);
    EXPECT_FALSE(isGroup);
    VXPermissions nobody;
    ownerID = CREATOR;
    EXPECT_FALSE(nobody.getOwnership(ownerID, isGroup));
    EXPECT_EQ(ownerID, CREATOR);

    EXPECT_FALSE(perm.setBaseBits(OWNER, true, PERM_TRANSFER));
    EXPECT_FALSE(perm.setOwnerBits(OWNER, true, PERM_TRANSFER));
    EXPECT_TRUE(perm.setOwnerBits(OTHER, false, PERM_MODIFY));
    EXPECT_EQ(perm.getMaskOwner() & PERM_MODIFY, 0u);
    EXPECT_FALSE(perm.setEveryoneBits(CREATOR, VXUUID::null, true, PERM_COPY));
    EXPECT_TRUE(perm.setGroupBits(CREATOR, GROUP, true, PERM_COPY));
    EXPECT_TRUE(perm.setNextOwnerBits(OTHER, VXUUID::null, false, PERM_COPY));
    EXPECT_EQ(perm.getMaskNextOwner() & (PERM_COPY | PERM_TRANSFER), 0u) << "limited by the base mask";
    VXPermissions full = owned(PERM_FULL, PERM_FULL, 0, 0, PERM_FULL);
    EXPECT_TRUE(full.setNextOwnerBits(OWNER, VXUUID::null, false, PERM_COPY | PERM_TRANSFER));
    EXPECT_NE(full.getMaskNextOwner() & PERM_TRANSFER, 0u) << "no copy means transfer";

    VXPermissions a = owned(PERM_FULL, PERM_FULL, 0, 0, PERM_FULL);
    VXPermissions b = a;
    b.setCreator(OTHER);
    a.accumulate(b);
    EXPECT_TRUE(a.getCreator().isNull());
    EXPECT_EQ(a.getOwner(), OWNER);
}

TEST(VXPermissionsTest, MaskTextAndChecksum)
{
    EXPECT_EQ(mask_to_string(0x00088000), "V C ");
    EXPECT_EQ(mask_to_string(PERM_FULL, true), "VMCTX");
    const VXPermissions perm = owned(PERM_FULL, PERM_FULL, 0, 0, PERM_FULL);
    VXPermissions differentNext = perm;
    differentNext.setNextOwnerBits(VXUUID::null, VXUUID::null, false, PERM_MODIFY);
    EXPECT_EQ(perm.getCRC32(), differentNext.getCRC32());
    VXPermissions differentOwnerMask = perm;
    differentOwnerMask.setOwnerBits(VXUUID::null, false, PERM_MODIFY);
    EXPECT_NE(perm.getCRC32(), differentOwnerMask.getCRC32());
}

TEST(VXPermissionsTest, TextFormRoundTripAndRepairs)
{
    VXPermissions groupOwned;
    groupOwned.init(CREATOR, VXUUID::null, OWNER, GROUP);
    groupOwned.initMasks(PERM_FULL, PERM_FULL, PERM_COPY, PERM_COPY, PERM_TRANSFER);
    std::ostringstream out;
    groupOwned.exportLegacyStream(out);
    EXPECT_NE(out.str().find("\t\tgroup_owned\t1\n"), std::string::npos);
    std::istringstream in(out.str().substr(out.str().find('\n') + 1));
    VXPermissions read;
    ASSERT_TRUE(read.importLegacyStream(in));
    EXPECT_TRUE(read == groupOwned);

    vxtest::LogCapture log;
    std::istringstream everyone("\t{\n\t\teveryone_mask\t7fffffff\n\t\tcreator_mask\t00004000\n"
                                "\t\tbogus\tx\n\t}\n");
    ASSERT_TRUE(read.importLegacyStream(everyone));
    EXPECT_EQ(read.getMaskEveryone() & PERM_MODIFY, 0u);
    EXPECT_EQ(read.getMaskBase(), 0x00086000u);
    EXPECT_TRUE(log.contains("unknown keyword bogus in permissions import"));
}

TEST(VXPermissionsTest, StructuredDataAndMessageForms)
{
    const VXPermissions perm = owned(PERM_FULL, PERM_FULL, PERM_COPY, PERM_COPY, PERM_COPY);
    VXSD sd = perm.asVXSD();
    EXPECT_FALSE(sd["is_owner_group"].asBoolean());
    VXPermissions read;
    read.fromVXSD(sd);
    EXPECT_TRUE(read == perm);

    vxinvtest::MessageSystem msg;
    msg->newMessage("ObjectProperties");
    vxinvtest::addObjectData(msg.get(), OTHER, perm, VXSaleInfo(VXSaleInfo::FS_COPY, 25), 0x01020304, 0x39);
    ASSERT_TRUE(msg.roundTrip());
    VXPermissions received;
    received.unpackMessage(msg.get(), "ObjectData");
    received.setLastOwner(perm.getLastOwner());
    EXPECT_TRUE(received == perm);
    VXSaleInfo sale;
    sale.unpackMessage(msg.get(), "ObjectData");
    EXPECT_TRUE(sale == VXSaleInfo(VXSaleInfo::FS_COPY, 25));
    VXAggregatePermissions aggregate;
    aggregate.unpackMessage(msg.get(), "ObjectData", "AggregatePerms");
    EXPECT_EQ(aggregate.getValue(PERM_COPY), VXAggregatePermissions::AP_NONE);
    EXPECT_EQ(aggregate.getValue(PERM_MODIFY), VXAggregatePermissions::AP_SOME);
    EXPECT_EQ(aggregate.getValue(PERM_TRANSFER), VXAggregatePermissions::AP_ALL);
    EXPECT_EQ(aggregate.getValue(PERM_MOVE), VXAggregatePermissions::AP_EMPTY);
}

TEST(VXAggregatePermissionsTest, MergeTable)
{
    // Slot values packed as the message carries them: two bits for copy, modify and transfer.
    auto make = [](uint8_t copy) { return uint8_t(copy | (copy << 2) | (copy << 4)); };
    struct Case
    {
        uint8_t mine, other, result;
    } cases[] = {{3, 1, 2}, {0, 1, 1}, {1, 3, 2}, {1, 1, 1}, {2, 3, 2}, {3, 3, 3}, {3, 0, 3}};
    vxinvtest::MessageSystem msg;
    for (const Case& c : cases)
    {
        msg->newMessage("ObjectProperties");
        for (uint8_t value : {make(c.mine), make(c.other)})
        {
            vxinvtest::addObjectData(msg.get(), OTHER, VXPermissions(), VXSaleInfo(), 0, value);
        }
        ASSERT_TRUE(msg.roundTrip());
        VXAggregatePermissions mine;
        VXAggregatePermissions other;
        mine.unpackMessage(msg.get(), "ObjectData", "AggregatePerms", 0);
        other.unpackMessage(msg.get(), "ObjectData", "AggregatePerms", 1);
        mine.aggregate(other);
        EXPECT_EQ(mine.getValue(PERM_TRANSFER), c.result) << int(c.mine) << " " << int(c.other);
    }
}

TEST(VXSaleInfoTest, ValuesChecksumAndAccumulation)
{
    EXPECT_EQ(VXSaleInfo(VXSaleInfo::FS_COPY, 10).getCRC32(), uint32_t(2u * 0x07073096u + 10u));
    EXPECT_EQ(VXSaleInfo(VXSaleInfo::FS_COPY, -5).getSalePrice(), 0);
    VXSaleInfo a(VXSaleInfo::FS_COPY, 10);
    a.accumulate(VXSaleInfo(VXSaleInfo::FS_ORIGINAL, 5));
    EXPECT_TRUE(a == VXSaleInfo(VXSaleInfo::FS_NOT, 15));
    VXSaleInfo b(VXSaleInfo::FS_COPY, 10);
    b.accumulate(VXSaleInfo(VXSaleInfo::FS_COPY, 5));
    EXPECT_TRUE(b == VXSaleInfo(VXSaleInfo::FS_COPY, 15));
    EXPECT_EQ(VXSaleInfo::lookup("copy"), VXSaleInfo::FS_COPY);
    EXPECT_EQ(VXSaleInfo::lookup("sell"), VXSaleInfo::FS_NOT);
}

TEST(VXSaleInfoTest, TextAndStructuredDataReaders)
{
    struct Case
    {
        const char* text;
        VXSaleInfo::EForSale type;
        int32_t price;
        bool hasMask;
        PermissionMask mask;
    } cases[] = {
        {"\t{\n\t\tsale_type\tcopy\n\t\tsale_price\t-5\n\t}\n", VXSaleInfo::FS_COPY, 0, false, 0},
        {"\t{\n\t\tsale_type\tsell\n\t\tsale_price\t7\n\t\tperm_mask\t0000e000\n\t}\n", VXSaleInfo::FS_NOT, 7, true,
         0xE000},
        {"\t{\n\n\t\tsale_type\tcntn\n\t}\n", VXSaleInfo::FS_CONTENTS, 10, false, 0},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.text);
        VXSaleInfo sale;
        bool hasMask = false;
        PermissionMask mask = 0;
        EXPECT_TRUE(sale.importLegacyStream(in, hasMask, mask));
        EXPECT_EQ(sale.getSaleType(), c.type) << c.text;
        EXPECT_EQ(sale.getSalePrice(), c.price) << c.text;
        EXPECT_EQ(hasMask, c.hasMask) << c.text;
        EXPECT_EQ(mask, c.mask) << c.text;
    }

    VXSaleInfo sale(VXSaleInfo::FS_ORIGINAL, 3);
    std::ostringstream out;
    sale.exportLegacyStream(out);
    EXPECT_EQ(out.str(), "\tsale_info\t0\n\t{\n\t\tsale_type\torig\n\t\tsale_price\t3\n\t}\n");

    bool hasMask = false;
    PermissionMask mask = 0;
    VXSD sd;
    sd["sale_price"] = -5;
    sd["perm_mask"] = vx_sd_from_U32(0x0000E000);
    EXPECT_TRUE(sale.fromVXSD(sd, hasMask, mask));
    EXPECT_EQ(sale.getSaleType(), VXSaleInfo::FS_ORIGINAL) << "a map without sale_type keeps the type";
    EXPECT_EQ(sale.getSalePrice(), 0);
    EXPECT_TRUE(hasMask);
    EXPECT_EQ(mask, 0x0000E000u);
    sd["sale_type"] = 2;
    sd["perm_mask"] = VXSD::Binary{0, 1};
    EXPECT_TRUE(sale.fromVXSD(sd, hasMask, mask));
    EXPECT_EQ(sale.getSaleType(), VXSaleInfo::FS_COPY);
    EXPECT_EQ(mask, 0u);

    vxtest::LogCapture log;
    VXSaleInfo odd(VXSaleInfo::EForSale(9), 1);
    EXPECT_EQ(odd.asVXSD()["sale_type"].asString(), "not");
    EXPECT_TRUE(log.contains("Unknown sale type: 9"));
}
