// Tests of the codestream check that stands between downloaded JPEG 2000 data and the decoding library.
#include "vximagej2coj.h"
#include "vxj2cstreamcheck.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string be16(uint32_t v)
{
    return std::string{char(v >> 8), char(v)};
}

std::string be32(uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

struct Layout
{
    uint32_t width = 64;
    uint32_t height = 64;
    uint32_t tileWidth = 64;
    uint32_t tileHeight = 64;
    uint32_t components = 1;
    uint32_t layers = 1;
    bool cod = true;
    std::string mainExtra;
    uint32_t tileIndex = 0;
    uint32_t tilePart = 0;
    std::string body = std::string("\x00", 1);
};

// SOC, SIZ, COD (5 decomposition levels, 64 x 64 code-blocks), QCD, any extra main-header segments, then one
// tile-part with an exact length around the body.
std::string codestream(const Layout& l)
{
    std::string s = be16(0xFF4F);
    s += be16(0xFF51) + be16(38 + 3 * l.components) + be16(0) + be32(l.width) + be32(l.height) + be32(0) + be32(0) +
         be32(l.tileWidth) + be32(l.tileHeight) + be32(0) + be32(0) + be16(l.components);
    for (uint32_t c = 0; c < l.components; ++c)
    {
        s += std::string("\x07\x01\x01", 3);
    }
    if (l.cod)
    {
        s += be16(0xFF52) + be16(12) + std::string("\x00\x00", 2) + be16(l.layers) +
             std::string("\x00\x05\x04\x04\x00\x01", 6);
    }
    s += be16(0xFF5C) + be16(4) + std::string("\x40\x48", 2);
    s += l.mainExtra;
    s += be16(0xFF90) + be16(10) + be16(l.tileIndex) + be32(uint32_t(14 + l.body.size())) + char(l.tilePart) + char(1) +
         be16(0xFF93) + l.body;
    return s + be16(0xFFD9);
}

const uint8_t* bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Offset of the first SOT marker's length field Psot.
size_t psotOffset(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (data[i] == 0xFF && data[i + 1] == 0x90)
        {
            return i + 6;
        }
    }
    return size;
}

uint32_t read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A whole stream decoded at full resolution is handed over as it is; a reduced decode gets the stream without
// the packets it would only skip after the last one it reads.
TEST(VXJ2CStreamCheckTest, CompleteStreamsKeepEveryPacketTheDecodeReads)
{
    for (const char* file :
         {"rgba256.j2c", "rgb256_comment.j2c", "rgb256_tiled.j2c", "grey64x48.j2c", "rgb256_rlcp.j2c"})
    {
        const std::string data = vxtest::readFile(vx_test_data(file));
        for (uint32_t reduce = 0; reduce <= 2; ++reduce)
        {
            VXJ2CStreamCheck check;
            ASSERT_TRUE(check.readMainHeader(bytes(data), data.size())) << file << ": " << check.error();
            ASSERT_TRUE(check.prepare(reduce)) << file << ": " << check.error();
            if (reduce == 0)
            {
                EXPECT_FALSE(check.changed()) << file;
                EXPECT_EQ(check.data(), bytes(data)) << file;
                EXPECT_EQ(check.size(), data.size()) << file;
            }
            else
            {
                EXPECT_LE(check.size(), data.size()) << file;
            }
        }
    }
    // Resolution-first: at discard level 2 the last two resolutions are left out.
    const std::string rlcp = vxtest::readFile(vx_test_data("rgb256_rlcp.j2c"));
    VXJ2CStreamCheck reduced;
    ASSERT_TRUE(reduced.readMainHeader(bytes(rlcp), rlcp.size()));
    ASSERT_TRUE(reduced.prepare(2));
    EXPECT_TRUE(reduced.changed());
    EXPECT_LT(reduced.size(), rlcp.size() / 3);
    VXJ2CStreamCheck check;
    const std::string data = vxtest::readFile(vx_test_data("rgb256_tiled.j2c"));
    ASSERT_TRUE(check.readMainHeader(bytes(data), data.size()));
    EXPECT_EQ(check.imageWidth(), 256u);
    EXPECT_EQ(check.imageHeight(), 256u);
    EXPECT_EQ(check.components(), 3u);
}

// Every prefix of a stream is handed over so that a second look finds nothing to change: no tile-part promises
// more than is there, and no packet of a dropped resolution reaches past its tile.
TEST(VXJ2CStreamCheckTest, PrefixesAreCutWhereTheLibraryReadsSafely)
{
    for (const char* file : {"rgba256.j2c", "rgb256_tiled.j2c", "rgb256_rlcp.j2c", "rgb256_poc.j2c"})
    {
        const std::string data = vxtest::readFile(vx_test_data(file));
        int cut = 0;
        const size_t firstData = data.find("\xFF\x93", psotOffset(bytes(data), data.size())) + 2;
        for (size_t size = firstData; size < data.size(); size += 37)
        {
            for (uint32_t reduce = 0; reduce <= 3; ++reduce)
            {
                VXJ2CStreamCheck check;
                ASSERT_TRUE(check.readMainHeader(bytes(data), size)) << file << " " << size;
                ASSERT_TRUE(check.prepare(reduce)) << file << " " << size << ": " << check.error();
                ASSERT_LE(check.size(), size);
                if (!check.changed())
                {
                    continue;
                }
                ++cut;
                const size_t psot = psotOffset(check.data(), check.size());
                ASSERT_LT(psot + 4, check.size());
                EXPECT_LE(read32(check.data() + psot), check.size()) << file << " " << size;
                VXJ2CStreamCheck again;
                ASSERT_TRUE(again.readMainHeader(check.data(), check.size()));
                ASSERT_TRUE(again.prepare(reduce));
                EXPECT_FALSE(again.changed()) << file << " " << size << " " << reduce;
            }
        }
        EXPECT_GT(cut, 0) << file << ": no prefix needed a change";
    }
}

// A stream with a tile-part per resolution, cut short: the tile is announced with the parts that arrived, or the
// library would wait for the rest and fail the whole image.
TEST(VXJ2CStreamCheckTest, MissingTilePartsAreNotAnnounced)
{
    const std::string data = vxtest::readFile(vx_test_data("rgb256_tileparts.j2c"));
    const size_t size = data.size() / 3;
    VXJ2CStreamCheck check;
    ASSERT_TRUE(check.readMainHeader(bytes(data), size));
    ASSERT_TRUE(check.prepare(0)) << check.error();
    ASSERT_TRUE(check.changed());
    // Every SOT handed over announces as many parts as there are.
    std::vector<size_t> sots;
    for (size_t i = 0; i + 12 <= check.size(); ++i)
    {
        if (check.data()[i] == 0xFF && check.data()[i + 1] == 0x90 && check.data()[i + 2] == 0x00 &&
            check.data()[i + 3] == 0x0A)
        {
            sots.push_back(i);
        }
    }
    ASSERT_GE(sots.size(), 2u);
    ASSERT_LT(sots.size(), 6u);
    for (size_t at : sots)
    {
        EXPECT_EQ(check.data()[at + 11], sots.size()) << at;
    }
    EXPECT_EQ(bytes(data)[sots[0] + 11], 6) << "the stream announces one part per resolution";
}

TEST(VXJ2CStreamCheckTest, TilePartLengthIsBoundedByTheDataPresent)
{
    const std::string data = vxtest::readFile(vx_test_data("huge_tile_part.j2c"));
    ASSERT_FALSE(data.empty());
    VXJ2CStreamCheck check;
    ASSERT_TRUE(check.readMainHeader(bytes(data), data.size())) << check.error();
    ASSERT_TRUE(check.prepare(0)) << check.error();
    ASSERT_TRUE(check.changed());
    const size_t psot = psotOffset(check.data(), check.size());
    EXPECT_GT(read32(bytes(data) + psot), 1u << 30); // what the stream declares
    EXPECT_LE(read32(check.data() + psot), check.size());
}

TEST(VXJ2CStreamCheckTest, DamagedOrOversizedHeadersAreRefused)
{
    Layout noComponents;
    noComponents.components = 0;
    Layout huge;
    huge.width = 65535;
    huge.height = 65535;
    huge.tileWidth = 65535;
    huge.tileHeight = 65535;
    huge.components = 4;
    Layout tinyTiles;
    tinyTiles.width = 4096;
    tinyTiles.height = 4096;
    tinyTiles.tileWidth = 16;
    tinyTiles.tileHeight = 16;
    Layout progressionChange;
    progressionChange.mainExtra = be16(0xFF5F) + be16(8) + std::string("\x00\x00\x00\x01\x06\x00", 6);
    Layout packedHeaders;
    packedHeaders.mainExtra = be16(0xFF60) + be16(4) + std::string("\x00\x00", 2);
    Layout unknownMarker;
    unknownMarker.mainExtra = be16(0xFF70) + be16(2);
    Layout noCod;
    noCod.cod = false;
    const std::string good = codestream(Layout());

    const struct
    {
        std::string data;
        const char* error;
    } cases[] = {
        {good.substr(2), "Not a JPEG 2000 codestream"},
        {good.substr(0, 30), "JPEG 2000 header cut short"},
        {codestream(noComponents), "Damaged SIZ segment"},
        {codestream(huge), "JPEG 2000 image too large"},
        {codestream(tinyTiles), "JPEG 2000 image has too many tiles"},
        {codestream(progressionChange), "Damaged progression order change"},
        {codestream(packedHeaders), "Packed packet headers are not supported"},
        {codestream(unknownMarker), "Unknown marker in a JPEG 2000 header"},
        {codestream(noCod), "JPEG 2000 header without a coding style"},
    };
    for (const auto& c : cases)
    {
        VXJ2CStreamCheck check;
        EXPECT_FALSE(check.readMainHeader(bytes(c.data), c.data.size())) << c.error;
        EXPECT_EQ(check.error(), c.error);
        EXPECT_FALSE(check.prepare(0));
        EXPECT_EQ(check.data(), nullptr);
    }
}

TEST(VXJ2CStreamCheckTest, DamagedTilePartsAreRefused)
{
    Layout badIndex;
    badIndex.tileIndex = 5;
    Layout laterPartFirst;
    laterPartFirst.tilePart = 1;
    // Millions of (empty) packets: the library would spend seconds walking them.
    Layout manyLayers;
    manyLayers.components = 16;
    manyLayers.layers = 65535;
    const struct
    {
        std::string data;
        uint32_t reduce;
        const char* error;
    } cases[] = {
        {codestream(badIndex), 0, "Damaged tile-part header"},
        {codestream(laterPartFirst), 0, "Tile-parts out of order"},
        {codestream(manyLayers), 0, "JPEG 2000 tile too complex"},
        {codestream(Layout()), 6, "Discard level beyond the resolutions of the image"},
    };
    for (const auto& c : cases)
    {
        VXJ2CStreamCheck check;
        ASSERT_TRUE(check.readMainHeader(bytes(c.data), c.data.size())) << c.error << ": " << check.error();
        EXPECT_FALSE(check.prepare(c.reduce)) << c.error;
        EXPECT_EQ(check.error(), c.error);
    }
    // The same stream read right is taken.
    const std::string good = codestream(Layout());
    VXJ2CStreamCheck check;
    ASSERT_TRUE(check.readMainHeader(bytes(good), good.size()));
    EXPECT_TRUE(check.prepare(5)) << check.error();
}
} // namespace
