// Feeds arbitrary structured data (notation form) to the item and folder maps of the inventory service and
// cache, and to the permissions and sale-info maps inside them. The map an item writes must read back to an
// item writing the same map.
#include "vxfuzzcommon.h"

#include "vxinventory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    VXSD sd;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (VXSDSerialize::fromNotation(sd, in, int64_t(size), 32) <= 0)
    {
        return 0;
    }
    gInventoryOnOtherGrid = size % 2 == 0;
    VXPointer<VXInventoryItem> item = new VXInventoryItem;
    if (item->fromVXSD(sd, size % 3 == 0))
    {
        // A map without permissions leaves full masks that the permissions reader then trims, so the form is
        // stable from the second writing on.
        VXPointer<VXInventoryItem> reread = new VXInventoryItem;
        reread->fromVXSD(item->asVXSD());
        const VXSD written = reread->asVXSD();
        VXPointer<VXInventoryItem> third = new VXInventoryItem;
        third->fromVXSD(written);
        if (!vxfuzz::sameValue(third->asVXSD(), written))
        {
            std::abort();
        }
        vx_create_sd_from_inventory_item(item);
    }
    VXPointer<VXInventoryCategory> folder = new VXInventoryCategory;
    folder->importVXSD(sd);
    VXSD full;
    folder->exportVXSD(full);
    folder->fromVXSD(sd);
    folder->asVXSD();
    folder->asCreateRequestVXSD();

    VXPermissions perm;
    perm.fromVXSD(sd);
    perm.asVXSD();
    VXSaleInfo sale;
    bool hasMask = false;
    PermissionMask mask = 0;
    sale.fromVXSD(sd, hasMask, mask);
    sale.asVXSD();
    return 0;
}
