// Tests of the message system on real loopback UDP sockets: packet headers, appended acknowledgements,
// zero-coding, the receive loop, resends and time-outs with the message clock driven by the test, circuit
// admission, pings and trusted circuits.
#include "vxmessagesystem.h"

#include "vxcircuit.h"
#include "vxmessageconfig.h"
#include "vxpumpio.h"
#include "vxsd.h"
#include "vxmessagestringtable.h"
#include "vxmessagetestutil.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

uint64_t gFakeMicros = 0;
uint64_t fake_clock()
{
    return gFakeMicros;
}

const uint32_t LOCALHOST = inet_addr("127.0.0.1");

// Waits, without spinning, until the socket has a datagram or a long time has passed.
bool wait_readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 10000) == 1;
}

// A plain UDP socket in the test: the far end of a circuit that builds and checks its datagrams by hand.
class RawPeer
{
public:
    RawPeer()
    {
        mFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = LOCALHOST;
        bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t length = sizeof(addr);
        getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &length);
        mPort = ntohs(addr.sin_port);
    }
    ~RawPeer() { close(mFd); }

    VXHost host() const { return VXHost(LOCALHOST, mPort); }
    void send(const std::vector<uint8_t>& bytes, int32_t port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = LOCALHOST;
        to.sin_port = htons(uint16_t(port));
        sendto(mFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    // The next datagram other than the circuit's pings ("StartPingCheck", High 1, which the clock driven by the
    // tests makes due at times of its own), or an empty one when none came.
    std::vector<uint8_t> receive()
    {
        for (;;)
        {
            if (!wait_readable(mFd))
            {
                return {};
            }
            std::vector<uint8_t> bytes(NET_BUFFER_SIZE);
            ssize_t size = recv(mFd, bytes.data(), bytes.size(), 0);
            bytes.resize(size_t(std::max<ssize_t>(size, 0)));
            if (bytes.size() < 7 || bytes[6] != 1)
            {
                return bytes;
            }
        }
    }
    bool nothingWaiting()
    {
        pollfd entry{mFd, POLLIN, 0};
        return poll(&entry, 1, 0) == 0;
    }

private:
    int mFd = -1;
    uint16_t mPort = 0;
};

std::vector<uint8_t> header(uint8_t flags, uint32_t id)
{
    return {flags, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id), 0};
}

// "TestUnencoded" (High 202): U32 Test0, Variable 1 Test1 holding "hi".
std::vector<uint8_t> test_unencoded(uint8_t flags, uint32_t id, uint32_t value)
{
    std::vector<uint8_t> bytes = header(flags, id);
    bytes.push_back(202);
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
    for (uint8_t b : {uint8_t(3), uint8_t('h'), uint8_t('i'), uint8_t(0)})
    {
        bytes.push_back(b);
    }
    return bytes;
}

struct Received
{
    std::vector<uint32_t> values;
    static void handler(VXMessageSystem* msgsys, void* data)
    {
        uint32_t value = 0;
        msgsys->getU32Fast(intern("TestBlock1"), intern("Test0"), value);
        static_cast<Received*>(data)->values.push_back(value);
    }
};

struct Results
{
    std::vector<int32_t> codes;
    static void record(void* data, int32_t result) { static_cast<Results*>(data)->codes.push_back(result); }
};

// Makes a message system the process's one for a scope.
struct Current
{
    Current(VXMessageSystem* serving, VXMessageSystem* usual) : mUsual(usual) { gMessageSystem = serving; }
    ~Current() { gMessageSystem = mUsual; }
    VXMessageSystem* mUsual;
};

class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFakeMicros = 1700000000ull * 1000000ull;
        VXMessageSystem::setClockForTesting(&fake_clock);
        vxtest::aprReady();
        mSystem = std::make_unique<VXMessageSystem>(vxtest::projectTemplateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
        ASSERT_TRUE(mSystem->isOK());
        gMessageSystem = mSystem.get();
        mSystem->setHandlerFuncFast(intern("TestUnencoded"), &Received::handler, &mReceived);
        mSystem->setHandlerFuncFast(intern("TestTrusted"), &Received::handler, &mReceived);
    }
    void TearDown() override
    {
        gMessageSystem = nullptr;
        mSystem.reset();
        VXMessageSystem::setClockForTesting(nullptr);
    }
    static void advance(double seconds) { gFakeMicros += uint64_t(seconds * 1000000.0); }

    // Handles every message that has arrived at the system's socket, waiting for the first.
    int32_t drain(VXMessageSystem& system, bool waitFirst = true)
    {
        if (waitFirst)
        {
            wait_readable(system.getSocket());
        }
        // The reader calls handlers with the process's message system: make it the one being served.
        Current current(&system, mSystem.get());
        VXMessageReaderLock lock(&system);
        int32_t handled = 0;
        while (system.checkMessages(lock))
        {
            ++handled;
        }
        return handled;
    }
    // One network step as the application runs it: the receive loop (which refreshes the message clock), then
    // the acknowledgement pass.
    void processAcks(VXMessageSystem& system, float collect = 0.f)
    {
        Current current(&system, mSystem.get());
        VXMessageReaderLock lock(&system);
        while (system.checkMessages(lock))
        {
        }
        system.processAcks(lock, collect);
    }
    void sendTestUnencoded(const VXHost& to, uint32_t value, bool reliable)
    {
        mSystem->newMessageFast(intern("TestUnencoded"));
        mSystem->nextBlockFast(intern("TestBlock1"));
        mSystem->addU32Fast(intern("Test0"), value);
        mSystem->addStringFast(intern("Test1"), "hi");
        if (reliable)
        {
            mSystem->sendReliable(to);
        }
        else
        {
            mSystem->sendMessage(to);
        }
    }

    // Outlive the message system, whose circuits report to them until it goes.
    Received mReceived;
    Results mResults;
    std::unique_ptr<VXMessageSystem> mSystem;
    RawPeer mPeer;
};
} // namespace

TEST_F(NetworkTest, OutgoingHeaderIsByteExact)
{
    mSystem->enableCircuit(mPeer.host(), false);
    sendTestUnencoded(mPeer.host(), 0x01020304, true);
    EXPECT_EQ(test_unencoded(0x40, 1, 0x01020304), mPeer.receive());
    sendTestUnencoded(mPeer.host(), 7, false);
    EXPECT_EQ(test_unencoded(0x00, 2, 7), mPeer.receive());
    EXPECT_EQ(2u, mSystem->mPacketsOut);
    EXPECT_EQ(1u, mSystem->mReliablePacketsOut);
}

TEST_F(NetworkTest, SendRefusedWithoutCircuitWhileProtected)
{
    vxtest::LogCapture log;
    sendTestUnencoded(mPeer.host(), 1, false);
    EXPECT_TRUE(log.contains("on unknown circuit 127.0.0.1:"));
    EXPECT_TRUE(mPeer.nothingWaiting());
    mSystem->setProtection(false);
    sendTestUnencoded(mPeer.host(), 1, true);
    EXPECT_EQ(test_unencoded(0x40, 1, 1), mPeer.receive());
}

TEST_F(NetworkTest, ReliableReceivedIsHandledAndAcknowledged)
{
    mSystem->enableCircuit(mPeer.host(), false);
    mPeer.send(test_unencoded(0x40, 1, 11), mSystem->getListenPort());
    mPeer.send(test_unencoded(0x40, 2, 12), mSystem->getListenPort());
    EXPECT_GE(drain(*mSystem), 1);
    if (mReceived.values.size() < 2)
    {
        drain(*mSystem);
    }
    EXPECT_EQ((std::vector<uint32_t>{11, 12}), mReceived.values);

    // Owed acknowledgements ride on the next packet to the peer: flag 0x10, the ids, then their count.
    sendTestUnencoded(mPeer.host(), 5, false);
    std::vector<uint8_t> expected = test_unencoded(0x10, 1, 5);
    for (uint32_t id : {1u, 2u})
    {
        std::vector<uint8_t> word = {0, 0, 0, uint8_t(id)};
        expected.insert(expected.end(), word.begin(), word.end());
    }
    expected.push_back(2);
    EXPECT_EQ(expected, mPeer.receive());

    // A resent duplicate is acknowledged again and not handled again; the acknowledgement leaves as PacketAck.
    mPeer.send(test_unencoded(0x60, 2, 12), mSystem->getListenPort());
    drain(*mSystem);
    EXPECT_EQ(2u, mReceived.values.size());
    processAcks(*mSystem);
    std::vector<uint8_t> ack = mPeer.receive();
    // PacketAck (Fixed 0xFFFFFFFB), one "Packets" block, ID 2 little-endian.
    std::vector<uint8_t> packetAck = header(0x00, 2);
    std::vector<uint8_t> body = {0xFF, 0xFF, 0xFF, 0xFB, 1, 2, 0, 0, 0};
    packetAck.insert(packetAck.end(), body.begin(), body.end());
    EXPECT_EQ(packetAck, ack);
}

TEST_F(NetworkTest, MalformedPacketsAreCountedAndSkipped)
{
    mSystem->enableCircuit(mPeer.host(), false);
    int32_t exceptions = 0;
    mSystem->setExceptionFunc(
        1, [](VXMessageSystem*, void* data, int32_t) { ++*static_cast<int32_t*>(data); }, &exceptions);
    vxtest::LogCapture log;
    mPeer.send({0, 0, 0, 0, 1, 0}, mSystem->getListenPort());
    // Three appended ids need 20 bytes; 19 is malformed.
    std::vector<uint8_t> shortAcks = test_unencoded(0x10, 2, 1);
    shortAcks.resize(18, 0);
    shortAcks.push_back(3);
    mPeer.send(shortAcks, mSystem->getListenPort());
    mPeer.send(test_unencoded(0x00, 3, 99), mSystem->getListenPort());
    while (mReceived.values.empty())
    {
        drain(*mSystem);
    }
    EXPECT_EQ(1, exceptions);
    EXPECT_TRUE(log.contains("Invalid (too short) packet discarded 6"));
    EXPECT_TRUE(log.contains("Malformed packet received. Packet size 18 with invalid no. of acks 3"));
    EXPECT_EQ((std::vector<uint32_t>{99}), mReceived.values);
}

TEST_F(NetworkTest, ProtectedSystemRefusesOffCircuitAndTrustedOnUntrusted)
{
    vxtest::LogCapture log;
    mPeer.send(test_unencoded(0x00, 1, 1), mSystem->getListenPort());
    drain(*mSystem);
    EXPECT_TRUE(mReceived.values.empty());
    EXPECT_EQ(1, mSystem->mOffCircuitPackets);
    EXPECT_TRUE(log.contains("Invalid Packet from invalid circuit 127.0.0.1:"));

    mSystem->enableCircuit(mPeer.host(), false);
    std::vector<uint8_t> trusted = header(0x00, 2);
    for (uint8_t b : {uint8_t(203), uint8_t(1), uint8_t(0), uint8_t(0), uint8_t(0)})
    {
        trusted.push_back(b);
    }
    mPeer.send(trusted, mSystem->getListenPort());
    trusted[4] = 3;
    mPeer.send(trusted, mSystem->getListenPort());
    drain(*mSystem);
    if (mSystem->mInvalidOnCircuitPackets < 2)
    {
        drain(*mSystem);
    }
    EXPECT_TRUE(mReceived.values.empty());
    EXPECT_TRUE(log.contains("Received trusted message on untrusted circuit. Will reply with deny. Message: "
                             "TestTrusted Host: 127.0.0.1:"));
    // Without a secret nothing is said about trust, but the denial still goes out once.
    VXMessageSystem::setSharedSecret("");
    processAcks(*mSystem);
    std::vector<uint8_t> deny = mPeer.receive();
    ASSERT_GE(deny.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xFF, 0x00, 0x04}), std::vector<uint8_t>(deny.begin() + 6, deny.begin() + 10));
    EXPECT_TRUE(mPeer.nothingWaiting());
}

TEST_F(NetworkTest, ResendsAndTimeOutFollowTheMessageClock)
{
    mSystem->enableCircuit(mPeer.host(), false);
    Results& results = mResults;
    mSystem->newMessageFast(intern("TestUnencoded"));
    mSystem->nextBlockFast(intern("TestBlock1"));
    mSystem->addU32Fast(intern("Test0"), 42);
    mSystem->addStringFast(intern("Test1"), "hi");
    mSystem->sendReliable(mPeer.host(), 2, false, 3.f, &Results::record, &results);
    EXPECT_EQ(test_unencoded(0x40, 1, 42), mPeer.receive());

    advance(1.0);
    processAcks(*mSystem);
    advance(2.5);
    processAcks(*mSystem);
    std::vector<uint8_t> resent = mPeer.receive();
    EXPECT_EQ(test_unencoded(0x60, 1, 42), resent);
    EXPECT_EQ(1, mSystem->mResentPackets);
    advance(3.5);
    processAcks(*mSystem);
    EXPECT_EQ(test_unencoded(0x60, 1, 42), mPeer.receive());
    EXPECT_TRUE(results.codes.empty());
    advance(3.5);
    processAcks(*mSystem);
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_TIMED_OUT}), results.codes);
    EXPECT_EQ(1, mSystem->mFailedResendPackets);

    // An acknowledgement appended to an incoming packet completes a reliable send. (The circuit's pings went out
    // through the same builder, so the message is built anew.)
    mSystem->newMessageFast(intern("TestUnencoded"));
    mSystem->nextBlockFast(intern("TestBlock1"));
    mSystem->addU32Fast(intern("Test0"), 43);
    mSystem->addStringFast(intern("Test1"), "hi");
    mSystem->sendReliable(mPeer.host(), 2, false, 3.f, &Results::record, &results);
    std::vector<uint8_t> again = mPeer.receive();
    ASSERT_GE(again.size(), 5u);
    std::vector<uint8_t> withAck = test_unencoded(0x10, 1, 1);
    for (int i = 1; i <= 4; ++i)
    {
        withAck.push_back(again[size_t(i)]);
    }
    withAck.push_back(1);
    mPeer.send(withAck, mSystem->getListenPort());
    drain(*mSystem);
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_TIMED_OUT, VX_RESULT_OK}), results.codes);
}

TEST(VXZeroCodeExpandTest, ExpansionTable)
{
    VXMessageSystem system;
    struct Case
    {
        std::vector<uint8_t> coded;
        std::vector<uint8_t> expanded;
    };
    std::vector<Case> cases = {
        {{0x00, 0x03, 0x41}, {0, 0, 0, 0x41}},
        {{0x41, 0x00}, {0x41, 0}},
        {{0x00, 0x00, 0x05}, std::vector<uint8_t>(261, 0)},
        {{0x00, 0x00}, std::vector<uint8_t>(257, 0)},
        {{0x07, 0x00, 0x01, 0x08}, {0x07, 0x00, 0x08}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> packet = header(0x80, 9);
        packet.insert(packet.end(), c.coded.begin(), c.coded.end());
        uint8_t* data = packet.data();
        int32_t size = int32_t(packet.size());
        EXPECT_EQ(int32_t(packet.size()), system.zeroCodeExpand(&data, &size));
        std::vector<uint8_t> expected = header(0x00, 9);
        expected.insert(expected.end(), c.expanded.begin(), c.expanded.end());
        EXPECT_EQ(expected, std::vector<uint8_t>(data, data + size));
    }

    std::vector<uint8_t> plain = header(0x40, 1);
    plain.push_back(5);
    uint8_t* data = plain.data();
    int32_t size = int32_t(plain.size());
    EXPECT_EQ(0, system.zeroCodeExpand(&data, &size));
    EXPECT_EQ(plain.data(), data);

    // 33 runs of 255 zeros would pass 8192 bytes.
    std::vector<uint8_t> overflow = header(0x80, 1);
    for (int i = 0; i < 33; ++i)
    {
        overflow.push_back(0);
        overflow.push_back(0xFF);
    }
    int32_t code = 0;
    system.setExceptionFunc(
        3, [](VXMessageSystem*, void* out, int32_t c) { *static_cast<int32_t*>(out) = c; }, &code);
    vxtest::LogCapture log;
    data = overflow.data();
    size = int32_t(overflow.size());
    system.zeroCodeExpand(&data, &size);
    EXPECT_EQ(0, size);
    EXPECT_EQ(3, code);
    EXPECT_TRUE(log.contains("attempt to write past reasonable encoded buffer size"));
}

TEST(VXTrustDigestTest, DigestMatchesMd5sumAndNeighbouringWindows)
{
    VXMessageSystem system;
    VXMessageSystem::setSharedSecret("s3cret");
    VXUUID id1("11111111-2222-3333-4444-555555555555");
    VXUUID id2("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    char digest[33];
    ASSERT_TRUE(system.generateDigestForWindowNumber(digest, 123456, id1, id2));
    int status = -1;
    std::string oracle = vxtest::runCommand(
        "printf '%s' 's3cret:123456:11111111-2222-3333-4444-555555555555:aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee' | "
        "md5sum",
        &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ(oracle.substr(0, 32), std::string(digest));

    ASSERT_TRUE(system.generateDigestForWindowAndUUIDs(digest, 3, id1, id2));
    EXPECT_TRUE(system.isMatchingDigestForWindowAndUUIDs(digest, 3, id1, id2));
    EXPECT_FALSE(system.isMatchingDigestForWindowAndUUIDs(digest, 3, id2, id1));
    uint32_t window = uint32_t(time(nullptr)) / 3;
    system.generateDigestForWindowNumber(digest, window + 1, id1, id2);
    EXPECT_TRUE(system.isMatchingDigestForWindowAndUUIDs(digest, 3, id1, id2));
    system.generateDigestForWindowNumber(digest, window + 3, id1, id2);
    EXPECT_FALSE(system.isMatchingDigestForWindowAndUUIDs(digest, 3, id1, id2));
    EXPECT_FALSE(system.generateDigestForWindowAndUUIDs(digest, 0, id1, id2));
    VXMessageSystem::setSharedSecret("");
}

TEST_F(NetworkTest, TwoSystemsOpenACircuitPingAndBecomeTrusted)
{
    VXMessageSystem::setSharedSecret("loopback secret");
    auto simulator =
        std::make_unique<VXMessageSystem>(vxtest::projectTemplateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
    ASSERT_TRUE(simulator->isOK());
    Received simulatorReceived;
    simulator->setHandlerFuncFast(intern("TestUnencoded"), &Received::handler, &simulatorReceived);
    simulator->setHandlerFuncFast(intern("TestTrusted"), &Received::handler, &simulatorReceived);
    mSystem->registerSystemHandlers();
    simulator->registerSystemHandlers();
    VXHost simulatorHost(LOCALHOST, uint32_t(simulator->getListenPort()));
    VXHost viewerHost(LOCALHOST, uint32_t(mSystem->getListenPort()));

    // The simulator knows the code; the viewer proves it with UseCircuitCode.
    VXUUID session;
    session.generate();
    VXUUID agent;
    agent.generate();
    ASSERT_TRUE(simulator->addCircuitCode(4242, session));
    mSystem->enableCircuit(simulatorHost, false);
    mSystem->newMessageFast(intern("UseCircuitCode"));
    mSystem->nextBlockFast(intern("CircuitCode"));
    mSystem->addU32Fast(intern("Code"), 4242);
    mSystem->addUUIDFast(intern("SessionID"), session);
    mSystem->addUUIDFast(intern("ID"), agent);
    mSystem->sendReliable(simulatorHost);
    drain(*simulator);
    VXCircuitData* circuit = simulator->findCircuit(viewerHost);
    ASSERT_NE(nullptr, circuit);
    EXPECT_EQ(agent, circuit->getRemoteID());
    EXPECT_EQ(session, circuit->getRemoteSessionID());
    EXPECT_FALSE(circuit->isTrusted());

    // The simulator acknowledges; the viewer's reliable packet is done.
    processAcks(*simulator);
    drain(*mSystem);
    EXPECT_EQ(0, mSystem->findCircuit(simulatorHost)->getUnackedPacketCount());
    processAcks(*mSystem);

    // Pings: in the next network step the viewer's StartPingCheck is due; it is answered and measured.
    advance(11.0);
    processAcks(*mSystem);
    VXCircuitData* viewerCircuit = mSystem->findCircuit(simulatorHost);
    ASSERT_NE(nullptr, viewerCircuit);
    EXPECT_EQ(1, viewerCircuit->getLastPingID());
    EXPECT_EQ(1u, viewerCircuit->getPingsInTransit());
    drain(*simulator);
    advance(0.02);
    processAcks(*mSystem);
    EXPECT_EQ(0u, viewerCircuit->getPingsInTransit());
    // Truncated to whole milliseconds from a difference of two large times.
    EXPECT_NEAR(20.0, double(viewerCircuit->getPingDelay()), 1.0);

    // A trusted message on the untrusted circuit: denied, then the handshake makes the circuit trusted.
    mSystem->newMessageFast(intern("TestTrusted"));
    mSystem->nextBlockFast(intern("TestBlock1"));
    mSystem->addU32Fast(intern("Test0"), 5);
    mSystem->sendMessage(simulatorHost);
    drain(*simulator);
    EXPECT_TRUE(simulatorReceived.values.empty());
    processAcks(*simulator);
    drain(*mSystem);
    drain(*simulator);
    EXPECT_TRUE(simulator->findCircuit(viewerHost)->isTrusted());
    mSystem->newMessageFast(intern("TestTrusted"));
    mSystem->nextBlockFast(intern("TestBlock1"));
    mSystem->addU32Fast(intern("Test0"), 5);
    mSystem->sendMessage(simulatorHost);
    drain(*simulator);
    EXPECT_EQ((std::vector<uint32_t>{5}), simulatorReceived.values);

    // CloseCircuit ends the admission: code, lookups and circuit go.
    mSystem->newMessageFast(intern("CloseCircuit"));
    mSystem->sendMessage(simulatorHost);
    drain(*simulator);
    EXPECT_EQ(nullptr, simulator->findCircuit(viewerHost));
    EXPECT_FALSE(simulator->hasCircuitCode(4242));
    gMessageSystem = mSystem.get();
    VXMessageSystem::setSharedSecret("");
}

TEST_F(NetworkTest, PacketQueuesFileAcknowledgeDropAndPrioritise)
{
    mSystem->enableCircuit(mPeer.host(), false);
    // A medium-frequency number with an empty extra header goes to the priority queue; 0x9E in byte 9 does not.
    std::vector<uint8_t> priority = header(0x00, 1);
    for (uint8_t b : {uint8_t(0xFF), uint8_t(0x05), uint8_t(0x01), uint8_t(0x00)})
    {
        priority.push_back(b);
    }
    std::vector<uint8_t> ordinary = priority;
    ordinary[4] = 2;
    ordinary[9] = 0x9E;
    mPeer.send(priority, mSystem->getListenPort());
    mPeer.send(ordinary, mSystem->getListenPort());
    mPeer.send(test_unencoded(0x40, 3, 33), mSystem->getListenPort());
    mPeer.send({1, 2, 3}, mSystem->getListenPort());
    int32_t queued = 0;
    while (queued < 3)
    {
        wait_readable(mSystem->getSocket());
        queued = mSystem->fillPacketRings();
    }
    EXPECT_EQ(1, mSystem->getPriorityQueue().getCount());
    EXPECT_EQ(2, mSystem->getOrdinaryQueue().getCount());
    // The reliable datagram was acknowledged as it was filed, before any decoding.
    EXPECT_EQ((std::vector<uint32_t>{3}), mSystem->findCircuit(mPeer.host())->getPendingAcks());
    // The 3-byte datagram was read and never queued.
    EXPECT_EQ(1, mSystem->mRecentlyDroppedPackets);

    // With three packets to drop, the next three datagrams of 7 bytes or more never reach a queue.
    mSystem->dropPackets(3);
    for (uint32_t id = 4; id < 8; ++id)
    {
        mPeer.send(test_unencoded(0x00, id, id), mSystem->getListenPort());
    }
    while (queued < 4)
    {
        wait_readable(mSystem->getSocket());
        queued = mSystem->fillPacketRings();
    }
    EXPECT_EQ(4, mSystem->mRecentlyDroppedPackets);
    drain(*mSystem, false);
    EXPECT_EQ((std::vector<uint32_t>{33, 7}), mReceived.values);
    EXPECT_FLOAT_EQ(0.f, mSystem->getPacketRingLoad());
}

TEST_F(NetworkTest, CheckMessagesAndPumpGivesThePumpAPassWhenNothingWaits)
{
    mSystem->enableCircuit(mPeer.host(), false);
    VXPumpIO pump;
    {
        VXMessageReaderLock lock(mSystem.get());
        EXPECT_FALSE(mSystem->checkMessagesAndPump(lock, 0, &pump));
    }
    mPeer.send(test_unencoded(0x00, 1, 4), mSystem->getListenPort());
    wait_readable(mSystem->getSocket());
    VXMessageReaderLock lock(mSystem.get());
    EXPECT_TRUE(mSystem->checkMessagesAndPump(lock, 0, &pump));
    EXPECT_EQ((std::vector<uint32_t>{4}), mReceived.values);
}

TEST_F(NetworkTest, OwedAcknowledgementsLeaveInPacketAcksOf251)
{
    mSystem->enableCircuit(mPeer.host(), false);
    VXCircuitData* circuit = mSystem->findCircuit(mPeer.host());
    for (uint32_t id = 1; id <= 600; ++id)
    {
        circuit->collectAck(id);
    }
    // A collect time above the 2 s limit acts as 2 s: nothing is old enough yet.
    processAcks(*mSystem, 5.f);
    EXPECT_EQ(600u, circuit->getPendingAcks().size());
    processAcks(*mSystem, -1.f);
    std::vector<size_t> counts;
    uint32_t next = 1;
    for (int i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> ack = mPeer.receive();
        ASSERT_GE(ack.size(), 11u);
        ASSERT_EQ(std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0xFB}), std::vector<uint8_t>(ack.begin() + 6, ack.begin() + 10));
        counts.push_back(ack[10]);
        for (size_t k = 0; k < ack[10]; ++k)
        {
            const uint8_t* word = ack.data() + 11 + 4 * k;
            EXPECT_EQ(next++, uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                                  uint32_t(word[3]) << 24);
        }
    }
    EXPECT_EQ((std::vector<size_t>{251, 251, 98}), counts);
    EXPECT_TRUE(circuit->getPendingAcks().empty());
}

TEST_F(NetworkTest, CircuitCodesAdmitMoveAndChange)
{
    auto viewer1 = std::make_unique<VXMessageSystem>(vxtest::projectTemplateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
    auto viewer2 = std::make_unique<VXMessageSystem>(vxtest::projectTemplateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
    mSystem->registerSystemHandlers();
    const VXHost simulator(LOCALHOST, uint32_t(mSystem->getListenPort()));
    const VXHost host1(LOCALHOST, uint32_t(viewer1->getListenPort()));
    const VXHost host2(LOCALHOST, uint32_t(viewer2->getListenPort()));
    viewer1->enableCircuit(simulator, false);
    viewer2->enableCircuit(simulator, false);
    VXUUID session7;
    session7.generate();
    VXUUID session8;
    session8.generate();
    VXUUID agent;
    agent.generate();
    auto use = [&](VXMessageSystem& from, uint32_t code, const VXUUID& session)
    {
        Current current(&from, mSystem.get());
        from.newMessageFast(intern("UseCircuitCode"));
        from.nextBlockFast(intern("CircuitCode"));
        from.addU32Fast(intern("Code"), code);
        from.addUUIDFast(intern("SessionID"), session);
        from.addUUIDFast(intern("ID"), agent);
        from.sendMessage(simulator);
    };

    vxtest::LogCapture log;
    EXPECT_FALSE(mSystem->addCircuitCode(0, session7));
    EXPECT_TRUE(log.contains("addCircuitCode: zero circuit code"));
    EXPECT_TRUE(mSystem->addCircuitCode(7, session7));
    EXPECT_TRUE(mSystem->addCircuitCode(7, session8));
    EXPECT_TRUE(log.contains("New circuit code 7 added"));
    EXPECT_TRUE(log.contains("Duplicate circuit code 7 added"));

    use(*viewer1, 7, session8);
    drain(*mSystem);
    EXPECT_TRUE(log.contains("UseCircuitCode unmatched session id. Got " + session8.asString() + " but expected " +
                             session7.asString()));
    EXPECT_EQ(nullptr, mSystem->findCircuit(host1));

    use(*viewer1, 7, session7);
    drain(*mSystem);
    ASSERT_NE(nullptr, mSystem->findCircuit(host1));
    EXPECT_EQ(agent, mSystem->findCircuit(host1)->getRemoteID());
    std::ostringstream host1Text;
    host1Text << host1;
    EXPECT_TRUE(log.contains("Circuit code 7 from " + host1Text.str() + " for agent " + agent.asString()));

    use(*viewer1, 7, session7);
    drain(*mSystem);
    EXPECT_TRUE(log.contains("Got duplicate UseCircuitCode for circuit 7 to " + host1Text.str()));

    // The code moves to another host: the old lookups go, the old circuit stays.
    use(*viewer2, 7, session7);
    drain(*mSystem);
    EXPECT_TRUE(log.contains("Removing derelict lookup entry for circuit "));
    EXPECT_NE(nullptr, mSystem->findCircuit(host1));
    EXPECT_NE(nullptr, mSystem->findCircuit(host2));

    // The second host changes to code 8: its circuit is disabled and opened again, code 7 is forgotten.
    ASSERT_TRUE(mSystem->addCircuitCode(8, session8));
    use(*viewer2, 8, session8);
    drain(*mSystem);
    std::ostringstream host2Text;
    host2Text << host2;
    EXPECT_TRUE(log.contains("Circuit code changed for " + host2Text.str() + " from 7 to 8"));
    EXPECT_FALSE(mSystem->hasCircuitCode(7));
    EXPECT_TRUE(mSystem->hasCircuitCode(8));
    EXPECT_NE(nullptr, mSystem->findCircuit(host2));

    // An unannounced code opens nothing.
    use(*viewer1, 9, session7);
    drain(*mSystem);
    EXPECT_TRUE(log.contains("UseCircuitCode for 9 received without AddCircuitCode message - aborting"));

    // "Error" is logged once and changes nothing.
    {
        Current current(viewer1.get(), mSystem.get());
        viewer1->newMessageFast(intern("Error"));
        viewer1->nextBlockFast(intern("Data"));
        viewer1->addS32Fast(intern("Code"), -5);
        viewer1->addStringFast(intern("Token"), "tok");
        viewer1->addUUIDFast(intern("ID"), agent);
        viewer1->addStringFast(intern("System"), "sys");
        viewer1->addStringFast(intern("Message"), "went wrong");
        viewer1->sendMessage(simulator);
    }
    drain(*mSystem);
    EXPECT_TRUE(log.contains("Message error from " + host1Text.str() + " - -5 tok " + agent.asString() +
                             " \"sys\" \"went wrong\""));
}

TEST_F(NetworkTest, VerboseLogLinesDumpsAndSummary)
{
    mSystem->enableCircuit(mPeer.host(), false);
    {
        vxtest::LogCapture log;
        mSystem->stopLogging();
        EXPECT_EQ("", log.text());
        mSystem->startLogging();
        mSystem->startLogging();
        std::string text = log.text();
        size_t first = text.find("START MESSAGE LOG");
        ASSERT_NE(std::string::npos, first);
        EXPECT_NE(std::string::npos, text.find("START MESSAGE LOG", first + 1));
        EXPECT_TRUE(log.contains("     <>        host           size    zero      id name"));
    }

    vxtest::LogCapture log;
    // Reliable, resent and with one appended acknowledgement.
    std::vector<uint8_t> packet = test_unencoded(0x70, 5, 1);
    for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(77), uint8_t(1)})
    {
        packet.push_back(b);
    }
    mPeer.send(packet, mSystem->getListenPort());
    drain(*mSystem);
    EXPECT_TRUE(log.contains("\t    15\t    15\t     5 TestUnencoded reliable resent acks"));
    mPeer.send(packet, mSystem->getListenPort());
    drain(*mSystem);
    EXPECT_TRUE(log.contains("(unknown) reliable resent acks DISCARD DUPLICATE"));
    std::vector<uint8_t> unreliable = test_unencoded(0x20, 5, 1);
    mPeer.send(unreliable, mSystem->getListenPort());
    drain(*mSystem);
    EXPECT_TRUE(log.contains("(unknown) resent  DISCARD DUPLICATE"));

    // A 40-byte packet dumps as two lines of 16 bytes and one of 8.
    std::vector<uint8_t> forty = header(0x00, 6);
    forty.push_back(202);
    for (int i = 0; i < 4; ++i)
    {
        forty.push_back(0);
    }
    forty.push_back(28);
    for (int i = 0; i < 27; ++i)
    {
        forty.push_back('x');
    }
    forty.push_back(0);
    ASSERT_EQ(40u, forty.size());
    mPeer.send(forty, mSystem->getListenPort());
    wait_readable(mSystem->getSocket());
    {
        VXMessageReaderLock lock(mSystem.get());
        ASSERT_TRUE(mSystem->checkMessages(lock));
        mSystem->dumpPacketToLog();
    }
    EXPECT_TRUE(log.contains("Packet Size:40"));
    EXPECT_TRUE(log.contains("PD:0PD:00 00 00 00 06 00 ca 00 00 00 00 1c 78 78 78 78 "));
    EXPECT_TRUE(log.contains("PD:2PD:78 78 78 78 78 78 78 00 "));
    EXPECT_FALSE(log.contains("PD:3PD:"));

    mSystem->stopLogging();
    EXPECT_TRUE(log.contains("END MESSAGE LOG"));
    std::ostringstream summary;
    mSystem->writeLogSummary(summary);
    std::string text = summary.str();
    EXPECT_EQ(0u, text.find("START MESSAGE LOG SUMMARY\nRun time: "));
    EXPECT_NE(std::string::npos, text.find("\nTotal packets received:                       4 ("));
    EXPECT_NE(std::string::npos, text.find("\nOff-circuit rejected packets:                 0\n"));
    EXPECT_NE(std::string::npos, text.find("\nDecoding: \n                            Message     Count      Time"));
    EXPECT_NE(std::string::npos, text.find("END MESSAGE LOG SUMMARY\n"));
}

TEST_F(NetworkTest, ReceiveCountsDumpOnTheCountTrigger)
{
    mSystem->enableCircuit(mPeer.host(), false);
    mSystem->setMaxMessageCounts(2);
    mSystem->setMaxMessageTime(-1.f);
    mPeer.send(test_unencoded(0x00, 1, 1), mSystem->getListenPort());
    mPeer.send(test_unencoded(0x00, 2, 2), mSystem->getListenPort());
    while (mReceived.values.size() < 2)
    {
        drain(*mSystem);
    }
    vxtest::LogCapture log;
    {
        VXMessageReaderLock lock(mSystem.get());
        mSystem->processAcks(lock, 0.f);
    }
    EXPECT_TRUE(log.contains("Num:   2 Bytes:     30 Invalid:   0 TestUnencoded 0%"));
    EXPECT_EQ(0, mSystem->getNumMessageCounts());
}

TEST_F(NetworkTest, StructuredDataFlavourGoesToTheHttpPosterNotTheSocket)
{
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("message.xml"), R"(<?xml version="1.0" ?>
<vxsd><map><key>messages</key><map>
  <key>TestUnencoded</key><map><key>flavor</key><string>vxsd</string></map>
</map></map></vxsd>
)");
    VXMessageConfig::initClass("viewer", dir.path().string());
    struct Post
    {
        std::string url;
        std::string name;
        VXSD body;
    };
    std::vector<Post> posts;
    std::vector<int32_t> completions;
    VXMessageSystem::setUntrustedMessagePoster(
        [&](const std::string& url, const std::string& name, const VXSD& body, std::function<void(int32_t)> done)
        {
            posts.push_back({url, name, body});
            if (done)
            {
                done(VX_RESULT_OK);
            }
        });

    VXHost host = mPeer.host();
    host.setUntrustedSimulatorCap("http://127.0.0.1:1/cap/usm");
    mSystem->enableCircuit(host, false);
    Results& results = mResults;
    mSystem->newMessageFast(intern("TestUnencoded"));
    mSystem->nextBlockFast(intern("TestBlock1"));
    mSystem->addU32Fast(intern("Test0"), 77);
    mSystem->addStringFast(intern("Test1"), "hi");
    EXPECT_EQ(1, mSystem->sendReliable(host, 3, false, 1.f, &Results::record, &results));
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("http://127.0.0.1:1/cap/usm", posts[0].url);
    EXPECT_EQ("TestUnencoded", posts[0].name);
    EXPECT_EQ("hi", posts[0].body["TestBlock1"][size_t(0)]["Test1"].asString());
    // A U32 travels in the structured-data form as four bytes, most significant first.
    EXPECT_EQ((VXSD::Binary{0, 0, 0, 77}), posts[0].body["TestBlock1"][size_t(0)]["Test0"].asBinary());
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_OK}), results.codes);
    EXPECT_TRUE(mPeer.nothingWaiting());

    // Without a capability nothing is posted and the completion is not called.
    vxtest::LogCapture log;
    EXPECT_EQ(1, mSystem->sendMessage(mPeer.host(), "TestUnencoded", VXSD()));
    EXPECT_TRUE(log.contains("sendUntrustedSimulatorMessageCoro called with empty capability!"));
    EXPECT_EQ(1u, posts.size());
    EXPECT_EQ(0, mSystem->sendMessage(VXHost(), "TestUnencoded", VXSD()));
    EXPECT_TRUE(log.contains("trying to send message to invalid host"));

    VXMessageSystem::setUntrustedMessagePoster(nullptr);
    vxtest::TempDir empty;
    VXMessageConfig::initClass("viewer", empty.path().string());
}

TEST_F(NetworkTest, BadDigestsFromOneHostQueueOneDenial)
{
    VXMessageSystem::setSharedSecret("ours");
    mSystem->registerSystemHandlers();
    mSystem->enableCircuit(mPeer.host(), false);
    VXUUID peerId;
    peerId.generate();
    // "CreateTrustedCircuit" (Low 3): EndPointID, then a 32-byte digest.
    auto create = [&](uint32_t id, const std::string& digest)
    {
        std::vector<uint8_t> packet = header(0x00, id);
        for (uint8_t b : {uint8_t(0xFF), uint8_t(0xFF), uint8_t(0x00), uint8_t(0x03)})
        {
            packet.push_back(b);
        }
        packet.insert(packet.end(), peerId.mData, peerId.mData + 16);
        packet.insert(packet.end(), digest.begin(), digest.end());
        return packet;
    };
    vxtest::LogCapture log;
    mPeer.send(create(1, std::string(32, 'f')), mSystem->getListenPort());
    mPeer.send(create(2, std::string(32, 'e')), mSystem->getListenPort());
    drain(*mSystem);
    if (!log.contains("Bad digest from known circuit: eeee"))
    {
        drain(*mSystem);
    }
    EXPECT_TRUE(log.contains("Bad digest from known circuit: ffffffffffffffffffffffffffffffff host: 127.0.0.1:"));
    processAcks(*mSystem);
    std::vector<uint8_t> deny = mPeer.receive();
    ASSERT_GE(deny.size(), 26u);
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xFF, 0x00, 0x04}), std::vector<uint8_t>(deny.begin() + 6, deny.begin() + 10));
    EXPECT_TRUE(mPeer.nothingWaiting());
    EXPECT_FALSE(mSystem->findCircuit(mPeer.host())->isTrusted());
    VXMessageSystem::setSharedSecret("");
}
