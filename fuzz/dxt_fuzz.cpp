// Feeds mip containers through the header read and a decode at the level the data allows.
#include "vxfuzzcommon.h"
#include "vximagedxt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size == 0 || size > (1 << 20))
    {
        return 0;
    }
    VXPointer<VXImageDXT> image = new VXImageDXT();
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(copy, data, size);
    image->takeData(copy, int32_t(size));
    if (!image->updateData())
    {
        return 0;
    }
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    image->decode(raw, 0.f);
    return 0;
}
