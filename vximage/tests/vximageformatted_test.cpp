// Tests of the compressed-image base: codec choice, file loading, size rules, memory accounting, last errors.
#include "vximageformatted.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// A code no built-in codec uses.
constexpr int8_t FAKE_CODEC = 1;

// A codec that accepts any data and reports a fixed size, to exercise the base class alone.
class VXImageFake : public VXImageFormatted
{
public:
    VXImageFake() : VXImageFormatted(FAKE_CODEC) {}
    bool updateData() override
    {
        ++mUpdates;
        return mDataSize > 0;
    }
    bool decode(VXImageRaw*, float) override { return true; }
    bool encode(const VXImageRaw*, float) override { return false; }
    void setSize(uint16_t w, uint16_t h, int8_t c) { setDimensions(w, h, c); }
    int mUpdates = 0;
};
} // namespace

TEST(VXImageFormattedTest, CodecForExtensionIsWholeAndCaseSensitive)
{
    const struct
    {
        const char* ext;
        int8_t codec;
    } cases[] = {{"bmp", IMAGE_CODEC_BMP},   {"tga", IMAGE_CODEC_TGA},     {"j2c", IMAGE_CODEC_J2C},
                 {"jp2", IMAGE_CODEC_J2C},   {"texture", IMAGE_CODEC_J2C}, {"jpg", IMAGE_CODEC_JPEG},
                 {"jpeg", IMAGE_CODEC_JPEG}, {"mip", IMAGE_CODEC_DXT},     {"dxt", IMAGE_CODEC_DXT},
                 {"png", IMAGE_CODEC_PNG},   {"JPG", IMAGE_CODEC_NONE},    {"", IMAGE_CODEC_NONE},
                 {".png", IMAGE_CODEC_NONE}, {"pngx", IMAGE_CODEC_NONE}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(VXImageFormatted::codecForExtension(std::string(c.ext)), c.codec) << c.ext;
        EXPECT_EQ(VXImageFormatted::codecForExtension(std::wstring(c.ext, c.ext + strlen(c.ext))), c.codec) << c.ext;
    }
    EXPECT_EQ(VXImageFormatted::codecForExtension(std::wstring(L"p\u00e9g")), IMAGE_CODEC_NONE);
}

TEST(VXImageFormattedTest, CodecForMimeType)
{
    EXPECT_EQ(VXImageFormatted::codecForMimeType("image/png"), IMAGE_CODEC_PNG);
    EXPECT_EQ(VXImageFormatted::codecForMimeType("image/jpeg"), IMAGE_CODEC_JPEG);
    EXPECT_EQ(VXImageFormatted::codecForMimeType("image/j2c"), IMAGE_CODEC_J2C);
    EXPECT_EQ(VXImageFormatted::codecForMimeType("image/PNG"), IMAGE_CODEC_NONE);
    EXPECT_EQ(VXImageFormatted::createFromBytes(reinterpret_cast<const uint8_t*>("x"), 1, "text/plain"), nullptr);
}

TEST(VXImageFormattedTest, CreateForCodecGivesNothingForUnknownCodes)
{
    EXPECT_EQ(VXImageFormatted::createForCodec(IMAGE_CODEC_NONE), nullptr);
    EXPECT_EQ(VXImageFormatted::createForCodec(1), nullptr);
    EXPECT_EQ(VXImageFormatted::createForCodec(IMAGE_CODEC_END), nullptr);
    EXPECT_EQ(VXImageFormatted::createForCodec(-3), nullptr);
}

TEST(VXImageFormattedTest, RegisteredFactoryIsUsed)
{
    VXImageFormatted::registerCodecFactory(FAKE_CODEC, []() -> VXImageFormatted* { return new VXImageFake(); });
    VXPointer<VXImageFormatted> image = VXImageFormatted::createForCodec(FAKE_CODEC);
    ASSERT_TRUE(image.notNull());
    EXPECT_EQ(image->codecCode(), FAKE_CODEC);
    VXImageFormatted::registerCodecFactory(FAKE_CODEC, nullptr);
    EXPECT_EQ(VXImageFormatted::createForCodec(FAKE_CODEC), nullptr);
}

TEST(VXImageFormattedTest, SizeRulesPerDiscardLevel)
{
    VXPointer<VXImageFake> image = new VXImageFake();
    image->setSize(512, 256, 3);
    EXPECT_EQ(image->calcDataSize(2), 128 * 64 * 3);
    EXPECT_EQ(image->discardLevelForBytes(24576), 2);
    EXPECT_EQ(image->discardLevelForBytes(24575), 3);
    EXPECT_EQ(image->discardLevelForBytes(512 * 256 * 3), 0);
    EXPECT_EQ(image->discardLevelForBytes(2), -1);
    // An unknown discard level sizes one pixel.
    EXPECT_EQ(image->calcDataSize(-1), 3);
    EXPECT_EQ(image->calcDataSize(40), 3);
}

TEST(VXImageFormattedTest, LoadFileReadsUpToLoadSize)
{
    vxtest::TempDir dir;
    const std::string big = dir.file("big.bin");
    const std::string small = dir.file("small.bin");
    ASSERT_TRUE(vxtest::writeFile(big, std::string(10000, 'a')));
    ASSERT_TRUE(vxtest::writeFile(small, std::string(400, 'b')));

    VXPointer<VXImageFake> image = new VXImageFake();
    EXPECT_TRUE(image->loadFile(big, 600));
    EXPECT_EQ(image->getDataSize(), 600);
    EXPECT_TRUE(image->loadFile(small, 600));
    EXPECT_EQ(image->getDataSize(), 400);
    EXPECT_EQ(image->getData()[399], 'b');
    EXPECT_TRUE(image->loadFile(big));
    EXPECT_EQ(image->getDataSize(), 10000);
}

TEST(VXImageFormattedTest, LoadFileFailuresSetLastError)
{
    vxtest::TempDir dir;
    const std::string empty = dir.file("empty.bin");
    ASSERT_TRUE(vxtest::writeFile(empty, ""));
    VXPointer<VXImageFake> image = new VXImageFake();
    EXPECT_FALSE(image->loadFile(empty));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "File is empty FILE: " + empty);
    EXPECT_FALSE(image->loadFile(dir.file("missing.bin")));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Unable to open file for reading FILE: " + dir.file("missing.bin"));
}

TEST(VXImageFormattedTest, SaveFileWritesData)
{
    vxtest::TempDir dir;
    VXPointer<VXImageFake> image = new VXImageFake();
    const std::string path = dir.file("out.bin");
    EXPECT_FALSE(image->saveFile(path));
    memcpy(image->allocateData(3), "abc", 3);
    EXPECT_TRUE(image->saveFile(path));
    EXPECT_EQ(vxtest::readFile(path), "abc");
    EXPECT_FALSE(image->saveFile(dir.file("no/such/folder/out.bin")));
    EXPECT_NE(VXImageFormatted::lastErrorText().find("Unable to open file for writing"), std::string::npos);
}

TEST(VXImageFormattedTest, LastErrorIsPerThread)
{
    VXPointer<VXImageFake> image = new VXImageFake();
    image->recordLastError("broken", "f.png");
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "broken FILE: f.png");
    std::string other;
    std::thread([&]() { other = VXImageFormatted::lastErrorText(); }).join();
    EXPECT_EQ(other, "No Error");
    image->clearLastError();
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "No Error");
}

TEST(VXImageFormattedTest, MemoryTotalFollowsData)
{
    const int32_t start = VXImageFormatted::formattedMemoryTotal();
    {
        VXPointer<VXImageFake> image = new VXImageFake();
        image->allocateData(100);
        EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start + 100);
        image->reallocateData(150);
        EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start + 150);
        uint8_t* extra = static_cast<uint8_t*>(malloc(10));
        memset(extra, 7, 10);
        image->appendOwnedData(extra, 10);
        EXPECT_EQ(image->getDataSize(), 160);
        EXPECT_EQ(image->getData()[159], 7);
        EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start + 160);
        image->deleteData();
        EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start);

        uint8_t* owned = static_cast<uint8_t*>(malloc(20));
        image->appendOwnedData(owned, 20);
        EXPECT_EQ(image->getData(), owned);
        EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start + 20);
        uint8_t* taken = static_cast<uint8_t*>(malloc(30));
        image->takeData(taken, 30);
        EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start + 30);
    }
    EXPECT_EQ(VXImageFormatted::formattedMemoryTotal(), start);
}

TEST(VXImageFormattedTest, BuiltInCodecsByCode)
{
    for (int8_t codec : {IMAGE_CODEC_BMP, IMAGE_CODEC_TGA, IMAGE_CODEC_JPEG, IMAGE_CODEC_DXT, IMAGE_CODEC_PNG})
    {
        VXPointer<VXImageFormatted> image = VXImageFormatted::createForCodec(codec);
        ASSERT_TRUE(image.notNull()) << int(codec);
        EXPECT_EQ(image->codecCode(), codec);
        EXPECT_EQ(VXImageFormatted::codecForExtension(image->preferredExtension()), codec);
        EXPECT_EQ(image->getDiscardLevel(), -1);
    }
}
