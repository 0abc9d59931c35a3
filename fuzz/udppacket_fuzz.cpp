// Feeds arbitrary datagrams to the message system's receive path over loopback: through the packet queues
// (appended acknowledgements and sequence checks on filing) and the receive loop (header checks, zero-code
// expansion, template decode and the system's own handlers), then one acknowledgement pass.
#include "vxapr.h"
#include "vxerrorcontrol.h"
#include "vxmessagesystem.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct Harness
{
    Harness()
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_ERROR);
        // The message system starts only after the process's APR pool exists.
        vx_init_apr();
        mSystem = new VXMessageSystem(VX_SOURCE_DIR "/newview/app_settings/message_template.msg", 0, 1, 0, 0, true,
                                      5.f, 100.f);
        if (!mSystem->isOK())
        {
            std::abort();
        }
        gMessageSystem = mSystem;
        mSystem->registerSystemHandlers();
        // Unprotected: every sender gets a circuit, so every message reaches its decoder and handler.
        mSystem->setProtection(false);

        mPeer = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(mPeer, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        fcntl(mPeer, F_SETFL, O_NONBLOCK);
        mTo.sin_family = AF_INET;
        mTo.sin_addr.s_addr = addr.sin_addr.s_addr;
        mTo.sin_port = htons(uint16_t(mSystem->getListenPort()));
    }

    VXMessageSystem* mSystem;
    int mPeer = -1;
    sockaddr_in mTo{};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    if (size == 0 || size > size_t(NET_BUFFER_SIZE))
    {
        return 0;
    }
    VXMessageSystem* system = harness.mSystem;
    // Loopback delivery is immediate: the datagram is waiting when sendto returns. Half the inputs go through
    // the packet queues, the others straight from the socket.
    sendto(harness.mPeer, data, size, 0, reinterpret_cast<sockaddr*>(&harness.mTo), sizeof(harness.mTo));
    if (data[0] & 1)
    {
        system->fillPacketRings();
    }
    {
        VXMessageReaderLock lock(system);
        int32_t handled = 0;
        while (system->checkMessages(lock))
        {
            if (++handled > 1)
            {
                std::abort();
            }
        }
        system->processAcks(lock, 0.f);
    }
    if (system->getPacketRingLoad() != 0.f)
    {
        std::abort();
    }
    // Whatever the system answered (acknowledgements, pings, denials) is read and dropped.
    char reply[NET_BUFFER_SIZE];
    while (recv(harness.mPeer, reply, sizeof(reply), 0) > 0)
    {
    }
    return 0;
}
