// Folder types of the inventory: names, the protected, auto-created and single-copy properties.
#include "vxfoldertype.h"

#include "vxsd.h"

VXFolderDictionary::VXFolderDictionary()
{
    struct Row
    {
        int32_t type;
        const char* name;
        bool isProtected;
        bool isAutoCreated;
        bool isSingleCopy;
    };
    static const Row rows[] = {
        {0, "texture", true, true, true},    {1, "sound", true, true, true},    {2, "callcard", true, true, false},
        {3, "landmark", true, false, false}, {5, "clothing", true, true, true}, {6, "object", true, true, true},
        {7, "notecard", true, true, true},   {8, "root_inv", true, true, true}, {10, "keltext", true, true, true},
        {13, "bodypart", true, true, true},  {14, "trash", true, false, true},  {15, "snapshot", true, true, true},
        {16, "lstndfnd", true, true, true},  {20, "animatn", true, true, true}, {21, "gesture", true, true, true},
        {23, "favorite", true, false, true},
    };
    for (const Row& row : rows)
    {
        addEntry(VXFolderType::EType(row.type),
                 std::make_unique<FolderEntry>(row.name, row.isProtected, row.isAutoCreated, row.isSingleCopy));
    }
    for (int32_t type = VXFolderType::FT_ENSEMBLE_START; type <= VXFolderType::FT_ENSEMBLE_END; ++type)
    {
        addEntry(VXFolderType::EType(type), std::make_unique<FolderEntry>("ensemble", false, false, false));
    }
    static const Row later[] = {
        {46, "current", true, false, true},   {47, "outfit", false, false, false},
        {48, "my_otfts", true, false, true},  {49, "mesh", true, false, false},
        {50, "inbox", true, false, true},     {51, "outbox", false, false, false},
        {52, "basic_rt", true, false, false}, {53, "merchant", false, false, false},
        {54, "stock", false, false, false},   {55, "version", false, false, false},
        {56, "settings", true, false, true},  {57, "material", true, false, true},
        {100, "suitcase", true, false, true}, {-1, "-1", false, false, false},
    };
    for (const Row& row : later)
    {
        addEntry(VXFolderType::EType(row.type),
                 std::make_unique<FolderEntry>(row.name, row.isProtected, row.isAutoCreated, row.isSingleCopy));
    }
}

const std::string& VXFolderType::lookupName(EType type)
{
    static const std::string badLookup("vxfoldertype_bad_lookup");
    const FolderEntry* entry = VXFolderDictionary::getInstance()->lookup(type);
    return entry ? entry->name : badLookup;
}

VXFolderType::EType VXFolderType::lookup(const std::string& name)
{
    return VXFolderDictionary::getInstance()->lookup(name);
}

bool VXFolderType::isProtected(EType type)
{
    const FolderEntry* entry = VXFolderDictionary::getInstance()->lookup(type);
    return entry ? entry->mIsProtected : true;
}

bool VXFolderType::isAutoCreated(EType type)
{
    const FolderEntry* entry = VXFolderDictionary::getInstance()->lookup(type);
    return entry ? entry->mIsAutoCreated : true;
}

bool VXFolderType::isSingleCopy(EType type)
{
    const FolderEntry* entry = VXFolderDictionary::getInstance()->lookup(type);
    return entry ? entry->mIsSingleCopy : true;
}

VXFolderType::EType VXFolderType::assetTypeToFolderType(VXAssetType::EType assetType)
{
    // Folder types of content carry the numbers of their asset types.
    const EType type = EType(int32_t(assetType));
    if (!VXFolderDictionary::getInstance()->lookup(type))
    {
        VX_WARNS() << "Converting to unknown folder type " << int32_t(assetType) << VX_ENDL;
    }
    return type;
}

VXSD VXFolderType::getTypeNames()
{
    VXSD names = VXSD::emptyArray();
    for (const auto& [type, entry] : *VXFolderDictionary::getInstance())
    {
        if (type >= 0 && type <= 100 && !isEnsemble(type))
        {
            names.append(entry->name);
        }
    }
    return names;
}
