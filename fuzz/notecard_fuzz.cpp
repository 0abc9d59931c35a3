// Feeds arbitrary bytes to the notecard reader. A notecard that reads must write a file that reads back to the
// same text and the same number of items, and the file must settle at the second writing.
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
    std::string previous;
    for (int pass = 0; pass < 3; ++pass)
    {
        std::ostringstream out;
        if (!card.exportStream(out))
        {
            std::abort();
        }
        // What was read writes a file that reads again; from the second writing on, the file is stable.
        if (pass == 2 && out.str() != previous)
        {
            std::abort();
        }
        previous = out.str();
        std::istringstream again(previous);
        VXNotecard reread;
        if (!reread.importStream(again) || reread.getText() != card.getText() ||
            reread.getItems().size() != card.getItems().size())
        {
            std::abort();
        }
        card.setItems(reread.getItems());
    }
    return 0;
}
