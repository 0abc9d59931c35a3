// Inventory objects, items and folders: names, permissions, sale terms, hidden asset ids, checksums, and their
// text, structured-data and message forms.
#pragma once

#include "vxassettype.h"
#include "vxfoldertype.h"
#include "vxinventorytype.h"
#include "vxpermissions.h"
#include "vxpointer.h"
#include "vxrefcount.h"
#include "vxsaleinfo.h"
#include "vxsd.h"
#include "vxuuid.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class VXMessageSystem;

// True when the grid logged into is not one of the service's own; set while the login response is processed.
extern bool gInventoryOnOtherGrid;

// The asset id an item hides in its "shadow_id" forms; applying it twice gives the id back.
void vx_scramble_asset_id(VXUUID& id);

class VXInventoryObject : public VXRefCount
{
public:
    typedef std::vector<VXPointer<VXInventoryObject>> object_list_t;

    VXInventoryObject() = default;
    VXInventoryObject(const VXUUID& uuid, const VXUUID& parentUUID, VXAssetType::EType type, const std::string& name);
    void copyObject(const VXInventoryObject* other);

    virtual const VXUUID& getUUID() const { return mUUID; }
    virtual const VXUUID& getLinkedUUID() const { return mUUID; }
    virtual const VXUUID& getThumbnailUUID() const { return mThumbnailUUID; }
    virtual bool getIsFavorite() const { return mFavorite; }
    virtual const std::string& getScriptRuntime() const { return mScriptRuntime; }
    virtual const std::string& getName() const { return mName; }
    virtual VXAssetType::EType getType() const { return mType; }
    virtual int64_t getCreationDate() const { return mCreationDate; }
    virtual void rename(const std::string& newName);
    virtual void setThumbnailUUID(const VXUUID& thumbnail) { mThumbnailUUID = thumbnail; }
    virtual void setFavorite(bool favorite) { mFavorite = favorite; }
    virtual void setScriptRuntime(const std::string& runtime) { mScriptRuntime = runtime; }
    virtual void setCreationDate(int64_t creationDate) { mCreationDate = creationDate; }
    virtual bool importLegacyStream(std::istream& input);
    virtual bool exportLegacyStream(std::ostream& output, bool includeAssetKey = true) const;
    virtual void updateParentOnServer(bool) const;
    virtual void updateServer(bool) const;

    const VXUUID& getParentUUID() const { return mParentUUID; }
    void setUUID(const VXUUID& uuid) { mUUID = uuid; }
    void setParent(const VXUUID& parent) { mParentUUID = parent; }
    void setType(VXAssetType::EType type);

    // Control bytes and bars become blanks; the result is trimmed and cut to 63 bytes.
    static void correctName(std::string& name);

protected:
    ~VXInventoryObject() override = default;
    // Reads the three values of a "metadata" map; folders take no script runtime from it.
    void importMetadataWord(const std::string& word, bool withScriptRuntime);
    // The id (under the record's own keyword), parent, asset type and metadata lines of the text forms; false
    // for any other keyword.
    bool importSharedField(std::string_view idKeyword, std::string_view keyword, std::string_view value,
                           bool withScriptRuntime);

    VXUUID mUUID;
    VXUUID mParentUUID;
    VXUUID mThumbnailUUID;
    bool mFavorite = false;
    std::string mScriptRuntime;
    VXAssetType::EType mType = VXAssetType::AT_NONE;
    std::string mName;
    int64_t mCreationDate = 0;
};

class VXInventoryItem : public VXInventoryObject
{
public:
    typedef std::vector<VXPointer<VXInventoryItem>> item_array_t;

    VXInventoryItem() = default;
    VXInventoryItem(const VXUUID& uuid, const VXUUID& parentUUID, const VXPermissions& permissions,
                    const VXUUID& assetUUID, VXAssetType::EType type, VXInventoryType::EType invType,
                    const std::string& name, const std::string& desc, const VXSaleInfo& saleInfo, uint32_t flags,
                    int64_t creationDate);
    explicit VXInventoryItem(const VXInventoryItem* other);

    const VXUUID& getLinkedUUID() const override;
    virtual void copyItem(const VXInventoryItem* other);
    virtual const VXPermissions& getPermissions() const { return mPermissions; }
    virtual const VXUUID& getCreatorUUID() const { return mPermissions.getCreator(); }
    virtual const VXUUID& getAssetUUID() const { return mAssetUUID; }
    virtual const std::string& getDescription() const { return mDescription; }
    virtual const std::string& getActualDescription() const { return mDescription; }
    virtual const VXSaleInfo& getSaleInfo() const { return mSaleInfo; }
    virtual VXInventoryType::EType getInventoryType() const { return mInventoryType; }
    virtual uint32_t getFlagsIndirect() const { return getFlags(); }
    virtual uint32_t getFlags() const { return mFlags; }
    virtual uint32_t getCRC32() const;
    virtual void packMessage(VXMessageSystem* msg) const;
    // False when the received checksum differs; the fields are stored either way.
    virtual bool unpackMessage(VXMessageSystem* msg, const char* block, int32_t blockNum = 0);

    bool importLegacyStream(std::istream& input) override;
    bool exportLegacyStream(std::ostream& output, bool includeAssetKey = true) const override;

    void setAssetUUID(const VXUUID& assetID) { mAssetUUID = assetID; }
    void setDescription(const std::string& desc);
    void setPermissions(const VXPermissions& perm);
    void setSaleInfo(const VXSaleInfo& saleInfo) { mSaleInfo = saleInfo; }
    void setInventoryType(VXInventoryType::EType invType) { mInventoryType = invType; }
    void setFlags(uint32_t flags) { mFlags = flags; }
    bool getIsLinkType() const { return VXAssetType::lookupIsLinkType(mType); }

    VXSD asVXSD() const;
    void asVXSD(VXSD& sd) const;
    bool fromVXSD(const VXSD& sd, bool isNew = true);

protected:
    ~VXInventoryItem() override = default;

private:
    // The inventory type must accept the asset type; the permissions follow the inventory type.
    void fixInventoryType();
    void applyLegacyPermMask(PermissionMask mask);
    // The key that carries the asset: the clear id, or the scrambled one when the item hides it.
    bool hidesAsset() const;

    VXPermissions mPermissions;
    VXUUID mAssetUUID;
    std::string mDescription;
    VXSaleInfo mSaleInfo;
    VXInventoryType::EType mInventoryType = VXInventoryType::IT_NONE;
    uint32_t mFlags = 0;
};

class VXInventoryCategory : public VXInventoryObject
{
public:
    typedef std::vector<VXPointer<VXInventoryCategory>> cat_array_t;

    VXInventoryCategory() { mType = VXAssetType::AT_CATEGORY; }
    VXInventoryCategory(const VXUUID& uuid, const VXUUID& parentUUID, VXFolderType::EType preferredType,
                        const std::string& name);
    explicit VXInventoryCategory(const VXInventoryCategory* other);
    void copyCategory(const VXInventoryCategory* other);

    virtual void packMessage(VXMessageSystem* msg) const;
    virtual void unpackMessage(VXMessageSystem* msg, const char* block, int32_t blockNum = 0);
    virtual void exportVXSD(VXSD& sd) const;
    virtual bool importVXSDKey(const std::string& key, const VXSD& value);

    bool importLegacyStream(std::istream& input) override;
    bool exportLegacyStream(std::ostream& output, bool includeAssetKey = true) const override;

    VXFolderType::EType getPreferredType() const { return mPreferredType; }
    void setPreferredType(VXFolderType::EType type) { mPreferredType = type; }

    VXSD asVXSD() const;
    VXSD asCreateRequestVXSD() const;
    bool fromVXSD(const VXSD& sd);
    void importVXSD(const VXSD& sd);

protected:
    ~VXInventoryCategory() override = default;

private:
    // The short and inventory-API forms differ only in the names of the id and type keys.
    VXSD shortForm(const char* idKey, const char* typeKey) const;

    VXFolderType::EType mPreferredType = VXFolderType::FT_NONE;
};

// The form object export writes; undefined for a null item or one without asset type.
VXSD vx_create_sd_from_inventory_item(const VXPointer<VXInventoryItem>& item);
