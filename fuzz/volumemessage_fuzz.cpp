// Feeds arbitrary bytes to the volume-parameter decoders, as a packed stream and as the fields of a message block;
// whatever they accept must be finite and within the shape limits, and must send and receive again unchanged.
#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxfuzzcommon.h"
#include "vxmessagesystem.h"
#include "vxmsgmessagedata.h"
#include "vxtemplatemessagereader.h"
#include "vxvolumemessage.h"
#include "vxvolumeparams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

void checkLimits(const VXVolumeParams& p)
{
    const VXPathParams& path = p.getPathParams();
    const VXProfileParams& profile = p.getProfileParams();
    const float values[] = {profile.getBegin(), profile.getEnd(), profile.getHollow(),   path.getBegin(),
                            path.getEnd(),      path.getScaleX(), path.getScaleY(),      path.getShearX(),
                            path.getShearY(),   path.getTwist(),  path.getTwistBegin(),  path.getRadiusOffset(),
                            path.getTaperX(),   path.getTaperY(), path.getRevolutions(), path.getSkew()};
    for (float v : values)
    {
        check(std::isfinite(v));
    }
    check((profile.getCurveType() & VX_PCODE_PROFILE_MASK) <= VX_PCODE_PROFILE_HALF_CIRCLE);
    check((profile.getCurveType() >> 4) <= 3);
    check((path.getCurveType() >> 4) >= 1 && (path.getCurveType() >> 4) <= 8);
    check(profile.getBegin() >= 0.f && profile.getEnd() <= 1.f && profile.getBegin() < profile.getEnd());
    check(path.getBegin() >= 0.f && path.getEnd() <= 1.f && path.getBegin() < path.getEnd());
    check(profile.getHollow() >= 0.f && profile.getHollow() < 1.f);
    check(path.getRevolutions() >= 1.f && path.getRevolutions() <= 4.f);
    check(std::fabs(path.getSkew()) <= 0.95f && std::fabs(path.getRadiusOffset()) <= 1.f);
}

std::vector<uint8_t> wireOf(const VXVolumeParams& params)
{
    std::vector<uint8_t> wire(64);
    VXDataPackerBinaryBuffer dp(wire.data(), static_cast<int32_t>(wire.size()));
    check(VXVolumeMessage::packVolumeParams(&params, dp));
    wire.resize(static_cast<size_t>(dp.getCurrentSize()));
    return wire;
}

// The eighteen fields of an "ObjectData" block with their widths, in template order.
struct Field
{
    const char* const* name;
    int size;
};

const Field FIELDS[] = {
    {&_PREHASH_PathCurve, 1},        {&_PREHASH_PathBegin, 2},  {&_PREHASH_PathEnd, 2},
    {&_PREHASH_PathScaleX, 1},       {&_PREHASH_PathScaleY, 1}, {&_PREHASH_PathShearX, 1},
    {&_PREHASH_PathShearY, 1},       {&_PREHASH_PathTwist, 1},  {&_PREHASH_PathTwistBegin, 1},
    {&_PREHASH_PathRadiusOffset, 1}, {&_PREHASH_PathTaperX, 1}, {&_PREHASH_PathTaperY, 1},
    {&_PREHASH_PathRevolutions, 1},  {&_PREHASH_PathSkew, 1},   {&_PREHASH_ProfileCurve, 1},
    {&_PREHASH_ProfileBegin, 2},     {&_PREHASH_ProfileEnd, 2}, {&_PREHASH_ProfileHollow, 2},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    std::vector<uint8_t> bytes(data, data + size);

    VXDataPackerBinaryBuffer dp(bytes.data(), static_cast<int32_t>(bytes.size()));
    VXVolumeParams packed;
    VXVolumeMessage::unpackVolumeParams(&packed, dp);
    checkLimits(packed);
    // Sent back and received again, the shape is the same shape: an unchanged object is never re-sent changed.
    const std::vector<uint8_t> once = wireOf(packed);
    std::vector<uint8_t> copy = once;
    VXDataPackerBinaryBuffer back(copy.data(), static_cast<int32_t>(copy.size()));
    VXVolumeParams again;
    VXVolumeMessage::unpackVolumeParams(&again, back);
    check(wireOf(again) == once);

    // The same bytes as a received block; missing bytes read as zeros, as a short packet decodes.
    static VXMessageSystem msg;
    auto message = std::make_unique<VXMsgMessageData>(_PREHASH_ObjectData);
    auto block = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 1);
    size_t offset = 0;
    for (const Field& field : FIELDS)
    {
        uint8_t value[2] = {0, 0};
        for (int i = 0; i < field.size; ++i, ++offset)
        {
            value[i] = offset < size ? data[offset] : 0;
        }
        block->addData(*field.name, value, field.size, field.size == 2 ? MVT_U16 : MVT_U8);
    }
    message->addBlock(std::move(block), 0);
    msg.getTemplateReader()->setMessageData(std::move(message), static_cast<int32_t>(size));
    VXVolumeParams received;
    VXVolumeMessage::unpackVolumeParams(&received, &msg, _PREHASH_ObjectData, 0);
    checkLimits(received);
    return 0;
}
