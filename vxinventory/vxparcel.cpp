// The viewer's copy of one land parcel: owner, flags, sale and pass terms, media, landing point, prim counts,
// region overrides, access and ban lists and experience keys, with their message and structured-data forms.
#include "vxparcel.h"

#include "vxerror.h"
#include "vxmessagesystem.h"
#include "vxsd.h"
#include "vxsdutil.h"
#include "vxunicode.h"

#include <climits>
#include <cmath>

namespace
{
const char* const LEGACY_MEDIA_TYPE = "video/vnd.aervale.qt.legacy";

const std::string CATEGORY_NAMES[] = {"none",        "varrow",   "adult",  "arts",     "store",
                                      "educational", "game",     "gather", "newcomer", "park",
                                      "home",        "shopping", "stage",  "other",    "rental"};
const std::string CATEGORY_UI_NAMES[] = {"None",
                                         "Varrow Location",
                                         "Adult",
                                         "Arts and Culture",
                                         "Business",
                                         "Educational",
                                         "Gaming",
                                         "Hangout",
                                         "Newcomer Friendly",
                                         "Parks and Nature",
                                         "Residential",
                                         "Shopping",
                                         "Stage",
                                         "Other",
                                         "Rental",
                                         "Any"};

std::string printableAscii(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x80)
        {
            c = '?';
        }
    }
    return out;
}

std::string throughCodepoints(const std::string& text)
{
    return vx_wstring_to_utf8(vx_utf8_to_wstring(text));
}

VXSD vectorSD(const VXVector3& v)
{
    VXSD array = VXSD::emptyArray();
    array.append(double(v.mV[0]));
    array.append(double(v.mV[1]));
    array.append(double(v.mV[2]));
    return array;
}
} // namespace

VXParcel::ECategory category_string_to_category(const std::string& name)
{
    for (int32_t i = 0; i < VXParcel::C_COUNT; ++i)
    {
        if (name == CATEGORY_NAMES[i])
        {
            return VXParcel::ECategory(i);
        }
    }
    VX_WARNS() << "Parcel category outside of possibilities " << name << VX_ENDL;
    return VXParcel::C_NONE;
}

VXParcel::VXParcel()
{
    init(VXUUID::null, true, false, false, 0, 0, 0, 0, 0, 1.f, false);
}

void VXParcel::init(const VXUUID& ownerID, bool modifyEnabled, bool terraformEnabled, bool damageEnabled,
                    int64_t claimDate, int32_t claimPricePerMeter, int32_t rentPricePerMeter, int32_t area,
                    int32_t simObjectLimit, float parcelObjectBonus, bool isGroupOwned)
{
    mOwnerID = ownerID;
    mIsGroupOwned = isGroupOwned;
    mClaimDate = claimDate;
    mClaimPricePerMeter = claimPricePerMeter;
    mRentPricePerMeter = rentPricePerMeter;
    mArea = area;
    mParcelPrimBonus = parcelObjectBonus;
    setArea(area, simObjectLimit);

    mParcelFlags = PF_DEFAULT;
    setParcelFlag(PF_CREATE_OBJECTS, modifyEnabled);
    setParcelFlag(PF_ALLOW_TERRAFORM, terraformEnabled);
    setParcelFlag(PF_ALLOW_DAMAGE, damageEnabled);

    mGroupID.setNull();
    mStatus = -1;
    mCategory = C_NONE;
    mAuthBuyerID.setNull();
    mUserLookAt.set(0.f, 0.f, 0.f);
    mLandingType = 1;
    mSeeAVs = true;
    mAvatarFieldsReceived = false;
    mAuctionID = 0;
    mDiscountRate = 1.f;
    mSalePrice = 10000;
    setName(std::string());
    setDesc(std::string());
    setMusicURL(std::string());
    setMediaURL(std::string());
    setMediaDesc(std::string());
    setMediaType(std::string());
    mMediaWidth = 0;
    mMediaHeight = 0;
    mMediaAutoScale = 0;
    mMediaLoop = 1;
    setMediaCurrentURL(std::string());
    mMediaID.setNull();
    mMediaAllowNavigate = 1;
    mMediaPreventCameraZoom = 0;
    mMediaURLTimeout = 0.f;
    mPassPrice = 10;
    mPassHours = 1.f;
    mAABBMin.set(1000.f, 1000.f, 1000.f);
    mAABBMax.set(-1000.f, -1000.f, -1000.f);
    mSimWideTotalPrims = 0;
    mSimWideMaxPrims = 0;
    mOwnerPrimCount = 0;
    mGroupPrimCount = 0;
    mOtherPrimCount = 0;
    mSelectedPrimCount = 0;
    mOtherCleanTime = 0;
    mRegionPushOverride = false;
    mRegionDenyAnonymous = false;
    mRegionDenyAgeUnverified = false;
    mRegionAllowEnvironmentOverride = false;
    mGroupAVSounds = true;
    mAnyAVSounds = true;
    mObscureMOAP = false;
    mEnvironmentVersion = -2;
    mLocalID = -1;
}

void VXParcel::setArea(int32_t area, int32_t simObjectLimit)
{
    mArea = area;
    const int32_t product = int32_t(uint32_t(area) * uint32_t(simObjectLimit));
    mMaxPrimCapacity = int32_t(float(product) * (1.f / 65536.f));
}

void VXParcel::setName(const std::string& name)
{
    mName = printableAscii(name);
}

void VXParcel::setMusicURL(const std::string& url)
{
    mMusicURL = printableAscii(url);
}

void VXParcel::setMediaURL(const std::string& url)
{
    mMediaURL = printableAscii(url);
}

void VXParcel::setMediaCurrentURL(const std::string& url)
{
    mMediaCurrentURL = printableAscii(url);
}

void VXParcel::setDesc(const std::string& desc)
{
    mDesc = throughCodepoints(desc);
}

void VXParcel::setMediaDesc(const std::string& desc)
{
    mMediaDesc = throughCodepoints(desc);
}

void VXParcel::setMediaType(const std::string& type)
{
    mMediaType = throughCodepoints(type);
    if (mMediaType.empty() && !mMediaURL.empty())
    {
        // Older simulators send media without a type.
        mMediaType = LEGACY_MEDIA_TYPE;
    }
}

bool VXParcel::allowModifyBy(const VXUUID& agentID, const VXUUID& groupID) const
{
    if (agentID.isNull() || isPublic() || agentID == mOwnerID || getParcelFlag(PF_CREATE_OBJECTS))
    {
        return true;
    }
    if (getParcelFlag(PF_CREATE_GROUP_OBJECTS))
    {
        return groupID.notNull() && groupID == mGroupID;
    }
    return false;
}

VXVector3 VXParcel::getCenterpoint() const
{
    return VXVector3((mAABBMin.mV[0] + mAABBMax.mV[0]) * 0.5f, (mAABBMin.mV[1] + mAABBMax.mV[1]) * 0.5f, 0.f);
}

int32_t VXParcel::getTotalRent() const
{
    const float rent = std::floor(float(mArea) * float(mRentPricePerMeter) * (1.f - mDiscountRate) + 0.5f);
    // Area and prices come from the simulator: a product beyond the integer range must not wrap undefined.
    if (!(rent > -2147483648.f))
    {
        return rent != rent ? 0 : INT32_MIN;
    }
    return rent >= 2147483648.f ? INT32_MAX : int32_t(rent);
}

bool VXParcel::addToList(access_map_t& list, const VXUUID& agentID, int32_t time) const
{
    if (int32_t(list.size()) >= PARCEL_MAX_ACCESS_LIST)
    {
        return false;
    }
    if (agentID == mOwnerID)
    {
        return false;
    }
    const auto existing = list.find(agentID);
    if (existing != list.end())
    {
        // An entry that lasts longer wins.
        if (time != 0 && (existing->second.mTime == 0 || existing->second.mTime >= time))
        {
            return false;
        }
        list.erase(existing);
    }
    VXParcelAccessEntry entry;
    entry.mID = agentID;
    entry.mTime = time;
    list[agentID] = entry;
    return true;
}

void VXParcel::unpackAccessEntries(VXMessageSystem* msg, access_map_t* list)
{
    const int32_t count = msg->getNumberOfBlocks("List");
    for (int32_t i = 0; i < count; ++i)
    {
        VXParcelAccessEntry entry;
        msg->getUUID("List", "ID", entry.mID, i);
        msg->getS32("List", "Time", entry.mTime, i);
        msg->getU32("List", "Flags", entry.mFlags, i);
        if (entry.mID.notNull())
        {
            (*list)[entry.mID] = entry;
        }
    }
}

uint32_t VXParcel::countExperienceKeyType(uint32_t type) const
{
    uint32_t count = 0;
    for (const auto& [id, keyType] : mExperienceKeys)
    {
        count += keyType == type ? 1 : 0;
    }
    return count;
}

void VXParcel::setExperienceKeyType(const VXUUID& experienceID, uint32_t type)
{
    if (type == EXPERIENCE_KEY_TYPE_NONE)
    {
        mExperienceKeys.erase(experienceID);
    }
    else if (countExperienceKeyType(type) < uint32_t(PARCEL_MAX_EXPERIENCE_LIST))
    {
        mExperienceKeys[experienceID] = type;
    }
}

access_map_t VXParcel::getExperienceKeysByType(uint32_t type) const
{
    access_map_t keys;
    for (const auto& [id, keyType] : mExperienceKeys)
    {
        if (keyType == type)
        {
            VXParcelAccessEntry entry;
            entry.mID = id;
            keys[id] = entry;
        }
    }
    return keys;
}

void VXParcel::clearExperienceKeysByType(uint32_t type)
{
    std::erase_if(mExperienceKeys, [type](const auto& item) { return item.second == type; });
}

void VXParcel::unpackExperienceEntries(VXMessageSystem* msg, uint32_t type)
{
    const int32_t count = msg->getNumberOfBlocks("List");
    for (int32_t i = 0; i < count; ++i)
    {
        VXUUID id;
        msg->getUUID("List", "ID", id, i);
        if (id.notNull())
        {
            mExperienceKeys[id] = type;
        }
    }
}

void VXParcel::packMessage(VXMessageSystem* msg) const
{
    msg->addU32("ParcelFlags", mParcelFlags);
    msg->addS32("SalePrice", mSalePrice);
    msg->addString("Name", mName);
    msg->addString("Desc", mDesc);
    msg->addString("MusicURL", mMusicURL);
    msg->addString("MediaURL", mMediaURL);
    msg->addU8("MediaAutoScale", mMediaAutoScale);
    msg->addUUID("MediaID", mMediaID);
    msg->addUUID("GroupID", mGroupID);
    msg->addS32("PassPrice", mPassPrice);
    msg->addF32("PassHours", mPassHours);
    msg->addU8("Category", uint8_t(mCategory));
    msg->addUUID("AuthBuyerID", mAuthBuyerID);
    msg->addUUID("SnapshotID", mSnapshotID);
    msg->addVector3("UserLocation", mUserLocation);
    msg->addVector3("UserLookAt", mUserLookAt);
    msg->addU8("LandingType", uint8_t(mLandingType));
}

void VXParcel::packMessage(VXSD& sd) const
{
    sd["local_id"] = mLocalID;
    sd["parcel_flags"] = vx_sd_from_U32(mParcelFlags);
    sd["sale_price"] = mSalePrice;
    sd["name"] = mName;
    sd["description"] = mDesc;
    sd["music_url"] = mMusicURL;
    sd["media_url"] = mMediaURL;
    sd["media_desc"] = mMediaDesc;
    sd["media_type"] = mMediaType;
    sd["media_width"] = mMediaWidth;
    sd["media_height"] = mMediaHeight;
    sd["auto_scale"] = int32_t(mMediaAutoScale);
    sd["media_loop"] = int32_t(mMediaLoop);
    sd["media_current_url"] = mMediaCurrentURL;
    sd["obscure_media"] = false;
    sd["obscure_music"] = false;
    sd["media_id"] = mMediaID;
    sd["media_allow_navigate"] = int32_t(mMediaAllowNavigate);
    sd["media_prevent_camera_zoom"] = int32_t(mMediaPreventCameraZoom);
    sd["media_url_timeout"] = double(mMediaURLTimeout);
    sd["group_id"] = mGroupID;
    sd["pass_price"] = mPassPrice;
    sd["pass_hours"] = double(mPassHours);
    sd["category"] = int32_t(mCategory);
    sd["auth_buyer_id"] = mAuthBuyerID;
    sd["snapshot_id"] = mSnapshotID;
    sd["user_location"] = vectorSD(mUserLocation);
    sd["user_look_at"] = vectorSD(mUserLookAt);
    sd["landing_type"] = mLandingType;
    sd["see_avs"] = mSeeAVs;
    sd["group_av_sounds"] = mGroupAVSounds;
    sd["any_av_sounds"] = mAnyAVSounds;
    sd["obscure_moap"] = mObscureMOAP;
}

void VXParcel::unpackMessage(VXMessageSystem* msg)
{
    const char* block = "ParcelData";
    msg->getU32(block, "ParcelFlags", mParcelFlags);
    msg->getS32(block, "SalePrice", mSalePrice);
    std::string text;
    msg->getString(block, "Name", text);
    setName(text);
    msg->getString(block, "Desc", text);
    setDesc(text);
    msg->getString(block, "MusicURL", text);
    setMusicURL(text);
    msg->getString(block, "MediaURL", text);
    setMediaURL(text);

    bool seeAVs = true;
    bool anyAVSounds = true;
    bool groupAVSounds = true;
    const bool avatarFields = msg->getSize(block, "SeeAVs") > 0 && msg->getSize(block, "AnyAVSounds") > 0 &&
                              msg->getSize(block, "GroupAVSounds") > 0;
    if (avatarFields)
    {
        msg->getBOOL(block, "SeeAVs", seeAVs);
        msg->getBOOL(block, "AnyAVSounds", anyAVSounds);
        msg->getBOOL(block, "GroupAVSounds", groupAVSounds);
    }
    mSeeAVs = seeAVs;
    mAnyAVSounds = anyAVSounds;
    mGroupAVSounds = groupAVSounds;
    mAvatarFieldsReceived = avatarFields;

    msg->getU8(block, "MediaAutoScale", mMediaAutoScale);
    msg->getUUID(block, "MediaID", mMediaID);
    msg->getUUID(block, "GroupID", mGroupID);
    msg->getS32(block, "PassPrice", mPassPrice);
    msg->getF32(block, "PassHours", mPassHours);
    uint8_t byte = 0;
    msg->getU8(block, "Category", byte);
    mCategory = ECategory(byte);
    msg->getUUID(block, "AuthBuyerID", mAuthBuyerID);
    msg->getUUID(block, "SnapshotID", mSnapshotID);
    msg->getVector3(block, "UserLocation", mUserLocation);
    msg->getVector3(block, "UserLookAt", mUserLookAt);
    msg->getU8(block, "LandingType", byte);
    mLandingType = byte;

    if (msg->has("MediaData"))
    {
        msg->getString("MediaData", "MediaDesc", text);
        setMediaDesc(text);
        msg->getString("MediaData", "MediaType", text);
        setMediaType(text);
        msg->getS32("MediaData", "MediaWidth", mMediaWidth);
        msg->getS32("MediaData", "MediaHeight", mMediaHeight);
        msg->getU8("MediaData", "MediaLoop", mMediaLoop);
    }
    else
    {
        setMediaType(LEGACY_MEDIA_TYPE);
        setMediaDesc("No Description available without Server Upgrade");
        mMediaLoop = 1;
    }

    if (msg->getNumberOfBlocks("MediaLinkSharing") > 0)
    {
        msg->getString("MediaLinkSharing", "MediaCurrentURL", text);
        setMediaCurrentURL(text);
        msg->getU8("MediaLinkSharing", "MediaAllowNavigate", mMediaAllowNavigate);
        msg->getU8("MediaLinkSharing", "MediaPreventCameraZoom", mMediaPreventCameraZoom);
        msg->getF32("MediaLinkSharing", "MediaURLTimeout", mMediaURLTimeout);
    }
    else
    {
        setMediaCurrentURL(std::string());
    }
}

VXParcel::ECategory VXParcel::getCategoryFromString(const std::string& name)
{
    return category_string_to_category(name);
}

const std::string& VXParcel::getCategoryString(ECategory category)
{
    return CATEGORY_NAMES[(category >= 0 && category < C_COUNT) ? category : 0];
}

const std::string& VXParcel::getCategoryUIString(ECategory category)
{
    return CATEGORY_UI_NAMES[(category >= 0 && category < C_COUNT) ? category : C_COUNT];
}
