// Memory streams: reading without copying, end of block and the standard stream operations.
#include "vxmemorystream.h"

#include <gtest/gtest.h>

#include <string>

TEST(VXMemoryStreamTest, ReadsBlockThenEndOfFile)
{
    struct Case
    {
        std::string bytes;
    };
    const Case cases[] = {{""}, {"abc"}, {std::string("a\0c\xff", 4)}};
    for (const auto& c : cases)
    {
        const std::string before = c.bytes;
        VXMemoryStreamBuf buf(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        std::string read;
        for (auto ch = buf.sbumpc(); ch != VXMemoryStreamBuf::traits_type::eof(); ch = buf.sbumpc())
        {
            read.push_back(VXMemoryStreamBuf::traits_type::to_char_type(ch));
        }
        EXPECT_EQ(read, c.bytes);
        EXPECT_EQ(buf.sgetc(), VXMemoryStreamBuf::traits_type::eof());
        EXPECT_EQ(c.bytes, before) << "the block is not changed";
    }
}

TEST(VXMemoryStreamTest, NegativeLengthOrNullReadsAsEmpty)
{
    const char text[] = "abc";
    VXMemoryStreamBuf negative(text, -3);
    EXPECT_EQ(negative.sgetc(), VXMemoryStreamBuf::traits_type::eof());
    VXMemoryStreamBuf null(nullptr, 3);
    EXPECT_EQ(null.sgetc(), VXMemoryStreamBuf::traits_type::eof());
}

TEST(VXMemoryStreamTest, StreamSupportsExtractionLinesPutbackAndSeek)
{
    const std::string text = "12 words\nsecond line";
    VXMemoryStream stream(text.data(), static_cast<int32_t>(text.size()));
    int number = 0;
    std::string word;
    stream >> number >> word;
    EXPECT_EQ(number, 12);
    EXPECT_EQ(word, "words");
    stream.get();
    EXPECT_EQ(stream.peek(), 's');
    stream.get();
    EXPECT_TRUE(stream.putback('s'));
    std::string line;
    std::getline(stream, line);
    EXPECT_EQ(line, "second line");
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());

    stream.clear();
    stream.seekg(3);
    stream >> word;
    EXPECT_EQ(word, "words");
}

TEST(VXMemoryStreamTest, SeekStaysInsideTheBlock)
{
    const std::string text = "abcdef";
    VXMemoryStream stream(text.data(), static_cast<int32_t>(text.size()));
    stream.seekg(0, std::ios_base::end);
    EXPECT_EQ(stream.tellg(), 6);
    stream.seekg(-2, std::ios_base::cur);
    EXPECT_EQ(stream.get(), 'e');
    stream.seekg(7);
    EXPECT_TRUE(stream.fail()) << "beyond the end";
    stream.clear();
    stream.seekg(-1, std::ios_base::beg);
    EXPECT_TRUE(stream.fail()) << "before the start";
}
