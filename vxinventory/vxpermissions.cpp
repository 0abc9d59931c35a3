// Who created, owns and shares an item or object, and the five masks of what each party may do with it.
#include "vxpermissions.h"

#include "vxinventorytext.h"
#include "vxmessagesystem.h"
#include "vxsd.h"

#include <cstdio>

std::string mask_to_string(PermissionMask mask, bool withExport)
{
    std::string text;
    text += (mask & PERM_MOVE) ? 'V' : ' ';
    text += (mask & PERM_MODIFY) ? 'M' : ' ';
    text += (mask & PERM_COPY) ? 'C' : ' ';
    text += (mask & PERM_TRANSFER) ? 'T' : ' ';
    if (withExport)
    {
        text += (mask & PERM_EXPORT) ? 'X' : ' ';
    }
    return text;
}

void VXPermissions::init(const VXUUID& creator, const VXUUID& owner, const VXUUID& lastOwner, const VXUUID& group)
{
    mCreator = creator;
    mOwner = owner;
    mLastOwner = lastOwner;
    mGroup = group;
    mMaskBase = mMaskOwner = mMaskEveryone = mMaskGroup = mMaskNextOwner = PERM_FULL;
    fixOwnership();
}

void VXPermissions::initMasks(PermissionMask base, PermissionMask owner, PermissionMask everyone, PermissionMask group,
                              PermissionMask next)
{
    mMaskBase = base | PERM_MOVE;
    if (!(base & PERM_COPY))
    {
        mMaskBase |= PERM_TRANSFER;
    }
    mMaskNextOwner = next ? (mMaskBase & (next | PERM_MOVE)) : 0;
    mMaskOwner = owner;
    mMaskEveryone = everyone;
    mMaskGroup = group;
    fix();
}

bool VXPermissions::initMasks(VXInventoryType::EType type)
{
    if (!VXInventoryType::hasFixedFullPermissions(type))
    {
        return false;
    }
    mMaskBase = mMaskOwner = mMaskGroup = mMaskNextOwner = PERM_FULL;
    mMaskEveryone = PERM_FULL & ~PERM_MODIFY;
    return true;
}

void VXPermissions::fix()
{
    mMaskOwner &= mMaskBase;
    mMaskNextOwner &= mMaskBase;
    mMaskGroup &= mMaskOwner;
    mMaskEveryone &= mMaskOwner;
    mMaskEveryone &= ~PERM_MODIFY;
    if (!(mMaskBase & PERM_TRANSFER) && !mIsGroupOwned)
    {
        mMaskGroup &= ~PERM_COPY;
        mMaskEveryone &= ~(PERM_COPY | PERM_MODIFY);
    }
}

bool VXPermissions::getOwnership(VXUUID& ownerID, bool& isGroupOwned) const
{
    if (mOwner.notNull())
    {
        ownerID = mOwner;
        isGroupOwned = false;
        return true;
    }
    if (mIsGroupOwned)
    {
        ownerID = mGroup;
        isGroupOwned = true;
        return true;
    }
    return false;
}

void VXPermissions::accumulate(const VXPermissions& other)
{
    if (mCreator != other.mCreator)
    {
        mCreator.setNull();
    }
    if (mOwner != other.mOwner)
    {
        mOwner.setNull();
    }
    if (mLastOwner != other.mLastOwner)
    {
        mLastOwner.setNull();
    }
    if (mGroup != other.mGroup)
    {
        mGroup.setNull();
    }
    mMaskBase &= other.mMaskBase;
    mMaskOwner &= other.mMaskOwner;
    mMaskGroup &= other.mMaskGroup;
    mMaskEveryone &= other.mMaskEveryone;
    mMaskNextOwner &= other.mMaskNextOwner;
    fix();
}

bool VXPermissions::setOwnerAndGroup(const VXUUID& agent, const VXUUID& owner, const VXUUID& group, bool isAtomic)
{
    const bool allowed =
        agent.isNull() || mOwner.isNull() || (agent == mOwner && (owner == mOwner || (mMaskOwner & PERM_TRANSFER)));
    if (!allowed)
    {
        return false;
    }
    if (mLastOwner.isNull() || (mOwner.notNull() && owner != mLastOwner))
    {
        mLastOwner = mOwner;
    }
    if (mOwner != owner || (mOwner.isNull() && owner.isNull() && mGroup != group))
    {
        mMaskBase = mMaskNextOwner;
        mOwner = owner;
        if (isAtomic && !(mMaskBase & PERM_COPY))
        {
            mMaskBase |= PERM_TRANSFER;
        }
    }
    mGroup = group;
    fixOwnership();
    mMaskBase |= PERM_MOVE;
    if (mMaskNextOwner)
    {
        mMaskNextOwner |= PERM_MOVE;
    }
    fix();
    return true;
}

bool VXPermissions::setBaseBits(const VXUUID& agent, bool set, PermissionMask bits)
{
    if (agent.notNull())
    {
        return false;
    }
    mMaskBase = set ? (mMaskBase | bits) : (mMaskBase & ~bits);
    fix();
    return true;
}

bool VXPermissions::setOwnerBits(const VXUUID& agent, bool set, PermissionMask bits)
{
    if (agent.notNull() && agent != mOwner)
    {
        return false;
    }
    mMaskOwner = (set ? (mMaskOwner | bits) : (mMaskOwner & ~bits)) & mMaskBase;
    fix();
    return true;
}

bool VXPermissions::mayChangeShared(const VXUUID& agent, const VXUUID& group) const
{
    return agent.isNull() || agent == mOwner || (mGroup.notNull() && group == mGroup);
}

bool VXPermissions::setGroupBits(const VXUUID& agent, const VXUUID& group, bool set, PermissionMask bits)
{
    if (!mayChangeShared(agent, group))
    {
        return false;
    }
    mMaskGroup = (set ? (mMaskGroup | bits) : (mMaskGroup & ~bits)) & mMaskOwner;
    fix();
    return true;
}

bool VXPermissions::setEveryoneBits(const VXUUID& agent, const VXUUID& group, bool set, PermissionMask bits)
{
    if (!mayChangeShared(agent, group))
    {
        return false;
    }
    mMaskEveryone = (set ? (mMaskEveryone | bits) : (mMaskEveryone & ~bits)) & mMaskOwner;
    fix();
    return true;
}

bool VXPermissions::setNextOwnerBits(const VXUUID& agent, const VXUUID& group, bool set, PermissionMask bits)
{
    if (!mayChangeShared(agent, group))
    {
        return false;
    }
    mMaskNextOwner = set ? (mMaskNextOwner | bits) : (mMaskNextOwner & ~bits);
    if (!(mMaskNextOwner & PERM_COPY))
    {
        mMaskNextOwner |= PERM_TRANSFER;
    }
    mMaskNextOwner &= mMaskBase;
    fix();
    return true;
}

uint32_t VXPermissions::getCRC32() const
{
    return mCreator.getCRC32() + mOwner.getCRC32() + mLastOwner.getCRC32() + mGroup.getCRC32() + mMaskBase +
           mMaskOwner + mMaskEveryone + mMaskGroup;
}

bool VXPermissions::exportLegacyStream(std::ostream& output) const
{
    char masks[256];
    std::snprintf(masks, sizeof(masks),
                  "\tpermissions 0\n\t{\n\t\tbase_mask\t%08x\n\t\towner_mask\t%08x\n\t\tgroup_mask\t%08x\n"
                  "\t\teveryone_mask\t%08x\n\t\tnext_owner_mask\t%08x\n",
                  mMaskBase, mMaskOwner, mMaskGroup, mMaskEveryone, mMaskNextOwner);
    output << masks;
    output << "\t\tcreator_id\t" << mCreator.asString() << "\n";
    output << "\t\towner_id\t" << mOwner.asString() << "\n";
    output << "\t\tlast_owner_id\t" << mLastOwner.asString() << "\n";
    output << "\t\tgroup_id\t" << mGroup.asString() << "\n";
    if (mIsGroupOwned)
    {
        output << "\t\tgroup_owned\t1\n";
    }
    output << "\t}\n";
    return true;
}

bool VXPermissions::importLegacyStream(std::istream& input)
{
    init(VXUUID::null, VXUUID::null, VXUUID::null, VXUUID::null);
    mIsGroupOwned = false;
    std::string line;
    std::string_view keyword;
    std::string_view value;
    while (input.good())
    {
        if (!vxinvtext::readLine(input, line, 16383))
        {
            break;
        }
        vxinvtext::splitKeyword(line, keyword, value, 255);
        if (keyword == "{")
        {
            continue;
        }
        if (keyword == "}")
        {
            break;
        }
        if (keyword == "creator_mask")
        {
            // The older form held only the base mask.
            uint32_t mask = mMaskBase;
            vxinvtext::scanHex(value, mask);
            mMaskBase = mask | PERM_MOVE;
            if (!(mask & PERM_COPY))
            {
                mMaskBase |= PERM_TRANSFER;
            }
            if (mMaskNextOwner)
            {
                mMaskNextOwner |= PERM_MOVE;
            }
        }
        else if (keyword == "base_mask")
        {
            vxinvtext::scanHex(value, mMaskBase);
        }
        else if (keyword == "owner_mask")
        {
            vxinvtext::scanHex(value, mMaskOwner);
        }
        else if (keyword == "group_mask")
        {
            vxinvtext::scanHex(value, mMaskGroup);
        }
        else if (keyword == "everyone_mask")
        {
            vxinvtext::scanHex(value, mMaskEveryone);
        }
        else if (keyword == "next_owner_mask")
        {
            vxinvtext::scanHex(value, mMaskNextOwner);
        }
        else if (keyword == "creator_id")
        {
            mCreator.set(std::string(value));
        }
        else if (keyword == "owner_id")
        {
            mOwner.set(std::string(value));
        }
        else if (keyword == "last_owner_id")
        {
            mLastOwner.set(std::string(value));
        }
        else if (keyword == "group_id")
        {
            mGroup.set(std::string(value));
        }
        else if (keyword == "group_owned")
        {
            int32_t owned = mIsGroupOwned ? 1 : 0;
            vxinvtext::scanDecimal(value, owned);
            mIsGroupOwned = owned != 0;
        }
        else
        {
            VX_INFOS() << "unknown keyword " << std::string(keyword) << " in permissions import" << VX_ENDL;
        }
    }
    fix();
    return true;
}

VXSD VXPermissions::asVXSD() const
{
    VXSD sd;
    sd["creator_id"] = mCreator;
    sd["owner_id"] = mOwner;
    sd["last_owner_id"] = mLastOwner;
    sd["group_id"] = mGroup;
    sd["is_owner_group"] = mIsGroupOwned;
    sd["base_mask"] = int32_t(mMaskBase);
    sd["owner_mask"] = int32_t(mMaskOwner);
    sd["group_mask"] = int32_t(mMaskGroup);
    sd["everyone_mask"] = int32_t(mMaskEveryone);
    sd["next_owner_mask"] = int32_t(mMaskNextOwner);
    return sd;
}

void VXPermissions::fromVXSD(const VXSD& sd)
{
    for (auto it = sd.beginMap(); it != sd.endMap(); ++it)
    {
        const std::string& key = it->first;
        const VXSD& value = it->second;
        // Dispatch on the key's length first: items in a large cache carry one such map each.
        switch (key.size())
        {
        case 8:
            if (key == "owner_id")
            {
                mOwner = value.asUUID();
            }
            else if (key == "group_id")
            {
                mGroup = value.asUUID();
            }
            break;
        case 9:
            if (key == "base_mask")
            {
                mMaskBase = uint32_t(value.asInteger());
            }
            break;
        case 10:
            if (key == "creator_id")
            {
                mCreator = value.asUUID();
            }
            else if (key == "owner_mask")
            {
                mMaskOwner = uint32_t(value.asInteger());
            }
            else if (key == "group_mask")
            {
                mMaskGroup = uint32_t(value.asInteger());
            }
            break;
        case 13:
            if (key == "last_owner_id")
            {
                mLastOwner = value.asUUID();
            }
            else if (key == "everyone_mask")
            {
                mMaskEveryone = uint32_t(value.asInteger());
            }
            break;
        case 15:
            if (key == "next_owner_mask")
            {
                mMaskNextOwner = uint32_t(value.asInteger());
            }
            break;
        default:
            break;
        }
    }
    fixOwnership();
    fix();
}

void VXPermissions::packMessage(VXMessageSystem* msg) const
{
    msg->addUUID("CreatorID", mCreator);
    msg->addUUID("OwnerID", mOwner);
    msg->addUUID("GroupID", mGroup);
    msg->addU32("BaseMask", mMaskBase);
    msg->addU32("OwnerMask", mMaskOwner);
    msg->addU32("GroupMask", mMaskGroup);
    msg->addU32("EveryoneMask", mMaskEveryone);
    msg->addU32("NextOwnerMask", mMaskNextOwner);
    msg->addBOOL("GroupOwned", mIsGroupOwned);
}

void VXPermissions::unpackMessage(VXMessageSystem* msg, const char* block, int32_t blockNum)
{
    msg->getUUID(block, "CreatorID", mCreator, blockNum);
    msg->getUUID(block, "OwnerID", mOwner, blockNum);
    msg->getUUID(block, "GroupID", mGroup, blockNum);
    msg->getU32(block, "BaseMask", mMaskBase, blockNum);
    msg->getU32(block, "OwnerMask", mMaskOwner, blockNum);
    msg->getU32(block, "GroupMask", mMaskGroup, blockNum);
    msg->getU32(block, "EveryoneMask", mMaskEveryone, blockNum);
    msg->getU32(block, "NextOwnerMask", mMaskNextOwner, blockNum);
    msg->getBOOL(block, "GroupOwned", mIsGroupOwned, blockNum);
}

bool VXPermissions::operator!=(const VXPermissions& rhs) const
{
    return mCreator != rhs.mCreator || mOwner != rhs.mOwner || mLastOwner != rhs.mLastOwner || mGroup != rhs.mGroup ||
           mMaskBase != rhs.mMaskBase || mMaskOwner != rhs.mMaskOwner || mMaskGroup != rhs.mMaskGroup ||
           mMaskEveryone != rhs.mMaskEveryone || mMaskNextOwner != rhs.mMaskNextOwner ||
           mIsGroupOwned != rhs.mIsGroupOwned;
}

VXAggregatePermissions::EValue VXAggregatePermissions::getValue(PermissionMask bit) const
{
    switch (bit)
    {
    case PERM_COPY:
        return EValue(mBits[0]);
    case PERM_MODIFY:
        return EValue(mBits[1]);
    case PERM_TRANSFER:
        return EValue(mBits[2]);
    default:
        return AP_EMPTY;
    }
}

void VXAggregatePermissions::aggregate(const VXAggregatePermissions& other)
{
    for (int i = 0; i < 3; ++i)
    {
        const uint8_t b = other.mBits[i];
        switch (mBits[i])
        {
        case AP_EMPTY:
            mBits[i] = b;
            break;
        case AP_NONE:
            if (b == AP_SOME || b == AP_ALL)
            {
                mBits[i] = AP_SOME;
            }
            break;
        case AP_SOME:
            break;
        case AP_ALL:
            if (b == AP_NONE || b == AP_SOME)
            {
                mBits[i] = AP_SOME;
            }
            break;
        default:
            VX_WARNS() << "Bad aggregate index " << i << " " << int32_t(b) << VX_ENDL;
            break;
        }
    }
}

void VXAggregatePermissions::unpackMessage(VXMessageSystem* msg, const char* block, const char* field, int32_t blockNum)
{
    uint8_t bits = 0;
    msg->getU8(block, field, bits, blockNum);
    mBits[0] = bits & 0x03;
    mBits[1] = (bits >> 2) & 0x03;
    mBits[2] = (bits >> 4) & 0x03;
}
