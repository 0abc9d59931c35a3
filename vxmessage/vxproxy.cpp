// SOCKS 5 client handshake (RFC 1928, RFC 1929 credentials), the relayed-datagram header, and the HTTP proxy
// options applied to transfers.
#include "vxproxy.h"

#include "vxapr.h"
#include "vxerror.h"

#include <apr_errno.h>
#include <apr_network_io.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t kSocksVersion = 0x05;
constexpr uint8_t kMethodNone = 0x00;
constexpr uint8_t kMethodPassword = 0x02;
constexpr uint8_t kMethodNoneAcceptable = 0xff;
constexpr uint8_t kPasswordVersion = 0x01;
constexpr uint8_t kCommandUdpAssociate = 0x03;
constexpr uint8_t kAddressIPv4 = 0x01;
constexpr int64_t kHandshakeTimeoutMicros = 100000;

std::string aprText(apr_status_t status)
{
    char text[256] = {};
    apr_strerror(status, text, sizeof(text) - 1);
    return text;
}

void checkCurl(CURLcode code, CURLoption option)
{
    if (code != CURLE_OK)
    {
        VX_WARNS("Proxy") << "curl_easy_setopt of option " << int(option) << " failed: " << curl_easy_strerror(code)
                          << VX_ENDL;
    }
}
} // namespace

bool VXProxy::sUdpRelayEnabled = false;
std::atomic<VXProxy*> VXProxy::sInstance{nullptr};

size_t vx_socks5_wrap_datagram(const uint8_t* payload, size_t size, uint32_t address, uint16_t port, uint8_t* out,
                               size_t capacity)
{
    if (!out || capacity < VX_SOCKS5_UDP_HEADER_SIZE || size > capacity - VX_SOCKS5_UDP_HEADER_SIZE ||
        (size && !payload))
    {
        return 0;
    }
    out[0] = 0;
    out[1] = 0;
    out[2] = 0;
    out[3] = kAddressIPv4;
    std::memcpy(out + 4, &address, 4);
    out[8] = uint8_t(port >> 8);
    out[9] = uint8_t(port & 0xff);
    if (size)
    {
        std::memmove(out + VX_SOCKS5_UDP_HEADER_SIZE, payload, size);
    }
    return size + VX_SOCKS5_UDP_HEADER_SIZE;
}

bool vx_socks5_unwrap_datagram(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort,
                               uint32_t relayAddress, uint16_t relayPort, VXSocks5Datagram& datagram)
{
    // Anyone can send to our UDP port: only the relay may speak for another peer.
    if (fromAddress != relayAddress || fromPort != relayPort)
    {
        return false;
    }
    if (!data || size <= VX_SOCKS5_UDP_HEADER_SIZE)
    {
        return false;
    }
    // Fragments cannot be reassembled here (RFC 1928 asks to drop them), and only IPv4 peers fit the layout.
    if (data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != kAddressIPv4)
    {
        return false;
    }
    std::memcpy(&datagram.address, data + 4, 4);
    datagram.port = uint16_t((data[8] << 8) | data[9]);
    datagram.payload = data + VX_SOCKS5_UDP_HEADER_SIZE;
    datagram.size = size - VX_SOCKS5_UDP_HEADER_SIZE;
    return true;
}

int32_t tcp_blocking_handshake(VXSocket::ptr_t channel, const char* out, int32_t outLength, char* in,
                               int32_t inLength)
{
    if (!channel || !channel->getSocket())
    {
        return -1;
    }
    apr_socket_t* socket = channel->getSocket();
    channel->useBlockingMode(kHandshakeTimeoutMicros);

    int32_t result = APR_SUCCESS;
    apr_size_t sent = apr_size_t(outLength);
    apr_status_t status = apr_socket_send(socket, out, &sent);
    if (status != APR_SUCCESS)
    {
        VX_WARNS("Proxy") << "Error sending data to proxy control channel, status: " << status << " "
                          << aprText(status) << VX_ENDL;
        vx_apr_warn_status(status);
        result = status;
    }
    else if (sent != apr_size_t(outLength))
    {
        VX_WARNS("Proxy") << "Incorrect data length sent. Expected: " << outLength << " Sent: " << sent << VX_ENDL;
        result = -1;
    }
    else
    {
        // A reply may arrive in pieces; each wait is bounded by the socket's time-out.
        apr_size_t received = 0;
        while (received < apr_size_t(inLength))
        {
            apr_size_t length = apr_size_t(inLength) - received;
            status = apr_socket_recv(socket, in + received, &length);
            received += length;
            if (status != APR_SUCCESS || length == 0)
            {
                break;
            }
        }
        if (received == 0 && status != APR_SUCCESS && !APR_STATUS_IS_EOF(status))
        {
            VX_WARNS("Proxy") << "Error receiving data from proxy control channel, status: " << status << " "
                              << aprText(status) << VX_ENDL;
            vx_apr_warn_status(status);
            result = status;
        }
        else if (received < apr_size_t(inLength))
        {
            VX_WARNS("Proxy") << "Incorrect data length received. Expected: " << inLength
                              << " Received: " << received << VX_ENDL;
            result = -1;
        }
    }
    channel->useNonBlockingMode();
    return result;
}

void tcp_close_channel(VXSocket::ptr_t* channel)
{
    VX_DEBUGS("Proxy") << "Resetting proxy VXSocket handle, use_count == " << channel->use_count() << VX_ENDL;
    channel->reset();
}

VXProxy::VXProxy() = default;

void VXProxy::initSingleton()
{
    sInstance = this;
}

VXProxy::~VXProxy()
{
    if (vx_apr_initialized())
    {
        stopProxy();
        mHttpProxyEnabled = false;
    }
    sInstance = nullptr;
}

void VXProxy::cleanupClass()
{
    if (!instanceExists())
    {
        return;
    }
    getInstance()->stopProxy();
    deleteSingleton();
}

const char* VXProxy::statusName(int32_t status)
{
    switch (status)
    {
    case SOCKS_OK:
        return "SOCKS_OK";
    case SOCKS_CONNECT_ERROR:
        return "SOCKS_CONNECT_ERROR";
    case SOCKS_NOT_PERMITTED:
        return "SOCKS_NOT_PERMITTED";
    case SOCKS_NOT_ACCEPTABLE:
        return "SOCKS_NOT_ACCEPTABLE";
    case SOCKS_AUTH_FAIL:
        return "SOCKS_AUTH_FAIL";
    case SOCKS_UDP_FWD_NOT_GRANTED:
        return "SOCKS_UDP_FWD_NOT_GRANTED";
    case SOCKS_HOST_CONNECT_FAILED:
        return "SOCKS_HOST_CONNECT_FAILED";
    case SOCKS_INVALID_HOST:
        return "SOCKS_INVALID_HOST";
    default:
        return "";
    }
}

int32_t VXProxy::startProxy(const VXHost& server)
{
    if (!server.isValid())
    {
        return SOCKS_INVALID_HOST;
    }
    mSocksServerHost = server;
    stopProxy();

    VXSocket::ptr_t channel = VXSocket::create(nullptr, VXSocket::TCP_STREAM, 0);
    if (channel && !channel->connectBlocking(server))
    {
        tcp_close_channel(&channel);
    }
    mControlChannel = channel;
    if (!mControlChannel)
    {
        return SOCKS_HOST_CONNECT_FAILED;
    }
    const int32_t status = proxyHandshake(server);
    if (status != SOCKS_OK)
    {
        stopProxy();
    }
    else
    {
        sUdpRelayEnabled = true;
    }
    return status;
}

int32_t VXProxy::proxyHandshake(const VXHost& server)
{
    int32_t method;
    {
        VXMutexScopedLock lock(&mProxyMutex);
        method = mAuthMethod;
    }
    const auto fail = [this](const std::string& warning, int32_t status)
    {
        VX_WARNS("Proxy") << warning << VX_ENDL;
        stopProxy();
        return status;
    };

    const char greeting[3] = {char(kSocksVersion), 1, char(uint8_t(method))};
    char selection[2] = {};
    int32_t result = tcp_blocking_handshake(mControlChannel, greeting, 3, selection, 2);
    if (result != 0)
    {
        return fail("SOCKS authentication request failed, error on TCP control channel : " + std::to_string(result),
                    SOCKS_CONNECT_ERROR);
    }
    if (uint8_t(selection[1]) == kMethodNoneAcceptable)
    {
        return fail("SOCKS 5 server refused all our authentication methods.", SOCKS_NOT_ACCEPTABLE);
    }

    if (uint8_t(selection[1]) == kMethodPassword)
    {
        std::string user;
        std::string password;
        {
            VXMutexScopedLock lock(&mProxyMutex);
            user = mSocksUserName;
            password = mSocksPassword;
        }
        // setAuthPassword keeps both within 255 bytes; a server may select this method without our asking, and
        // then gets whatever is stored (possibly empty).
        std::string request;
        request.reserve(user.size() + password.size() + 3);
        request.push_back(char(kPasswordVersion));
        request.push_back(char(uint8_t(user.size())));
        request += user;
        request.push_back(char(uint8_t(password.size())));
        request += password;
        char reply[2] = {};
        result = tcp_blocking_handshake(mControlChannel, request.data(), int32_t(request.size()), reply, 2);
        // The request held the password: wipe the copy before it is released.
        std::fill(request.begin(), request.end(), '\0');
        std::fill(password.begin(), password.end(), '\0');
        if (result != 0)
        {
            return fail("SOCKS authentication failed, error on TCP control channel : " + std::to_string(result),
                        SOCKS_CONNECT_ERROR);
        }
        if (reply[1] != 0)
        {
            return fail("SOCKS authentication failed", SOCKS_AUTH_FAIL);
        }
    }

    const char associate[10] = {char(kSocksVersion), char(kCommandUdpAssociate), 0, char(kAddressIPv4), 0, 0, 0, 0,
                                0, 0};
    uint8_t reply[10] = {};
    result = tcp_blocking_handshake(mControlChannel, associate, 10, reinterpret_cast<char*>(reply), 10);
    if (result != 0)
    {
        return fail("SOCKS connect request failed, error on TCP control channel : " + std::to_string(result),
                    SOCKS_CONNECT_ERROR);
    }
    if (reply[1] != 0)
    {
        return fail("Connection to SOCKS 5 server failed, UDP forward request not granted",
                    SOCKS_UDP_FWD_NOT_GRANTED);
    }
    // The bound port sits at bytes 8 and 9 only for an IPv4 reply; any other form would give a wrong relay.
    if (reply[3] != kAddressIPv4)
    {
        return fail("SOCKS 5 server replied with an address type other than IPv4: " + std::to_string(reply[3]),
                    SOCKS_CONNECT_ERROR);
    }
    mUdpRelayHost.set(server.getAddress(), uint32_t((reply[8] << 8) | reply[9]));
    VX_INFOS("Proxy") << "SOCKS 5 UDP proxy connected on " << mUdpRelayHost << VX_ENDL;
    return SOCKS_OK;
}

void VXProxy::stopProxy()
{
    sUdpRelayEnabled = false;
    {
        VXMutexScopedLock lock(&mProxyMutex);
        if (mHttpProxyType == HTTP_PROXY_SOCKS)
        {
            mHttpProxyEnabled = false;
        }
    }
    if (mControlChannel)
    {
        tcp_close_channel(&mControlChannel);
    }
}

bool VXProxy::enableHTTPProxy(const VXHost& proxy, VXHttpProxyType type)
{
    if (!proxy.isValid())
    {
        VX_WARNS("Proxy") << "Invalid SOCKS 5 Server" << VX_ENDL;
        return false;
    }
    VXMutexScopedLock lock(&mProxyMutex);
    mHttpProxyHost = proxy;
    mHttpProxyType = type;
    mHttpProxyEnabled = true;
    return true;
}

void VXProxy::disableHTTPProxy()
{
    VXMutexScopedLock lock(&mProxyMutex);
    mHttpProxyEnabled = false;
}

void VXProxy::setAuthNone()
{
    VXMutexScopedLock lock(&mProxyMutex);
    mAuthMethod = kMethodNone;
}

bool VXProxy::setAuthPassword(const std::string& username, const std::string& password)
{
    if (username.empty() || username.size() > 255 || password.empty() || password.size() > 255)
    {
        VX_WARNS("Proxy") << "Invalid SOCKS 5 password or username length." << VX_ENDL;
        return false;
    }
    VXMutexScopedLock lock(&mProxyMutex);
    mAuthMethod = kMethodPassword;
    mSocksUserName = username;
    mSocksPassword = password;
    return true;
}

std::string VXProxy::getSocksUserName()
{
    VXMutexScopedLock lock(&mProxyMutex);
    return mSocksUserName;
}

std::string VXProxy::getSocksPassword()
{
    VXMutexScopedLock lock(&mProxyMutex);
    return mSocksPassword;
}

int32_t VXProxy::getAuthMethod()
{
    VXMutexScopedLock lock(&mProxyMutex);
    return mAuthMethod;
}

size_t VXProxy::wrapUdpDatagram(const uint8_t* payload, size_t size, const VXHost& destination, uint8_t* out,
                                size_t capacity) const
{
    return vx_socks5_wrap_datagram(payload, size, destination.getAddress(), uint16_t(destination.getPort()), out,
                                   capacity);
}

bool VXProxy::unwrapUdpDatagram(const uint8_t* data, size_t size, const VXHost& sender,
                                VXSocks5Datagram& datagram) const
{
    return vx_socks5_unwrap_datagram(data, size, sender.getAddress(), uint16_t(sender.getPort()),
                                     mUdpRelayHost.getAddress(), uint16_t(mUdpRelayHost.getPort()), datagram);
}

void VXProxy::applyProxySettings(CURL* handle)
{
    VXProxy* proxy = sInstance.load();
    if (!handle || !proxy || !proxy->mHttpProxyEnabled)
    {
        return;
    }
    VXMutexScopedLock lock(&proxy->mProxyMutex);
    if (!proxy->mHttpProxyEnabled)
    {
        return;
    }
    const std::string host = proxy->mHttpProxyHost.getAddressText();
    checkCurl(curl_easy_setopt(handle, CURLOPT_PROXY, host.c_str()), CURLOPT_PROXY);
    checkCurl(curl_easy_setopt(handle, CURLOPT_PROXYPORT, long(proxy->mHttpProxyHost.getPort())), CURLOPT_PROXYPORT);
    if (proxy->mHttpProxyType == HTTP_PROXY_WEB)
    {
        checkCurl(curl_easy_setopt(handle, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP)), CURLOPT_PROXYTYPE);
    }
    else
    {
        checkCurl(curl_easy_setopt(handle, CURLOPT_PROXYTYPE, long(CURLPROXY_SOCKS5)), CURLOPT_PROXYTYPE);
        if (proxy->mAuthMethod == kMethodPassword)
        {
            // Name and password go separately, so a colon in either cannot shift the split between them.
            checkCurl(curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxy->mSocksUserName.c_str()),
                      CURLOPT_PROXYUSERNAME);
            checkCurl(curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxy->mSocksPassword.c_str()),
                      CURLOPT_PROXYPASSWORD);
        }
    }
}
