// Feeds arbitrary packets, decoded through the inventory message templates, to the readers of parcel,
// access-list, economy, object-property, item, folder and region-handle messages.
#include "vxfuzzcommon.h"

#include "vxeconomy.h"
#include "vxhost.h"
#include "vxinventory.h"
#include "vxlandmark.h"
#include "vxmessagesystem.h"
#include "vxobjectcategory.h"
#include "vxparcel.h"
#include "vxtemplatemessagereader.h"
#include "vxzerocode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void noHandler(VXMessageSystem*, void*) {}

void readParcel(VXMessageSystem* msg, void*)
{
    VXParcel parcel;
    parcel.unpackMessage(msg);
    VXSD sd;
    parcel.packMessage(sd);
}

void readAccessList(VXMessageSystem* msg, void*)
{
    VXParcel parcel;
    access_map_t list;
    parcel.unpackAccessEntries(msg, &list);
    parcel.unpackExperienceEntries(msg, VXParcel::EXPERIENCE_KEY_TYPE_ALLOWED);
}

void readEconomy(VXMessageSystem* msg, void*)
{
    VXBaseEconomy economy;
    VXBaseEconomy::processEconomyData(msg, &economy);
}

void readObjectProperties(VXMessageSystem* msg, void*)
{
    const int32_t count = msg->getNumberOfBlocks("ObjectData");
    for (int32_t i = 0; i < count; ++i)
    {
        VXPermissions perm;
        perm.unpackMessage(msg, "ObjectData", i);
        VXSaleInfo sale;
        sale.unpackMultiMessage(msg, "ObjectData", i);
        VXObjectCategory category;
        category.unpackMultiMessage(msg, "ObjectData", i);
        VXAggregatePermissions aggregate;
        aggregate.unpackMessage(msg, "ObjectData", "AggregatePerms", i);
    }
}

void readItems(VXMessageSystem* msg, void*)
{
    const int32_t count = msg->getNumberOfBlocks("InventoryData");
    for (int32_t i = 0; i < count; ++i)
    {
        VXPointer<VXInventoryItem> item = new VXInventoryItem;
        item->unpackMessage(msg, "InventoryData", i);
    }
}

void readFolder(VXMessageSystem* msg, void*)
{
    VXPointer<VXInventoryCategory> folder = new VXInventoryCategory;
    folder->unpackMessage(msg, "FolderData");
}

struct Harness
{
    Harness()
    {
        vxfuzz::silenceLogging();
        mSystem = new VXMessageSystem(VX_SOURCE_DIR "/vxinventory/tests/data/inventory_messages.msg", 0, 1, 0, 0, true,
                                      5.f, 100.f);
        if (!mSystem->isOK())
        {
            std::abort();
        }
        gMessageSystem = mSystem;
        mSystem->setHandlerFunc("ParcelProperties", readParcel);
        mSystem->setHandlerFunc("ParcelPropertiesOld", readParcel);
        mSystem->setHandlerFunc("ParcelAccessListReply", readAccessList);
        mSystem->setHandlerFunc("EconomyData", readEconomy);
        mSystem->setHandlerFunc("ObjectProperties", readObjectProperties);
        mSystem->setHandlerFunc("UpdateCreateInventoryItem", readItems);
        mSystem->setHandlerFunc("CreateInventoryFolder", readFolder);
        mSystem->setHandlerFunc("ParcelPropertiesUpdate", noHandler);
        mSystem->setHandlerFunc("RegionHandleRequest", noHandler);
        VXLandmark::registerCallbacks(mSystem);
    }

    VXMessageSystem* mSystem;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    if (size == 0 || size > size_t(VX_ZERO_CODE_MAX_PACKET))
    {
        return 0;
    }
    uint8_t packet[VX_ZERO_CODE_MAX_PACKET];
    std::memcpy(packet, data, size);
    const uint8_t* body = packet;
    int32_t length = int32_t(size);
    uint8_t expanded[VX_ZERO_CODE_MAX_PACKET];
    if (packet[0] & VX_ZERO_CODE_FLAG)
    {
        length = vx_zero_code_expand_packet(packet, length, expanded);
        body = expanded;
    }
    VXTemplateMessageReader* reader = harness.mSystem->getTemplateReader();
    harness.mSystem->setCurrentReader(reader);
    const VXHost sender(0x0100007F, 13000);
    if (length > 0 && reader->validateMessage(body, length, sender))
    {
        reader->readMessage(body, sender);
    }
    VXLandmark::clearRegionHandles();
    return 0;
}
