// Inventory objects, items and folders: names, permissions, sale terms, hidden asset ids, checksums, and their
// text, structured-data and message forms.
#include "vxinventory.h"

#include "vxinventorytext.h"
#include "vxmessagesystem.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"
#include "vxxorcipher.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_map>

bool gInventoryOnOtherGrid = false;

namespace
{
// Every reader and writer of the hidden asset id uses this key.
const VXUUID& scrambleKey()
{
    static const VXUUID key("3c115e51-04f4-523c-9fa6-98aff1034730");
    return key;
}

constexpr size_t MAX_LINE = 254;

// Text of a UUID word; a malformed word leaves what the parser made of it.
void parseUUID(std::string_view word, VXUUID& id)
{
    char text[64];
    const size_t length = std::min(word.size(), sizeof(text) - 1);
    std::memcpy(text, word.data(), length);
    text[length] = '\0';
    id.set(text);
}

// What follows the keyword and the tabs after it (or all blanks after it), up to the first bar.
std::string_view valueUpToBar(std::string_view line, std::string_view keyword, bool skipAllBlanks)
{
    size_t pos = size_t(keyword.data() + keyword.size() - line.data());
    while (pos < line.size() && (line[pos] == '\t' || (skipAllBlanks && std::isspace(uint8_t(line[pos])))))
    {
        ++pos;
    }
    std::string_view rest = line.substr(pos);
    const size_t bar = rest.find('|');
    return bar == std::string_view::npos ? rest : rest.substr(0, bar);
}

void writeMetadata(std::ostream& output, const VXUUID& thumbnail)
{
    VXSD metadata;
    metadata["thumbnail"]["asset_id"] = thumbnail;
    output << "\t\tmetadata\t";
    VXSDSerialize::toXML(metadata, output);
    output << "|\n";
}

// The longest name or description a field line holds: the readers take 254 characters of a line, of which
// two tabs, the keyword, a tab and the closing bar are not the value.
constexpr size_t maxFieldValue(size_t keywordLength)
{
    return MAX_LINE - keywordLength - 4;
}

// A longer value would make the line unreadable and lose the rest of the record (and of a notecard holding
// it), so it is cut to what every reader takes.
std::string fieldValue(const std::string& value, size_t keywordLength, const VXUUID& id)
{
    const size_t limit = maxFieldValue(keywordLength);
    if (value.size() <= limit)
    {
        return value;
    }
    VX_WARNS() << "Text of inventory object " << id << " cut to " << limit << " characters for its text form"
               << VX_ENDL;
    return value.substr(0, limit);
}

void escapeDescription(const std::string& desc, std::string& out, const VXUUID& id)
{
    const size_t limit = maxFieldValue(4);
    out.clear();
    out.reserve(desc.size());
    for (char c : desc)
    {
        const char* escaped = c == '\\' ? "\\\\" : (c == '\n' ? "\\n" : nullptr);
        if (out.size() + (escaped ? 2 : 1) > limit)
        {
            // Cut whole escapes only, so the cut text still reads back as written.
            VX_WARNS() << "Description of inventory item " << id << " cut to fit its text form" << VX_ENDL;
            break;
        }
        if (escaped)
        {
            out += escaped;
        }
        else
        {
            out += c;
        }
    }
}

std::string unescapeDescription(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n'))
        {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

// Asset types by name from a table built once: the inventory readers ask for one per record, and the asset
// dictionary's own lookup walks its rows under the singleton lock.
VXAssetType::EType assetTypeFromName(std::string_view name)
{
    static const std::unordered_map<std::string, VXAssetType::EType> byName = []
    {
        std::unordered_map<std::string, VXAssetType::EType> table;
        const std::string badLookup = VXAssetType::lookupName(VXAssetType::EType(-2));
        for (int32_t type = -1; type <= 255; ++type)
        {
            const char* typeName = VXAssetType::lookupName(VXAssetType::EType(type));
            if (typeName && badLookup != typeName)
            {
                // The lowest number wins, as in the dictionary's own lookup.
                table.emplace(typeName, VXAssetType::EType(type));
            }
        }
        return table;
    }();
    const auto found = byName.find(std::string(name));
    return found == byName.end() ? VXAssetType::AT_UNKNOWN : found->second;
}

// The thumbnail and favourite maps that items and folders write only when set.
void addThumbnailAndFavorite(VXSD& sd, const VXUUID& thumbnail, bool favorite)
{
    if (thumbnail.notNull())
    {
        sd["thumbnail"]["asset_id"] = thumbnail;
    }
    if (favorite)
    {
        sd["favorite"]["toggled"] = true;
    }
}

// The loop the three records share: from the "{" line to the "}" line, each field line handed to the record
// (line, keyword, value). The record returns false to end the reading early. An over-long line or the end of
// the input also ends it.
template <class Field>
void readRecordLines(std::istream& input, Field&& field)
{
    std::string line;
    std::string_view keyword;
    std::string_view value;
    while (input.good())
    {
        if (!vxinvtext::readLine(input, line, MAX_LINE))
        {
            break;
        }
        vxinvtext::splitKeyword(line, keyword, value, MAX_LINE);
        if (keyword == "{")
        {
            continue;
        }
        if (keyword == "}" || !field(line, keyword, value))
        {
            break;
        }
    }
}
} // namespace

void vx_scramble_asset_id(VXUUID& id)
{
    static_assert(sizeof(VXUUID) == VXUUID::UUID_BYTES);
    uint8_t key[VXUUID::UUID_BYTES];
    std::memcpy(key, &scrambleKey(), sizeof(key));
    VXXORCipher cipher(key, sizeof(key));
    uint8_t bytes[VXUUID::UUID_BYTES];
    std::memcpy(bytes, &id, sizeof(bytes));
    cipher.encrypt(bytes, sizeof(bytes), reinterpret_cast<uint8_t*>(&id), sizeof(bytes));
}

// ---- Objects ------------------------------------------------------------------------------------------------

VXInventoryObject::VXInventoryObject(const VXUUID& uuid, const VXUUID& parentUUID, VXAssetType::EType type,
                                     const std::string& name)
    : mUUID(uuid), mParentUUID(parentUUID), mType(type), mName(name)
{
    correctName(mName);
}

void VXInventoryObject::copyObject(const VXInventoryObject* other)
{
    mUUID = other->mUUID;
    mParentUUID = other->mParentUUID;
    mType = other->mType;
    mName = other->mName;
    mThumbnailUUID = other->mThumbnailUUID;
    mFavorite = other->mFavorite;
    if (other != this)
    {
        mScriptRuntime = other->mScriptRuntime;
    }
}

void VXInventoryObject::correctName(std::string& name)
{
    vxinvtext::maskNonAscii(name, ' ', true);
    vxinvtext::replaceBars(name);
    const char* blanks = " \t\n\v\f\r";
    const size_t first = name.find_first_not_of(blanks);
    if (first == std::string::npos)
    {
        name.clear();
        return;
    }
    name.erase(name.find_last_not_of(blanks) + 1);
    name.erase(0, first);
    if (name.size() > 63)
    {
        name.resize(63);
    }
}

void VXInventoryObject::rename(const std::string& newName)
{
    std::string name(newName);
    correctName(name);
    if (!name.empty() && name != mName)
    {
        mName = name;
    }
}

void VXInventoryObject::setType(VXAssetType::EType type)
{
    mType = type;
    if (type != VXAssetType::AT_KEL_TEXT)
    {
        mScriptRuntime.clear();
    }
}

void VXInventoryObject::updateParentOnServer(bool) const
{
    VX_WARNS() << "VXInventoryObject::updateParentOnServer() called.  Doesn't do anything." << VX_ENDL;
}

void VXInventoryObject::updateServer(bool) const
{
    VX_WARNS() << "VXInventoryObject::updateServer() called.  Doesn't do anything." << VX_ENDL;
}

void VXInventoryObject::importMetadataWord(const std::string& word, bool withScriptRuntime)
{
    VXSD metadata;
    if (word.rfind("<vxsd>", 0) == 0)
    {
        std::istringstream input(word);
        VXSDSerialize::fromXML(metadata, input, int64_t(word.size()));
    }
    VXUUID thumbnail;
    if (metadata.has("thumbnail") && metadata["thumbnail"].has("asset_id"))
    {
        thumbnail = metadata["thumbnail"]["asset_id"].asUUID();
    }
    bool favorite = false;
    if (metadata.has("favorite") && metadata["favorite"].has("toggled"))
    {
        favorite = metadata["favorite"]["toggled"].asBoolean();
    }
    std::string runtime;
    if (withScriptRuntime && metadata.has("script") && metadata["script"].has("runtime"))
    {
        runtime = metadata["script"]["runtime"].asString();
    }
    setThumbnailUUID(thumbnail);
    setFavorite(favorite);
    setScriptRuntime(runtime);
}

bool VXInventoryObject::importSharedField(std::string_view idKeyword, std::string_view keyword, std::string_view value,
                                          bool withScriptRuntime)
{
    if (keyword == idKeyword)
    {
        parseUUID(value, mUUID);
    }
    else if (keyword == "parent_id")
    {
        parseUUID(value, mParentUUID);
    }
    else if (keyword == "type")
    {
        mType = assetTypeFromName(value);
    }
    else if (keyword == "metadata")
    {
        importMetadataWord(std::string(value), withScriptRuntime);
    }
    else
    {
        return false;
    }
    return true;
}

bool VXInventoryObject::importLegacyStream(std::istream& input)
{
    readRecordLines(input,
                    [&](const std::string& line, std::string_view keyword, std::string_view value)
                    {
                        if (importSharedField("obj_id", keyword, value, true))
                        {
                            return true;
                        }
                        if (keyword == "name")
                        {
                            std::string name(valueUpToBar(line, keyword, true));
                            correctName(name);
                            mName = name;
                        }
                        else
                        {
                            VX_WARNS() << "unknown keyword '" << std::string(keyword)
                                       << "' in VXInventoryObject::importLegacyStream() for object " << mUUID
                                       << VX_ENDL;
                        }
                        return true;
                    });
    return true;
}

bool VXInventoryObject::exportLegacyStream(std::ostream& output, bool) const
{
    output << "\tinv_object\t0\n\t{\n";
    output << "\t\tobj_id\t" << mUUID.asString() << "\n";
    output << "\t\tparent_id\t" << mParentUUID.asString() << "\n";
    output << "\t\ttype\t" << VXAssetType::lookupName(mType) << "\n";
    output << "\t\tname\t" << fieldValue(mName, 4, mUUID) << "|\n";
    output << "\t}\n";
    return true;
}

// ---- Items --------------------------------------------------------------------------------------------------

VXInventoryItem::VXInventoryItem(const VXUUID& uuid, const VXUUID& parentUUID, const VXPermissions& permissions,
                                 const VXUUID& assetUUID, VXAssetType::EType type, VXInventoryType::EType invType,
                                 const std::string& name, const std::string& desc, const VXSaleInfo& saleInfo,
                                 uint32_t flags, int64_t creationDate)
    : VXInventoryObject(uuid, parentUUID, type, name), mPermissions(permissions), mAssetUUID(assetUUID),
      mDescription(desc), mSaleInfo(saleInfo), mInventoryType(invType), mFlags(flags)
{
    mCreationDate = creationDate;
    vxinvtext::maskNonAscii(mDescription, ' ', true);
    vxinvtext::replaceBars(mDescription);
    mPermissions.initMasks(mInventoryType);
}

VXInventoryItem::VXInventoryItem(const VXInventoryItem* other)
{
    copyItem(other);
}

const VXUUID& VXInventoryItem::getLinkedUUID() const
{
    return getIsLinkType() ? mAssetUUID : getUUID();
}

void VXInventoryItem::copyItem(const VXInventoryItem* other)
{
    copyObject(other);
    mPermissions = other->mPermissions;
    mAssetUUID = other->mAssetUUID;
    mThumbnailUUID = other->mThumbnailUUID;
    mDescription = other->mDescription;
    mSaleInfo = other->mSaleInfo;
    mInventoryType = other->mInventoryType;
    mFlags = other->mFlags;
    mCreationDate = other->mCreationDate;
}

void VXInventoryItem::setDescription(const std::string& desc)
{
    std::string text(desc);
    vxinvtext::maskNonAscii(text, ' ', true);
    vxinvtext::replaceBars(text);
    if (text != mDescription)
    {
        mDescription = std::move(text);
    }
}

void VXInventoryItem::setPermissions(const VXPermissions& perm)
{
    mPermissions = perm;
    mPermissions.initMasks(mInventoryType);
}

uint32_t VXInventoryItem::getCRC32() const
{
    return mUUID.getCRC32() + mParentUUID.getCRC32() + mPermissions.getCRC32() + mAssetUUID.getCRC32() + mFlags +
           uint32_t(mInventoryType) + uint32_t(mType) + mSaleInfo.getCRC32() + uint32_t(uint64_t(mCreationDate)) +
           mThumbnailUUID.getCRC32();
}

bool VXInventoryItem::hidesAsset() const
{
    return (mPermissions.getMaskBase() & PERM_ITEM_UNRESTRICTED) != PERM_ITEM_UNRESTRICTED && mAssetUUID.notNull();
}

void VXInventoryItem::fixInventoryType()
{
    if (mInventoryType == VXInventoryType::IT_NONE || !VXInventoryType::allowsAssetType(mInventoryType, mType))
    {
        VX_DEBUGS() << "Resetting inventory type for " << mUUID << VX_ENDL;
        mInventoryType = VXInventoryType::defaultForAssetType(mType);
    }
    mPermissions.initMasks(mInventoryType);
}

void VXInventoryItem::applyLegacyPermMask(PermissionMask mask)
{
    if (mask == 0)
    {
        mask = mPermissions.getMaskOwner();
    }
    if (!(mask & PERM_COPY))
    {
        mask |= PERM_TRANSFER;
    }
    mPermissions.initMasks(mPermissions.getMaskBase(), mPermissions.getMaskOwner(), mPermissions.getMaskEveryone(),
                           mPermissions.getMaskGroup(), mask);
}

void VXInventoryItem::packMessage(VXMessageSystem* msg) const
{
    msg->addUUID("ItemID", mUUID);
    msg->addUUID("FolderID", mParentUUID);
    mPermissions.packMessage(msg);
    msg->addUUID("AssetID", mAssetUUID);
    msg->addS8("Type", int8_t(mType));
    msg->addS8("InvType", int8_t(mInventoryType));
    msg->addU32("Flags", mFlags);
    mSaleInfo.packMessage(msg);
    msg->addString("Name", mName);
    msg->addString("Description", mDescription);
    msg->addS32("CreationDate", int32_t(mCreationDate));
    msg->addU32("CRC", getCRC32());
}

bool VXInventoryItem::unpackMessage(VXMessageSystem* msg, const char* block, int32_t blockNum)
{
    msg->getUUID(block, "ItemID", mUUID, blockNum);
    msg->getUUID(block, "FolderID", mParentUUID, blockNum);
    mPermissions.unpackMessage(msg, block, blockNum);
    msg->getUUID(block, "AssetID", mAssetUUID, blockNum);
    int8_t type = 0;
    msg->getS8(block, "Type", type, blockNum);
    mType = VXAssetType::EType(type);
    msg->getS8(block, "InvType", type, blockNum);
    mInventoryType = VXInventoryType::EType(type);
    mPermissions.initMasks(mInventoryType);
    msg->getU32(block, "Flags", mFlags, blockNum);
    mSaleInfo.unpackMultiMessage(msg, block, blockNum);
    msg->getString(block, "Name", mName, blockNum);
    vxinvtext::maskNonAscii(mName, ' ', true);
    msg->getString(block, "Description", mDescription, blockNum);
    vxinvtext::maskNonAscii(mDescription, ' ', true);
    int32_t date = 0;
    msg->getS32(block, "CreationDate", date, blockNum);
    mCreationDate = date;
    uint32_t crc = 0;
    msg->getU32(block, "CRC", crc, blockNum);
    return crc == getCRC32();
}

bool VXInventoryItem::importLegacyStream(std::istream& input)
{
    bool success = true;
    readRecordLines(input,
                    [&](const std::string& line, std::string_view keyword, std::string_view value)
                    {
                        if (importSharedField("item_id", keyword, value, true))
                        {
                            return true;
                        }
                        if (keyword == "permissions")
                        {
                            success = mPermissions.importLegacyStream(input);
                        }
                        else if (keyword == "sale_info")
                        {
                            bool hasPermMask = false;
                            PermissionMask permMask = 0;
                            success = mSaleInfo.importLegacyStream(input, hasPermMask, permMask);
                            if (hasPermMask)
                            {
                                applyLegacyPermMask(permMask);
                            }
                        }
                        else if (keyword == "asset_id")
                        {
                            parseUUID(value, mAssetUUID);
                        }
                        else if (keyword == "shadow_id")
                        {
                            parseUUID(value, mAssetUUID);
                            vx_scramble_asset_id(mAssetUUID);
                        }
                        else if (keyword == "inv_type")
                        {
                            mInventoryType = VXInventoryType::lookup(std::string(value));
                        }
                        else if (keyword == "flags")
                        {
                            vxinvtext::scanHex(value, mFlags);
                        }
                        else if (keyword == "name")
                        {
                            mName.assign(valueUpToBar(line, keyword, false));
                            vxinvtext::maskNonAscii(mName, ' ', true);
                            vxinvtext::replaceBars(mName);
                        }
                        else if (keyword == "desc")
                        {
                            std::string desc(valueUpToBar(line, keyword, false));
                            if (line.find('|') == std::string::npos)
                            {
                                // The description runs over the following lines up to the one holding the bar.
                                std::string more;
                                while (input.good() && vxinvtext::readLine(input, more, MAX_LINE))
                                {
                                    desc += '\n';
                                    const size_t bar = more.find('|');
                                    desc.append(more, 0, bar);
                                    if (bar != std::string::npos)
                                    {
                                        break;
                                    }
                                }
                            }
                            mDescription = unescapeDescription(desc);
                            vxinvtext::maskNonAscii(mDescription, ' ', true);
                        }
                        else if (keyword == "creation_date")
                        {
                            int32_t date = int32_t(mCreationDate);
                            vxinvtext::scanDecimal(value, date);
                            mCreationDate = date;
                        }
                        else
                        {
                            VX_WARNS() << "unknown keyword '" << std::string(keyword)
                                       << "' in inventory import of item " << mUUID << VX_ENDL;
                        }
                        return success;
                    });
    fixInventoryType();
    return success;
}

bool VXInventoryItem::exportLegacyStream(std::ostream& output, bool includeAssetKey) const
{
    output << "\tinv_item\t0\n\t{\n";
    output << "\t\titem_id\t" << mUUID.asString() << "\n";
    output << "\t\tparent_id\t" << mParentUUID.asString() << "\n";
    mPermissions.exportLegacyStream(output);
    if (mThumbnailUUID.notNull())
    {
        writeMetadata(output, mThumbnailUUID);
    }
    if (!includeAssetKey)
    {
        output << "\t\tasset_id\t" << VXUUID::null.asString() << "\n";
    }
    else if (hidesAsset())
    {
        VXUUID shadow(mAssetUUID);
        vx_scramble_asset_id(shadow);
        output << "\t\tshadow_id\t" << shadow.asString() << "\n";
    }
    else
    {
        output << "\t\tasset_id\t" << mAssetUUID.asString() << "\n";
    }
    output << "\t\ttype\t" << VXAssetType::lookupName(mType) << "\n";
    const std::string& invTypeName = VXInventoryType::lookupName(mInventoryType);
    if (!invTypeName.empty())
    {
        output << "\t\tinv_type\t" << invTypeName << "\n";
    }
    char flags[32];
    std::snprintf(flags, sizeof(flags), "\t\tflags\t%08x\n", mFlags);
    output << flags;
    mSaleInfo.exportLegacyStream(output);
    output << "\t\tname\t" << fieldValue(mName, 4, mUUID) << "|\n";
    std::string desc;
    escapeDescription(mDescription, desc, mUUID);
    output << "\t\tdesc\t" << desc << "|\n";
    output << "\t\tcreation_date\t" << int32_t(mCreationDate) << "\n";
    output << "\t}\n";
    return true;
}

VXSD VXInventoryItem::asVXSD() const
{
    VXSD sd;
    asVXSD(sd);
    return sd;
}

void VXInventoryItem::asVXSD(VXSD& sd) const
{
    sd["item_id"] = mUUID;
    sd["parent_id"] = mParentUUID;
    sd["permissions"] = mPermissions.asVXSD();
    addThumbnailAndFavorite(sd, mThumbnailUUID, mFavorite);
    if (!mScriptRuntime.empty())
    {
        sd["script"]["runtime"] = mScriptRuntime;
    }
    if (hidesAsset())
    {
        VXUUID shadow(mAssetUUID);
        vx_scramble_asset_id(shadow);
        sd["shadow_id"] = shadow;
    }
    else
    {
        sd["asset_id"] = mAssetUUID;
    }
    sd["type"] = VXAssetType::lookupName(mType);
    const std::string& invTypeName = VXInventoryType::lookupName(mInventoryType);
    if (invTypeName.empty())
    {
        sd["inv_type"] = int32_t(mInventoryType);
    }
    else
    {
        sd["inv_type"] = invTypeName;
    }
    sd["flags"] = vx_sd_from_U32(mFlags);
    sd["sale_info"] = mSaleInfo.asVXSD();
    sd["name"] = mName;
    sd["desc"] = mDescription;
    sd["created_at"] = int32_t(mCreationDate);
}

bool VXInventoryItem::fromVXSD(const VXSD& sd, bool isNew)
{
    if (isNew)
    {
        mInventoryType = VXInventoryType::IT_NONE;
        mAssetUUID.setNull();
    }
    mThumbnailUUID.setNull();
    mFavorite = false;
    if (!gInventoryOnOtherGrid)
    {
        mPermissions.init(VXUUID::null, VXUUID::null, VXUUID::null, VXUUID::null);
    }
    for (auto it = sd.beginMap(); it != sd.endMap(); ++it)
    {
        const std::string& key = it->first;
        const VXSD& value = it->second;
        // Dispatch on the key's length first: one comparison per entry on the common path.
        switch (key.size())
        {
        case 4:
            if (key == "name")
            {
                mName = value.asString();
                vxinvtext::maskNonAscii(mName, ' ', true);
                vxinvtext::replaceBars(mName);
            }
            else if (key == "desc")
            {
                mDescription = value.asString();
                vxinvtext::maskNonAscii(mDescription, ' ', true);
            }
            else if (key == "type")
            {
                if (value.type() == VXSD::TypeString)
                {
                    mType = assetTypeFromName(value.asStringRef());
                }
                else if (value.type() == VXSD::TypeInteger)
                {
                    mType = VXAssetType::EType(int8_t(value.asInteger()));
                }
            }
            break;
        case 5:
            if (key == "flags")
            {
                if (value.type() == VXSD::TypeBinary)
                {
                    mFlags = vx_U32_from_sd(value);
                }
                else if (value.type() == VXSD::TypeInteger)
                {
                    mFlags = uint32_t(value.asInteger());
                }
            }
            break;
        case 6:
            if (key == "script")
            {
                mScriptRuntime = value.has("runtime") ? value["runtime"].asString() : std::string();
            }
            break;
        case 7:
            if (key == "item_id")
            {
                mUUID = value.asUUID();
            }
            break;
        case 8:
            if (key == "asset_id")
            {
                mAssetUUID = value.asUUID();
            }
            else if (key == "inv_type")
            {
                if (value.type() == VXSD::TypeString)
                {
                    mInventoryType = VXInventoryType::lookup(value.asStringRef());
                }
                else if (value.type() == VXSD::TypeInteger)
                {
                    mInventoryType = VXInventoryType::EType(int8_t(value.asInteger()));
                }
            }
            else if (key == "favorite")
            {
                if (value.has("toggled"))
                {
                    mFavorite = value["toggled"].asBoolean();
                }
            }
            else if (key == "metadata")
            {
                if (value.has("thumbnail") && value["thumbnail"].has("asset_id"))
                {
                    mThumbnailUUID = value["thumbnail"]["asset_id"].asUUID();
                }
                if (value.has("favorite") && value["favorite"].has("toggled"))
                {
                    mFavorite = value["favorite"]["toggled"].asBoolean();
                }
                if (value.has("script") && value["script"].has("runtime"))
                {
                    mScriptRuntime = value["script"]["runtime"].asString();
                }
            }
            break;
        case 9:
            if (key == "linked_id")
            {
                mAssetUUID = value.asUUID();
            }
            else if (key == "parent_id")
            {
                mParentUUID = value.asUUID();
            }
            else if (key == "shadow_id")
            {
                mAssetUUID = value.asUUID();
                vx_scramble_asset_id(mAssetUUID);
            }
            else if (key == "sale_info")
            {
                bool hasPermMask = false;
                PermissionMask permMask = 0;
                if (!mSaleInfo.fromVXSD(value, hasPermMask, permMask))
                {
                    return false;
                }
                if (hasPermMask)
                {
                    applyLegacyPermMask(permMask);
                }
            }
            else if (key == "thumbnail")
            {
                if (value.has("asset_id"))
                {
                    mThumbnailUUID = value["asset_id"].asUUID();
                }
            }
            break;
        case 10:
            if (key == "created_at")
            {
                mCreationDate = value.asInteger();
            }
            break;
        case 11:
            if (key == "permissions")
            {
                mPermissions.fromVXSD(value);
            }
            break;
        case 12:
            if (key == "thumbnail_id")
            {
                mThumbnailUUID = value.asUUID();
            }
            break;
        default:
            break;
        }
    }
    fixInventoryType();
    return true;
}

// ---- Folders ------------------------------------------------------------------------------------------------

VXInventoryCategory::VXInventoryCategory(const VXUUID& uuid, const VXUUID& parentUUID,
                                         VXFolderType::EType preferredType, const std::string& name)
    : VXInventoryObject(uuid, parentUUID, VXAssetType::AT_CATEGORY, name), mPreferredType(preferredType)
{
}

VXInventoryCategory::VXInventoryCategory(const VXInventoryCategory* other)
{
    copyCategory(other);
}

void VXInventoryCategory::copyCategory(const VXInventoryCategory* other)
{
    copyObject(other);
    mPreferredType = other->mPreferredType;
}

void VXInventoryCategory::packMessage(VXMessageSystem* msg) const
{
    msg->addUUID("FolderID", mUUID);
    msg->addUUID("ParentID", mParentUUID);
    msg->addS8("Type", int8_t(mPreferredType));
    msg->addString("Name", mName);
}

void VXInventoryCategory::unpackMessage(VXMessageSystem* msg, const char* block, int32_t blockNum)
{
    msg->getUUID(block, "FolderID", mUUID, blockNum);
    msg->getUUID(block, "ParentID", mParentUUID, blockNum);
    int8_t type = 0;
    msg->getS8(block, "Type", type, blockNum);
    mPreferredType = VXFolderType::EType(type);
    msg->getString(block, "Name", mName, blockNum);
    vxinvtext::maskNonAscii(mName, ' ', true);
}

void VXInventoryCategory::exportVXSD(VXSD& sd) const
{
    sd["cat_id"] = mUUID;
    sd["parent_id"] = mParentUUID;
    sd["type"] = VXAssetType::lookupName(mType);
    sd["preferred_type"] = VXFolderType::lookupName(mPreferredType);
    sd["name"] = mName;
    addThumbnailAndFavorite(sd, mThumbnailUUID, mFavorite);
}

bool VXInventoryCategory::importVXSDKey(const std::string& key, const VXSD& value)
{
    if (key == "cat_id")
    {
        mUUID = value.asUUID();
    }
    else if (key == "parent_id")
    {
        mParentUUID = value.asUUID();
    }
    else if (key == "type")
    {
        setType(assetTypeFromName(value.asString()));
    }
    else if (key == "preferred_type")
    {
        mPreferredType = VXFolderType::lookup(value.asString());
    }
    else if (key == "thumbnail")
    {
        setThumbnailUUID(value.has("asset_id") ? value["asset_id"].asUUID() : VXUUID::null);
    }
    else if (key == "name")
    {
        mName = value.asString();
        vxinvtext::maskNonAscii(mName, ' ', true);
        vxinvtext::replaceBars(mName);
    }
    else
    {
        if (key == "favorite")
        {
            // Applied, yet reported as not recognised, as callers of this form expect.
            setFavorite(value.has("toggled") && value["toggled"].asBoolean());
        }
        return false;
    }
    return true;
}

void VXInventoryCategory::importVXSD(const VXSD& sd)
{
    for (auto it = sd.beginMap(); it != sd.endMap(); ++it)
    {
        importVXSDKey(it->first, it->second);
    }
}

VXSD VXInventoryCategory::shortForm(const char* idKey, const char* typeKey) const
{
    VXSD sd;
    sd[idKey] = mUUID;
    sd["parent_id"] = mParentUUID;
    sd[typeKey] = int32_t(int8_t(mPreferredType));
    sd["name"] = mName;
    addThumbnailAndFavorite(sd, mThumbnailUUID, mFavorite);
    return sd;
}

VXSD VXInventoryCategory::asVXSD() const
{
    return shortForm("item_id", "type");
}

VXSD VXInventoryCategory::asCreateRequestVXSD() const
{
    return shortForm("category_id", "type_default");
}

bool VXInventoryCategory::fromVXSD(const VXSD& sd)
{
    if (sd.has("category_id"))
    {
        mUUID = sd["category_id"].asUUID();
    }
    if (sd.has("parent_id"))
    {
        mParentUUID = sd["parent_id"].asUUID();
    }
    mThumbnailUUID.setNull();
    if (sd.has("thumbnail") && sd["thumbnail"].has("asset_id"))
    {
        mThumbnailUUID = sd["thumbnail"]["asset_id"].asUUID();
    }
    else if (sd.has("thumbnail_id"))
    {
        mThumbnailUUID = sd["thumbnail_id"].asUUID();
    }
    mFavorite = false;
    if (sd.has("favorite") && sd["favorite"].has("toggled"))
    {
        mFavorite = sd["favorite"]["toggled"].asBoolean();
    }
    if (sd.has("type"))
    {
        mPreferredType = VXFolderType::EType(int8_t(sd["type"].asInteger()));
    }
    if (sd.has("type_default"))
    {
        mPreferredType = VXFolderType::EType(int8_t(sd["type_default"].asInteger()));
    }
    if (sd.has("name"))
    {
        mName = sd["name"].asString();
        vxinvtext::maskNonAscii(mName, ' ', true);
        vxinvtext::replaceBars(mName);
    }
    return true;
}

bool VXInventoryCategory::importLegacyStream(std::istream& input)
{
    readRecordLines(input,
                    [&](const std::string& line, std::string_view keyword, std::string_view value)
                    {
                        if (importSharedField("cat_id", keyword, value, false))
                        {
                            return true;
                        }
                        if (keyword == "pref_type")
                        {
                            mPreferredType = VXFolderType::lookup(std::string(value));
                        }
                        else if (keyword == "name")
                        {
                            // A bar alone reads as one blank.
                            const std::string_view name = valueUpToBar(line, keyword, true);
                            mName.assign(name.empty() ? std::string_view(" ") : name);
                            vxinvtext::maskNonAscii(mName, ' ', true);
                            vxinvtext::replaceBars(mName);
                        }
                        else
                        {
                            VX_WARNS() << "unknown keyword '" << std::string(keyword)
                                       << "' in inventory import category " << mUUID << VX_ENDL;
                        }
                        return true;
                    });
    return true;
}

bool VXInventoryCategory::exportLegacyStream(std::ostream& output, bool) const
{
    output << "\tinv_category\t0\n\t{\n";
    output << "\t\tcat_id\t" << mUUID.asString() << "\n";
    output << "\t\tparent_id\t" << mParentUUID.asString() << "\n";
    output << "\t\ttype\t" << VXAssetType::lookupName(mType) << "\n";
    output << "\t\tpref_type\t" << VXFolderType::lookupName(mPreferredType) << "\n";
    output << "\t\tname\t" << fieldValue(mName, 4, mUUID) << "|\n";
    if (mThumbnailUUID.notNull())
    {
        writeMetadata(output, mThumbnailUUID);
    }
    output << "\t}\n";
    return true;
}

VXSD vx_create_sd_from_inventory_item(const VXPointer<VXInventoryItem>& item)
{
    VXSD sd;
    if (item.isNull())
    {
        return sd;
    }
    if (item->getType() == VXAssetType::AT_NONE)
    {
        VX_WARNS() << "vx_create_sd_from_inventory_item() for item with AT_NONE" << VX_ENDL;
        return sd;
    }
    sd["item_id"] = item->getUUID();
    sd["parent_id"] = item->getParentUUID();
    sd["name"] = item->getName();
    sd["type"] = VXAssetType::lookupName(item->getType());
    sd["asset_id"] = item->getAssetUUID();
    sd["desc"] = item->getDescription();
    sd["sale_info"]["sale_type"] = item->getSaleInfo().getSaleTypeAsString();
    sd["sale_info"]["sale_price"] = item->getSaleInfo().getSalePrice();
    sd["permissions"] = item->getPermissions().asVXSD();
    sd["inv_type"] = VXInventoryType::lookupName(item->getInventoryType());
    sd["flags"] = int32_t(item->getFlags());
    sd["created_at"] = int32_t(item->getCreationDate());
    return sd;
}
