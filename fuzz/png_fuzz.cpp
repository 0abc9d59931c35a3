// Feeds arbitrary bytes to the PNG codec: header parse and decode; what decodes must encode and decode again.
#include "vxfuzzcommon.h"
#include "vximagefuzzcommon.h"
#include "vximagepng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    VXPointer<VXImageRaw> raw = vxfuzz::parseAndDecode(IMAGE_CODEC_PNG, data, size);
    if (raw)
    {
        VXPointer<VXImagePNG> png = new VXImagePNG();
        if (!png->encode(raw, 0.f) || !png->updateData())
        {
            std::abort();
        }
        VXPointer<VXImageRaw> back = new VXImageRaw();
        if (!png->decode(back, 0.f) || back->getDataSize() != raw->getDataSize() ||
            memcmp(back->getData(), raw->getData(), size_t(raw->getDataSize())) != 0)
        {
            std::abort();
        }
    }
    return 0;
}
