// Loopback round trips: a reliable message from one message system to another, echoed back reliably and
// acknowledged both ways (acknowledgements ride on the next packet), against a raw sendto/recvfrom ping-pong of
// datagrams of the same sizes between two plain sockets, in the same run.
#include "vxapr.h"
#include "vxerrorcontrol.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

const char* const kTestUnencoded = intern("TestUnencoded");
const char* const kTestBlock1 = intern("TestBlock1");
const char* const kTest0 = intern("Test0");
const char* const kTest1 = intern("Test1");
// With the header, the number and its fields the message is 51 bytes; the echo adds an appended acknowledgement.
const char* const kText = "abcdefghijklmnopqrstuvwxyzabcdefghijklmno";

void build(VXMessageSystem* msgsys, uint32_t value)
{
    msgsys->newMessageFast(kTestUnencoded);
    msgsys->nextBlockFast(kTestBlock1);
    msgsys->addU32Fast(kTest0, value);
    msgsys->addStringFast(kTest1, kText);
}

uint32_t gEchoed = 0;
uint32_t gEchoes = 0;
// The peer's handler: the message goes straight back, reliably, to whoever sent it.
void echo(VXMessageSystem* msgsys, void*)
{
    ++gEchoes;
    uint32_t value = 0;
    msgsys->getU32Fast(kTestBlock1, kTest0, value);
    VXHost sender = msgsys->getSender();
    build(msgsys, value);
    msgsys->sendReliable(sender);
}

void answered(VXMessageSystem* msgsys, void*)
{
    uint32_t value = 0;
    msgsys->getU32Fast(kTestBlock1, kTest0, value);
    gEchoed = value;
}

// Runs the receive loop until the awaited test message has been handled (acknowledgement messages may come
// first); loopback datagrams are there as soon as they are sent.
void handleUntil(VXMessageSystem& system, const uint32_t& counter, uint32_t awaited)
{
    gMessageSystem = &system;
    VXMessageReaderLock lock(&system);
    while (counter != awaited)
    {
        system.checkMessages(lock);
    }
}

void processAcks(VXMessageSystem& system)
{
    gMessageSystem = &system;
    VXMessageReaderLock lock(&system);
    system.processAcks(lock, 0.f);
}

void BM_MessageRoundTrip(benchmark::State& state)
{
    VXError::setDefaultLevel(VXError::LEVEL_WARN);
    // The message system starts after the process's APR pool.
    vx_init_apr();
    const char* path = VX_SOURCE_DIR "/newview/app_settings/message_template.msg";
    auto viewer = std::make_unique<VXMessageSystem>(path, 0, 1, 0, 0, true, 5.f, 100.f);
    auto peer = std::make_unique<VXMessageSystem>(path, 0, 1, 0, 0, true, 5.f, 100.f);
    viewer->setHandlerFuncFast(kTestUnencoded, answered, nullptr);
    peer->setHandlerFuncFast(kTestUnencoded, echo, nullptr);
    VXHost peerHost(inet_addr("127.0.0.1"), uint32_t(peer->getListenPort()));
    VXHost viewerHost(inet_addr("127.0.0.1"), uint32_t(viewer->getListenPort()));
    viewer->registerSystemHandlers();
    peer->registerSystemHandlers();
    viewer->enableCircuit(peerHost, false);
    peer->enableCircuit(viewerHost, false);

    uint32_t value = 0;
    gEchoes = 0;
    gEchoed = 0;
    for (auto _ : state)
    {
        gMessageSystem = viewer.get();
        build(viewer.get(), ++value);
        viewer->sendReliable(peerHost);
        handleUntil(*peer, gEchoes, value);
        handleUntil(*viewer, gEchoed, value);
        // The network step's acknowledgement pass, once per frame of 100 round trips.
        if (value % 100 == 0)
        {
            processAcks(*viewer);
            processAcks(*peer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["unacked"] = double(viewer->findCircuit(peerHost)->getUnackedPacketCount());
    gMessageSystem = nullptr;
}
BENCHMARK(BM_MessageRoundTrip);

void BM_RawRoundTrip(benchmark::State& state)
{
    int a = socket(AF_INET, SOCK_DGRAM, 0);
    int b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addrA{};
    addrA.sin_family = AF_INET;
    addrA.sin_addr.s_addr = inet_addr("127.0.0.1");
    sockaddr_in addrB = addrA;
    bind(a, reinterpret_cast<sockaddr*>(&addrA), sizeof(addrA));
    bind(b, reinterpret_cast<sockaddr*>(&addrB), sizeof(addrB));
    socklen_t length = sizeof(addrA);
    getsockname(a, reinterpret_cast<sockaddr*>(&addrA), &length);
    length = sizeof(addrB);
    getsockname(b, reinterpret_cast<sockaddr*>(&addrB), &length);
    char out[60] = {};
    char back[NET_BUFFER_SIZE];
    sockaddr_in from{};
    for (auto _ : state)
    {
        sendto(a, out, 56, 0, reinterpret_cast<sockaddr*>(&addrB), sizeof(addrB));
        socklen_t fromLength = sizeof(from);
        ssize_t got = 0;
        while ((got = recvfrom(b, back, sizeof(back), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &fromLength)) <= 0)
        {
        }
        sendto(b, back, 60, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        while ((got = recvfrom(a, back, sizeof(back), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &fromLength)) <= 0)
        {
        }
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    close(a);
    close(b);
}
BENCHMARK(BM_RawRoundTrip);
} // namespace
