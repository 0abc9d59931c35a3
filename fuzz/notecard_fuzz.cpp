// Feeds arbitrary bytes to the notecard reader. A notecard that reads must write a file that reads back to the
// same text and the same number of items.
#include "vxfuzzcommon.h"

#include "vxnotecard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    VXNotecard card;
    if (!card.importStream(in))
    {
        return 0;
    }
    std::ostringstream out;
    if (!card.exportStream(out))
    {
        std::abort();
    }
    std::istringstream again(out.str());
    VXNotecard reread;
    if (!reread.importStream(again) || reread.getText() != card.getText() ||
        reread.getItems().size() != card.getItems().size())
    {
        std::abort();
    }
    return 0;
}
