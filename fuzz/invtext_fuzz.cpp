// Feeds arbitrary text to the inventory text readers: the first byte chooses an item, a folder or an object
// record (with their permissions and sale-info blocks). Whatever was read must write a record that reads back,
// and the form written must settle at the second writing.
#include "vxfuzzcommon.h"

#include "vxinventory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
template <class T>
std::string written(const T& record)
{
    std::ostringstream out;
    record.exportLegacyStream(out, true);
    return out.str();
}

template <class T>
std::string rewritten(const std::string& record)
{
    std::istringstream in(record.substr(record.find('\n') + 1));
    VXPointer<T> reread = new T;
    reread->importLegacyStream(in);
    return written(*reread);
}

// The first reading may still settle what the text left out (unfixed default masks, an empty folder name
// that reads as a blank); from the second writing on, the form must be stable.
template <class T>
void roundTrip(const std::string& text)
{
    std::istringstream in(text);
    VXPointer<T> record = new T;
    record->importLegacyStream(in);
    const std::string second = rewritten<T>(written(*record));
    if (rewritten<T>(second) != second)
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
