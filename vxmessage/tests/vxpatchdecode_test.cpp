// Tests of layer-data patch decoding: bit order, headers, coefficient codes, tables and the inverse transform
// against an independent numpy reference.
#include "vxpatchdecode.h"
#include "vxpatchencode.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
VXPatchBitReader readerOf(const std::vector<uint8_t>& bytes)
{
    return VXPatchBitReader(bytes.data(), uint32_t(bytes.size()));
}

// A layer of one group header and the given patches, each with its coefficients in stream order.
struct TestPatch
{
    VXPatchHeader header;
    std::vector<int32_t> coefficients;
};

std::vector<uint8_t> writeLayer(const VXPatchGroupHeader& group, const std::vector<TestPatch>& patches,
                                bool largeIds)
{
    VXPatchBitWriter writer;
    writer.writeGroupHeader(group);
    for (const TestPatch& patch : patches)
    {
        writer.writePatchHeader(patch.header, largeIds);
        writer.writePatchCoefficients(patch.coefficients.data(), uint32_t(patch.coefficients.size()),
                                      patch.header.quantWord);
    }
    VXPatchHeader end;
    end.quantWord = VX_PATCH_END_OF_PATCHES;
    writer.writePatchHeader(end, largeIds);
    return writer.bytes();
}

std::vector<TestPatch> randomPatches(uint32_t size, int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<TestPatch> patches;
    for (int p = 0; p < count; ++p)
    {
        TestPatch patch;
        patch.header.quantWord = uint8_t(((rng() % 6) << 4) | (rng() % 8));
        patch.header.dcOffset = float(int(rng() % 2000) - 1000) / 8.f;
        patch.header.range = uint16_t(rng() % 2000 + 1);
        patch.header.patchIds = rng() % 1024;
        const int32_t limit = 1 << ((patch.header.quantWord & 0x0f) + 2);
        const uint32_t used = size * size / (1 + rng() % 4);
        patch.coefficients.assign(size * size, 0);
        for (uint32_t i = 0; i < used; ++i)
        {
            if (rng() % 3)
            {
                patch.coefficients[i] = int32_t(rng() % uint32_t(limit)) * (rng() % 2 ? 1 : -1);
            }
        }
        patches.push_back(patch);
    }
    return patches;
}
} // namespace

TEST(VXPatchDecodeTest, FieldsAreLowByteFirstEachByteHighBitFirst)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t bits;
        uint32_t expected;
        uint32_t nextByte;
        int32_t bitsLeft;
    };
    const Case cases[] = {
        {{0x34, 0x12}, 16, 0x1234, 2, 0},
        {{0xab}, 8, 0xab, 1, 0},
        // 10 bits: the low byte whole, then the two low bits of the high byte from the top of the next byte.
        {{0xff, 0xc0}, 10, 0x3ff, 2, 6},
        {{0x01, 0x40}, 10, 0x101, 2, 6},
        {{0xa0}, 3, 0x5, 1, 5},
        {{0x78, 0x56, 0x34, 0x12}, 32, 0x12345678, 4, 0},
    };
    for (const Case& c : cases)
    {
        VXPatchBitReader reader = readerOf(c.bytes);
        EXPECT_EQ(c.expected, reader.readBits(c.bits)) << c.bits;
        EXPECT_EQ(c.nextByte, reader.nextByte);
        EXPECT_EQ(c.bitsLeft, reader.bitsLeft);
        EXPECT_FALSE(reader.overrun);
    }
}

TEST(VXPatchDecodeTest, WriterAndReaderAgreeOnEveryWidth)
{
    VXPatchBitWriter writer;
    std::mt19937 rng(7);
    std::vector<std::pair<uint32_t, int32_t>> fields;
    for (int i = 0; i < 500; ++i)
    {
        const int32_t bits = int32_t(rng() % 32) + 1;
        const uint32_t value = bits == 32 ? rng() : rng() & ((1u << bits) - 1);
        fields.emplace_back(value, bits);
        writer.writeBits(value, bits);
    }
    VXPatchBitReader reader = readerOf(writer.bytes());
    for (const auto& [value, bits] : fields)
    {
        ASSERT_EQ(value, reader.readBits(bits)) << bits;
    }
    EXPECT_FALSE(reader.overrun);
}

TEST(VXPatchDecodeTest, HeadersAndEndMarker)
{
    VXPatchBitWriter writer;
    writer.writeGroupHeader({264, 16, 76});
    VXPatchHeader patch;
    patch.quantWord = 0x48;
    patch.dcOffset = 21.5f;
    patch.range = 300;
    patch.patchIds = 0x2a5;
    writer.writePatchHeader(patch, false);
    writer.writeBits(VX_PATCH_END_OF_PATCHES, 8);
    writer.writeBits(0xffffffff, 32);
    VXPatchBitReader reader = readerOf(writer.bytes());

    VXPatchGroupHeader group;
    ASSERT_TRUE(readPatchGroupHeader(reader, group));
    EXPECT_EQ(264, group.stride);
    EXPECT_EQ(16, group.patchSize);
    EXPECT_EQ(76, group.layerType);

    VXPatchHeader read;
    readPatchHeader(reader, read, false);
    EXPECT_EQ(0x48, read.quantWord);
    EXPECT_EQ(21.5f, read.dcOffset);
    EXPECT_EQ(300, read.range);
    EXPECT_EQ(0x2a5u, read.patchIds);
    // 32 + 8 + 32 + 16 + 10 bits: the 10-bit id leaves the reader two bits into a byte.
    EXPECT_EQ(6, reader.bitsLeft);

    const uint32_t before = reader.nextByte;
    const int32_t beforeBits = reader.bitsLeft;
    read.dcOffset = 9.f;
    read.range = 9;
    read.patchIds = 9;
    readPatchHeader(reader, read, false);
    EXPECT_EQ(VX_PATCH_END_OF_PATCHES, read.quantWord);
    EXPECT_EQ(0.f, read.dcOffset);
    EXPECT_EQ(0, read.range);
    EXPECT_EQ(0u, read.patchIds);
    EXPECT_EQ(before + 1, reader.nextByte);
    EXPECT_EQ(beforeBits, reader.bitsLeft);
}

TEST(VXPatchDecodeTest, LargeIdsTakeThirtyTwoBits)
{
    VXPatchBitWriter writer;
    VXPatchHeader patch;
    patch.quantWord = 1;
    patch.patchIds = 0xdeadbeef;
    writer.writePatchHeader(patch, true);
    VXPatchBitReader reader = readerOf(writer.bytes());
    VXPatchHeader read;
    readPatchHeader(reader, read, true);
    EXPECT_EQ(0xdeadbeefu, read.patchIds);
    EXPECT_EQ(11u, reader.nextByte);
}

TEST(VXPatchDecodeTest, ZigzagTableOfFour)
{
    ASSERT_TRUE(preparePatchDecoder(4));
    const std::vector<int32_t> expected = {0, 1, 5, 6, 2, 4, 7, 12, 3, 8, 11, 13, 9, 10, 14, 15};
    EXPECT_EQ(expected, std::vector<int32_t>(getPatchZigzag(), getPatchZigzag() + 16));
}

TEST(VXPatchDecodeTest, PreparingTheSameSizeTwiceBuildsOnce)
{
    ASSERT_TRUE(preparePatchDecoder(32));
    const uint32_t count = getPatchDecoderPrepareCount();
    ASSERT_TRUE(preparePatchDecoder(16));
    ASSERT_TRUE(preparePatchDecoder(16));
    EXPECT_EQ(count + 1, getPatchDecoderPrepareCount());
    EXPECT_FALSE(preparePatchDecoder(0));
    EXPECT_FALSE(preparePatchDecoder(33));
    EXPECT_EQ(count + 1, getPatchDecoderPrepareCount());
}

TEST(VXPatchDecodeTest, CoefficientCodes)
{
    struct Case
    {
        const char* name;
        std::vector<int> bits;
        std::vector<int32_t> expectedStart;
    };
    // Width 10 from quant word 0x48: "1 1 1" then 5 in ten bits is -5.
    const Case cases[] = {
        {"end of block at once", {1, 0}, {0, 0, 0}},
        {"negative five", {1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0}, {-5, 0, 0}},
        {"zero, positive two, end", {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 2, 0}},
    };
    VXPatchBitWriter groupWriter;
    groupWriter.writeGroupHeader({16, 16, 0});
    VXPatchBitReader groupReader = readerOf(groupWriter.bytes());
    VXPatchGroupHeader group;
    ASSERT_TRUE(readPatchGroupHeader(groupReader, group));
    VXPatchHeader header;
    header.quantWord = 0x48;
    VXPatchBitWriter headerWriter;
    headerWriter.writePatchHeader(header, false);
    VXPatchBitReader headerReader = readerOf(headerWriter.bytes());
    readPatchHeader(headerReader, header, false);

    for (const Case& c : cases)
    {
        VXPatchBitWriter writer;
        for (int bit : c.bits)
        {
            writer.writeBit(uint32_t(bit));
        }
        // The 10-bit value 5 is its low byte (00000101) then the two high bits (00).
        VXPatchBitReader reader = readerOf(writer.bytes());
        std::vector<int32_t> coefficients(256, 77);
        readPatchCoefficients(reader, coefficients.data());
        for (size_t i = 0; i < c.expectedStart.size(); ++i)
        {
            EXPECT_EQ(c.expectedStart[i], coefficients[i]) << c.name << " at " << i;
        }
        for (size_t i = c.expectedStart.size(); i < coefficients.size(); ++i)
        {
            ASSERT_EQ(0, coefficients[i]) << c.name << " at " << i;
        }
        EXPECT_FALSE(reader.overrun) << c.name;
    }
}

TEST(VXPatchDecodeTest, AllZeroBlockGivesTheOffsetEverywhere)
{
    // Quant word 0x48: q = 6, step 64; range 128 gives mult 2 and add 64 + dc offset.
    VXPatchGroupHeader group{20, 16, 0};
    ASSERT_TRUE(preparePatchDecoder(16));
    setPatchGroupHeader(&group);
    VXPatchHeader header;
    header.quantWord = 0x48;
    header.range = 128;
    header.dcOffset = 3.5f;
    std::vector<int32_t> coefficients(256, 0);
    std::vector<float> output(15 * 20 + 16 + 4, -1.f);
    ASSERT_TRUE(reconstructPatch(output.data(), uint32_t(output.size()), coefficients.data(), header));
    for (int r = 0; r < 16; ++r)
    {
        for (int i = 0; i < 20; ++i)
        {
            const float expected = i < 16 ? 67.5f : -1.f;
            ASSERT_EQ(expected, output[r * 20 + i]) << r << "," << i;
        }
    }
    // Only the cells of the patch are written: what the stride skips stays.
    EXPECT_EQ(-1.f, output.back());
    setPatchGroupHeader(nullptr);
}

TEST(VXPatchDecodeTest, RefusesOutputTooSmallForTheStrideOrAnUnpreparedSize)
{
    VXPatchGroupHeader group{256, 16, 0};
    ASSERT_TRUE(preparePatchDecoder(16));
    setPatchGroupHeader(&group);
    VXPatchHeader header;
    header.quantWord = 0x11;
    header.range = 10;
    std::vector<int32_t> coefficients(256, 0);
    std::vector<float> output(15 * 256 + 15, 0.f);
    EXPECT_FALSE(reconstructPatch(output.data(), uint32_t(output.size()), coefficients.data(), header));
    output.push_back(0.f);
    EXPECT_TRUE(reconstructPatch(output.data(), uint32_t(output.size()), coefficients.data(), header));
    ASSERT_TRUE(preparePatchDecoder(32));
    EXPECT_FALSE(reconstructPatch(output.data(), uint32_t(output.size()), coefficients.data(), header));
    setPatchGroupHeader(nullptr);
}

TEST(VXPatchDecodeTest, GroupHeaderWithAnUnsupportedSizeReadsNoCoefficients)
{
    for (uint8_t size : {uint8_t(0), uint8_t(33), uint8_t(255)})
    {
        VXPatchBitWriter writer;
        writer.writeGroupHeader({256, size, 0});
        writer.writeBits(0xffffffff, 32);
        VXPatchBitReader reader = readerOf(writer.bytes());
        VXPatchGroupHeader group;
        EXPECT_FALSE(readPatchGroupHeader(reader, group)) << int(size);
        int32_t sentinel[2] = {5, 5};
        readPatchCoefficients(reader, sentinel);
        EXPECT_EQ(5, sentinel[0]);
        EXPECT_EQ(4u, reader.nextByte);
    }
}

TEST(VXPatchDecodeTest, TruncatedStreamReadsZerosAndStops)
{
    VXPatchGroupHeader group{16, 16, 0};
    std::vector<TestPatch> patches = randomPatches(16, 1, 3);
    std::vector<uint8_t> bytes = writeLayer(group, patches, false);
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        // A copy of exactly the cut length, so the sanitizer sees any read past it.
        std::vector<uint8_t> head(bytes.begin(), bytes.begin() + long(cut));
        VXPatchBitReader reader(head.data(), uint32_t(head.size()));
        VXPatchGroupHeader readGroup;
        readPatchGroupHeader(reader, readGroup);
        VXPatchHeader header;
        readPatchHeader(reader, header, false);
        std::vector<int32_t> coefficients(32 * 32, 0);
        readPatchCoefficients(reader, coefficients.data());
        EXPECT_TRUE(reader.overrun || reader.nextByte <= head.size()) << cut;
    }
}

TEST(VXPatchDecodeTest, MatchesTheNumpyReference)
{
    const std::string oracle = std::string(VX_TEST_DATA_DIR) + "/patch_idct_oracle.py";
    vxtest::TempDir dir;
    const std::filesystem::path jobs = dir.path() / "jobs.jsonl";
    const std::filesystem::path results = dir.path() / "results.jsonl";

    struct Decoded
    {
        uint32_t size;
        TestPatch patch;
        std::vector<float> output;
    };
    std::vector<Decoded> decoded;
    for (uint32_t size : {16u, 32u})
    {
        const VXPatchGroupHeader group{uint16_t(size), uint8_t(size), 1};
        const std::vector<TestPatch> patches = randomPatches(size, 6, size);
        const std::vector<uint8_t> bytes = writeLayer(group, patches, size == 32);
        VXPatchBitReader reader = readerOf(bytes);
        VXPatchGroupHeader readGroup;
        ASSERT_TRUE(readPatchGroupHeader(reader, readGroup));
        ASSERT_TRUE(preparePatchDecoder(readGroup.patchSize));
        setPatchGroupHeader(&readGroup);
        for (size_t p = 0;; ++p)
        {
            VXPatchHeader header;
            readPatchHeader(reader, header, size == 32);
            if (header.quantWord == VX_PATCH_END_OF_PATCHES)
            {
                EXPECT_EQ(patches.size(), p);
                break;
            }
            ASSERT_LT(p, patches.size());
            std::vector<int32_t> coefficients(size * size);
            readPatchCoefficients(reader, coefficients.data());
            ASSERT_EQ(patches[p].coefficients, coefficients);
            std::vector<float> output(size * size);
            reconstructPatch(output.data(), coefficients.data(), header);
            decoded.push_back({size, patches[p], output});
        }
        EXPECT_FALSE(reader.overrun);
        setPatchGroupHeader(nullptr);
    }

    {
        std::ofstream out(jobs);
        for (const Decoded& d : decoded)
        {
            out << "{\"n\":" << d.size << ",\"quant\":" << int(d.patch.header.quantWord)
                << ",\"range\":" << d.patch.header.range << ",\"dc\":" << d.patch.header.dcOffset
                << ",\"coefficients\":[";
            for (size_t i = 0; i < d.patch.coefficients.size(); ++i)
            {
                out << (i ? "," : "") << d.patch.coefficients[i];
            }
            out << "]}\n";
        }
    }
    const std::string command =
        "/usr/bin/python3 '" + oracle + "' < '" + jobs.string() + "' > '" + results.string() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));

    std::ifstream in(results);
    std::string line;
    size_t index = 0;
    while (std::getline(in, line) && index < decoded.size())
    {
        std::vector<double> expected;
        std::stringstream values(line.substr(1, line.size() - 2));
        std::string value;
        while (std::getline(values, value, ','))
        {
            expected.push_back(std::stod(value));
        }
        const Decoded& d = decoded[index++];
        ASSERT_EQ(d.output.size(), expected.size());
        double scale = 1.0;
        for (double e : expected)
        {
            scale = std::max(scale, std::fabs(e));
        }
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_NEAR(expected[i], d.output[i], 2e-5 * scale) << "patch " << index - 1 << " cell " << i;
        }
    }
    EXPECT_EQ(decoded.size(), index);
}

TEST(VXPatchDecodeTest, SeedLayersForTheFuzzer)
{
    // Every layer our writer makes decodes to its own patches; with VX_WRITE_FUZZ_CORPUS set to the corpus
    // folder the layers are also written to its patchdecode/ folder as seeds.
    const char* folder = std::getenv("VX_WRITE_FUZZ_CORPUS");
    int written = 0;
    for (uint32_t size : {16u, 32u})
    {
        for (bool largeIds : {false, true})
        {
            const VXPatchGroupHeader group{uint16_t(size * (largeIds ? 2 : 1)), uint8_t(size), uint8_t(size)};
            const std::vector<TestPatch> patches = randomPatches(size, 3, size + largeIds);
            std::vector<uint8_t> bytes = writeLayer(group, patches, largeIds);
            VXPatchBitReader reader = readerOf(bytes);
            VXPatchGroupHeader readGroup;
            ASSERT_TRUE(readPatchGroupHeader(reader, readGroup));
            for (const TestPatch& patch : patches)
            {
                VXPatchHeader header;
                readPatchHeader(reader, header, largeIds);
                EXPECT_EQ(patch.header.patchIds, header.patchIds);
                std::vector<int32_t> coefficients(size * size);
                readPatchCoefficients(reader, coefficients.data());
                EXPECT_EQ(patch.coefficients, coefficients);
            }
            if (folder)
            {
                // The fuzz target takes the large-ids flag from the first byte.
                bytes.insert(bytes.begin(), uint8_t(largeIds));
                std::ofstream(std::string(folder) + "/patchdecode/layer_" + std::to_string(size) + (largeIds ? "_large" : ""),
                              std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
                ++written;
            }
        }
    }
    EXPECT_TRUE(!folder || written == 4);
}
