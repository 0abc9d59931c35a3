// Shared step of the image decoder fuzz targets: the bytes become a compressed image that is parsed and decoded.
#pragma once

#include "vximage.h"
#include "vximageformatted.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vxfuzz
{
// Pixels decoded per input: larger declared images are parsed but not decoded, to keep each run short.
constexpr int64_t MAX_DECODED_PIXELS = 2048 * 2048;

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
    if (int64_t(image->getWidth()) * image->getHeight() > MAX_DECODED_PIXELS)
    {
        return nullptr;
    }
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    if (!image->decode(raw, 0.f) || raw->hasInvalidBuffer())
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
