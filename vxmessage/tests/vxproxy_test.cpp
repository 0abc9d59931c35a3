// Tests of the SOCKS 5 client and the HTTP proxy options: scripted servers for the protocol's corners, and the
// real peers danted (UDP relay) and microsocks (RFC 1929 credentials, no UDP), with real curl transfers.
#include "vxproxy.h"

#include "vxapr.h"
#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A loopback socket of the given type bound to an ephemeral port.
int boundSocket(int type, uint16_t& port)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

uint16_t freePort()
{
    uint16_t port = 0;
    ::close(boundSocket(SOCK_STREAM, port));
    return port;
}

bool readExactly(int fd, uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::recv(fd, bytes + done, size - done, 0);
        if (n <= 0)
        {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// A SOCKS server that plays a script on one connection: for each step it reads the expected number of bytes
// (kept for the test to check) and answers; a step may close the connection after answering.
class ScriptedSocksServer
{
public:
    struct Step
    {
        size_t expect;
        std::vector<uint8_t> reply;
        bool closeAfter = false;
    };

    explicit ScriptedSocksServer(std::vector<Step> steps)
        : mSteps(std::move(steps))
    {
        mListener = boundSocket(SOCK_STREAM, mPort);
        ::listen(mListener, 1);
        mThread = std::thread([this] { serve(); });
    }
    ~ScriptedSocksServer()
    {
        ::shutdown(mListener, SHUT_RDWR);
        mThread.join();
        ::close(mListener);
    }
    uint16_t port() const { return mPort; }
    // What the client sent, step by step; read after the client is done.
    std::vector<std::vector<uint8_t>> received()
    {
        mThread.join();
        mThread = std::thread([] {});
        return mReceived;
    }

private:
    void serve()
    {
        const int fd = ::accept(mListener, nullptr, nullptr);
        if (fd < 0)
        {
            return;
        }
        for (const Step& step : mSteps)
        {
            std::vector<uint8_t> bytes(step.expect);
            if (!readExactly(fd, bytes.data(), bytes.size()))
            {
                break;
            }
            mReceived.push_back(bytes);
            ::send(fd, step.reply.data(), step.reply.size(), MSG_NOSIGNAL);
            if (step.closeAfter)
            {
                break;
            }
        }
        // Hold the connection until the client lets go, as a server keeping an association would.
        uint8_t byte;
        while (::recv(fd, &byte, 1, 0) > 0)
        {
        }
        ::close(fd);
    }

    std::vector<Step> mSteps;
    std::vector<std::vector<uint8_t>> mReceived;
    int mListener = -1;
    uint16_t mPort = 0;
    std::thread mThread;
};

// A peer program started for one test, with its standard error on a pipe; stopped by its own pid.
class PeerProcess
{
public:
    bool start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
        {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
        {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        mOutput = fds[0];
        return rc == 0;
    }
    // Reads the peer's output until the text appears (true) or it exits or 20 seconds pass (false).
    bool waitForOutput(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (mText.find(text) == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd fd{mOutput, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0)
            {
                return false;
            }
            char buffer[4096];
            const ssize_t n = ::read(mOutput, buffer, sizeof(buffer));
            if (n <= 0)
            {
                return false;
            }
            mText.append(buffer, size_t(n));
        }
        return true;
    }
    const std::string& output() const { return mText; }
    ~PeerProcess()
    {
        if (mPid > 0)
        {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mOutput >= 0)
        {
            ::close(mOutput);
        }
    }

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mText;
};

// Waits until something accepts connections on the port (a peer that prints nothing when it is ready).
bool waitForListener(uint16_t port)
{
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = kLoopback;
        address.sin_port = htons(port);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (connected)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A minimal HTTP server answering every request with a fixed body, for transfers through the proxies.
class TinyHttpServer
{
public:
    TinyHttpServer()
    {
        mListener = boundSocket(SOCK_STREAM, mPort);
        ::listen(mListener, 8);
        mThread = std::thread(
            [this]
            {
                for (;;)
                {
                    const int fd = ::accept(mListener, nullptr, nullptr);
                    if (fd < 0)
                    {
                        return;
                    }
                    char request[4096];
                    std::string text;
                    ssize_t n;
                    while (text.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, request, sizeof(request), 0)) > 0)
                    {
                        text.append(request, size_t(n));
                    }
                    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                    ::close(fd);
                }
            });
    }
    ~TinyHttpServer()
    {
        ::shutdown(mListener, SHUT_RDWR);
        mThread.join();
        ::close(mListener);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

private:
    int mListener = -1;
    uint16_t mPort = 0;
    std::thread mThread;
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One transfer with the proxy options applied, as the HTTP layer prepares it.
CURLcode fetch(const std::string& url, std::string& body)
{
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    VXProxy::applyProxySettings(handle);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return code;
}

class VXProxyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        vx_init_apr();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Transfers must not pick up a proxy from the environment.
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
        ::unsetenv("all_proxy");
        ::unsetenv("ALL_PROXY");
    }
    void SetUp() override
    {
        mProxy = VXProxy::getInstance();
        mProxy->stopProxy();
        mProxy->disableHTTPProxy();
        mProxy->setAuthNone();
    }
    void TearDown() override { VXProxy::cleanupClass(); }

    VXProxy* mProxy = nullptr;
};

using Step = ScriptedSocksServer::Step;
const std::vector<uint8_t> kGrantedNoAuth = {5, 0};
std::vector<uint8_t> associateReply(uint16_t port)
{
    return {5, 0, 0, 1, 0, 0, 0, 0, uint8_t(port >> 8), uint8_t(port & 0xff)};
}
} // namespace

TEST(VXSocks5DatagramTest, WrapsForTheRelayAndUnwrapsOnlyWhatTheRelaySent)
{
    const uint8_t payload[] = {0xde, 0xad, 0xbe, 0xef};
    uint8_t out[64];
    const uint32_t sim = htonl(0x0a000005); // 10.0.0.5
    ASSERT_EQ(14u, vx_socks5_wrap_datagram(payload, 4, sim, 13005, out, sizeof(out)));
    const std::vector<uint8_t> expected = {0, 0, 0, 1, 10, 0, 0, 5, 0x32, 0xcd, 0xde, 0xad, 0xbe, 0xef};
    EXPECT_EQ(expected, std::vector<uint8_t>(out, out + 14));
    EXPECT_EQ(0u, vx_socks5_wrap_datagram(payload, 4, sim, 13005, out, 13));

    const uint32_t relay = kLoopback;
    VXSocks5Datagram datagram;
    ASSERT_TRUE(vx_socks5_unwrap_datagram(out, 14, relay, 9000, relay, 9000, datagram));
    EXPECT_EQ(sim, datagram.address);
    EXPECT_EQ(13005, datagram.port);
    EXPECT_EQ(out + 10, datagram.payload);
    EXPECT_EQ(4u, datagram.size);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t fromPort;
    };
    const Case refused[] = {
        {"not from the relay", expected, 9001},
        {"header only", std::vector<uint8_t>(expected.begin(), expected.begin() + 10), 9000},
        {"short", {0, 0, 0}, 9000},
        {"fragment", {0, 0, 1, 1, 10, 0, 0, 5, 0x32, 0xcd, 1}, 9000},
        {"reserved bytes set", {0, 1, 0, 1, 10, 0, 0, 5, 0x32, 0xcd, 1}, 9000},
        {"domain name", {0, 0, 0, 3, 10, 0, 0, 5, 0x32, 0xcd, 1}, 9000},
        {"IPv6", {0, 0, 0, 4, 10, 0, 0, 5, 0x32, 0xcd, 1}, 9000},
    };
    for (const Case& c : refused)
    {
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_FALSE(vx_socks5_unwrap_datagram(bytes.data(), bytes.size(), relay, c.fromPort, relay, 9000, datagram))
            << c.name;
    }

    // With VX_WRITE_FUZZ_CORPUS set to the corpus folder, the wrapped forms are written as fuzz seeds.
    if (const char* folder = std::getenv("VX_WRITE_FUZZ_CORPUS"))
    {
        std::ofstream(std::string(folder) + "/socks5datagram/message", std::ios::binary)
            .write(reinterpret_cast<const char*>(out), 14);
        const std::vector<uint8_t> ack = {0, 0, 0, 0, 2, 0, 0xff, 0xfb, 1, 0, 0, 0, 7};
        const size_t ackSize = vx_socks5_wrap_datagram(ack.data(), ack.size(), relay, 9000, out, sizeof(out));
        std::ofstream(std::string(folder) + "/socks5datagram/ack", std::ios::binary)
            .write(reinterpret_cast<const char*>(out), long(ackSize));
    }
}

TEST_F(VXProxyTest, InvalidHostChangesNothing)
{
    ScriptedSocksServer server({{3, kGrantedNoAuth}, {10, associateReply(9000)}});
    ASSERT_EQ(SOCKS_OK, mProxy->startProxy(VXHost(kLoopback, server.port())));
    EXPECT_EQ(SOCKS_INVALID_HOST, mProxy->startProxy(VXHost(kLoopback, 0)));
    EXPECT_EQ(SOCKS_INVALID_HOST, mProxy->startProxy(VXHost(0, 1080)));
    EXPECT_TRUE(VXProxy::isUdpRelayEnabled());
    EXPECT_EQ("127.0.0.1:9000", mProxy->getUdpRelayHost().getAddressAndPort());
    mProxy->stopProxy();
    EXPECT_FALSE(VXProxy::isUdpRelayEnabled());
}

TEST_F(VXProxyTest, HandshakeBytesAndTheGrantedRelay)
{
    ScriptedSocksServer server({{3, kGrantedNoAuth}, {10, associateReply(9000)}});
    vxtest::LogCapture log;
    ASSERT_EQ(SOCKS_OK, mProxy->startProxy(VXHost(kLoopback, server.port())));
    EXPECT_EQ(VXHost(kLoopback, 9000), mProxy->getUdpRelayHost());
    EXPECT_TRUE(log.contains("SOCKS 5 UDP proxy connected on 127.0.0.1:9000"));
    mProxy->stopProxy();
    const auto received = server.received();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ((std::vector<uint8_t>{5, 1, 0}), received[0]);
    EXPECT_EQ((std::vector<uint8_t>{5, 3, 0, 1, 0, 0, 0, 0, 0, 0}), received[1]);
}

TEST_F(VXProxyTest, ServerChoosingPasswordGetsTheStoredCredentials)
{
    ScriptedSocksServer server({{3, {5, 2}}, {3, {1, 0}}, {10, associateReply(9000)}});
    ASSERT_EQ(SOCKS_OK, mProxy->startProxy(VXHost(kLoopback, server.port())));
    mProxy->stopProxy();
    const auto received = server.received();
    ASSERT_EQ(3u, received.size());
    // Method 0 was offered; the empty stored name and password go out all the same.
    EXPECT_EQ((std::vector<uint8_t>{5, 1, 0}), received[0]);
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0}), received[1]);
}

TEST_F(VXProxyTest, ProtocolFailures)
{
    struct Case
    {
        const char* name;
        std::vector<Step> script;
        int32_t status;
        const char* warning;
    };
    const Case cases[] = {
        {"one byte for two", {{3, {5}, true}}, SOCKS_CONNECT_ERROR, "Incorrect data length received. Expected: 2"},
        {"no acceptable method", {{3, {5, 0xff}}}, SOCKS_NOT_ACCEPTABLE,
         "SOCKS 5 server refused all our authentication methods."},
        {"credentials refused", {{3, {5, 2}}, {3, {1, 1}}}, SOCKS_AUTH_FAIL, "SOCKS authentication failed"},
        {"association refused", {{3, kGrantedNoAuth}, {10, {5, 7, 0, 1, 0, 0, 0, 0, 0, 0}}},
         SOCKS_UDP_FWD_NOT_GRANTED, "Connection to SOCKS 5 server failed, UDP forward request not granted"},
        {"reply in an IPv6 form", {{3, kGrantedNoAuth}, {10, {5, 0, 0, 4, 0, 0, 0, 0, 0, 0}}}, SOCKS_CONNECT_ERROR,
         "address type other than IPv4"},
        {"closed before the association", {{3, kGrantedNoAuth, true}}, SOCKS_CONNECT_ERROR,
         "SOCKS connect request failed, error on TCP control channel"},
    };
    for (const Case& c : cases)
    {
        ScriptedSocksServer server(c.script);
        mProxy->enableHTTPProxy(VXHost(kLoopback, server.port()), HTTP_PROXY_SOCKS);
        vxtest::LogCapture log;
        EXPECT_EQ(c.status, mProxy->startProxy(VXHost(kLoopback, server.port()))) << c.name;
        EXPECT_TRUE(log.contains(c.warning)) << c.name << "\n" << log.text();
        EXPECT_FALSE(VXProxy::isUdpRelayEnabled()) << c.name;
        EXPECT_FALSE(mProxy->isHTTPProxyEnabled()) << c.name;
    }
    EXPECT_EQ(SOCKS_HOST_CONNECT_FAILED, mProxy->startProxy(VXHost(kLoopback, freePort())));
}

TEST_F(VXProxyTest, CredentialLengths)
{
    vxtest::LogCapture log;
    EXPECT_TRUE(mProxy->setAuthPassword(std::string(255, 'u'), "p"));
    EXPECT_EQ(2, mProxy->getAuthMethod());
    EXPECT_FALSE(mProxy->setAuthPassword(std::string(256, 'u'), "p"));
    EXPECT_FALSE(mProxy->setAuthPassword("user", ""));
    EXPECT_FALSE(mProxy->setAuthPassword("", "p"));
    EXPECT_TRUE(log.contains("Invalid SOCKS 5 password or username length."));
    EXPECT_EQ(std::string(255, 'u'), mProxy->getSocksUserName());
    EXPECT_EQ("p", mProxy->getSocksPassword());
    mProxy->setAuthNone();
    EXPECT_EQ(0, mProxy->getAuthMethod());
    EXPECT_EQ("p", mProxy->getSocksPassword());
}

TEST_F(VXProxyTest, StopKeepsAWebProxyAndDropsASocksOne)
{
    vxtest::LogCapture log;
    EXPECT_FALSE(mProxy->enableHTTPProxy(VXHost(0, 8080), HTTP_PROXY_WEB));
    EXPECT_TRUE(log.contains("Invalid SOCKS 5 Server"));
    ASSERT_TRUE(mProxy->enableHTTPProxy(VXHost(kLoopback, 8080), HTTP_PROXY_WEB));
    mProxy->stopProxy();
    EXPECT_TRUE(mProxy->isHTTPProxyEnabled());
    ASSERT_TRUE(mProxy->enableHTTPProxy(VXHost(kLoopback, 1080), HTTP_PROXY_SOCKS));
    mProxy->stopProxy();
    EXPECT_FALSE(mProxy->isHTTPProxyEnabled());
}

TEST_F(VXProxyTest, TransfersGoThroughTheProxyOnlyWhileItIsEnabled)
{
    TinyHttpServer http;
    std::string body;
    // Disabled: the handle is left alone and the transfer goes straight to the server.
    ASSERT_EQ(CURLE_OK, fetch(http.url(), body));
    EXPECT_EQ("hello", body);
    // A web proxy where nothing listens: the transfer now fails on the proxy.
    const uint16_t nowhere = freePort();
    ASSERT_TRUE(mProxy->enableHTTPProxy(VXHost(kLoopback, nowhere), HTTP_PROXY_WEB));
    body.clear();
    EXPECT_EQ(CURLE_COULDNT_CONNECT, fetch(http.url(), body));
    mProxy->disableHTTPProxy();
    EXPECT_EQ(CURLE_OK, fetch(http.url(), body));
}

TEST_F(VXProxyTest, TinyproxyCarriesTransfersAsAWebProxy)
{
    const uint16_t port = freePort();
    vxtest::TempDir dir;
    const std::string config = (dir.path() / "tinyproxy.conf").string();
    std::ofstream(config) << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nLogLevel Info\n"
                          << "MaxClients 10\n";
    PeerProcess tinyproxy;
    ASSERT_TRUE(tinyproxy.start({"tinyproxy", "-d", "-c", config}));
    ASSERT_TRUE(waitForListener(port)) << tinyproxy.output();
    TinyHttpServer http;
    ASSERT_TRUE(mProxy->enableHTTPProxy(VXHost(kLoopback, port), HTTP_PROXY_WEB));
    std::string body;
    ASSERT_EQ(CURLE_OK, fetch(http.url(), body));
    EXPECT_EQ("hello", body);
    // The proxy saw the request in its absolute form, as a web proxy does.
    EXPECT_TRUE(tinyproxy.waitForOutput("GET " + http.url())) << tinyproxy.output();
}

TEST_F(VXProxyTest, MicrosocksChecksCredentialsAndRefusesTheUdpRelay)
{
    const uint16_t port = freePort();
    const std::string password = "s3cret-Pass:word";
    PeerProcess microsocks;
    ASSERT_TRUE(microsocks.start({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "viewer", "-P",
                                  password}));
    ASSERT_TRUE(waitForListener(port));
    TinyHttpServer http;
    vxtest::LogCapture log;

    // Wrong password: the handshake fails, and so does a transfer through the proxy.
    ASSERT_TRUE(mProxy->setAuthPassword("viewer", "wrong"));
    EXPECT_EQ(SOCKS_AUTH_FAIL, mProxy->startProxy(VXHost(kLoopback, port)));
    ASSERT_TRUE(mProxy->enableHTTPProxy(VXHost(kLoopback, port), HTTP_PROXY_SOCKS));
    std::string body;
    EXPECT_NE(CURLE_OK, fetch(http.url(), body));

    // Right password: the credentials pass, the UDP association is refused, and HTTP goes through the proxy.
    ASSERT_TRUE(mProxy->setAuthPassword("viewer", password));
    EXPECT_EQ(SOCKS_UDP_FWD_NOT_GRANTED, mProxy->startProxy(VXHost(kLoopback, port)));
    EXPECT_FALSE(VXProxy::isUdpRelayEnabled());
    ASSERT_TRUE(mProxy->enableHTTPProxy(VXHost(kLoopback, port), HTTP_PROXY_SOCKS));
    body.clear();
    EXPECT_EQ(CURLE_OK, fetch(http.url(), body));
    EXPECT_EQ("hello", body);

    EXPECT_EQ(std::string::npos, log.text().find(password));
    EXPECT_EQ(std::string::npos, log.text().find("wrong"));
}

TEST_F(VXProxyTest, DanteRelaysDatagramsBothWays)
{
    const uint16_t port = freePort();
    vxtest::TempDir dir;
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(nullptr, user);
    const std::string config = (dir.path() / "danted.conf").string();
    {
        std::ofstream out(config);
        out << "logoutput: stderr\n"
            << "internal: 127.0.0.1 port = " << port << "\n"
            << "external: 127.0.0.1\n"
            << "socksmethod: none\n"
            << "clientmethod: none\n"
            << "user.privileged: " << user->pw_name << "\n"
            << "user.unprivileged: " << user->pw_name << "\n"
            << "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
            << "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
            << "  command: udpassociate udpreply connect\n}\n";
    }
    PeerProcess danted;
    ASSERT_TRUE(danted.start({"danted", "-f", config, "-p", (dir.path() / "danted.pid").string(), "-N", "1"}));
    ASSERT_TRUE(danted.waitForOutput("running")) << danted.output();

    ASSERT_EQ(SOCKS_OK, mProxy->startProxy(VXHost(kLoopback, port))) << danted.output();
    ASSERT_TRUE(VXProxy::isUdpRelayEnabled());
    const uint32_t relayAddress = mProxy->getUdpRelayHost().getAddress();
    const uint16_t relayPort = uint16_t(mProxy->getUdpRelayHost().getPort());
    EXPECT_EQ(kLoopback, relayAddress);
    EXPECT_NE(0, relayPort);

    // The viewer's socket and a simulator's, both plain UDP on loopback.
    uint16_t viewerPort = 0;
    uint16_t simPort = 0;
    const int viewer = boundSocket(SOCK_DGRAM, viewerPort);
    const int sim = boundSocket(SOCK_DGRAM, simPort);
    const auto sendTo = [](int fd, const uint8_t* bytes, size_t size, uint32_t address, uint16_t port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = htons(port);
        return ::sendto(fd, bytes, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    };
    const auto receive = [](int fd, std::vector<uint8_t>& bytes, sockaddr_in& from)
    {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 20000) != 1)
        {
            return false;
        }
        bytes.resize(8192);
        socklen_t length = sizeof(from);
        const ssize_t n = ::recvfrom(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        bytes.resize(n > 0 ? size_t(n) : 0);
        return n > 0;
    };

    const std::vector<uint8_t> packet = {0x40, 0, 0, 0, 1, 0, 0xff, 0xff, 0, 1, 'h', 'i'};
    uint8_t wrapped[8192 + VX_SOCKS5_UDP_HEADER_SIZE];
    const size_t size = mProxy->wrapUdpDatagram(packet.data(), packet.size(), VXHost(kLoopback, simPort), wrapped,
                                                sizeof(wrapped));
    ASSERT_EQ(packet.size() + VX_SOCKS5_UDP_HEADER_SIZE, size);
    ASSERT_EQ(ssize_t(size), sendTo(viewer, wrapped, size, relayAddress, relayPort));

    std::vector<uint8_t> atSim;
    sockaddr_in relayOut{};
    ASSERT_TRUE(receive(sim, atSim, relayOut)) << danted.output();
    EXPECT_EQ(packet, atSim);

    // The simulator answers whoever sent it the packet: the relay's outer side.
    const std::vector<uint8_t> answer = {0, 0, 0, 0, 2, 0, 0xff, 0xfb, 'o', 'k'};
    ASSERT_EQ(ssize_t(answer.size()),
              sendTo(sim, answer.data(), answer.size(), relayOut.sin_addr.s_addr, ntohs(relayOut.sin_port)));
    std::vector<uint8_t> atViewer;
    sockaddr_in from{};
    ASSERT_TRUE(receive(viewer, atViewer, from)) << danted.output();
    VXSocks5Datagram datagram;
    ASSERT_TRUE(mProxy->unwrapUdpDatagram(atViewer.data(), atViewer.size(),
                                          VXHost(from.sin_addr.s_addr, ntohs(from.sin_port)), datagram));
    EXPECT_EQ(kLoopback, datagram.address);
    EXPECT_EQ(simPort, datagram.port);
    EXPECT_EQ(answer, std::vector<uint8_t>(datagram.payload, datagram.payload + datagram.size));
    // The same bytes from anyone but the relay are refused.
    EXPECT_FALSE(mProxy->unwrapUdpDatagram(atViewer.data(), atViewer.size(), VXHost(from.sin_addr.s_addr, simPort),
                                           datagram));

    ::close(viewer);
    ::close(sim);
    mProxy->stopProxy();
    EXPECT_FALSE(VXProxy::isUdpRelayEnabled());
}
