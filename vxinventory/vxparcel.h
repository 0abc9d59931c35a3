// The viewer's copy of one land parcel: owner, flags, sale and pass terms, media, landing point, prim counts,
// region overrides, access and ban lists and experience keys, with their message and structured-data forms.
#pragma once

#include "v3math.h"
#include "vxuuid.h"

#include <cstdint>
#include <map>
#include <string>

class VXMessageSystem;
class VXSD;

constexpr uint32_t PF_ALLOW_FLY = 1u << 0;
constexpr uint32_t PF_ALLOW_OTHER_SCRIPTS = 1u << 1;
constexpr uint32_t PF_FOR_SALE = 1u << 2;
constexpr uint32_t PF_ALLOW_TERRAFORM = 1u << 4;
constexpr uint32_t PF_ALLOW_DAMAGE = 1u << 5;
constexpr uint32_t PF_CREATE_OBJECTS = 1u << 6;
constexpr uint32_t PF_USE_PASS_LIST = 1u << 11;
constexpr uint32_t PF_ALLOW_DEED_TO_GROUP = 1u << 13;
constexpr uint32_t PF_CONTRIBUTE_WITH_DEED = 1u << 14;
constexpr uint32_t PF_SOUND_LOCAL = 1u << 15;
constexpr uint32_t PF_MATURE_PUBLISH = 1u << 18;
constexpr uint32_t PF_RESTRICT_PUSHOBJECT = 1u << 21;
constexpr uint32_t PF_DENY_ANONYMOUS = 1u << 22;
constexpr uint32_t PF_ALLOW_GROUP_SCRIPTS = 1u << 25;
constexpr uint32_t PF_CREATE_GROUP_OBJECTS = 1u << 26;
constexpr uint32_t PF_ALLOW_ALL_OBJECT_ENTRY = 1u << 27;
constexpr uint32_t PF_ALLOW_GROUP_OBJECT_ENTRY = 1u << 28;
constexpr uint32_t PF_ALLOW_VOICE_CHAT = 1u << 29;
constexpr uint32_t PF_USE_ESTATE_VOICE_CHAN = 1u << 30;
// Set on every new record besides the three chosen at initialisation.
constexpr uint32_t PF_DEFAULT = 0x7E00040B;

struct VXParcelAccessEntry
{
    VXUUID mID;
    // Expiry in whole seconds since 1970 UTC; 0 never expires.
    int32_t mTime = 0;
    uint32_t mFlags = 0;
};

typedef std::map<VXUUID, VXParcelAccessEntry> access_map_t;

class VXParcel
{
public:
    enum ECategory : int32_t
    {
        C_NONE = 0,
        C_VARROW,
        C_ADULT,
        C_ARTS,
        C_BUSINESS,
        C_EDUCATIONAL,
        C_GAMING,
        C_HANGOUT,
        C_NEWCOMER,
        C_PARK,
        C_RESIDENTIAL,
        C_SHOPPING,
        C_STAGE,
        C_OTHER,
        C_RENTAL,
        C_COUNT,
        C_ANY = -1
    };

    enum EExperienceKeyType : uint32_t
    {
        EXPERIENCE_KEY_TYPE_NONE = 0,
        EXPERIENCE_KEY_TYPE_BLOCKED = 1,
        EXPERIENCE_KEY_TYPE_ALLOWED = 2
    };

    static constexpr int32_t PARCEL_MAX_ACCESS_LIST = 300;
    static constexpr int32_t PARCEL_MAX_EXPERIENCE_LIST = 24;

    VXParcel();
    virtual ~VXParcel() = default;
    VXParcel(const VXParcel&) = default;
    VXParcel& operator=(const VXParcel&) = default;

    void init(const VXUUID& ownerID, bool modifyEnabled, bool terraformEnabled, bool damageEnabled, int64_t claimDate,
              int32_t claimPricePerMeter, int32_t rentPricePerMeter, int32_t area, int32_t simObjectLimit,
              float parcelObjectBonus, bool isGroupOwned = false);

    virtual void setLocalID(int32_t localID) { mLocalID = localID; }
    virtual void setArea(int32_t area, int32_t simObjectLimit);

    // Only printable ASCII survives: other bytes become "?".
    void setName(const std::string& name);
    void setMusicURL(const std::string& url);
    void setMediaURL(const std::string& url);
    void setMediaCurrentURL(const std::string& url);
    // Passed through 32-bit code points and back, which repairs broken UTF-8.
    void setDesc(const std::string& desc);
    void setMediaDesc(const std::string& desc);
    void setMediaType(const std::string& type);
    void setMediaWidth(int32_t width) { mMediaWidth = width; }
    void setMediaHeight(int32_t height) { mMediaHeight = height; }
    void setParcelFlag(uint32_t flag, bool on) { mParcelFlags = on ? (mParcelFlags | flag) : (mParcelFlags & ~flag); }

    void setOwnerID(const VXUUID& owner) { mOwnerID = owner; }
    void setGroupID(const VXUUID& group) { mGroupID = group; }
    void setIsGroupOwned(bool owned) { mIsGroupOwned = owned; }
    void setRegionID(const VXUUID& region) { mRegionID = region; }
    void setAABBMin(const VXVector3& v) { mAABBMin = v; }
    void setAABBMax(const VXVector3& v) { mAABBMax = v; }
    void setSalePrice(int32_t price) { mSalePrice = price; }
    void setDiscountRate(float rate) { mDiscountRate = rate; }
    void setCategory(ECategory category) { mCategory = category; }
    void setObscureMOAP(bool obscure) { mObscureMOAP = obscure; }

    const VXUUID& getOwnerID() const { return mOwnerID; }
    const VXUUID& getGroupID() const { return mGroupID; }
    bool getIsGroupOwned() const { return mIsGroupOwned; }
    int32_t getStatus() const { return mStatus; }
    ECategory getCategory() const { return mCategory; }
    const VXUUID& getAuthorizedBuyerID() const { return mAuthBuyerID; }
    const VXUUID& getSnapshotID() const { return mSnapshotID; }
    const VXVector3& getUserLocation() const { return mUserLocation; }
    const VXVector3& getUserLookAt() const { return mUserLookAt; }
    int32_t getLandingType() const { return mLandingType; }
    bool getSeeAVs() const { return mSeeAVs; }
    bool getHaveNewParcelLimitData() const { return mAvatarFieldsReceived; }
    bool getAllowGroupAVSounds() const { return mGroupAVSounds; }
    bool getAllowAnyAVSounds() const { return mAnyAVSounds; }
    int64_t getClaimDate() const { return mClaimDate; }
    int32_t getClaimPricePerMeter() const { return mClaimPricePerMeter; }
    int32_t getRentPricePerMeter() const { return mRentPricePerMeter; }
    int32_t getArea() const { return mArea; }
    uint32_t getParcelFlags() const { return mParcelFlags; }
    bool getParcelFlag(uint32_t flag) const { return (mParcelFlags & flag) != 0; }
    int32_t getSalePrice() const { return mSalePrice; }
    const std::string& getName() const { return mName; }
    const std::string& getDesc() const { return mDesc; }
    const std::string& getMusicURL() const { return mMusicURL; }
    const std::string& getMediaURL() const { return mMediaURL; }
    const std::string& getMediaDesc() const { return mMediaDesc; }
    const std::string& getMediaType() const { return mMediaType; }
    const std::string& getMediaCurrentURL() const { return mMediaCurrentURL; }
    int32_t getMediaWidth() const { return mMediaWidth; }
    int32_t getMediaHeight() const { return mMediaHeight; }
    uint8_t getMediaAutoScale() const { return mMediaAutoScale; }
    uint8_t getMediaLoop() const { return mMediaLoop; }
    const VXUUID& getMediaID() const { return mMediaID; }
    uint8_t getMediaAllowNavigate() const { return mMediaAllowNavigate; }
    uint8_t getMediaPreventCameraZoom() const { return mMediaPreventCameraZoom; }
    float getMediaURLTimeout() const { return mMediaURLTimeout; }
    int32_t getPassPrice() const { return mPassPrice; }
    float getPassHours() const { return mPassHours; }
    int32_t getMaxPrimCapacity() const { return mMaxPrimCapacity; }
    float getParcelPrimBonus() const { return mParcelPrimBonus; }
    int32_t getEnvironmentVersion() const { return mEnvironmentVersion; }
    int32_t getLocalID() const { return mLocalID; }
    const VXUUID& getRegionID() const { return mRegionID; }
    bool getObscureMOAP() const { return mObscureMOAP; }
    const access_map_t& getAccessList() const { return mAccessList; }
    const access_map_t& getBanList() const { return mBanList; }

    bool isPublic() const { return mOwnerID.isNull(); }
    bool allowModifyBy(const VXUUID& agentID, const VXUUID& groupID) const;
    VXVector3 getCenterpoint() const;
    int32_t getTotalRent() const;

    bool addToAccessList(const VXUUID& agentID, int32_t time) { return addToList(mAccessList, agentID, time); }
    bool addToBanList(const VXUUID& agentID, int32_t time) { return addToList(mBanList, agentID, time); }
    bool removeFromAccessList(const VXUUID& agentID) { return mAccessList.erase(agentID) > 0; }
    bool removeFromBanList(const VXUUID& agentID) { return mBanList.erase(agentID) > 0; }
    void unpackAccessEntries(VXMessageSystem* msg, access_map_t* list);

    void setExperienceKeyType(const VXUUID& experienceID, uint32_t type);
    uint32_t countExperienceKeyType(uint32_t type) const;
    access_map_t getExperienceKeysByType(uint32_t type) const;
    void clearExperienceKeysByType(uint32_t type);
    void unpackExperienceEntries(VXMessageSystem* msg, uint32_t type);

    void packMessage(VXMessageSystem* msg) const;
    void packMessage(VXSD& sd) const;
    void unpackMessage(VXMessageSystem* msg);

    static ECategory getCategoryFromString(const std::string& name);
    static const std::string& getCategoryString(ECategory category);
    static const std::string& getCategoryUIString(ECategory category);

private:
    bool addToList(access_map_t& list, const VXUUID& agentID, int32_t time) const;

    VXUUID mOwnerID;
    VXUUID mGroupID;
    bool mIsGroupOwned = false;
    int32_t mStatus = -1;
    ECategory mCategory = C_NONE;
    VXUUID mAuthBuyerID;
    VXUUID mSnapshotID;
    VXVector3 mUserLocation;
    VXVector3 mUserLookAt;
    int32_t mLandingType = 1;
    bool mSeeAVs = true;
    bool mAvatarFieldsReceived = false;
    uint32_t mAuctionID = 0;
    int64_t mClaimDate = 0;
    int32_t mClaimPricePerMeter = 0;
    int32_t mRentPricePerMeter = 0;
    int32_t mArea = 0;
    float mDiscountRate = 1.f;
    uint32_t mParcelFlags = 0;
    int32_t mSalePrice = 10000;
    std::string mName;
    std::string mDesc;
    std::string mMusicURL;
    std::string mMediaURL;
    std::string mMediaDesc;
    std::string mMediaType;
    int32_t mMediaWidth = 0;
    int32_t mMediaHeight = 0;
    uint8_t mMediaAutoScale = 0;
    uint8_t mMediaLoop = 1;
    std::string mMediaCurrentURL;
    VXUUID mMediaID;
    uint8_t mMediaAllowNavigate = 1;
    uint8_t mMediaPreventCameraZoom = 0;
    float mMediaURLTimeout = 0.f;
    int32_t mPassPrice = 10;
    float mPassHours = 1.f;
    VXVector3 mAABBMin;
    VXVector3 mAABBMax;
    int32_t mMaxPrimCapacity = 0;
    int32_t mSimWideTotalPrims = 0;
    int32_t mSimWideMaxPrims = 0;
    int32_t mOwnerPrimCount = 0;
    int32_t mGroupPrimCount = 0;
    int32_t mOtherPrimCount = 0;
    int32_t mSelectedPrimCount = 0;
    float mParcelPrimBonus = 1.f;
    int32_t mOtherCleanTime = 0;
    bool mRegionPushOverride = false;
    bool mRegionDenyAnonymous = false;
    bool mRegionDenyAgeUnverified = false;
    bool mRegionAllowAccessOverride = false;
    bool mRegionAllowEnvironmentOverride = false;
    bool mGroupAVSounds = true;
    bool mAnyAVSounds = true;
    bool mObscureMOAP = false;
    int32_t mEnvironmentVersion = -2;
    int32_t mLocalID = -1;
    VXUUID mRegionID;
    access_map_t mAccessList;
    access_map_t mBanList;
    std::map<VXUUID, uint32_t> mExperienceKeys;
};

VXParcel::ECategory category_string_to_category(const std::string& name);
