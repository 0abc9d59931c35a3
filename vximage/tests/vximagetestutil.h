// Helpers shared by the codec tests: the reference picture of the fixtures and fixture loading.
#pragma once

#include "vximageformatted.h"

#include "vxtestutil.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vximagetest
{
// The 6 x 3 picture of ref_rgb.txt and ref_rgba.txt; y = 0 is the top row.
constexpr int REF_WIDTH = 6;
constexpr int REF_HEIGHT = 3;
inline std::array<uint8_t, 4> refPixel(int x, int y)
{
    return {uint8_t(10 + 40 * x), uint8_t(20 + 80 * y), uint8_t(230 - 30 * x - 10 * y),
            uint8_t(255 - 15 * (x + y * 6))};
}

// The pixel of a raw image at picture coordinates (y = 0 is the top row; raw images keep the bottom row first).
inline std::vector<uint8_t> pixelAt(const VXImageRaw* raw, int x, int y)
{
    const int c = raw->getComponents();
    const uint8_t* p = raw->getData() + (size_t(raw->getHeight() - 1 - y) * raw->getWidth() + x) * c;
    return std::vector<uint8_t>(p, p + c);
}

inline std::string fixtureBytes(const std::string& name)
{
    return vxtest::readFile(vx_test_data(name));
}

// A compressed image of the codec holding the fixture's bytes, header not parsed.
inline VXPointer<VXImageFormatted> imageWithBytes(int8_t codec, const std::string& bytes)
{
    VXPointer<VXImageFormatted> image = VXImageFormatted::createForCodec(codec);
    if (image && !bytes.empty())
    {
        uint8_t* data = image->allocateData(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data);
    }
    return image;
}

// The compressed image of a fixture, header parsed.
inline VXPointer<VXImageFormatted> loadFixture(int8_t codec, const std::string& name)
{
    VXPointer<VXImageFormatted> image = VXImageFormatted::createForCodec(codec);
    if (image && !image->loadFile(vx_test_data(name).string()))
    {
        return nullptr;
    }
    return image;
}
} // namespace vximagetest
