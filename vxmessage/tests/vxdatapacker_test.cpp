// Tests of the byte and text data packers: layouts, bounds, truncation and fixed-point reads.
#include "vxdatapacker.h"

#include "v2math.h"
#include "v3math.h"
#include "v4color.h"
#include "v4coloru.h"
#include "v4math.h"
#include "vxlogcapture.h"
#include "vxuuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> written(const std::vector<uint8_t>& buffer, const VXDataPackerBinaryBuffer& packer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + packer.getCurrentSize());
}
} // namespace

TEST(VXDataPackerBinaryTest, ValuesAreLittleEndianWithoutSeparators)
{
    std::vector<uint8_t> buffer(64, 0xee);
    VXDataPackerBinaryBuffer packer(buffer.data(), int32_t(buffer.size()));
    EXPECT_TRUE(packer.packU16(258, "u16"));
    EXPECT_TRUE(packer.packString("ab", "s"));
    const uint8_t bytes[] = {0x0a, 0x1b, 0xff};
    EXPECT_TRUE(packer.packBinaryData(bytes, 3, "bin"));
    EXPECT_TRUE(packer.packS16(-2, "s16"));
    EXPECT_TRUE(packer.packColor4U(VXColor4U(1, 2, 3, 4), "c"));
    EXPECT_TRUE(packer.packF32(1.f, "f"));
    const std::vector<uint8_t> expected = {0x02, 0x01, 'a',  'b',  0,    0x03, 0x00, 0x00, 0x00, 0x0a, 0x1b,
                                           0xff, 0xfe, 0xff, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3f};
    EXPECT_EQ(expected, written(buffer, packer));
}

TEST(VXDataPackerBinaryTest, EveryTypeRoundTrips)
{
    std::vector<uint8_t> buffer(256);
    VXDataPackerBinaryBuffer out(buffer.data(), int32_t(buffer.size()));
    const VXUUID id("01234567-89ab-cdef-0123-456789abcdef");
    ASSERT_TRUE(out.packString("hello", "s"));
    ASSERT_TRUE(out.packU8(200, "u8"));
    ASSERT_TRUE(out.packU16(60000, "u16"));
    ASSERT_TRUE(out.packS16(-30000, "s16"));
    ASSERT_TRUE(out.packU32(4000000000u, "u32"));
    ASSERT_TRUE(out.packS32(-2000000000, "s32"));
    ASSERT_TRUE(out.packF32(-2.5f, "f32"));
    ASSERT_TRUE(out.packColor4(VXColor4(0.1f, 0.2f, 0.3f, 0.4f), "c4"));
    ASSERT_TRUE(out.packVector2(VXVector2(1.f, 2.f), "v2"));
    ASSERT_TRUE(out.packVector3(VXVector3(1.f, 2.f, 3.f), "v3"));
    ASSERT_TRUE(out.packVector4(VXVector4(1.f, 2.f, 3.f, 4.f), "v4"));
    ASSERT_TRUE(out.packUUID(id, "id"));
    const uint8_t fixed[3] = {7, 8, 9};
    ASSERT_TRUE(out.packBinaryDataFixed(fixed, 3, "fixed"));

    VXDataPackerBinaryBuffer in(buffer.data(), out.getCurrentSize());
    std::string s;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t s16 = 0;
    uint32_t u32 = 0;
    int32_t s32 = 0;
    float f32 = 0;
    VXColor4 c4;
    VXVector2 v2;
    VXVector3 v3;
    VXVector4 v4;
    VXUUID back;
    uint8_t fixedBack[3] = {};
    EXPECT_TRUE(in.unpackString(s, "s"));
    EXPECT_TRUE(in.unpackU8(u8, "u8"));
    EXPECT_TRUE(in.unpackU16(u16, "u16"));
    EXPECT_TRUE(in.unpackS16(s16, "s16"));
    EXPECT_TRUE(in.unpackU32(u32, "u32"));
    EXPECT_TRUE(in.unpackS32(s32, "s32"));
    EXPECT_TRUE(in.unpackF32(f32, "f32"));
    EXPECT_TRUE(in.unpackColor4(c4, "c4"));
    EXPECT_TRUE(in.unpackVector2(v2, "v2"));
    EXPECT_TRUE(in.unpackVector3(v3, "v3"));
    EXPECT_TRUE(in.unpackVector4(v4, "v4"));
    EXPECT_TRUE(in.unpackUUID(back, "id"));
    EXPECT_TRUE(in.unpackBinaryDataFixed(fixedBack, 3, "fixed"));
    EXPECT_FALSE(in.hasNext());
    EXPECT_EQ("hello", s);
    EXPECT_EQ(200, u8);
    EXPECT_EQ(60000, u16);
    EXPECT_EQ(-30000, s16);
    EXPECT_EQ(4000000000u, u32);
    EXPECT_EQ(-2000000000, s32);
    EXPECT_EQ(-2.5f, f32);
    EXPECT_EQ(0.3f, c4.mV[2]);
    EXPECT_EQ(2.f, v2.mV[1]);
    EXPECT_EQ(3.f, v3.mV[2]);
    EXPECT_EQ(4.f, v4.mV[3]);
    EXPECT_EQ(id, back);
    EXPECT_EQ(9, fixedBack[2]);
}

TEST(VXDataPackerBinaryTest, RefusesToPassTheEndAndKeepsTheCursor)
{
    std::vector<uint8_t> buffer(6);
    VXDataPackerBinaryBuffer packer(buffer.data(), 6);
    ASSERT_TRUE(packer.packU32(1, "first"));
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(packer.packU32(2, "second"));
        EXPECT_TRUE(log.contains("Buffer overflow in BinaryBuffer length verify, field name second!"));
        EXPECT_TRUE(log.contains("Current pos: 4 Buffer size: 6 Data size: 4"));
    }
    EXPECT_EQ(4, packer.getCurrentSize());
    ASSERT_TRUE(packer.packU8(3, "third"));
    // A 16-bit value with one byte left is refused without moving the cursor past the buffer.
    EXPECT_FALSE(packer.packS16(4, "fourth"));
    EXPECT_EQ(5, packer.getCurrentSize());
    int16_t s16 = 7;
    EXPECT_FALSE(packer.unpackS16(s16, "fifth"));
    EXPECT_EQ(7, s16);
    EXPECT_LE(packer.getCurrentSize(), packer.getBufferSize());

    const uint8_t bytes[2] = {1, 2};
    EXPECT_FALSE(packer.packBinaryDataFixed(bytes, -1, "negative"));
    EXPECT_FALSE(packer.packBinaryData(bytes, -4, "negative"));
    EXPECT_EQ(5, packer.getCurrentSize());
}

TEST(VXDataPackerBinaryTest, StringNeedsTerminatorInsideBuffer)
{
    uint8_t buffer[3] = {'a', 'b', 'c'};
    VXDataPackerBinaryBuffer packer(buffer, 3);
    std::string s = "kept";
    EXPECT_FALSE(packer.unpackString(s, "s"));
    EXPECT_EQ("kept", s);
    EXPECT_EQ(0, packer.getCurrentSize());
}

TEST(VXDataPackerBinaryTest, UnpackBinaryDataChecksLengthAndCapacity)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        int32_t capacity;
        bool result;
        int32_t size;
        int32_t cursor;
        const char* warning;
    };
    std::vector<uint8_t> tenBytes = {10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Case cases[] = {
        {"truncated copy", tenBytes, 4, true, 10, 14, "buffer too small for data, truncating!"},
        {"exact", tenBytes, 10, true, 10, 14, nullptr},
        {"no length", {1, 0}, 4, false, 0, 0, "would unpack invalid data, aborting!"},
        {"negative length", {0xff, 0xff, 0xff, 0xff}, 4, false, 0, 0, "unpacked invalid size, aborting!"},
        {"data cut short", {5, 0, 0, 0, 1, 2}, 8, false, 0, 4, "would unpack invalid data, aborting!"},
        {"negative capacity", tenBytes, -1, false, 0, 0, "passed negative buffer size, aborting!"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data = c.data;
        VXDataPackerBinaryBuffer packer(data.data(), int32_t(data.size()));
        vxtest::LogCapture log;
        uint8_t out[16] = {};
        int32_t size = -99;
        EXPECT_EQ(c.result, packer.unpackBinaryData(out, c.capacity, size, "bin")) << c.name;
        EXPECT_EQ(c.size, size) << c.name;
        EXPECT_EQ(c.cursor, packer.getCurrentSize()) << c.name;
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning)) << c.name << ": " << log.text();
        }
        if (c.result)
        {
            EXPECT_EQ(1, out[0]) << c.name;
            EXPECT_EQ(c.capacity >= 10 ? 10 : 0, out[9]) << c.name;
        }
    }
}

TEST(VXDataPackerBinaryTest, FixedPointReads)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool isSigned;
        uint32_t intBits, fracBits;
        float expected;
    };
    const Case cases[] = {
        {{0x00, 0x80}, true, 8, 7, 0.f},          {{0x00, 0x00}, true, 8, 7, -256.f},
        {{0xff, 0xff}, true, 8, 7, 255.9921875f}, {{0x80, 0x01}, false, 8, 8, 1.5f},
        {{0xff}, false, 3, 5, 7.96875f},          {{0x00, 0x00, 0x00, 0x40}, false, 1, 30, 1.f},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.bytes;
        VXDataPackerBinaryBuffer packer(bytes.data(), int32_t(bytes.size()));
        float value = -1.f;
        EXPECT_TRUE(packer.unpackFixed(value, "fixed", c.isSigned, c.intBits, c.fracBits));
        EXPECT_FLOAT_EQ(c.expected, value);
        EXPECT_FALSE(packer.hasNext());
    }
    uint8_t one = 0;
    VXDataPackerBinaryBuffer shortPacker(&one, 1);
    float value = 42.f;
    EXPECT_FALSE(shortPacker.unpackFixed(value, "fixed", true, 8, 7));
    EXPECT_EQ(42.f, value);
}

TEST(VXDataPackerBinaryTest, AssignmentCopiesWholeBuffer)
{
    uint8_t source[4] = {1, 2, 3, 4};
    uint8_t target[6] = {};
    VXDataPackerBinaryBuffer from(source, 4);
    VXDataPackerBinaryBuffer to(target, 6);
    to.packU8(9, "x");
    to = from;
    EXPECT_EQ(3, target[2]);
    EXPECT_EQ(1, to.getCurrentSize());
    EXPECT_EQ(6, to.getBufferSize());
}

TEST(VXDataPackerBinaryTest, DumpWritesSixteenBytesALine)
{
    std::vector<uint8_t> buffer(18);
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        buffer[i] = uint8_t(i);
    }
    VXDataPackerBinaryBuffer packer(buffer.data(), 18);
    vxtest::LogCapture log;
    packer.dumpBufferToLog();
    EXPECT_TRUE(log.contains("Binary Buffer Dump, size: 18"));
    EXPECT_TRUE(log.contains("Offset:0 Data:00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f "));
    EXPECT_TRUE(log.contains("Offset:10 Data:10 11 "));
}

TEST(VXDataPackerAsciiTest, WritesOneValueALine)
{
    char buffer[256] = {};
    VXDataPackerAsciiBuffer packer(buffer, sizeof(buffer));
    const uint8_t bytes[] = {0x0a, 0x1b, 0xff};
    packer.packBinaryData(bytes, 3, "bin");
    packer.packF32(1.5f, "f");
    packer.packU8(200, "u8");
    packer.packS16(-5, "s16");
    packer.packU32(4000000000u, "u32");
    packer.packColor4U(VXColor4U(1, 2, 3, 4), "c");
    packer.packVector2(VXVector2(1.f, 2.f), "v");
    packer.packBinaryDataFixed(bytes, 2, "fixed");
    packer.packString("ab", "s");
    EXPECT_STREQ("0000000003 0a 1b ff \n1.500000\n200\n-5\n4000000000\n1 2 3 4\n1.000000 2.000000\n0a 1b \nab\n",
                 buffer);
    EXPECT_EQ(int32_t(std::strlen(buffer)) + 1, packer.getCurrentSize());
}

TEST(VXDataPackerAsciiTest, EveryTypeRoundTrips)
{
    char buffer[512] = {};
    VXDataPackerAsciiBuffer out(buffer, sizeof(buffer));
    const VXUUID id("01234567-89ab-cdef-0123-456789abcdef");
    const uint8_t bytes[] = {0x0a, 0x1b, 0xff};
    out.packString("hello world", "s");
    out.packBinaryData(bytes, 3, "bin");
    out.packBinaryDataFixed(bytes, 3, "fixed");
    out.packU8(200, "u8");
    out.packU16(60000, "u16");
    out.packS16(-30000, "s16");
    out.packU32(4000000000u, "u32");
    out.packS32(-2000000000, "s32");
    out.packF32(-2.5f, "f32");
    out.packColor4(VXColor4(0.25f, 0.5f, 0.75f, 1.f), "c4");
    out.packColor4U(VXColor4U(1, 2, 3, 4), "c4u");
    out.packVector3(VXVector3(1.f, 2.f, 3.f), "v3");
    out.packVector4(VXVector4(1.f, 2.f, 3.f, 4.f), "v4");
    EXPECT_TRUE(out.packUUID(id, "id"));

    VXDataPackerAsciiBuffer in(buffer, out.getCurrentSize());
    std::string s;
    uint8_t bin[8] = {};
    int32_t binSize = 0;
    uint8_t fixed[3] = {};
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t s16 = 0;
    uint32_t u32 = 0;
    int32_t s32 = 0;
    float f32 = 0;
    VXColor4 c4;
    VXColor4U c4u;
    VXVector3 v3;
    VXVector4 v4;
    VXUUID back;
    in.unpackString(s, "s");
    EXPECT_TRUE(in.unpackBinaryData(bin, 8, binSize, "bin"));
    in.unpackBinaryDataFixed(fixed, 3, "fixed");
    in.unpackU8(u8, "u8");
    in.unpackU16(u16, "u16");
    in.unpackS16(s16, "s16");
    in.unpackU32(u32, "u32");
    in.unpackS32(s32, "s32");
    in.unpackF32(f32, "f32");
    in.unpackColor4(c4, "c4");
    in.unpackColor4U(c4u, "c4u");
    in.unpackVector3(v3, "v3");
    in.unpackVector4(v4, "v4");
    in.unpackUUID(back, "id");
    EXPECT_FALSE(in.hasNext());
    EXPECT_EQ("hello world", s);
    EXPECT_EQ(3, binSize);
    EXPECT_EQ(0xff, bin[2]);
    EXPECT_EQ(0x1b, fixed[1]);
    EXPECT_EQ(200, u8);
    EXPECT_EQ(60000, u16);
    EXPECT_EQ(-30000, s16);
    EXPECT_EQ(4000000000u, u32);
    EXPECT_EQ(-2000000000, s32);
    EXPECT_EQ(-2.5f, f32);
    EXPECT_EQ(0.75f, c4.mV[2]);
    EXPECT_EQ(VXColor4U(1, 2, 3, 4), c4u);
    EXPECT_EQ(3.f, v3.mV[2]);
    EXPECT_EQ(4.f, v4.mV[3]);
    EXPECT_EQ(id, back);
}

TEST(VXDataPackerAsciiTest, SmallBufferCutsValuesAndKeepsTerminator)
{
    char buffer[5];
    std::memset(buffer, 'x', sizeof(buffer));
    VXDataPackerAsciiBuffer packer(buffer, 5);
    {
        vxtest::LogCapture log;
        EXPECT_TRUE(packer.packU32(12345, "u32"));
        EXPECT_TRUE(log.contains("VXDataPackerAsciiBuffer::packU32: val truncated: "));
    }
    EXPECT_EQ(std::string("123"), std::string(buffer));
    EXPECT_EQ(5, packer.getCurrentSize()); // the cursor rests on the reserved last byte
    EXPECT_FALSE(packer.hasNext());
    EXPECT_FALSE(packer.packUUID(VXUUID(), "id"));
    EXPECT_EQ(5, packer.getCurrentSize());

    char small[5] = {};
    VXDataPackerAsciiBuffer fits(small, 5);
    fits.packU8(7, "u8");
    EXPECT_STREQ("7\n", small);
    EXPECT_EQ(3, fits.getCurrentSize());
}

TEST(VXDataPackerAsciiTest, ReadingNeverPassesBufferEnd)
{
    // No newline and no terminator: the reader stops before the reserved last byte.
    char buffer[4] = {'1', '2', '3', '4'};
    VXDataPackerAsciiBuffer packer(buffer, 4);
    uint32_t value = 0;
    packer.unpackU32(value, "u32");
    EXPECT_EQ(123u, value);
    EXPECT_LE(packer.getCurrentSize(), packer.getBufferSize());
    // Further reads at the end leave values unchanged.
    value = 77;
    packer.unpackU32(value, "u32");
    EXPECT_EQ(77u, value);
    EXPECT_LE(packer.getCurrentSize(), packer.getBufferSize());
}

TEST(VXDataPackerAsciiTest, LinesAreSplitAtNewlineAndCutAt511)
{
    std::string text = "a\nb\n" + std::string(600, 'z') + "\n";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    VXDataPackerAsciiBuffer packer(buffer.data(), int32_t(buffer.size()));
    std::string first, second, long1, long2;
    packer.unpackString(first, "s");
    packer.unpackString(second, "s");
    packer.unpackString(long1, "s");
    packer.unpackString(long2, "s");
    EXPECT_EQ("a", first);
    EXPECT_EQ("b", second);
    EXPECT_EQ(511u, long1.size());
    EXPECT_EQ(600u - 512u, long2.size());
}

TEST(VXDataPackerAsciiTest, BadTextLeavesValuesAndBinaryStaysInsideLine)
{
    char buffer[] = "abc\nxyz\n0000000010 01 02\n";
    VXDataPackerAsciiBuffer packer(buffer, sizeof(buffer));
    uint8_t u8 = 5;
    float f = 2.f;
    packer.unpackU8(u8, "u8");
    packer.unpackF32(f, "f");
    EXPECT_EQ(5, u8);
    EXPECT_EQ(2.f, f);
    uint8_t bin[4];
    std::memset(bin, 0xee, sizeof(bin));
    int32_t size = 0;
    vxtest::LogCapture log;
    EXPECT_TRUE(packer.unpackBinaryData(bin, 4, size, "bin"));
    EXPECT_EQ(10, size);
    EXPECT_TRUE(log.contains("buffer too small for data, truncating!"));
    EXPECT_EQ(1, bin[0]);
    EXPECT_EQ(2, bin[1]);
    EXPECT_EQ(0, bin[2]); // not on the line
}

TEST(VXDataPackerAsciiTest, BaseDumpIsFatalOnlyForText)
{
    char buffer[8] = {};
    VXDataPackerAsciiBuffer packer(buffer, 8);
    EXPECT_DEATH(packer.dumpBufferToLog(), "dumpBufferToLog not implemented for this type!");
}
