// Feeds JPEG 2000 codestreams through the header read and a decode: the first byte chooses the discard level and
// whether only a prefix of the stream is used.
#include "vximagej2coj.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = []
    {
        VXImageJ2COJ::registerCodec();
        return true;
    }();
    (void)registered;
    if (size < 2 || size > (1 << 20))
    {
        return 0;
    }
    const uint8_t control = data[0];
    ++data;
    --size;

    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(copy, data, size);
    if (!image->checkData(copy, int32_t(size)))
    {
        return 0;
    }
    image->setDiscardLevel(int8_t(control & 0x7));
    if (control & 0x80)
    {
        image->setMaxBytes(int32_t(size / 2 + 1));
    }
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    image->decodeChannels(raw, 0.f, (control >> 3) & 0x3, 4);
    return 0;
}
