// VXProxy: the viewer's proxy configuration, the SOCKS 5 handshake that opens a UDP relay, the wrapping of
// relayed datagrams, and the proxy options set on HTTP transfers.
#pragma once

#include "vxhost.h"
#include "vxmutex.h"
#include "vxsingleton.h"
#include "vxsocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The easy handle of the HTTP transfer library, as that library declares it.
typedef void CURL;

enum VXHttpProxyType
{
    HTTP_PROXY_SOCKS = 0,
    HTTP_PROXY_WEB = 1
};

// Results of the SOCKS operations; the names are the keys under which start-up reports them.
enum VXSocksStatus
{
    SOCKS_OK = 0,
    SOCKS_CONNECT_ERROR = -1,
    SOCKS_NOT_PERMITTED = -2,
    SOCKS_NOT_ACCEPTABLE = -3,
    SOCKS_AUTH_FAIL = -4,
    SOCKS_UDP_FWD_NOT_GRANTED = -5,
    SOCKS_HOST_CONNECT_FAILED = -6,
    SOCKS_INVALID_HOST = -7
};

// The SOCKS 5 UDP request header that prefixes every relayed datagram: reserved (2), fragment (1), address
// type (1), IPv4 address (4), port (2, big-endian).
constexpr size_t VX_SOCKS5_UDP_HEADER_SIZE = 10;

// A datagram received from the relay, with the peer it came from. payload points into the received bytes.
struct VXSocks5Datagram
{
    uint32_t address = 0; // network byte order
    uint16_t port = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

// Writes the header for the destination (address in network order, port in host order) followed by the
// payload; returns the bytes written, or 0 when out cannot hold them.
size_t vx_socks5_wrap_datagram(const uint8_t* payload, size_t size, uint32_t address, uint16_t port, uint8_t* out,
                               size_t capacity);
// Accepts only a datagram that came from the relay itself, is longer than the header, is not a fragment and
// names an IPv4 peer. Reads nothing outside data[0, size).
bool vx_socks5_unwrap_datagram(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort,
                               uint32_t relayAddress, uint16_t relayPort, VXSocks5Datagram& datagram);

// One exchange on the control channel in blocking mode: sends all of out, then reads exactly inLength bytes.
// 0 on success, the runtime's status on a failed send or receive, -1 on a short send or receive.
int32_t tcp_blocking_handshake(VXSocket::ptr_t channel, const char* out, int32_t outLength, char* in,
                               int32_t inLength);
void tcp_close_channel(VXSocket::ptr_t* channel);

class VXProxy : public VXSingleton<VXProxy>
{
    VX_SINGLETON(VXProxy);

public:
    // Ends any earlier relay, connects to the SOCKS 5 server and asks it for a UDP association.
    int32_t startProxy(const VXHost& server);
    void stopProxy();

    // False (changing nothing) for a host without address or port.
    bool enableHTTPProxy(const VXHost& proxy, VXHttpProxyType type);
    void disableHTTPProxy();
    bool isHTTPProxyEnabled() const { return mHttpProxyEnabled; }

    void setAuthNone();
    // Both 1 to 255 bytes; false (changing nothing) otherwise. The password is never written to the log.
    bool setAuthPassword(const std::string& username, const std::string& password);
    std::string getSocksUserName();
    std::string getSocksPassword();
    int32_t getAuthMethod();

    static bool isUdpRelayEnabled() { return sUdpRelayEnabled; }
    const VXHost& getUdpRelayHost() const { return mUdpRelayHost; }

    // The datagram for the destination wrapped for the relay (see vx_socks5_wrap_datagram).
    size_t wrapUdpDatagram(const uint8_t* payload, size_t size, const VXHost& destination, uint8_t* out,
                           size_t capacity) const;
    // A datagram received from the sender unwrapped, when the sender is the current relay.
    bool unwrapUdpDatagram(const uint8_t* data, size_t size, const VXHost& sender, VXSocks5Datagram& datagram) const;

    // Called by the HTTP layer while it prepares a transfer that uses the application proxy; touches the
    // handle only while the HTTP proxy is enabled. Safe on the HTTP service thread.
    static void applyProxySettings(CURL* handle);
    static void cleanupClass();
    static const char* statusName(int32_t status);

private:
    VXProxy();
    ~VXProxy() override;
    void initSingleton() override;

    int32_t proxyHandshake(const VXHost& server);

    static bool sUdpRelayEnabled;
    static std::atomic<VXProxy*> sInstance;

    std::atomic<bool> mHttpProxyEnabled{false};
    VXMutex mProxyMutex;
    VXHost mUdpRelayHost;
    VXHost mSocksServerHost;
    VXSocket::ptr_t mControlChannel;
    VXHost mHttpProxyHost;
    VXHttpProxyType mHttpProxyType = HTTP_PROXY_SOCKS;
    int32_t mAuthMethod = 0;
    std::string mSocksUserName;
    std::string mSocksPassword;
};
