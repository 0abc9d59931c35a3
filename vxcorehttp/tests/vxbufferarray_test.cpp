// Body buffers: block growth, overwrite and read across blocks, and the stream over them.
#include "bufferarray.h"
#include "bufferstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VXCore;

namespace
{
// The array as its creator holds it: released when the test ends.
struct ArrayHolder
{
    ArrayHolder() : mArray(new BufferArray()) {}
    ~ArrayHolder() { mArray->release(); }
    BufferArray* operator->() const { return mArray; }
    BufferArray* get() const { return mArray; }
    BufferArray* mArray;
};

std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = char(i % 251);
    }
    return bytes;
}

std::vector<size_t> blockSizes(const BufferArray* array)
{
    std::vector<size_t> sizes;
    const char* start = nullptr;
    const char* end = nullptr;
    for (int i = 0; array->getBlockStartEnd(i, &start, &end); ++i)
    {
        sizes.push_back(size_t(end - start));
    }
    return sizes;
}

std::string contents(const BufferArray* array)
{
    std::string out(array->size(), '\0');
    array->read(0, out.data(), out.size());
    return out;
}
} // namespace

TEST(BufferArrayTest, AppendFillsTheLastBlockBeforeAddingOne)
{
    ArrayHolder array;
    EXPECT_EQ(array->append("x", 0), 0u);
    EXPECT_TRUE(blockSizes(array.get()).empty());
    const std::string first = pattern(65541);
    EXPECT_EQ(array->append(first.data(), first.size()), first.size());
    EXPECT_EQ(blockSizes(array.get()), (std::vector<size_t>{65540, 1}));
    EXPECT_EQ(array->append("0123456789", 10), 10u);
    EXPECT_EQ(blockSizes(array.get()), (std::vector<size_t>{65540, 11}));
    const std::string more = pattern(65540);
    array->append(more.data(), more.size());
    EXPECT_EQ(blockSizes(array.get()), (std::vector<size_t>{65540, 65540, 11}));
    EXPECT_EQ(array->size(), 65541u + 10 + 65540);
    EXPECT_EQ(contents(array.get()), first + "0123456789" + more);
}

TEST(BufferArrayTest, WriteOverwritesThenAppendsAndNeverLeavesGaps)
{
    ArrayHolder array;
    const std::string data = pattern(100);
    array->append(data.data(), data.size());
    EXPECT_EQ(array->write(101, "z", 1), 0u);
    EXPECT_EQ(array->size(), 100u);
    EXPECT_EQ(array->write(100, "ab", 2), 2u);
    EXPECT_EQ(contents(array.get()), data + "ab");
    // From inside the data past its end: overwrite, fill the block's room, then new blocks.
    const std::string big(70000, 'q');
    EXPECT_EQ(array->write(50, big.data(), big.size()), big.size());
    EXPECT_EQ(array->size(), 50u + big.size());
    EXPECT_EQ(contents(array.get()), data.substr(0, 50) + big);
    EXPECT_EQ(blockSizes(array.get()), (std::vector<size_t>{65540, 50 + 70000 - 65540}));
}

TEST(BufferArrayTest, ReadAcrossBlocksAndFindBlock)
{
    ArrayHolder array;
    size_t offset = 99;
    EXPECT_EQ(array->findBlock(0, &offset), -1);
    const std::string data = pattern(70000);
    array->append(data.data(), data.size());
    char buffer[20];
    EXPECT_EQ(array->read(70000, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(array->read(65530, buffer, sizeof(buffer)), 20u);
    EXPECT_EQ(std::string(buffer, 20), data.substr(65530, 20));
    EXPECT_EQ(array->read(69990, buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(array->findBlock(65541, &offset), 1);
    EXPECT_EQ(offset, 1u);
}

TEST(BufferArrayStreamTest, NullArrayFailsEverything)
{
    BufferArrayStream stream(nullptr);
    char c;
    EXPECT_FALSE(stream.get(c));
    stream.clear();
    stream << "text";
    EXPECT_TRUE(stream.fail());
    stream.clear();
    EXPECT_EQ(stream.tellg(), std::streampos(-1));
}

TEST(BufferArrayStreamTest, ReadSeekAndPutBack)
{
    ArrayHolder array;
    const std::string data = pattern(100);
    array->append(data.data(), data.size());
    BufferArrayStream stream(array.get());
    std::string all(100, '\0');
    stream.read(all.data(), 100);
    EXPECT_EQ(all, data);
    // At the end, a seek to the current position lands on the last byte.
    stream.clear();
    EXPECT_EQ(stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(99));
    EXPECT_EQ(stream.get(), data[99]);
    EXPECT_EQ(stream.rdbuf()->pubseekoff(10, std::ios_base::end, std::ios_base::in), std::streampos(90));
    EXPECT_EQ(stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in | std::ios_base::out),
              std::streampos(-1));
    EXPECT_EQ(stream.rdbuf()->pubseekpos(5, std::ios_base::in), std::streampos(-1));
}

TEST(BufferArrayStreamTest, PutBackOfAHighByteAndAppendingWrites)
{
    ArrayHolder array;
    array->append("\xE9rest", 5);
    BufferArrayStream stream(array.get());
    EXPECT_EQ(stream.get(), 0xE9);
    EXPECT_TRUE(stream.putback(char(0xE9)));
    EXPECT_EQ(stream.get(), 0xE9);
    EXPECT_FALSE(stream.putback('x'));

    ArrayHolder twenty;
    twenty->append(pattern(20).data(), 20);
    {
        BufferArrayStream writer(twenty.get());
        writer << "tail";
    }
    EXPECT_EQ(contents(twenty.get()), pattern(20) + "tail");
}
