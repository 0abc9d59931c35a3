// The test-grid runner: start, ports, a UDP and control round trip, faults, stop.
#include "vxtestgrid.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using vxtest::VXTestGrid;

const char* kSession = "01234567-89ab-cdef-0123-456789abcdef";
const char* kAgent = "fedcba98-7654-3210-fedc-ba9876543210";

// A UDP socket on loopback standing in for the client's message system.
class LoopbackSocket
{
public:
    LoopbackSocket()
    {
        mFd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    }
    ~LoopbackSocket() { ::close(mFd); }

    void sendTo(int port, const std::string& bytes) const
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(mFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    }

    // The next datagram, or nothing when none comes within the time-out.
    std::string receive(int timeoutMs) const
    {
        pollfd p{mFd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
        {
            return {};
        }
        std::array<char, 8192> buf{};
        ssize_t n = ::recv(mFd, buf.data(), buf.size(), 0);
        return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
    }

private:
    int mFd = -1;
};

std::string uuidBytes(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '-')
        {
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        ++i;
    }
    return out;
}

// "UseCircuitCode" of the fixture template (Low 6), reliable, sequence number 1, code 4660.
std::string useCircuitCode()
{
    std::string packet("\x40\x00\x00\x00\x01\x00\xff\xff\x00\x06", 10);
    packet += std::string("\x34\x12\x00\x00", 4);
    packet += uuidBytes(kSession);
    packet += uuidBytes(kAgent);
    return packet;
}

TEST(VXTestGridTest, StartsRoundTripsAndStops)
{
    VXTestGrid grid;
    VXTestGrid::Options options;
    options.templatePath = VXTestGrid::fixtureTemplate();
    options.timeLimit = 120;
    std::string error;
    ASSERT_TRUE(grid.start(options, &error)) << error;
    EXPECT_TRUE(grid.running());
    EXPECT_GT(grid.udpPort(), 0);
    EXPECT_GT(grid.capsPort(), 0);
    EXPECT_GT(grid.controlPort(), 0);
    EXPECT_EQ(grid.seedCapability().rfind("http://127.0.0.1:" + std::to_string(grid.capsPort()) + "/cap/seed/", 0), 0u);

    ASSERT_TRUE(grid.addCircuitCode(4660, kSession, kAgent));
    LoopbackSocket client;
    client.sendTo(grid.udpPort(), useCircuitCode());
    boost::json::array records = grid.received("UseCircuitCode", 1, 20.0);
    ASSERT_EQ(records.size(), 1u);
    const boost::json::object& block =
        records[0].at("body").at("CircuitCode").as_array()[0].as_object();
    EXPECT_EQ(block.at("Code").as_int64(), 4660);
    EXPECT_EQ(block.at("SessionID").as_string(), kSession);
    EXPECT_EQ(records[0].at("reliable").as_bool(), true);

    // The grid acknowledges the reliable packet, and sends what the test asks for.
    ASSERT_TRUE(grid.sendMessage("TestHigh", boost::json::parse(R"({"Data": {"Serial": 7, "Payload": "hi"}})"), true));
    bool sawAck = false;
    bool sawMessage = false;
    for (int i = 0; i < 10 && !(sawAck && sawMessage); ++i)
    {
        std::string packet = client.receive(20000);
        ASSERT_GE(packet.size(), 7u);
        if (static_cast<unsigned char>(packet[6]) == 0x03)
        {
            sawMessage = true;
            EXPECT_EQ(static_cast<unsigned char>(packet[0]) & 0x40, 0x40);
        }
        if (packet.back() == 1 && (static_cast<unsigned char>(packet[0]) & 0x10))
        {
            sawAck = packet.compare(packet.size() - 5, 4, std::string("\x00\x00\x00\x01", 4)) == 0;
        }
        if (packet.compare(6, 4, "\xff\xff\xff\xfb") == 0)
        {
            sawAck = true;
        }
    }
    EXPECT_TRUE(sawAck);
    EXPECT_TRUE(sawMessage);

    EXPECT_TRUE(grid.faults({{"direction", "out"}, {"drop", 1}}));
    EXPECT_TRUE(grid.queueEvents(boost::json::array{boost::json::object{
        {"message", "TestHigh"}, {"body", boost::json::parse(R"({"Data": {"Serial": 1, "Payload": ""}})")}}}));
    EXPECT_FALSE(grid.call("/no-such-operation").ok());
    EXPECT_EQ(grid.call("/no-such-operation").status, 404);
    boost::json::object status = grid.status();
    EXPECT_EQ(status.at("circuits").as_array().size(), 1u);
    EXPECT_EQ(status.at("event_queue").at("pending").as_int64(), 1);
    EXPECT_TRUE(grid.violations().empty());

    grid.stop();
    EXPECT_FALSE(grid.running());
    EXPECT_FALSE(grid.call("/status").ok());
    grid.stop();
}

TEST(VXTestGridTest, ReadsTheRepositoryTemplate)
{
    if (!std::filesystem::exists(VXTestGrid::repositoryTemplate()))
    {
        GTEST_SKIP() << "the project's message template " << VXTestGrid::repositoryTemplate() << " is not in this tree yet";
    }
    VXTestGrid grid;
    std::string error;
    ASSERT_TRUE(grid.start(&error)) << error;
    boost::json::object status = grid.status();
    EXPECT_GT(status.at("templates").as_int64(), 0);
    EXPECT_EQ(status.at("template_version").as_double(), 2.0);
}

TEST(VXTestGridTest, StartFailsClearlyWithoutATemplate)
{
    VXTestGrid grid;
    VXTestGrid::Options options;
    options.templatePath = "/nonexistent/message_template.msg";
    std::string error;
    EXPECT_FALSE(grid.start(options, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(grid.running());
}
} // namespace
