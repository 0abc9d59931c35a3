// Feeds arbitrary bytes to the JPEG codec: header parse and decode.
#include "vxfuzzcommon.h"
#include "vximagefuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    vxfuzz::parseAndDecode(IMAGE_CODEC_JPEG, data, size);
    return 0;
}
