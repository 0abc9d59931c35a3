// Inventory items and folders: name rules, hidden asset ids, checksums, and the text, structured-data and
// message forms, with a reference writer in Python as the peer of the text forms.
#include "vxinventory.h"
#include "vxnotecard.h"

#include "vxinventorytestutil.h"
#include "vxlogcapture.h"
#include "vxsdjson.h"
#include "vxsdutil.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
const VXUUID ITEM_ID("6c1b4b1e-7a0e-4d0a-9c41-0d1f0a2b3c4d");
const VXUUID FOLDER_ID("0f0e0d0c-0b0a-0908-0706-050403020100");
const VXUUID ASSET_ID("9a8b7c6d-5e4f-4a3b-2c1d-0e0f1a2b3c4d");
const VXUUID CREATOR_ID("11111111-2222-3333-4444-555555555555");
const VXUUID THUMB_ID("deadbeef-0000-1111-2222-333344445555");

VXPermissions makePermissions(PermissionMask base)
{
    VXPermissions perm;
    perm.init(CREATOR_ID, CREATOR_ID, VXUUID::null, VXUUID::null);
    perm.initMasks(base, PERM_FULL, 0, 0, PERM_FULL);
    return perm;
}

VXPointer<VXInventoryItem> makeItem(PermissionMask base = PERM_FULL, const std::string& name = "Box",
                                    const std::string& desc = "A box")
{
    return new VXInventoryItem(ITEM_ID, FOLDER_ID, makePermissions(base), ASSET_ID, VXAssetType::AT_OBJECT,
                               VXInventoryType::IT_OBJECT, name, desc, VXSaleInfo(VXSaleInfo::FS_COPY, 25), 0x1234,
                               1700000000);
}

std::string text(const VXInventoryObject& object, bool includeAssetKey = true)
{
    std::ostringstream out;
    object.exportLegacyStream(out, includeAssetKey);
    return out.str();
}

// Reads a record's text after its header line, as the callers do.
template <class T>
VXPointer<T> readText(const std::string& record)
{
    std::istringstream in(record.substr(record.find('\n') + 1));
    VXPointer<T> object = new T;
    EXPECT_TRUE(object->importLegacyStream(in));
    return object;
}

// Opens the item block of the message that creates or updates items.
void startItemMessage(VXMessageSystem* msg)
{
    msg->newMessage("UpdateCreateInventoryItem");
    msg->nextBlock("AgentData");
    msg->addUUID("AgentID", CREATOR_ID);
    msg->addBOOL("SimApproved", true);
    msg->addUUID("TransactionID", VXUUID::null);
    msg->nextBlock("InventoryData");
}

bool sameItem(const VXInventoryItem& a, const VXInventoryItem& b)
{
    return a.getUUID() == b.getUUID() && a.getParentUUID() == b.getParentUUID() &&
           a.getPermissions() == b.getPermissions() && a.getAssetUUID() == b.getAssetUUID() &&
           a.getType() == b.getType() && a.getInventoryType() == b.getInventoryType() && a.getName() == b.getName() &&
           a.getDescription() == b.getDescription() && a.getSaleInfo() == b.getSaleInfo() &&
           a.getFlags() == b.getFlags() && a.getCreationDate() == b.getCreationDate() &&
           a.getThumbnailUUID() == b.getThumbnailUUID();
}
} // namespace

TEST(VXInventoryItemTest, NameAndDescriptionRules)
{
    const std::string longName = "  " + std::string(70, 'n');
    EXPECT_EQ(makeItem(PERM_FULL, longName)->getName(), std::string(63, 'n'));
    VXSD sd = makeItem()->asVXSD();
    sd["name"] = longName;
    VXPointer<VXInventoryItem> read = new VXInventoryItem;
    read->fromVXSD(sd);
    EXPECT_EQ(read->getName(), longName) << "the structured-data reader neither trims nor cuts";

    EXPECT_EQ(makeItem(PERM_FULL, "Caf\xC3\xA9|x")->getName(), "Caf   x");
    VXPointer<VXInventoryItem> item = makeItem();
    item->rename("  ");
    EXPECT_EQ(item->getName(), "Box");
    item->rename("\tNew\x01name ");
    EXPECT_EQ(item->getName(), "New name");
    item->setDescription("a|b\nc\x7F");
    EXPECT_EQ(item->getDescription(), "a b\nc\x7F");
    sd["desc"] = "a|b\x02";
    read->fromVXSD(sd);
    EXPECT_EQ(read->getDescription(), "a|b ");

    item->setType(VXAssetType::AT_KEL_TEXT);
    item->setScriptRuntime("mono");
    item->setType(VXAssetType::AT_KEL_TEXT);
    EXPECT_EQ(item->getScriptRuntime(), "mono");
    item->setType(VXAssetType::AT_NOTECARD);
    EXPECT_EQ(item->getScriptRuntime(), "");
}

TEST(VXInventoryItemTest, ChecksumCoversIdsAndNotTexts)
{
    VXPointer<VXInventoryItem> a = makeItem(PERM_FULL, "One", "first");
    VXPointer<VXInventoryItem> b = makeItem(PERM_FULL, "Two", "second");
    EXPECT_EQ(a->getCRC32(), b->getCRC32());
    b->setThumbnailUUID(THUMB_ID);
    EXPECT_NE(a->getCRC32(), b->getCRC32());
    VXUUID id = ASSET_ID;
    vx_scramble_asset_id(id);
    EXPECT_NE(id, ASSET_ID);
    vx_scramble_asset_id(id);
    EXPECT_EQ(id, ASSET_ID);
    EXPECT_EQ(makeItem()->getLinkedUUID(), ITEM_ID);
    VXPointer<VXInventoryItem> link = makeItem();
    link->setType(VXAssetType::AT_LINK);
    EXPECT_EQ(link->getLinkedUUID(), ASSET_ID);
}

TEST(VXInventoryItemTest, AssetKeyFollowsTheBaseMask)
{
    struct Case
    {
        PermissionMask base;
        bool nullAsset;
        const char* key;
    } cases[] = {{PERM_FULL, false, "asset_id"}, {0x00082000, false, "shadow_id"}, {0x00082000, true, "asset_id"}};
    for (const Case& c : cases)
    {
        VXPointer<VXInventoryItem> item = makeItem(c.base);
        if (c.nullAsset)
        {
            item->setAssetUUID(VXUUID::null);
        }
        const VXSD sd = item->asVXSD();
        EXPECT_TRUE(sd.has(c.key)) << c.key;
        EXPECT_NE(text(*item).find(std::string("\t\t") + c.key + "\t"), std::string::npos) << c.key;
        VXPointer<VXInventoryItem> fromSD = new VXInventoryItem;
        fromSD->fromVXSD(sd);
        EXPECT_EQ(fromSD->getAssetUUID(), item->getAssetUUID());
        EXPECT_EQ(readText<VXInventoryItem>(text(*item))->getAssetUUID(), item->getAssetUUID());
    }
    EXPECT_NE(text(*makeItem(0x00082000), false).find("\t\tasset_id\t" + VXUUID::null.asString()), std::string::npos);
}

TEST(VXInventoryItemTest, TextFormRoundTripsAndReadingRules)
{
    VXPointer<VXInventoryItem> item = makeItem(0x00082000, "  Two spaces", "a\nb\\c");
    item->setThumbnailUUID(THUMB_ID);
    const std::string written = text(*item);
    EXPECT_NE(written.find("\t\tdesc\ta\\nb\\\\c|\n"), std::string::npos);
    vxtest::LogCapture log;
    VXPointer<VXInventoryItem> read = readText<VXInventoryItem>(written);
    EXPECT_TRUE(sameItem(*read, *item));
    EXPECT_TRUE(log.contains("unknown keyword '|' in inventory import of item"));

    struct Case
    {
        const char* lines;
        const char* name;
        const char* desc;
    } cases[] = {
        {"\t\tname\t|\n\t\tdesc\t|\n", "", ""},
        {"\t\tname\t  keep|drop\n\t\tdesc\tfirst\nsecond\nthird|dropped\n", "  keep", "first\nsecond\nthird"},
        {"\t\tname\tno bar\n\t\tdesc\tx\\y\\\\z|\n", "no bar", "x\\y\\z"},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(std::string("\t{\n\t\ttype\tobject\n") + c.lines + "\t}\n");
        VXPointer<VXInventoryItem> parsed = new VXInventoryItem;
        EXPECT_TRUE(parsed->importLegacyStream(in));
        EXPECT_EQ(parsed->getName(), c.name);
        EXPECT_EQ(parsed->getDescription(), c.desc);
        EXPECT_EQ(parsed->getInventoryType(), VXInventoryType::IT_OBJECT) << "default of the asset type";
    }

    // An over-long line ends the record; the fix-ups still run.
    std::istringstream longLine("\t{\n\t\ttype\tlandmark\n\t\tname\t" + std::string(300, 'x') + "|\n\t}\n");
    VXPointer<VXInventoryItem> cut = new VXInventoryItem;
    EXPECT_TRUE(cut->importLegacyStream(longLine));
    EXPECT_EQ(cut->getInventoryType(), VXInventoryType::IT_LANDMARK);
    EXPECT_EQ(cut->getPermissions().getMaskEveryone(), 0x7FFFBFFFu);

    // A legacy next-owner mask in the sale block moves into the permissions.
    std::istringstream legacy("\t{\n\t\ttype\tobject\n\tsale_info\t0\n\t{\n\t\tperm_mask\t00004000\n\t}\n\t}\n");
    VXPointer<VXInventoryItem> old = new VXInventoryItem;
    EXPECT_TRUE(old->importLegacyStream(legacy));
    EXPECT_EQ(old->getPermissions().getMaskNextOwner(), PERM_MODIFY | PERM_TRANSFER | PERM_MOVE);
}

TEST(VXInventoryItemTest, LongTextsAreCutToWhatTheReadersTake)
{
    // Written whole, a field line over the readers' line length would end the record early and lose the
    // fields after it.
    VXPointer<VXInventoryItem> item = makeItem(PERM_FULL, "x", std::string(200, '\\') + std::string(200, 'd'));
    VXSD sd = item->asVXSD();
    sd["name"] = std::string(300, 'n');
    item->fromVXSD(sd);
    vxtest::LogCapture log;
    const std::string written = text(*item);
    EXPECT_TRUE(log.contains("cut to fit its text form"));
    VXPointer<VXInventoryItem> read = readText<VXInventoryItem>(written);
    EXPECT_EQ(read->getName(), std::string(246, 'n'));
    EXPECT_EQ(read->getDescription(), std::string(123, '\\')) << "whole escapes only";
    EXPECT_EQ(read->getCreationDate(), item->getCreationDate()) << "the fields after the texts are read";
}

TEST(VXInventoryCategoryTest, TextFormNamesAndThumbnail)
{
    VXPointer<VXInventoryCategory> folder =
        new VXInventoryCategory(FOLDER_ID, ITEM_ID, VXFolderType::FT_TRASH, "Trash bin");
    folder->setThumbnailUUID(THUMB_ID);
    vxtest::LogCapture log;
    VXPointer<VXInventoryCategory> read = readText<VXInventoryCategory>(text(*folder));
    EXPECT_EQ(read->getUUID(), FOLDER_ID);
    EXPECT_EQ(read->getParentUUID(), ITEM_ID);
    EXPECT_EQ(read->getPreferredType(), VXFolderType::FT_TRASH);
    EXPECT_EQ(read->getName(), "Trash bin");
    EXPECT_EQ(read->getThumbnailUUID(), THUMB_ID);
    EXPECT_TRUE(log.contains("unknown keyword '|' in inventory import category"));

    struct Case
    {
        const char* line;
        const char* folderName;
        const char* objectName;
    } cases[] = {{"\t\tname\t|\n", " ", ""}, {"\t\tname\t  Two|\n", "Two", "Two"}};
    for (const Case& c : cases)
    {
        std::istringstream folderIn(std::string("\t{\n") + c.line + "\t}\n");
        VXPointer<VXInventoryCategory> f = new VXInventoryCategory;
        f->importLegacyStream(folderIn);
        EXPECT_EQ(f->getName(), c.folderName);
        std::istringstream objectIn(std::string("\t{\n") + c.line + "\t}\n");
        VXPointer<VXInventoryObject> o = new VXInventoryObject;
        o->importLegacyStream(objectIn);
        EXPECT_EQ(o->getName(), c.objectName);
    }
    VXPointer<VXInventoryObject> object = new VXInventoryObject(ITEM_ID, FOLDER_ID, VXAssetType::AT_SOUND, "Snd");
    VXPointer<VXInventoryObject> objectRead = readText<VXInventoryObject>(text(*object));
    EXPECT_EQ(objectRead->getUUID(), ITEM_ID);
    EXPECT_EQ(objectRead->getType(), VXAssetType::AT_SOUND);
    EXPECT_EQ(objectRead->getName(), "Snd");
}

TEST(VXInventoryItemTest, MetadataIsWellFormedXml)
{
    if (!vxtest::haveProgram("xmllint"))
    {
        GTEST_SKIP() << "xmllint not available";
    }
    VXPointer<VXInventoryItem> item = makeItem();
    item->setThumbnailUUID(THUMB_ID);
    const std::string written = text(*item);
    const size_t start = written.find("<vxsd>");
    const size_t end = written.find("</vxsd>");
    ASSERT_NE(start, std::string::npos);
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("metadata.xml"), written.substr(start, end + 7 - start));
    int status = -1;
    const std::string output =
        vxtest::runCommand("xmllint --xpath 'string(//uuid)' '" + dir.file("metadata.xml") + "'", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.substr(0, output.find_last_not_of("\n") + 1), THUMB_ID.asString());
}

TEST(VXInventoryItemTest, StructuredDataReader)
{
    VXPointer<VXInventoryItem> item = makeItem(0x00082000);
    item->setThumbnailUUID(THUMB_ID);
    item->setFavorite(true);
    item->setScriptRuntime("luau");
    VXSD sd = item->asVXSD();
    VXPointer<VXInventoryItem> read = new VXInventoryItem;
    EXPECT_TRUE(read->fromVXSD(sd));
    EXPECT_TRUE(sameItem(*read, *item));
    EXPECT_TRUE(read->getIsFavorite());
    EXPECT_EQ(read->getScriptRuntime(), "luau");

    struct FlagCase
    {
        VXSD value;
        uint32_t flags;
    } flagCases[] = {{VXSD(5), 5}, {vx_sd_from_U32(5), 5}, {VXSD(VXSD::Binary{0, 5}), 0}};
    for (const FlagCase& c : flagCases)
    {
        sd["flags"] = c.value;
        read->fromVXSD(sd);
        EXPECT_EQ(read->getFlags(), c.flags);
    }
    sd["type"] = "object";
    for (const VXSD& invType : {VXSD("attach"), VXSD(17)})
    {
        sd["inv_type"] = invType;
        read->fromVXSD(sd);
        EXPECT_EQ(read->getInventoryType(), VXInventoryType::IT_ATTACHMENT);
    }
    // Integers keep their low 8 bits, signed: 300 reads as 44, which no inventory type accepts.
    sd["type"] = 300;
    sd["inv_type"] = 300;
    read->fromVXSD(sd);
    EXPECT_EQ(read->getType(), 44);
    EXPECT_EQ(read->getInventoryType(), VXInventoryType::IT_NONE);

    vxtest::LogCapture log;
    VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    sd["type"] = "texture";
    sd["inv_type"] = "notecard";
    read->fromVXSD(sd);
    VXError::setDefaultLevel(VXError::LEVEL_INFO);
    EXPECT_EQ(read->getInventoryType(), VXInventoryType::IT_TEXTURE);
    EXPECT_TRUE(log.contains("Resetting inventory type for " + ITEM_ID.asString()));

    sd["thumbnail_id"] = ITEM_ID;
    read->fromVXSD(sd);
    EXPECT_EQ(read->getThumbnailUUID(), ITEM_ID) << "thumbnail_id comes after thumbnail";
}

TEST(VXInventoryItemTest, PermissionsOnOtherGrids)
{
    VXSD sd = makeItem()->asVXSD();
    sd.erase("permissions");
    for (bool otherGrid : {false, true})
    {
        gInventoryOnOtherGrid = otherGrid;
        VXPointer<VXInventoryItem> read = makeItem(0x00088000);
        read->fromVXSD(sd, false);
        EXPECT_EQ(read->getPermissions().getCreator().isNull(), !otherGrid);
        EXPECT_EQ(read->getPermissions().getMaskBase() == PERM_FULL, !otherGrid);
    }
    gInventoryOnOtherGrid = false;
}

TEST(VXInventoryCategoryTest, StructuredDataForms)
{
    VXPointer<VXInventoryCategory> folder =
        new VXInventoryCategory(FOLDER_ID, ITEM_ID, VXFolderType::FT_SETTINGS, "Settings");
    folder->setThumbnailUUID(THUMB_ID);
    folder->setFavorite(true);
    VXSD full;
    folder->exportVXSD(full);
    EXPECT_EQ(full["preferred_type"].asString(), "settings");
    VXPointer<VXInventoryCategory> read = new VXInventoryCategory;
    EXPECT_FALSE(read->importVXSDKey("favorite", full["favorite"]));
    EXPECT_TRUE(read->getIsFavorite());
    EXPECT_FALSE(read->importVXSDKey("unknown", VXSD()));
    read->importVXSD(full);
    EXPECT_EQ(read->getUUID(), FOLDER_ID);
    EXPECT_EQ(read->getPreferredType(), VXFolderType::FT_SETTINGS);
    EXPECT_EQ(read->getThumbnailUUID(), THUMB_ID);

    const VXSD shortForm = folder->asVXSD();
    EXPECT_EQ(shortForm["item_id"].asUUID(), FOLDER_ID);
    EXPECT_EQ(shortForm["type"].asInteger(), 56);
    VXSD request = folder->asCreateRequestVXSD();
    request["thumbnail_id"] = ITEM_ID;
    request["name"] = "A|b";
    VXPointer<VXInventoryCategory> api = new VXInventoryCategory;
    EXPECT_TRUE(api->fromVXSD(request));
    EXPECT_EQ(api->getUUID(), FOLDER_ID);
    EXPECT_EQ(api->getPreferredType(), VXFolderType::FT_SETTINGS);
    EXPECT_EQ(api->getThumbnailUUID(), THUMB_ID) << "the API reader prefers thumbnail";
    EXPECT_EQ(api->getName(), "A b");
}

TEST(VXInventoryItemTest, ExportForm)
{
    EXPECT_EQ(vx_create_sd_from_inventory_item(VXPointer<VXInventoryItem>()).type(), VXSD::TypeUndefined);
    VXPointer<VXInventoryItem> none = new VXInventoryItem;
    vxtest::LogCapture log;
    EXPECT_EQ(vx_create_sd_from_inventory_item(none).type(), VXSD::TypeUndefined);
    EXPECT_TRUE(log.contains("vx_create_sd_from_inventory_item() for item with AT_NONE"));
    const VXSD sd = vx_create_sd_from_inventory_item(makeItem(0x00082000));
    EXPECT_EQ(sd["asset_id"].asUUID(), ASSET_ID) << "never hidden";
    EXPECT_EQ(sd["flags"].asInteger(), 0x1234);
    EXPECT_EQ(sd["sale_info"]["sale_type"].asString(), "copy");
    EXPECT_EQ(sd["inv_type"].asString(), "object");
}

TEST(VXInventoryMessageTest, ItemAndFolderRoundTrip)
{
    vxinvtest::MessageSystem msg;
    VXPointer<VXInventoryItem> item = makeItem(0x00082000, "Item\x01", "Desc");
    startItemMessage(msg.get());
    item->packMessage(msg.get());
    ASSERT_TRUE(msg.roundTrip());
    VXPointer<VXInventoryItem> read = new VXInventoryItem;
    EXPECT_TRUE(read->unpackMessage(msg.get(), "InventoryData"));
    EXPECT_TRUE(sameItem(*read, *item));

    VXPointer<VXInventoryCategory> folder =
        new VXInventoryCategory(FOLDER_ID, ITEM_ID, VXFolderType::FT_TRASH, "Folder");
    msg->newMessage("CreateInventoryFolder");
    msg->nextBlock("AgentData");
    msg->addUUID("AgentID", CREATOR_ID);
    msg->addUUID("SessionID", VXUUID::null);
    msg->nextBlock("FolderData");
    folder->packMessage(msg.get());
    ASSERT_TRUE(msg.roundTrip());
    VXPointer<VXInventoryCategory> folderRead = new VXInventoryCategory;
    folderRead->unpackMessage(msg.get(), "FolderData");
    EXPECT_EQ(folderRead->getUUID(), FOLDER_ID);
    EXPECT_EQ(folderRead->getParentUUID(), ITEM_ID);
    EXPECT_EQ(folderRead->getPreferredType(), VXFolderType::FT_TRASH);
    EXPECT_EQ(folderRead->getName(), "Folder");
}

TEST(VXInventoryMessageTest, DamagedChecksumIsReported)
{
    vxinvtest::MessageSystem msg;
    VXPointer<VXInventoryItem> item = makeItem();
    startItemMessage(msg.get());
    // The item's fields with a checksum of different flags: what a corrupted record looks like.
    msg->addUUID("ItemID", item->getUUID());
    msg->addUUID("FolderID", item->getParentUUID());
    item->getPermissions().packMessage(msg.get());
    msg->addUUID("AssetID", item->getAssetUUID());
    msg->addS8("Type", int8_t(item->getType()));
    msg->addS8("InvType", int8_t(item->getInventoryType()));
    msg->addU32("Flags", item->getFlags());
    item->getSaleInfo().packMessage(msg.get());
    msg->addString("Name", "Name");
    msg->addString("Description", "Desc");
    msg->addS32("CreationDate", int32_t(item->getCreationDate()));
    msg->addU32("CRC", item->getCRC32() + 1);
    ASSERT_TRUE(msg.roundTrip());
    VXPointer<VXInventoryItem> read = new VXInventoryItem;
    EXPECT_FALSE(read->unpackMessage(msg.get(), "InventoryData"));
    EXPECT_EQ(read->getName(), "Name");
    EXPECT_EQ(read->getFlags(), item->getFlags());
}

TEST(VXInventoryPeerTest, PythonWriterAgreesWithOurs)
{
    if (!vxtest::haveProgram("/usr/bin/python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    std::vector<VXPointer<VXInventoryItem>> items = {makeItem(), makeItem(0x00082000, "  Hidden|", "two\nlines\\"),
                                                     makeItem(PERM_COPY, "Thumb", "")};
    items[2]->setThumbnailUUID(THUMB_ID);
    items[1]->setInventoryType(VXInventoryType::EType(21)); // no name: no inv_type line
    VXPointer<VXInventoryCategory> folder =
        new VXInventoryCategory(FOLDER_ID, ITEM_ID, VXFolderType::EType(30), "Outfit 1");
    folder->setThumbnailUUID(THUMB_ID);

    VXSD request;
    for (const auto& item : items)
    {
        const VXPermissions& p = item->getPermissions();
        VXSD entry;
        entry["id"] = item->getUUID().asString();
        entry["parent"] = item->getParentUUID().asString();
        entry["asset"] = item->getAssetUUID().asString();
        entry["thumbnail"] = item->getThumbnailUUID().asString();
        entry["type"] = int32_t(item->getType());
        entry["inv_type"] = int32_t(item->getInventoryType());
        entry["flags"] = int32_t(item->getFlags());
        entry["sale_type"] = int32_t(item->getSaleInfo().getSaleType());
        entry["sale_price"] = item->getSaleInfo().getSalePrice();
        entry["name"] = item->getName();
        entry["desc"] = item->getDescription();
        entry["created"] = int32_t(item->getCreationDate());
        VXSD perm;
        perm["creator_id"] = p.getCreator().asString();
        perm["owner_id"] = p.getOwner().asString();
        perm["last_owner_id"] = p.getLastOwner().asString();
        perm["group_id"] = p.getGroup().asString();
        perm["base_mask"] = int32_t(p.getMaskBase());
        perm["owner_mask"] = int32_t(p.getMaskOwner());
        perm["group_mask"] = int32_t(p.getMaskGroup());
        perm["everyone_mask"] = int32_t(p.getMaskEveryone());
        perm["next_owner_mask"] = int32_t(p.getMaskNextOwner());
        entry["perm"] = perm;
        request["items"].append(entry);
    }
    VXSD folderEntry;
    folderEntry["id"] = FOLDER_ID.asString();
    folderEntry["parent"] = ITEM_ID.asString();
    folderEntry["pref_type"] = 30;
    folderEntry["name"] = folder->getName();
    folderEntry["thumbnail"] = THUMB_ID.asString();
    request["folders"].append(folderEntry);
    VXSD card;
    card["items"].append(request["items"][0]);
    card["items"].append(request["items"][1]);
    card["text"] = "Hello\nworld {}\n";
    request["notecards"].append(card);
    VXSD handle = VXSD::emptyArray();
    handle.append(256000);
    handle.append(256256);
    request["handles"].append(handle);

    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("request.json"), VxsdToJsonText(request));
    int status = -1;
    const std::string script = (std::filesystem::path(VX_TEST_DATA_DIR) / "inventory_peer.py").string();
    const std::string output =
        vxtest::runCommand("/usr/bin/python3 '" + script + "' '" + dir.file("request.json") + "'", &status);
    ASSERT_EQ(status, 0) << output;
    VXSD answer;
    ASSERT_GT(VxsdFromJsonText(output, answer), 0) << output;

    for (size_t i = 0; i < items.size(); ++i)
    {
        const std::string peerText = answer["items"][i].asString();
        EXPECT_EQ(text(*items[i]), peerText) << i;
        EXPECT_EQ(text(*items[i], false), answer["items_without_key"][i].asString()) << i;
        VXPointer<VXInventoryItem> read = readText<VXInventoryItem>(peerText);
        if (i == 1)
        {
            EXPECT_EQ(read->getInventoryType(), VXInventoryType::IT_OBJECT) << "no inv_type line: the default";
            read->setInventoryType(items[i]->getInventoryType());
        }
        EXPECT_TRUE(sameItem(*read, *items[i])) << i;
        EXPECT_EQ(items[i]->getCRC32(), uint32_t(answer["crcs"][i].asReal())) << i;
        VXUUID shadow = items[i]->getAssetUUID();
        vx_scramble_asset_id(shadow);
        EXPECT_EQ(shadow.asString(), answer["shadows"][i].asString()) << i;
    }
    EXPECT_EQ(text(*folder), answer["folders"][0].asString());
    VXPointer<VXInventoryCategory> folderRead = readText<VXInventoryCategory>(answer["folders"][0].asString());
    EXPECT_EQ(folderRead->getPreferredType(), VXFolderType::FT_ENSEMBLE_START) << "ensembles share one name";
    EXPECT_EQ(folderRead->getThumbnailUUID(), THUMB_ID);
    EXPECT_EQ(answer["handles"][0].asString(), std::to_string((uint64_t(256000) << 32) | 256256));

    VXNotecard notecard;
    notecard.setItems({items[0], items[1]});
    notecard.setText("Hello\nworld {}\n");
    std::ostringstream cardOut;
    notecard.exportStream(cardOut);
    EXPECT_EQ(cardOut.str(), answer["notecards"][0].asString());
    std::istringstream cardIn(answer["notecards"][0].asString());
    VXNotecard cardRead;
    ASSERT_TRUE(cardRead.importStream(cardIn));
    EXPECT_EQ(cardRead.getText(), "Hello\nworld {}\n");
    ASSERT_EQ(cardRead.getItems().size(), 2u);
    EXPECT_TRUE(sameItem(*cardRead.getItems()[0], *items[0]));
}
