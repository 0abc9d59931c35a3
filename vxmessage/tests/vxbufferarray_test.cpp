// Tests of heap buffers, buffer arrays and buffer streams: carving, channels, splitting, seeking, consuming
// reads and writes that hand back their unused bytes.
#include "vxbufferarray.h"
#include "vxbufferstream.h"

#include "vxlogcapture.h"
#include "vxmutex.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> pattern(size_t size, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::vector<int32_t> segmentSizes(VXBufferArray& array)
{
    std::vector<int32_t> sizes;
    for (auto it = array.beginSegment(); it != array.endSegment(); ++it)
    {
        sizes.push_back(it->size());
    }
    return sizes;
}

// Everything the stream yields until end of file.
std::string readAll(std::istream& stream)
{
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

const VXHeapBuffer& heap(const VXBufferArray& array, size_t index)
{
    return static_cast<const VXHeapBuffer&>(*array.buffer(index));
}
} // namespace

TEST(VXBufferArrayTest, ChannelPairsFollowEachOther)
{
    VXBufferArray array;
    const VXChannelPair first = array.nextChannelPair();
    const VXChannelPair second = array.nextChannelPair();
    EXPECT_EQ(0, first.in());
    EXPECT_EQ(1, first.out());
    EXPECT_EQ(1, second.in());
    EXPECT_EQ(2, second.out());
}

TEST(VXBufferArrayTest, HeapBufferCarvesUntilFullAndResetsWhenAllIsBack)
{
    VXHeapBuffer buffer(100);
    VXBufferSegment a;
    VXBufferSegment b;
    VXBufferSegment c;
    ASSERT_TRUE(buffer.carveSegment(1, 60, a));
    ASSERT_TRUE(buffer.carveSegment(2, 60, b));
    EXPECT_EQ(40, b.size());
    EXPECT_FALSE(buffer.carveSegment(1, 1, c));
    EXPECT_TRUE(buffer.reclaimSegment(a));
    EXPECT_EQ(0, buffer.bytesLeft());
    EXPECT_TRUE(buffer.reclaimSegment(b));
    EXPECT_EQ(100, buffer.bytesLeft());
    VXHeapBuffer other(10);
    EXPECT_FALSE(other.reclaimSegment(a));
    vxtest::LogCapture log;
    ASSERT_TRUE(buffer.carveSegment(1, 100, a));
    EXPECT_TRUE(buffer.reclaimSegment(VXBufferSegment(1, a.data(), 60)));
    EXPECT_TRUE(buffer.reclaimSegment(VXBufferSegment(1, a.data(), 60)));
    EXPECT_TRUE(log.contains("VXHeapBuffer reclaimed more memory than allocated. This is probably programmer error."));
    EXPECT_EQ(0, buffer.bytesLeft());
}

TEST(VXBufferArrayTest, AppendsSpanNewHeapBuffers)
{
    VXBufferArray array;
    const std::vector<uint8_t> bytes = pattern(20000);
    EXPECT_FALSE(array.appendBytes(1, bytes.data(), 0));
    EXPECT_FALSE(array.appendBytes(1, nullptr, 5));
    EXPECT_EQ(0u, array.segmentCount());
    ASSERT_TRUE(array.appendBytes(1, bytes.data(), int32_t(bytes.size())));
    EXPECT_EQ(2u, array.bufferCount());
    EXPECT_EQ((std::vector<int32_t>{16384, 3616}), segmentSizes(array));
    EXPECT_EQ(bytes, array.channelBytes(1));
    // Later appends fill the room left in the existing buffers first.
    ASSERT_TRUE(array.appendBytes(1, bytes.data(), 100));
    EXPECT_EQ(2u, array.bufferCount());
}

TEST(VXBufferArrayTest, StreamReadsOneChannelAndConsumesIt)
{
    VXBufferArray array;
    const std::vector<uint8_t> one = pattern(100, 1);
    const std::vector<uint8_t> two = pattern(50, 200);
    ASSERT_TRUE(array.appendBytes(1, one.data(), 100));
    ASSERT_TRUE(array.appendBytes(2, two.data(), 50));
    EXPECT_EQ(2u, array.segmentCount());
    {
        VXBufferStream stream(VXChannelPair(1), &array);
        EXPECT_EQ(std::string(one.begin(), one.end()), readAll(stream));
    }
    // The channel 1 bytes went back to their buffer; channel 2's segment stays.
    EXPECT_EQ(1u, array.segmentCount());
    EXPECT_EQ(two, array.channelBytes(2));
    EXPECT_EQ(100, heap(array, 0).reclaimedBytes());
}

TEST(VXBufferArrayTest, ByteFFIsAValueNotEndOfFile)
{
    VXBufferArray array;
    const uint8_t bytes[] = {0xff, 0x00, 0xff};
    ASSERT_TRUE(array.appendBytes(0, bytes, 3));
    VXBufferStream stream(VXChannelPair(0), &array);
    EXPECT_EQ(255, stream.get());
    EXPECT_EQ(0, stream.get());
    EXPECT_EQ(255, stream.get());
    EXPECT_EQ(EOF, stream.get());
}

TEST(VXBufferArrayTest, FullyReadBufferIsReused)
{
    VXBufferArray array;
    const std::vector<uint8_t> bytes = pattern(16384);
    ASSERT_TRUE(array.appendBytes(0, bytes.data(), 8192));
    ASSERT_TRUE(array.appendBytes(0, bytes.data() + 8192, 8192));
    {
        VXBufferStream stream(VXChannelPair(0), &array);
        std::vector<char> read(16384);
        stream.read(read.data(), 16384);
        EXPECT_EQ(16384, stream.gcount());
        EXPECT_EQ(EOF, stream.get());
    }
    EXPECT_EQ(0u, array.segmentCount());
    EXPECT_EQ(16384, heap(array, 0).bytesLeft());
    ASSERT_TRUE(array.appendBytes(0, bytes.data(), 10));
    EXPECT_EQ(1u, array.bufferCount());
}

TEST(VXBufferArrayTest, SplittingAfterTheLastByteLeavesAnEmptySegmentThatReadsSkip)
{
    VXBufferArray array;
    const std::vector<uint8_t> bytes = pattern(8);
    ASSERT_TRUE(array.appendBytes(0, bytes.data(), 4));
    ASSERT_TRUE(array.appendBytes(0, bytes.data() + 4, 4));
    auto first = array.beginSegment();
    auto split = array.splitAfterByte(first->data() + 3);
    EXPECT_EQ(first, split);
    EXPECT_EQ((std::vector<int32_t>{4, 0, 4}), segmentSizes(array));
    EXPECT_EQ(array.endSegment(), array.splitAfterByte(nullptr));
    VXBufferStream stream(VXChannelPair(0), &array);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), readAll(stream));
}

TEST(VXBufferArrayTest, SegmentAfter)
{
    VXBufferArray array;
    VXBufferSegment segment(5, nullptr, 9);
    EXPECT_EQ(array.endSegment(), array.segmentAfter(nullptr, segment));
    EXPECT_EQ(0, segment.size());
    const std::vector<uint8_t> bytes = pattern(6);
    ASSERT_TRUE(array.appendBytes(1, bytes.data(), 3));
    ASSERT_TRUE(array.appendBytes(2, bytes.data() + 3, 3));
    uint8_t* start = array.beginSegment()->data();
    EXPECT_EQ(array.beginSegment(), array.segmentAfter(start, segment));
    EXPECT_EQ(start + 1, segment.data());
    EXPECT_EQ(2, segment.size());
    auto second = std::next(array.beginSegment());
    EXPECT_EQ(second, array.segmentAfter(start + 2, segment));
    EXPECT_EQ(2, segment.getChannel());
    EXPECT_EQ(3, segment.size());
}

TEST(VXBufferArrayTest, SeekOnChannel)
{
    VXBufferArray array;
    EXPECT_EQ(nullptr, array.seekOnChannel(0, nullptr, 0));
    EXPECT_EQ(VXBufferArray::END_OF_CHANNEL, array.seekOnChannel(0, VXBufferArray::END_OF_CHANNEL, 0));
    const std::vector<uint8_t> bytes = pattern(40);
    ASSERT_TRUE(array.appendBytes(0, bytes.data(), 4));
    ASSERT_TRUE(array.appendBytes(1, bytes.data(), 7));
    ASSERT_TRUE(array.appendBytes(0, bytes.data(), 20));
    auto a = array.beginSegment();
    auto other = std::next(a);
    auto b = std::next(other);
    EXPECT_EQ(a->data(), array.seekOnChannel(0, nullptr, 0));
    EXPECT_EQ(b->data() + 20, array.seekOnChannel(0, VXBufferArray::END_OF_CHANNEL, 0));
    // Ten bytes on from the start of a 4-byte segment, passing another channel: six into the next one.
    EXPECT_EQ(b->data() + 6, array.seekOnChannel(0, a->data(), 10));
    EXPECT_EQ(b->data() + 6, array.seekOnChannel(0, nullptr, 10));
    EXPECT_EQ(nullptr, array.seekOnChannel(0, a->data(), 25));
    EXPECT_EQ(nullptr, array.seekOnChannel(0, nullptr, -1));
    EXPECT_EQ(a->data() + 2, array.seekOnChannel(0, b->data() + 1, -3));
    EXPECT_EQ(b->data() + 19, array.seekOnChannel(0, VXBufferArray::END_OF_CHANNEL, -1));
    EXPECT_EQ(nullptr, array.seekOnChannel(0, b->data(), -5));
    EXPECT_EQ(nullptr, array.seekOnChannel(0, other->data(), 0));
    EXPECT_EQ(b->data() + 1, array.seekOnChannel(0, other->data() + 3, 1));
}

TEST(VXBufferArrayTest, WritingHandsBackTheUnusedRestOfTheWriteSegment)
{
    VXBufferArray array;
    const VXChannelPair channels = array.nextChannelPair();
    {
        VXBufferStream stream(channels, &array);
        stream.write("0123456789", 10);
    }
    EXPECT_EQ((std::vector<int32_t>{10}), segmentSizes(array));
    EXPECT_EQ(1, array.beginSegment()->getChannel());
    EXPECT_EQ(4086, heap(array, 0).reclaimedBytes());
    const std::vector<uint8_t> written = array.channelBytes(1);
    EXPECT_EQ("0123456789", std::string(written.begin(), written.end()));
}

TEST(VXBufferArrayTest, LongWritesSpanWriteSegmentsAndReadBackThroughTheNextLink)
{
    VXBufferArray array;
    array.setLocking(true);
    ASSERT_NE(nullptr, array.lockingMutex());
    const VXChannelPair first = array.nextChannelPair();
    const VXChannelPair second = array.nextChannelPair();
    std::string text;
    for (int i = 0; i < 2000; ++i)
    {
        text += std::to_string(i) + ",";
    }
    {
        VXBufferStream out(first, &array);
        out << text;
        out.flush();
        out << "end";
    }
    VXBufferStream in(second, &array);
    EXPECT_EQ(text + "end", readAll(in));
    array.setLocking(false);
    EXPECT_EQ(nullptr, array.lockingMutex());
}

TEST(VXBufferArrayTest, StreamSeeks)
{
    VXBufferArray array;
    const std::vector<uint8_t> bytes = pattern(30);
    ASSERT_TRUE(array.appendBytes(0, bytes.data(), 4));
    ASSERT_TRUE(array.appendBytes(0, bytes.data() + 4, 20));
    VXBufferStream stream(VXChannelPair(0), &array);
    stream.seekg(10, std::ios::beg);
    ASSERT_TRUE(stream.good());
    EXPECT_EQ(10, stream.get());
    stream.seekg(-5, std::ios::cur);
    EXPECT_EQ(6, stream.get());
    stream.seekg(-1, std::ios::beg);
    EXPECT_TRUE(stream.fail());
    stream.clear();
    stream.seekg(1, std::ios::end);
    EXPECT_TRUE(stream.fail());
    stream.clear();
    stream.seekg(-2, std::ios::end);
    EXPECT_EQ(22, stream.get());
    VXBufferStreamBuf detached(VXChannelPair(0), nullptr);
    std::istream none(&detached);
    EXPECT_EQ(EOF, none.get());
}

TEST(VXBufferArrayTest, RepeatedReadsAsDataArrivesLeaveNoSegmentsBehind)
{
    VXBufferArray array;
    const std::vector<uint8_t> bytes = pattern(10);
    for (int round = 0; round < 200; ++round)
    {
        ASSERT_TRUE(array.appendBytes(0, bytes.data(), 10));
        VXBufferStream stream(VXChannelPair(0), &array);
        char read[16];
        stream.read(read, sizeof(read));
        ASSERT_EQ(10, stream.gcount());
    }
    EXPECT_EQ(0u, array.segmentCount());
    EXPECT_EQ(1u, array.bufferCount());
}
