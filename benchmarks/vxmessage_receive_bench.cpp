// The message system's receive path from its packet queues: a 60-byte reliable message with appended
// acknowledgements is taken from the queue, its acknowledgements applied, its sequence number checked, decoded by
// its template, handed to its handler and acknowledged; with the heap allocations counted per message.
#include "vxapr.h"
#include "vxerrorcontrol.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<uint64_t> gAllocations{0};
} // namespace

// Counts every allocation of the program; the library's operator delete frees with free, which matches.
void* operator new(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
    {
        return p;
    }
    throw std::bad_alloc();
}

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

uint32_t gHandled = 0;
void handler(VXMessageSystem* msgsys, void*)
{
    uint32_t value = 0;
    msgsys->getU32Fast(intern("TestBlock1"), intern("Test0"), value);
    gHandled += value;
}

// "TestUnencoded" with a 41-character text: 51 bytes of message, two appended acknowledgements (9 bytes).
std::vector<uint8_t> datagram(uint32_t id)
{
    std::vector<uint8_t> bytes = {0x50, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id), 0, 202,
                                  1, 0, 0, 0, 42};
    for (int i = 0; i < 41; ++i)
    {
        bytes.push_back(uint8_t('a' + i % 26));
    }
    bytes.push_back(0);
    for (uint32_t ack : {id + 1000000, id + 2000000})
    {
        bytes.push_back(uint8_t(ack >> 24));
        bytes.push_back(uint8_t(ack >> 16));
        bytes.push_back(uint8_t(ack >> 8));
        bytes.push_back(uint8_t(ack));
    }
    bytes.push_back(2);
    return bytes;
}

void BM_ReceiveFromPacketQueue(benchmark::State& state)
{
    VXError::setDefaultLevel(VXError::LEVEL_WARN);
    // The message system starts after the process's APR pool.
    vx_init_apr();
    VXMessageSystem system(VX_SOURCE_DIR "/newview/app_settings/message_template.msg", 0, 1, 0, 0, true, 5.f,
                           100.f);
    gMessageSystem = &system;
    system.setHandlerFuncFast(intern("TestUnencoded"), handler, nullptr);
    system.setMaxMessageTime(-1.f);
    system.setMaxMessageCounts(-1);

    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(peer, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t length = sizeof(addr);
    getsockname(peer, reinterpret_cast<sockaddr*>(&addr), &length);
    system.enableCircuit(VXHost(addr.sin_addr.s_addr, ntohs(addr.sin_port)), false);
    sockaddr_in to = addr;
    to.sin_port = htons(uint16_t(system.getListenPort()));

    constexpr int32_t BATCH = 200;
    uint32_t nextId = 1;
    uint64_t messages = 0;
    uint64_t allocations = 0;
    uint64_t receiveAllocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int32_t i = 0; i < BATCH; ++i)
        {
            std::vector<uint8_t> bytes = datagram(nextId++);
            sendto(peer, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        }
        system.fillPacketRings();
        uint64_t before = gAllocations.load(std::memory_order_relaxed);
        state.ResumeTiming();

        VXMessageReaderLock lock(&system);
        int32_t handled = 0;
        while (system.checkMessages(lock))
        {
            ++handled;
        }
        uint64_t received = gAllocations.load(std::memory_order_relaxed);
        system.processAcks(lock, 0.f);

        state.PauseTiming();
        receiveAllocations += received - before;
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        messages += uint64_t(handled);
        char reply[NET_BUFFER_SIZE];
        while (recv(peer, reply, sizeof(reply), MSG_DONTWAIT) > 0)
        {
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(messages));
    state.counters["allocs_per_msg"] = messages ? double(allocations) / double(messages) : 0.0;
    // Of those, the ones made while the messages were read, decoded and handled (the rest: the PacketAck sent).
    state.counters["receive_allocs_per_msg"] = messages ? double(receiveAllocations) / double(messages) : 0.0;
    benchmark::DoNotOptimize(gHandled);
    gMessageSystem = nullptr;
    close(peer);
}
BENCHMARK(BM_ReceiveFromPacketQueue)->Unit(benchmark::kMicrosecond);
} // namespace
