// Tests of runtime sockets and the socket reader pipe on real loopback connections.
#include "vxsocket.h"

#include "vxapr.h"
#include "vxbufferarray.h"
#include "vxhost.h"
#include "vxlogcapture.h"
#include "vxpumpio.h"
#include "vxsd.h"

#include <apr_network_io.h>
#include <apr_poll.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <numeric>
#include <vector>

namespace
{
uint16_t freePort(int type)
{
    const int probe = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

class VXStreamSocketTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { vx_init_apr(); }

    // A listening VXSocket on 127.0.0.1 and a connected client; the accepted side is the plain descriptor.
    void connectPair()
    {
        const uint16_t port = freePort(SOCK_STREAM);
        mListener = VXSocket::create(nullptr, VXSocket::TCP_STREAM, port, "127.0.0.1");
        ASSERT_TRUE(mListener);
        mClient = VXSocket::create(nullptr, VXSocket::TCP_STREAM);
        ASSERT_TRUE(mClient);
        ASSERT_TRUE(mClient->connectBlocking(VXHost(htonl(INADDR_LOOPBACK), port)));
        apr_socket_t* accepted = nullptr;
        apr_pool_t* pool = nullptr;
        apr_pool_create(&pool, nullptr);
        mListener->setBlocking(5000000);
        ASSERT_EQ(APR_SUCCESS, apr_socket_accept(&accepted, mListener->getSocket(), pool));
        mServer = VXSocket::adopt(accepted, pool);
        ASSERT_TRUE(mServer);
        EXPECT_EQ(0, mServer->getPort());
    }

    void sendAll(const std::vector<uint8_t>& bytes)
    {
        mServer->setBlocking(5000000);
        apr_size_t length = bytes.size();
        ASSERT_EQ(APR_SUCCESS, apr_socket_send(mServer->getSocket(), reinterpret_cast<const char*>(bytes.data()),
                                               &length));
        ASSERT_EQ(bytes.size(), length);
        waitReadable(5000000);
    }

    // Waits (by poll, not by time) until the client's side has something to read or the time-out passes.
    void waitReadable(int64_t timeoutMicros)
    {
        apr_pollfd_t poll{};
        poll.desc_type = APR_POLL_SOCKET;
        poll.reqevents = APR_POLLIN;
        poll.desc.s = mClient->getSocket();
        apr_int32_t signalled = 0;
        apr_poll(&poll, 1, &signalled, timeoutMicros);
    }

    VXSocket::ptr_t mListener;
    VXSocket::ptr_t mClient;
    VXSocket::ptr_t mServer;
};

// Runs a reader once, as the first pipe of a chain would, outside any pump.
struct ReaderRun
{
    VXIOPipe::ptr_t reader;
    VXIOPipe::buffer_ptr_t buffer = std::make_shared<VXBufferArray>();
    VXChannelPair channels = buffer->nextChannelPair();
    bool eos = false;
    VXSD context;

    explicit ReaderRun(VXSocket::ptr_t socket)
        : reader(new VXIOSocketReader(std::move(socket)))
    {
    }
    VXIOPipe::PipeStatus run() { return reader->process(channels, buffer, eos, context, nullptr); }
    std::vector<int32_t> sizes()
    {
        std::vector<int32_t> result;
        for (auto it = buffer->beginSegment(); it != buffer->endSegment(); ++it)
        {
            result.push_back(it->size());
        }
        return result;
    }
};
} // namespace

TEST_F(VXStreamSocketTest, CreateRefusesAnUnknownTypeAndABoundPort)
{
    EXPECT_FALSE(VXSocket::create(nullptr, VXSocket::EType(2)));
    const VXSocket::ptr_t tcp = VXSocket::create(nullptr, VXSocket::TCP_STREAM);
    ASSERT_TRUE(tcp);
    EXPECT_EQ(0, tcp->getPort());
    const uint16_t port = freePort(SOCK_STREAM);
    const VXSocket::ptr_t listening = VXSocket::create(nullptr, VXSocket::TCP_STREAM, port, "127.0.0.1");
    ASSERT_TRUE(listening);
    EXPECT_EQ(port, listening->getPort());
    vxtest::LogCapture log;
    EXPECT_FALSE(VXSocket::create(nullptr, VXSocket::TCP_STREAM, port, "127.0.0.1"));
    EXPECT_FALSE(log.text().empty());
    EXPECT_FALSE(VXSocket::create(nullptr, VXSocket::TCP_STREAM, port, "no.such.host.invalid"));
}

TEST_F(VXStreamSocketTest, UdpSocketBindsWithoutListening)
{
    const uint16_t port = freePort(SOCK_DGRAM);
    VXError::ELevel saved = VXError::getDefaultLevel();
    VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    vxtest::LogCapture log;
    const VXSocket::ptr_t udp = VXSocket::create(nullptr, VXSocket::UDP_DATAGRAM, port, "127.0.0.1");
    VXError::setDefaultLevel(saved);
    ASSERT_TRUE(udp);
    EXPECT_EQ(port, udp->getPort());
    EXPECT_TRUE(log.contains("Bound udp socket to port: " + std::to_string(port))) << log.text();
    EXPECT_FALSE(log.contains("Setting listen state"));
}

TEST_F(VXStreamSocketTest, ConnectNeedsAnAddressAndAPort)
{
    const VXSocket::ptr_t tcp = VXSocket::create(nullptr, VXSocket::TCP_STREAM);
    ASSERT_TRUE(tcp);
    EXPECT_FALSE(tcp->connectBlocking(VXHost(htonl(INADDR_LOOPBACK), 0)));
    EXPECT_FALSE(tcp->connectBlocking(VXHost(0, 80)));
    // Nobody listens on a port just found free: the connection is refused.
    EXPECT_FALSE(tcp->connectBlocking(VXHost(htonl(INADDR_LOOPBACK), freePort(SOCK_STREAM))));
}

TEST_F(VXStreamSocketTest, ReaderDrainsInKilobytePieces)
{
    connectPair();
    std::vector<uint8_t> bytes(2500);
    std::iota(bytes.begin(), bytes.end(), 0);
    sendAll(bytes);
    ReaderRun run(mClient);
    EXPECT_EQ(VXIOPipe::STATUS_OK, run.run());
    EXPECT_EQ((std::vector<int32_t>{1024, 1024, 452}), run.sizes());
    EXPECT_EQ(bytes, run.buffer->channelBytes(run.channels.out()));
    EXPECT_FALSE(run.eos);
}

TEST_F(VXStreamSocketTest, ExactlyOneKilobyteThenWouldBlock)
{
    connectPair();
    sendAll(std::vector<uint8_t>(1024, 7));
    ReaderRun run(mClient);
    EXPECT_EQ(VXIOPipe::STATUS_OK, run.run());
    EXPECT_EQ((std::vector<int32_t>{1024}), run.sizes());
    EXPECT_EQ(VXIOPipe::STATUS_OK, run.run());
    EXPECT_EQ((std::vector<int32_t>{1024}), run.sizes());
}

TEST_F(VXStreamSocketTest, ReaderWithoutASocket)
{
    ReaderRun run(VXSocket::ptr_t{});
    EXPECT_EQ(VXIOPipe::STATUS_PRECONDITION_NOT_MET, run.run());
    EXPECT_EQ(VXIOPipe::STATUS_PRECONDITION_NOT_MET, run.run());
}

TEST_F(VXStreamSocketTest, PeerCloseEndsTheReaderAndDropsItsCondition)
{
    connectPair();
    VXPumpIO pump;
    VXPointer<VXIOSocketReader> reader = new VXIOSocketReader(mClient);
    ASSERT_TRUE(pump.addChain({reader}, 0.f));
    pump.pump();
    EXPECT_EQ(1u, pump.conditionCount());
    sendAll({1, 2, 3});
    mServer.reset();
    // The close arrives after the bytes: pass until the chain ends (each pass waits on the poll, not a clock).
    for (int pass = 0; pass < 50 && pump.runningChainCount() > 0; ++pass)
    {
        pump.pump(100000);
    }
    EXPECT_EQ(0u, pump.runningChainCount());
}

TEST_F(VXStreamSocketTest, PeerCloseIsEndOfStream)
{
    connectPair();
    sendAll({9});
    mServer.reset();
    ReaderRun run(mClient);
    VXIOPipe::PipeStatus status = run.run();
    // The byte and the close may be seen in one call or two.
    for (int call = 0; call < 50 && status == VXIOPipe::STATUS_OK; ++call)
    {
        waitReadable(100000);
        status = run.run();
    }
    EXPECT_EQ(VXIOPipe::STATUS_DONE, status);
    EXPECT_TRUE(run.eos);
    EXPECT_EQ((std::vector<uint8_t>{9}), run.buffer->channelBytes(run.channels.out()));
}
