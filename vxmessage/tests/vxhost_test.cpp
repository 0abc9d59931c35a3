// Tests of peer addresses, the UDP socket functions and the packet queues.
#include "vxhost.h"
#include "vxnet.h"
#include "vxpacketbuffer.h"
#include "vxpacketring.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string text(const VXHost& host)
{
    std::ostringstream out;
    out << host;
    return out.str();
}

uint32_t dotted(const char* text)
{
    return inet_addr(text);
}
} // namespace

TEST(VXHostTest, TextFormsTable)
{
    struct Case
    {
        const char* input;
        const char* address;
        uint32_t port;
        const char* printed;
    };
    const Case cases[] = {
        {"10.0.0.5:13005", "10.0.0.5", 13005, "10.0.0.5:13005"},
        {"10.0.0.1:12035", "10.0.0.1", 12035, "10.0.0.1:12035"},
        {"10.0.0.5", "10.0.0.5", 0, "10.0.0.5:0"},
        {"10.0.0.5:", "10.0.0.5", 0, "10.0.0.5:0"},
        {"10.0.0.1:99x", "10.0.0.1", 99, "10.0.0.1:99"},
        {"10.0.0.1: 42", "10.0.0.1", 42, "10.0.0.1:42"},
    };
    for (const Case& c : cases)
    {
        VXHost host{std::string(c.input)};
        EXPECT_EQ(dotted(c.address), host.getAddress()) << c.input;
        EXPECT_EQ(c.port, host.getPort()) << c.input;
        EXPECT_EQ(c.printed, text(host)) << c.input;
        EXPECT_TRUE(host.getUntrustedSimulatorCap().empty());
    }
    EXPECT_EQ("192.168.1.2:13000", VXHost(dotted("192.168.1.2"), 13000).getAddressAndPort());
    EXPECT_EQ("0.0.0.0:0", text(VXHost()));
}

TEST(VXHostTest, BadAddressTextGivesZeroWithWarning)
{
    for (const char* bad : {"", "256.1.1.1", "not.an.address", "host:13000"})
    {
        vxtest::LogCapture log;
        VXHost host{std::string(bad)};
        EXPECT_EQ(0u, host.getAddress()) << bad;
        EXPECT_TRUE(log.contains("ip_string_to_u32() failed, Error: Invalid IP string '")) << bad;
    }
    vxtest::LogCapture log;
    EXPECT_EQ(0xFFFFFFFFu, ip_string_to_u32("255.255.255.255"));
    EXPECT_FALSE(log.contains("Invalid IP string"));
}

TEST(VXHostTest, OrderAndEqualityIgnoreCapability)
{
    VXHost a(dotted("10.0.0.5"), 9000);
    VXHost b(dotted("10.0.0.5"), 9001);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    VXHost c = a;
    c.setUntrustedSimulatorCap("https://sim/cap");
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a < c || c < a);
    // Addresses compare as numbers in their network-order form.
    VXHost low(0x01000000u, 1);
    VXHost high(0x00000002u, 1);
    EXPECT_TRUE(high < low);
}

TEST(VXHostTest, AssignmentKeepsTargetCapabilityCopyTakesIt)
{
    VXHost source(dotted("10.0.0.1"), 13000);
    source.setUntrustedSimulatorCap("https://source/cap");
    VXHost copy(source);
    EXPECT_EQ("https://source/cap", copy.getUntrustedSimulatorCap());

    VXHost target(dotted("10.0.0.9"), 1);
    target.setUntrustedSimulatorCap("https://target/cap");
    target = source;
    EXPECT_EQ(source, target);
    EXPECT_EQ("https://target/cap", target.getUntrustedSimulatorCap());
    VXHost& self = target;
    target = self;
    EXPECT_EQ(13000u, target.getPort());
    EXPECT_TRUE(target.isValid());
    EXPECT_FALSE(VXHost(dotted("10.0.0.1"), 0).isValid());
}

TEST(VXHostTest, NameLookups)
{
    {
        vxtest::LogCapture log;
        EXPECT_EQ("", VXHost().getHostName());
        EXPECT_TRUE(log.contains("VXHost::getHostName() : Invalid IP address"));
    }
    VXHost local;
    EXPECT_TRUE(local.setHostByName("localhost"));
    EXPECT_EQ(dotted("127.0.0.1"), local.getAddress());
    EXPECT_FALSE(VXHost(dotted("127.0.0.1"), 1).getHostName().empty());

    vxtest::LogCapture log;
    VXHost missing;
    missing.setPort(77);
    EXPECT_FALSE(missing.setHostByName("no-such-host.invalid"));
    EXPECT_EQ(0u, missing.getAddress());
    EXPECT_EQ(77u, missing.getPort());
    EXPECT_TRUE(log.contains("VXHost::setAddress(): "));
}

TEST(VXNetTest, StartNetPicksAPortAndFallsBackFromABusyOne)
{
    int32_t first = -1;
    int32_t port = 0;
    ASSERT_EQ(NET_OK, start_net(first, port));
    EXPECT_GT(port, 0);

    // A busy port moves to the first free one of the fallback range.
    vxtest::LogCapture log;
    int32_t second = -1;
    int32_t busy = port;
    ASSERT_EQ(NET_OK, start_net(second, busy));
    EXPECT_NE(port, busy);
    EXPECT_GE(busy, 13000);
    EXPECT_LE(busy, 13050);
    stop_net(second);
    stop_net(first);
}

TEST(VXNetTest, DatagramsTravelBetweenTwoSockets)
{
    int32_t a = -1;
    int32_t b = -1;
    int32_t portA = 0;
    int32_t portB = 0;
    ASSERT_EQ(NET_OK, start_net(a, portA));
    ASSERT_EQ(NET_OK, start_net(b, portB));
    char buffer[NET_BUFFER_SIZE];
    EXPECT_EQ(0, receive_packet(b, buffer));

    const char payload[] = "hello, circuit";
    ASSERT_TRUE(send_packet(a, payload, sizeof(payload), dotted("127.0.0.1"), portB));
    int32_t size = 0;
    for (int i = 0; i < 1000000 && size == 0; ++i)
    {
        size = receive_packet(b, buffer);
    }
    ASSERT_EQ(int32_t(sizeof(payload)), size);
    EXPECT_STREQ(payload, buffer);
    EXPECT_EQ(VXHost(dotted("127.0.0.1"), uint32_t(portA)), get_last_sender());
    stop_net(a);
    stop_net(b);
}

TEST(VXPacketRingTest, GrowsKeepsAgeOrderAndOverflows)
{
    VXPacketRing ring;
    EXPECT_EQ(256, ring.getNumSlots());
    auto packet = [](int32_t n)
    {
        char data[16] = {char(n), char(n >> 8)};
        return VXPacketBuffer(VXHost(uint32_t(n), 1), data, 7 + n % 3);
    };
    for (int32_t i = 0; i < 128; ++i)
    {
        ring.pushPacket(packet(i));
    }
    EXPECT_FLOAT_EQ(0.5f, ring.getLoad());
    for (int32_t i = 128; i < 256; ++i)
    {
        ring.pushPacket(packet(i));
    }
    EXPECT_EQ(256, ring.getNumSlots());
    ring.pushPacket(packet(256));
    EXPECT_EQ(768, ring.getNumSlots());
    EXPECT_EQ(257, ring.getCount());
    EXPECT_EQ(257, ring.getWriteIndex());

    VXPacketBuffer out(VXHost(), nullptr, 0);
    int32_t bytes = ring.getBytes();
    for (int32_t i = 0; i < 257; ++i)
    {
        ASSERT_TRUE(ring.popPacket(out));
        EXPECT_EQ(uint32_t(i), out.getHost().getAddress());
        EXPECT_EQ(7 + i % 3, out.getSize());
        bytes -= out.getSize();
    }
    EXPECT_EQ(0, bytes);
    EXPECT_EQ(0, ring.getBytes());
    EXPECT_FALSE(ring.popPacket(out));
}

TEST(VXPacketRingTest, GrowingAPartlyFilledRingKeepsItsDatagrams)
{
    VXPacketRing ring;
    char data[7] = {};
    VXPacketBuffer out(VXHost(), nullptr, 0);
    // Move the window so the held datagrams wrap around the end of the slots.
    for (int32_t i = 0; i < 250; ++i)
    {
        ring.pushPacket(VXPacketBuffer(VXHost(uint32_t(i), 1), data, 7));
        ring.popPacket(out);
    }
    for (int32_t i = 0; i < 10; ++i)
    {
        ring.pushPacket(VXPacketBuffer(VXHost(uint32_t(1000 + i), 1), data, 7));
    }
    ASSERT_TRUE(ring.grow());
    for (int32_t i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(ring.popPacket(out));
        EXPECT_EQ(uint32_t(1000 + i), out.getHost().getAddress());
    }
}

TEST(VXPacketRingTest, FullLargestRingOverwritesOldest)
{
    VXPacketRing ring;
    char data[7] = {};
    for (int32_t i = 0; i < VXPacketRing::MAX_SIZE; ++i)
    {
        ring.pushPacket(VXPacketBuffer(VXHost(uint32_t(i), 1), data, 7));
    }
    EXPECT_EQ(VXPacketRing::MAX_SIZE, ring.getNumSlots());
    EXPECT_FALSE(ring.grow());
    EXPECT_FLOAT_EQ(32.f, ring.getLoad());
    vxtest::LogCapture log;
    ring.pushPacket(VXPacketBuffer(VXHost(99999, 1), data, 7));
    EXPECT_TRUE(log.contains("buffer overflow at 8192 packets"));
    VXPacketBuffer out(VXHost(), nullptr, 0);
    ASSERT_TRUE(ring.popPacket(out));
    EXPECT_EQ(1u, out.getHost().getAddress());
}
