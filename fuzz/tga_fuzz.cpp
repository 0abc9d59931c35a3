// Feeds arbitrary bytes to the TGA codec: header parse, decode and the alpha-gradient mask decode.
#include "vxfuzzcommon.h"
#include "vximagefuzzcommon.h"
#include "vximagetga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    vxfuzz::parseAndDecode(IMAGE_CODEC_TGA, data, size);
    if (size == 0 || size > (size_t(1) << 22))
    {
        return 0;
    }
    VXPointer<VXImageTGA> tga = new VXImageTGA();
    memcpy(tga->allocateData(int32_t(size)), data, size);
    if (tga->updateData())
    {
        VXPointer<VXImageRaw> mask = new VXImageRaw();
        vxfuzz::decodeWithinTimeShare(
            int64_t(tga->getWidth()) * tga->getHeight(),
            [&] { tga->decodeAndProcess(mask, float(data[0]) / 255.f, float(data[size - 1]) / 255.f); });
    }
    return 0;
}
