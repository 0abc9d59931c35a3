// Feeds arbitrary text to the inventory text readers: the first byte chooses an item, a folder or an object
// record (with their permissions and sale-info blocks). Whatever was read must write a record that reads back
// to the same record and writes the same bytes again.
#include "vxfuzzcommon.h"

#include "vxinventory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
template <class T> std::string written(const T& record)
{
    std::ostringstream out;
    record.exportLegacyStream(out, true);
    return out.str();
}

template <class T> void roundTrip(const std::string& text)
{
    std::istringstream in(text);
    VXPointer<T> record = new T;
    record->importLegacyStream(in);
    const std::string first = written(*record);
    std::istringstream again(first.substr(first.find('\n') + 1));
    VXPointer<T> reread = new T;
    reread->importLegacyStream(again);
    if (written(*reread) != first)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size == 0)
    {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        roundTrip<VXInventoryItem>(text);
        break;
    case 1:
        roundTrip<VXInventoryCategory>(text);
        break;
    default:
        roundTrip<VXInventoryObject>(text);
        break;
    }
    return 0;
}
