// The message system's UDP socket, address conversions and name look-ups on POSIX sockets.
#include "vxnet.h"

#include "vxerror.h"
#include "vxhost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int32_t RECEIVE_BUFFER_SIZE = 800000;
constexpr int32_t SEND_BUFFER_SIZE = 200000;
constexpr int32_t PORT_DISCOVERY_RANGE_MIN = 13000;
constexpr int32_t PORT_DISCOVERY_RANGE_MAX = PORT_DISCOVERY_RANGE_MIN + 50;

// Process-wide socket state, used from the main thread only.
sockaddr_in gLastSource{};
sockaddr_in gSendDestination{};
char gAddressText[17];

bool bind_port(int32_t sock, int32_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    return bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}
} // namespace

int32_t start_net(int32_t& socketOut, int32_t& port)
{
    int32_t sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
    {
        int32_t err = errno;
        VX_WARNS("AppInit") << "socket() failed, err " << err << VX_ENDL;
        return NET_ERR_SOCKET;
    }

    VX_DEBUGS("AppInit") << "attempting to connect on port " << port << VX_ENDL;
    if (!bind_port(sock, port))
    {
        int32_t err = errno;
        if (err != EADDRINUSE)
        {
            char text[80];
            snprintf(text, sizeof(text), "bind() port: %d failed, Err: %d\n", port, err);
            VX_WARNS("AppInit") << text << VX_ENDL;
            close(sock);
            return NET_ERR_BIND;
        }
        bool bound = false;
        for (int32_t attempt = PORT_DISCOVERY_RANGE_MIN; attempt <= PORT_DISCOVERY_RANGE_MAX; ++attempt)
        {
            VX_DEBUGS("AppInit") << "trying port " << attempt << VX_ENDL;
            if (bind_port(sock, attempt))
            {
                bound = true;
                break;
            }
            if (errno != EADDRINUSE)
            {
                break;
            }
        }
        if (!bound)
        {
            VX_WARNS("AppInit") << "startNet() : Couldn't find available network port." << VX_ENDL;
            close(sock);
            return NET_ERR_NO_PORT;
        }
    }

    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port = ntohs(bound.sin_port);
    VX_INFOS("AppInit") << "connected on port " << port << VX_ENDL;

    int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0)
    {
        printf("Failed to set socket non-blocking, Err: %d\n", errno);
    }

    int size = RECEIVE_BUFFER_SIZE;
    if (setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0)
    {
        VX_INFOS("AppInit") << "Can't set receive buffer size!" << VX_ENDL;
    }
    size = SEND_BUFFER_SIZE;
    if (setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0)
    {
        VX_INFOS("AppInit") << "Can't set send buffer size!" << VX_ENDL;
    }
    int receiveSize = 0;
    int sendSize = 0;
    socklen_t optLength = sizeof(int);
    getsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receiveSize, &optLength);
    optLength = sizeof(int);
    getsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendSize, &optLength);
    VX_DEBUGS("AppInit") << "startNet - receive buffer size : " << receiveSize << VX_ENDL;
    VX_DEBUGS("AppInit") << "startNet - send buffer size    : " << sendSize << VX_ENDL;

    socketOut = sock;
    return NET_OK;
}

void stop_net(int32_t socket)
{
    if (socket >= 0)
    {
        shutdown(socket, SHUT_RDWR);
        close(socket);
    }
}

int32_t receive_packet(int32_t socket, char* receiveBuffer)
{
    socklen_t length = sizeof(gLastSource);
    ssize_t size = recvfrom(socket, receiveBuffer, NET_BUFFER_SIZE, 0, reinterpret_cast<sockaddr*>(&gLastSource),
                            &length);
    if (size < 0)
    {
        int32_t err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK || err == ECONNRESET || err == ECONNREFUSED || err == EINTR)
        {
            return 0;
        }
        VX_INFOS() << "receive_packet() failed, Error: " << err << VX_ENDL;
        return -1;
    }
    return int32_t(size);
}

VXHost get_last_sender()
{
    return VXHost(gLastSource.sin_addr.s_addr, ntohs(gLastSource.sin_port));
}

bool send_packet(int32_t socket, const char* sendBuffer, int32_t size, uint32_t recipient, int32_t port)
{
    gSendDestination.sin_family = AF_INET;
    gSendDestination.sin_addr.s_addr = recipient;
    gSendDestination.sin_port = htons(uint16_t(port));
    for (;;)
    {
        ssize_t sent = sendto(socket, sendBuffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&gSendDestination),
                              sizeof(gSendDestination));
        if (sent >= 0)
        {
            return true;
        }
        int32_t err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
        {
            continue;
        }
        if (err == ECONNRESET || err == ECONNREFUSED)
        {
            return true;
        }
        VX_INFOS() << "sendto() failed to " << ip_u32_to_string(recipient) << ":" << port << ", Error " << err
                   << VX_ENDL;
        return false;
    }
}

uint32_t ip_string_to_u32(const char* ipString)
{
    // inet_addr keeps the classic forms (a, a.b, a.b.c) that peers and settings may hold.
    in_addr_t ip = inet_addr(ipString ? ipString : "");
    if (ip == INADDR_NONE && (!ipString || strcmp(ipString, "255.255.255.255") != 0))
    {
        VX_WARNS() << "ip_string_to_u32() failed, Error: Invalid IP string '" << (ipString ? ipString : "") << "'"
                   << VX_ENDL;
        return 0;
    }
    return ip;
}

char* ip_u32_to_string_buf(uint32_t ip, char* buffer)
{
    in_addr addr{};
    addr.s_addr = ip;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &addr, text, sizeof(text)))
    {
        return nullptr;
    }
    strncpy(buffer, text, 16);
    buffer[16] = '\0';
    return buffer;
}

char* ip_u32_to_string(uint32_t ip)
{
    if (!ip_u32_to_string_buf(ip, gAddressText))
    {
        strcpy(gAddressText, "(bad IP addr)");
    }
    return gAddressText;
}

int32_t net_host_name_for_address(uint32_t ip, std::string& name)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = ip;
    char host[NI_MAXHOST];
    int rc = getnameinfo(reinterpret_cast<sockaddr*>(&addr), sizeof(addr), host, sizeof(host), nullptr, 0,
                         NI_NAMEREQD);
    if (rc != 0)
    {
        return rc;
    }
    name = host;
    return 0;
}

int32_t net_address_for_host_name(const std::string& name, uint32_t& ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0)
    {
        return rc;
    }
    int32_t result = EAI_NODATA;
    for (addrinfo* entry = found; entry; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET)
        {
            ip = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            result = 0;
            break;
        }
    }
    freeaddrinfo(found);
    return result;
}

bool net_error_is_not_found(int32_t code)
{
    return code == EAI_NONAME || code == EAI_NODATA || code == EAI_ADDRFAMILY;
}

bool net_error_is_try_again(int32_t code)
{
    return code == EAI_AGAIN;
}

bool net_error_is_unrecoverable(int32_t code)
{
    return code == EAI_FAIL;
}
