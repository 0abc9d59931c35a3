// Feeds JPEG 2000 codestreams through the codestream check, the header read and a decode: the first byte chooses
// the discard level and whether only a prefix of the stream is used.
#include "vxerror.h"
#include "vximagej2coj.h"
#include "vxj2cstreamcheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// What the check hands over is never more than it was given, and is the caller's own buffer when unchanged.
void checkAlone(const uint8_t* data, size_t size, uint32_t reduce)
{
    VXJ2CStreamCheck check;
    if (!check.readMainHeader(data, size) || !check.prepare(reduce))
    {
        return;
    }
    if (check.size() > size || (!check.changed() && check.data() != data) ||
        (check.changed() && check.size() == size && std::memcmp(check.data(), data, size) == 0))
    {
        std::abort();
    }
    // A second pass over the handed-over bytes takes them as they are.
    VXJ2CStreamCheck again;
    if (!again.readMainHeader(check.data(), check.size()) || !again.prepare(reduce) || again.size() != check.size())
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = []
    {
        VXImageJ2COJ::registerCodec();
        // Refused streams are logged; thousands a second would only slow the run down.
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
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

    const uint32_t discard = control & 0x7;
    checkAlone(data, (control & 0x80) ? size / 2 + 1 : size, discard);

    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(copy, data, size);
    if (!image->checkData(copy, int32_t(size)))
    {
        return 0;
    }
    image->setDiscardLevel(int8_t(discard));
    if (control & 0x80)
    {
        image->setMaxBytes(int32_t(size / 2 + 1));
    }
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    image->decodeChannels(raw, 0.f, (control >> 3) & 0x3, 4);
    return 0;
}
