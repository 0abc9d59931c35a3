// Feeds arbitrary bytes to the BMP codec: header parse and decode.
#include "vxfuzzcommon.h"
#include "vximagefuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    vxfuzz::parseAndDecode(IMAGE_CODEC_BMP, data, size);
    return 0;
}
