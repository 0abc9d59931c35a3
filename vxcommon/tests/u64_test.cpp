// Tests of 64-bit number text: lenient reading, decimal writing, real conversion and base parsing.
#include "u64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(U64Test, ReadsFirstRunOfDigits)
{
    struct Case
    {
        std::string text;
        uint64_t expected;
    };
    const Case cases[] = {
        {"12345", 12345},
        {"007", 7},
        {"-12", 12},
        {"abc42def7", 42},
        {"value: 99 ", 99},
        {"U64: 99", 64}, // digits inside a word count too
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", 0},
        {"", 0},
        {"none", 0},
        {std::string("x\0"
                     "5",
                     3),
         0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(str_to_U64(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(U64Test, WritesPlainDecimalAcrossPieceBoundaries)
{
    struct Case
    {
        uint64_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {9999999, "9999999"},
        {10000000, "10000000"},
        {10000001, "10000001"},
        {99999999999999, "99999999999999"},
        {100000000000000, "100000000000000"},
        {100000000000001, "100000000000001"},
        {1234567890123456789ULL, "1234567890123456789"},
        {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(U64_to_str(c.value), c.expected) << "value: " << c.value;
        EXPECT_EQ(str_to_U64(U64_to_str(c.value)), c.value);
    }
}

TEST(U64Test, WritesIntoBufferCutToSize)
{
    struct Case
    {
        uint64_t value;
        int32_t size;
        std::string expected; // buffer contents up to the first NUL, or "untouched"
    };
    const Case cases[] = {
        {123456, 4, "123"},
        {123456, 1, ""},
        {123456, 0, "untouched"},
        {123456, -5, "untouched"},
        {123456, 7, "123456"},
        {123456, 64, "123456"},
        {std::numeric_limits<uint64_t>::max(), 255, "18446744073709551615"},
    };
    for (const Case& c : cases)
    {
        char buffer[256];
        std::memset(buffer, '#', sizeof(buffer));
        buffer[sizeof(buffer) - 1] = '\0';
        EXPECT_EQ(U64_to_str(c.value, buffer, c.size), buffer);
        if (c.expected == "untouched")
        {
            EXPECT_EQ(buffer[0], '#') << "size " << c.size;
        }
        else
        {
            EXPECT_STREQ(buffer, c.expected.c_str()) << "size " << c.size;
            // Nothing beyond the terminator is written.
            EXPECT_EQ(buffer[c.expected.size() + 1], '#') << "size " << c.size;
        }
    }
}

TEST(U64Test, ConvertsToRealThroughHalvedValue)
{
    EXPECT_EQ(U64_to_F64(0), 0.0);
    EXPECT_EQ(U64_to_F64(1), 1.0);
    EXPECT_EQ(U64_to_F64(1000000000000007ULL), 1000000000000007.0);
    EXPECT_EQ(U64_to_F64(std::numeric_limits<uint64_t>::max()), 18446744073709551616.0);
    // Above 2^53 the halved value rounds first: one below the correctly rounded cast.
    EXPECT_EQ(U64_to_F64(18014398509481987ULL), 18014398509481984.0);
    EXPECT_EQ(static_cast<double>(18014398509481987ULL), 18014398509481988.0);
}

TEST(U64Test, ParsesInGivenBaseLikeStrtoull)
{
    struct Case
    {
        const char* text;
        int32_t base;
        uint64_t expected;
        size_t consumed;
    };
    const Case cases[] = {
        {"ff", 16, 255, 2},
        {"0x1F rest", 16, 31, 4},
        {"FFFFFFFFFFFFFFFF", 16, std::numeric_limits<uint64_t>::max(), 16},
        {"777", 8, 511, 3},
        {"  42z", 10, 42, 4},
        {"zz", 10, 0, 0},
        {"", 16, 0, 0},
        {"1FFFFFFFFFFFFFFFF", 16, std::numeric_limits<uint64_t>::max(), 17}, // overflow saturates
    };
    for (const Case& c : cases)
    {
        char* end = nullptr;
        EXPECT_EQ(vx_strtou64(c.text, &end, c.base), c.expected) << "text: " << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "text: " << c.text;
    }
}
