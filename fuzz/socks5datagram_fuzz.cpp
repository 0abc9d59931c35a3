// Feeds arbitrary datagrams, as if received from the SOCKS 5 relay, to the unwrapping of relayed datagrams;
// whatever is accepted must lie inside the received bytes, and wrapping it again must give the same bytes.
#include "vxproxy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192 + VX_SOCKS5_UDP_HEADER_SIZE)
    {
        return 0;
    }
    // A copy of exactly the input's length, so any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint32_t relay = 0x0100007f;
    VXSocks5Datagram datagram;
    if (!vx_socks5_unwrap_datagram(bytes.data(), bytes.size(), relay, 1080, relay, 1080, datagram))
    {
        return 0;
    }
    if (datagram.payload < bytes.data() || datagram.payload + datagram.size != bytes.data() + bytes.size())
    {
        std::abort();
    }
    std::vector<uint8_t> again(size);
    if (vx_socks5_wrap_datagram(datagram.payload, datagram.size, datagram.address, datagram.port, again.data(),
                                again.size()) != size ||
        std::memcmp(again.data(), bytes.data(), size) != 0)
    {
        std::abort();
    }
    return 0;
}
