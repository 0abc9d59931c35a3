// Tests of the OpenJPEG engine against codestreams made by OpenJPEG's own command-line tools, and of our
// encoder's output read back by those tools.
#include "vximagej2coj.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class VXImageJ2COJTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VXImageJ2COJ::registerCodec(); }

    static VXPointer<VXImageJ2C> load(const std::string& name)
    {
        VXPointer<VXImageJ2C> image = new VXImageJ2C();
        EXPECT_TRUE(image->loadFileAndCheck(vx_test_data(name))) << name << ": " << image->getLastError();
        return image;
    }

    // The planes opj_decompress writes for a file at a reduction, or empty when the tool is missing.
    static std::vector<uint8_t> referencePlanes(const std::string& name, int reduce)
    {
        return referencePlanesOf(vx_test_data(name).string(), reduce, "");
    }
    static std::vector<uint8_t> referencePlanesOf(const std::string& path, int reduce, const std::string& options)
    {
        if (!vxtest::haveProgram("opj_decompress"))
        {
            return {};
        }
        vxtest::TempDir dir;
        const std::string out = dir.file("ref.raw");
        int status = -1;
        vxtest::runCommand("opj_decompress -i '" + path + "' -o '" + out + "' -r " + std::to_string(reduce) + " " +
                               options + " >/dev/null 2>&1",
                           &status);
        const std::string bytes = vxtest::readFile(out);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// Our raw images are interleaved with the bottom row first; the tool's raw output is planar, top row first.
void expectSamePixels(const VXImageRaw& raw, const std::vector<uint8_t>& planes, int firstPlane = 0)
{
    const int w = raw.getWidth();
    const int h = raw.getHeight();
    const int c = raw.getComponents();
    ASSERT_GE(planes.size(), size_t(w) * h * (firstPlane + c));
    const uint8_t* data = raw.getData();
    int mismatches = 0;
    for (int y = 0; y < h && mismatches < 5; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            for (int k = 0; k < c; ++k)
            {
                const uint8_t ours = data[(size_t(y) * w + x) * c + k];
                const uint8_t theirs = planes[size_t(firstPlane + k) * w * h + size_t(h - 1 - y) * w + x];
                if (ours != theirs && ++mismatches <= 5)
                {
                    ADD_FAILURE() << "pixel " << x << "," << y << " component " << k << ": " << int(ours)
                                  << " != " << int(theirs);
                }
            }
        }
    }
}

TEST_F(VXImageJ2COJTest, HeaderGivesSizeAndLevelsFromTiles)
{
    struct
    {
        const char* file;
        int width;
        int height;
        int components;
        int levels;
    } cases[] = {
        {"rgba256.j2c", 256, 256, 4, 0},
        {"rgb256_tiled.j2c", 256, 256, 3, 2}, // 4 x 4 tiles
        {"grey64x48.j2c", 64, 48, 1, 0},
    };
    for (const auto& c : cases)
    {
        VXPointer<VXImageJ2C> image = load(c.file);
        EXPECT_EQ(image->getWidth(), c.width) << c.file;
        EXPECT_EQ(image->getHeight(), c.height) << c.file;
        EXPECT_EQ(image->getComponents(), c.components) << c.file;
        VXImageJ2COJ engine;
        ASSERT_TRUE(engine.readMetadata(*image));
        EXPECT_EQ(image->getDiscardLevel(), c.levels) << c.file;
    }
}

TEST_F(VXImageJ2COJTest, DecodesLikeTheReferenceToolAtEachReduction)
{
    for (const char* file :
         {"rgba256.j2c", "rgb256_comment.j2c", "grey64x48.j2c", "rgb256_poc.j2c", "rgb256_tileparts.j2c"})
    {
        for (int reduce : {0, 2})
        {
            VXPointer<VXImageJ2C> image = load(file);
            image->setDiscardLevel(int8_t(reduce));
            VXPointer<VXImageRaw> raw = new VXImageRaw();
            ASSERT_TRUE(image->decode(raw, 0.f)) << file << " " << VXImageFormatted::lastErrorText();
            EXPECT_EQ(raw->getWidth(), (image->getWidth() + (1 << reduce) - 1) >> reduce) << file;
            EXPECT_EQ(image->getDiscardLevel(), reduce);
            EXPECT_EQ(image->getRawDiscardLevel(), reduce);
            const std::vector<uint8_t> reference = referencePlanes(file, reduce);
            if (reference.empty())
            {
                GTEST_SKIP() << "opj_decompress is not installed";
            }
            expectSamePixels(*raw, reference);
        }
    }
}

TEST_F(VXImageJ2COJTest, ChannelSelectionGivesTheAlphaPlane)
{
    VXPointer<VXImageJ2C> image = load("rgba256.j2c");
    image->setDiscardLevel(0);
    VXPointer<VXImageRaw> alpha = new VXImageRaw();
    ASSERT_TRUE(image->decodeChannels(alpha, 0.f, 3, 1));
    EXPECT_EQ(alpha->getComponents(), 1);
    const std::vector<uint8_t> reference = referencePlanes("rgba256.j2c", 0);
    if (!reference.empty())
    {
        expectSamePixels(*alpha, reference, 3);
    }
    // There is no fifth channel.
    VXPointer<VXImageRaw> none = new VXImageRaw(8, 8, 1);
    EXPECT_FALSE(image->decodeChannels(none, 0.f, 4, 4));
    EXPECT_TRUE(none->isBufferInvalid());
}

TEST_F(VXImageJ2COJTest, CommentIsReadFromTheFirstComSegment)
{
    VXPointer<VXImageJ2C> image = load("rgb256_comment.j2c");
    image->setDiscardLevel(3);
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    ASSERT_TRUE(image->decode(raw, 0.f));
    EXPECT_EQ(raw->getComment(), "texture made for tests");

    // A segment longer than 200 bytes, or one after the first kilobyte, is not taken.
    std::vector<uint8_t> bytes(2000, 0);
    const uint8_t longSegment[] = {0xFF, 0x64, 0x01, 0x00, 0x00, 0x01, 'x'};
    std::memcpy(bytes.data(), longSegment, sizeof(longSegment));
    EXPECT_EQ(VXImageJ2COJ::findComment(bytes.data(), int32_t(bytes.size())), "");
    std::vector<uint8_t> late(2000, 0);
    const uint8_t shortSegment[] = {0xFF, 0x64, 0x00, 0x06, 0x00, 0x01, 'h', 'i', 0xFF};
    std::memcpy(late.data() + 1100, shortSegment, sizeof(shortSegment));
    EXPECT_EQ(VXImageJ2COJ::findComment(late.data(), int32_t(late.size())), "");
    std::memcpy(late.data() + 10, shortSegment, sizeof(shortSegment));
    EXPECT_EQ(VXImageJ2COJ::findComment(late.data(), int32_t(late.size())), "hi");
}

TEST_F(VXImageJ2COJTest, FirstBytesOfACodestreamDecodeAtLowerQuality)
{
    VXPointer<VXImageJ2C> full = load("rgba256.j2c");
    full->setDiscardLevel(0);
    VXPointer<VXImageRaw> whole = new VXImageRaw();
    ASSERT_TRUE(full->decode(whole, 0.f));

    VXPointer<VXImageJ2C> partial = load("rgba256.j2c");
    partial->setDiscardLevel(0);
    partial->setMaxBytes(300);
    VXPointer<VXImageRaw> first = new VXImageRaw();
    ASSERT_TRUE(partial->decode(first, 0.f)) << VXImageFormatted::lastErrorText();
    EXPECT_EQ(first->getWidth(), 256);
    EXPECT_NE(std::memcmp(first->getData(), whole->getData(), size_t(whole->getDataSize())), 0);
}

TEST_F(VXImageJ2COJTest, DamagedCodestreamsFailCleanly)
{
    const std::string good = vxtest::readFile(vx_test_data("rgb256_comment.j2c"));
    const std::vector<std::string> inputs = {
        std::string(64, '\xFF'),
        good.substr(0, 20),
        good.substr(0, 200),
        std::string("\xFF\x4F\xFF\x51\x00\x29\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 16) + std::string(64, '\0'),
    };
    for (const std::string& input : inputs)
    {
        VXPointer<VXImageJ2C> image = new VXImageJ2C();
        auto* data = static_cast<uint8_t*>(std::malloc(input.size()));
        std::memcpy(data, input.data(), input.size());
        const bool checked = image->checkData(data, int32_t(input.size()));
        VXPointer<VXImageRaw> raw = new VXImageRaw(4, 4, 3);
        image->setDiscardLevel(0);
        const bool decoded = image->decode(raw, 0.f);
        if (!checked)
        {
            EXPECT_FALSE(decoded) << input.size();
            EXPECT_TRUE(raw->isBufferInvalid());
        }
    }
}

// Downloads arrive cut short: at each reduction a prefix of a resolution-first stream gives what the reference
// tool gives for the same bytes when told to take partial streams.
TEST_F(VXImageJ2COJTest, PrefixesDecodeLikeTheReferenceTool)
{
    const std::string data = vxtest::readFile(vx_test_data("rgb256_rlcp.j2c"));
    for (size_t size : {size_t(1500), size_t(4000), size_t(9000), data.size() - 100})
    {
        vxtest::TempDir dir;
        const std::string prefix = dir.file("prefix.j2c");
        ASSERT_TRUE(vxtest::writeFile(prefix, data.substr(0, size)));
        for (int reduce : {0, 1, 2})
        {
            VXPointer<VXImageJ2C> image = load("rgb256_rlcp.j2c");
            image->setMaxBytes(int32_t(size));
            image->setDiscardLevel(int8_t(reduce));
            VXPointer<VXImageRaw> raw = new VXImageRaw();
            ASSERT_TRUE(image->decode(raw, 0.f)) << size << " " << reduce << ": " << VXImageFormatted::lastErrorText();
            EXPECT_EQ(raw->getWidth(), 256 >> reduce);
            const std::vector<uint8_t> reference = referencePlanesOf(prefix, reduce, "-allow-partial");
            if (reference.empty())
            {
                GTEST_SKIP() << "opj_decompress is not installed";
            }
            expectSamePixels(*raw, reference);
        }
    }
}

// Textures split into a tile-part per resolution decode from their first bytes too.
TEST_F(VXImageJ2COJTest, PrefixesOfTilePartStreamsDecode)
{
    const std::string data = vxtest::readFile(vx_test_data("rgb256_tileparts.j2c"));
    for (size_t size : {data.size() / 5, data.size() / 2})
    {
        for (int reduce : {0, 2})
        {
            VXPointer<VXImageJ2C> image = load("rgb256_tileparts.j2c");
            image->setMaxBytes(int32_t(size));
            image->setDiscardLevel(int8_t(reduce));
            VXPointer<VXImageRaw> raw = new VXImageRaw();
            ASSERT_TRUE(image->decode(raw, 0.f)) << size << " " << reduce << ": " << VXImageFormatted::lastErrorText();
            EXPECT_EQ(raw->getWidth(), 256 >> reduce);
            EXPECT_EQ(raw->getComponents(), 3);
        }
    }
}

// Inputs that read past the library's buffers or made it allocate gigabytes before the codestream check:
// each decodes, or fails with the engine's error, at the discard level and channel the fuzzer used.
TEST_F(VXImageJ2COJTest, InputsThatBrokeTheLibraryDecodeOrFailCleanly)
{
    const struct
    {
        const char* file;
        int discard;
        int firstChannel;
        int maxBytes; // 0: all
    } cases[] = {
        {"sod_overread.j2c", 4, 1, 0},
        {"huge_tile_part.j2c", 0, 0, 0},
        {"rgba256.j2c", 2, 0, 455}, // the first half, as the fuzz seed has it
    };
    for (const auto& c : cases)
    {
        const std::string data = vxtest::readFile(vx_test_data(c.file));
        ASSERT_FALSE(data.empty()) << c.file;
        VXPointer<VXImageJ2C> image = new VXImageJ2C();
        auto* copy = static_cast<uint8_t*>(std::malloc(data.size()));
        std::memcpy(copy, data.data(), data.size());
        if (!image->checkData(copy, int32_t(data.size())))
        {
            EXPECT_FALSE(image->getLastError().empty()) << c.file;
            continue;
        }
        image->setDiscardLevel(int8_t(c.discard));
        image->setMaxBytes(c.maxBytes);
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        if (image->decodeChannels(raw, 0.f, c.firstChannel, 4))
        {
            EXPECT_GT(raw->getWidth(), 0) << c.file;
            EXPECT_FALSE(raw->isBufferInvalid()) << c.file;
        }
        else
        {
            EXPECT_TRUE(raw->isBufferInvalid()) << c.file;
        }
    }
    // The seed's half stream still gives its level-2 image.
    VXPointer<VXImageJ2C> seed = load("rgba256.j2c");
    seed->setMaxBytes(455);
    seed->setDiscardLevel(2);
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    ASSERT_TRUE(seed->decode(raw, 0.f)) << VXImageFormatted::lastErrorText();
    EXPECT_EQ(raw->getWidth(), 64);
    EXPECT_EQ(raw->getComponents(), 4);
}

TEST_F(VXImageJ2COJTest, OurCodestreamsReadBackHereAndInTheReferenceTool)
{
    VXPointer<VXImageRaw> source = new VXImageRaw(32, 32, 3);
    uint8_t* pixels = source->getData();
    for (int i = 0; i < 32 * 32 * 3; ++i)
    {
        pixels[i] = uint8_t((i * 7) ^ (i >> 5));
    }
    for (bool reversible : {true, false})
    {
        VXPointer<VXImageJ2C> image = new VXImageJ2C();
        image->setReversible(reversible);
        ASSERT_TRUE(image->encodeWithComment(source, "made here")) << reversible;
        EXPECT_EQ(image->getWidth(), 32);
        image->setDiscardLevel(0);
        VXPointer<VXImageRaw> back = new VXImageRaw();
        ASSERT_TRUE(image->decode(back, 0.f));
        EXPECT_EQ(back->getComment(), "made here");
        if (reversible)
        {
            EXPECT_EQ(std::memcmp(back->getData(), pixels, 32 * 32 * 3), 0) << "lossless";
        }

        if (!vxtest::haveProgram("opj_dump"))
        {
            continue;
        }
        vxtest::TempDir dir;
        const std::string file = dir.file("ours.j2c");
        ASSERT_TRUE(image->saveFile(file));
        int status = -1;
        const std::string dump = vxtest::runCommand("opj_dump -i '" + file + "' 2>/dev/null", &status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(dump.find(reversible ? "numlayers=1" : "numlayers=2"), std::string::npos) << dump;
        EXPECT_NE(dump.find("numresolutions=6"), std::string::npos) << dump;
        EXPECT_NE(dump.find("mct=1"), std::string::npos) << dump;
        if (reversible && vxtest::haveProgram("opj_decompress"))
        {
            const std::string raw = dir.file("ours.raw");
            vxtest::runCommand("opj_decompress -i '" + file + "' -o '" + raw + "' >/dev/null 2>&1", &status);
            const std::string planes = vxtest::readFile(raw);
            ASSERT_EQ(planes.size(), 32u * 32u * 3u);
            // Planar, top row first, against our interleaved bottom-first source.
            EXPECT_EQ(uint8_t(planes[0]), pixels[(31 * 32) * 3]);
            EXPECT_EQ(uint8_t(planes[32 * 32 + 5]), pixels[(31 * 32 + 5) * 3 + 1]);
        }
    }
}

TEST_F(VXImageJ2COJTest, SixteenPixelEncodeUsesFiveResolutions)
{
    if (!vxtest::haveProgram("opj_dump"))
    {
        GTEST_SKIP() << "opj_dump is not installed";
    }
    VXPointer<VXImageRaw> source = new VXImageRaw(16, 16, 1);
    source->clear(90);
    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    ASSERT_TRUE(image->encode(source, 0.f));
    vxtest::TempDir dir;
    const std::string file = dir.file("small.j2c");
    ASSERT_TRUE(image->saveFile(file));
    int status = -1;
    const std::string dump = vxtest::runCommand("opj_dump -i '" + file + "' 2>/dev/null", &status);
    EXPECT_NE(dump.find("numresolutions=5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("numlayers=2"), std::string::npos) << dump;
}

TEST_F(VXImageJ2COJTest, EngineInfoNamesTheLibrary)
{
    EXPECT_EQ(VXImageJ2C::engineInfo().rfind("OpenJPEG: 2.", 0), 0u) << VXImageJ2C::engineInfo();
    VXPointer<VXImageFormatted> made = VXImageFormatted::createForCodec(IMAGE_CODEC_J2C);
    ASSERT_TRUE(made.notNull());
    EXPECT_EQ(made->preferredExtension(), "j2c");
}
} // namespace
