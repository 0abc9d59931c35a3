// Feeds arbitrary bytes to both data-packer readers, running every read in turn until the data ends; no read may
// pass the buffer's end.
#include "v2math.h"
#include "v3math.h"
#include "v4color.h"
#include "v4coloru.h"
#include "v4math.h"
#include "vxdatapacker.h"
#include "vxfuzzcommon.h"
#include "vxuuid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void readAll(VXDataPacker& dp, uint8_t selector)
{
    std::string s;
    uint8_t bytes[64];
    int32_t size = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t s16 = 0;
    uint32_t u32 = 0;
    int32_t s32 = 0;
    float f = 0.f;
    VXColor4 c4;
    VXColor4U c4u;
    VXVector2 v2;
    VXVector3 v3;
    VXVector4 v4;
    VXUUID id;
    // Text lines can be long, so a bounded number of rounds keeps one input quick.
    for (int round = 0; round < 2000 && dp.hasNext(); ++round, ++selector)
    {
        switch (selector % 17)
        {
        case 0:
            dp.unpackString(s, "s");
            break;
        case 1:
            dp.unpackBinaryData(bytes, sizeof(bytes), size, "b");
            break;
        case 2:
            dp.unpackBinaryDataFixed(bytes, selector % 20, "bf");
            break;
        case 3:
            dp.unpackU8(u8, "u8");
            break;
        case 4:
            dp.unpackU16(u16, "u16");
            break;
        case 5:
            dp.unpackS16(s16, "s16");
            break;
        case 6:
            dp.unpackU32(u32, "u32");
            break;
        case 7:
            dp.unpackS32(s32, "s32");
            break;
        case 8:
            dp.unpackF32(f, "f");
            break;
        case 9:
            dp.unpackColor4(c4, "c4");
            break;
        case 10:
            dp.unpackColor4U(c4u, "c4u");
            break;
        case 11:
            dp.unpackVector2(v2, "v2");
            break;
        case 12:
            dp.unpackVector3(v3, "v3");
            break;
        case 13:
            dp.unpackVector4(v4, "v4");
            break;
        case 14:
            dp.unpackUUID(id, "id");
            break;
        case 15:
            dp.unpackFixed(f, "fixed", true, 8, 7);
            break;
        default:
            dp.unpackFixed(f, "fixed", false, 3, 5);
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size == 0 || size > 8192)
    {
        return 0;
    }
    const uint8_t selector = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);

    VXDataPackerBinaryBuffer binary(bytes.data(), static_cast<int32_t>(bytes.size()));
    readAll(binary, selector);
    if (binary.getCurrentSize() > binary.getBufferSize())
    {
        std::abort();
    }

    std::vector<char> text(bytes.begin(), bytes.end());
    VXDataPackerAsciiBuffer ascii(text.data(), static_cast<int32_t>(text.size()));
    readAll(ascii, selector);
    if (ascii.getCurrentSize() > ascii.getBufferSize() && !text.empty())
    {
        std::abort();
    }
    return 0;
}
