// Shared step of the image decoder fuzz targets: the bytes become a compressed image that is parsed and decoded.
#pragma once

#include "vximage.h"
#include "vximageformatted.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vxfuzz
{
// Images above this many pixels are large: each decode of one takes long enough to matter to the run.
constexpr int64_t LARGE_IMAGE_PIXELS = 2048 * 2048;

// Runs a decode of an image of the given size, unless it is large and large decodes have already taken a quarter
// of the run's time. Every size the product accepts is decoded (the product's own allocation limit is the only
// limit on size), while the run still spends most of its time on many small inputs. The first large decode of a
// run always goes ahead, so a single input replays the same way. Returns whether the decode ran.
template <typename Decode>
bool decodeWithinTimeShare(int64_t pixels, Decode&& decode)
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point sStart = Clock::now();
    static Clock::duration sLargeTime{};
    if (pixels <= LARGE_IMAGE_PIXELS)
    {
        decode();
        return true;
    }
    const Clock::time_point begun = Clock::now();
    if (sLargeTime > (begun - sStart) / 4)
    {
        return false;
    }
    decode();
    sLargeTime += Clock::now() - begun;
    return true;
}

// Returns the raw image of a successful decode, or nothing.
inline VXPointer<VXImageRaw> parseAndDecode(int8_t codec, const uint8_t* data, size_t size)
{
    if (size == 0 || size > (size_t(1) << 22))
    {
        return nullptr;
    }
    VXPointer<VXImageFormatted> image = VXImageFormatted::createForCodec(codec);
    uint8_t* buffer = image->allocateData(int32_t(size));
    if (!buffer)
    {
        return nullptr;
    }
    memcpy(buffer, data, size);
    if (!image->updateData())
    {
        return nullptr;
    }
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    bool decoded = false;
    if (!decodeWithinTimeShare(int64_t(image->getWidth()) * image->getHeight(),
                               [&] { decoded = image->decode(raw, 0.f); }) ||
        !decoded || raw->hasInvalidBuffer())
    {
        return nullptr;
    }
    // A decoded image holds every pixel its dimensions promise.
    if (int64_t(raw->getWidth()) * raw->getHeight() * raw->getComponents() > raw->getDataSize())
    {
        std::abort();
    }
    return raw;
}
} // namespace vxfuzz
