// Tests of lenient 64-bit number reading.
#include "u64.h"

#include <gtest/gtest.h>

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
        {std::string("x\0" "5", 3), 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(str_to_U64(c.text), c.expected) << "text: " << c.text;
    }
}
