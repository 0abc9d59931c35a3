// Who created, owns and shares an item or object, and the five masks of what each party may do with it.
#pragma once

#include "vxinventorytype.h"
#include "vxuuid.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class VXMessageSystem;
class VXSD;

using PermissionMask = uint32_t;

constexpr PermissionMask PERM_NONE = 0x00000000;
constexpr PermissionMask PERM_TRANSFER = 0x00002000;
constexpr PermissionMask PERM_MODIFY = 0x00004000;
constexpr PermissionMask PERM_COPY = 0x00008000;
constexpr PermissionMask PERM_EXPORT = 0x00010000;
constexpr PermissionMask PERM_MOVE = 0x00080000;
constexpr PermissionMask PERM_ITEM_UNRESTRICTED = PERM_COPY | PERM_MODIFY | PERM_TRANSFER;
constexpr PermissionMask PERM_FULL = 0x7FFFFFFF;

// "V", "M", "C", "T" (and "X" when asked) or a blank for each bit.
std::string mask_to_string(PermissionMask mask, bool withExport = false);

class VXPermissions
{
public:
    VXPermissions() = default;

    void init(const VXUUID& creator, const VXUUID& owner, const VXUUID& lastOwner, const VXUUID& group);
    void initMasks(PermissionMask base, PermissionMask owner, PermissionMask everyone, PermissionMask group,
                   PermissionMask next);
    // Calling cards and landmarks get fixed masks; true when the type is one of them.
    bool initMasks(VXInventoryType::EType type);

    const VXUUID& getCreator() const { return mCreator; }
    const VXUUID& getOwner() const { return mOwner; }
    const VXUUID& getLastOwner() const { return mLastOwner; }
    const VXUUID& getGroup() const { return mGroup; }
    bool isGroupOwned() const { return mIsGroupOwned; }
    PermissionMask getMaskBase() const { return mMaskBase; }
    PermissionMask getMaskOwner() const { return mMaskOwner; }
    PermissionMask getMaskGroup() const { return mMaskGroup; }
    PermissionMask getMaskEveryone() const { return mMaskEveryone; }
    PermissionMask getMaskNextOwner() const { return mMaskNextOwner; }
    void setCreator(const VXUUID& creator) { mCreator = creator; }
    void setLastOwner(const VXUUID& lastOwner) { mLastOwner = lastOwner; }

    // False with both outputs untouched when nobody owns it.
    bool getOwnership(VXUUID& ownerID, bool& isGroupOwned) const;

    void accumulate(const VXPermissions& other);

    // Whether the agent acting for the group may do any of the operations in op. The null agent is the system.
    bool allowOperationBy(PermissionMask op, const VXUUID& agent, const VXUUID& group = VXUUID::null) const
    {
        if (agent.isNull())
        {
            return true;
        }
        if (mIsGroupOwned ? agent == mGroup : agent == mOwner)
        {
            return (op & mMaskOwner) != 0;
        }
        if (mGroup.notNull() && group == mGroup)
        {
            return (op & (mMaskGroup | mMaskEveryone)) != 0;
        }
        return (op & mMaskEveryone) != 0;
    }
    bool allowModifyBy(const VXUUID& agent, const VXUUID& group = VXUUID::null) const
    {
        return allowOperationBy(PERM_MODIFY, agent, group);
    }
    bool allowCopyBy(const VXUUID& agent, const VXUUID& group = VXUUID::null) const
    {
        return allowOperationBy(PERM_COPY, agent, group);
    }
    bool allowMoveBy(const VXUUID& agent, const VXUUID& group = VXUUID::null) const
    {
        return allowOperationBy(PERM_MOVE, agent, group);
    }
    bool allowTransferBy(const VXUUID& agent, const VXUUID& group = VXUUID::null) const
    {
        return allowOperationBy(PERM_TRANSFER, agent, group);
    }

    bool setOwnerAndGroup(const VXUUID& agent, const VXUUID& owner, const VXUUID& group, bool isAtomic);
    bool setBaseBits(const VXUUID& agent, bool set, PermissionMask bits);
    bool setOwnerBits(const VXUUID& agent, bool set, PermissionMask bits);
    bool setGroupBits(const VXUUID& agent, const VXUUID& group, bool set, PermissionMask bits);
    bool setEveryoneBits(const VXUUID& agent, const VXUUID& group, bool set, PermissionMask bits);
    bool setNextOwnerBits(const VXUUID& agent, const VXUUID& group, bool set, PermissionMask bits);

    uint32_t getCRC32() const;

    bool exportLegacyStream(std::ostream& output) const;
    bool importLegacyStream(std::istream& input);
    VXSD asVXSD() const;
    void fromVXSD(const VXSD& sd);
    void packMessage(VXMessageSystem* msg) const;
    void unpackMessage(VXMessageSystem* msg, const char* block, int32_t blockNum = 0);

    bool operator!=(const VXPermissions& rhs) const;
    bool operator==(const VXPermissions& rhs) const { return !(*this != rhs); }

private:
    void fix();
    void fixOwnership() { mIsGroupOwned = mOwner.isNull() && mGroup.notNull(); }
    bool mayChangeShared(const VXUUID& agent, const VXUUID& group) const;

    VXUUID mCreator;
    VXUUID mOwner;
    VXUUID mLastOwner;
    VXUUID mGroup;
    PermissionMask mMaskBase = PERM_FULL;
    PermissionMask mMaskOwner = PERM_FULL;
    PermissionMask mMaskEveryone = PERM_FULL;
    PermissionMask mMaskGroup = PERM_FULL;
    PermissionMask mMaskNextOwner = PERM_FULL;
    bool mIsGroupOwned = false;
};

// One permission bit summed over many objects: copy, modify and transfer each read empty, none, some or all.
class VXAggregatePermissions
{
public:
    enum EValue : uint8_t
    {
        AP_EMPTY = 0x00,
        AP_NONE = 0x01,
        AP_SOME = 0x02,
        AP_ALL = 0x03
    };

    VXAggregatePermissions() = default;
    EValue getValue(PermissionMask bit) const;
    void aggregate(const VXAggregatePermissions& other);
    void unpackMessage(VXMessageSystem* msg, const char* block, const char* field, int32_t blockNum = 0);

private:
    uint8_t mBits[3] = {AP_EMPTY, AP_EMPTY, AP_EMPTY};
};
