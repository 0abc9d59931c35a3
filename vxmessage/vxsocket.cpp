// Runtime sockets with their own pools, and the reader pipe that drains one into a buffer array.
#include "vxsocket.h"

#include "vxapr.h"
#include "vxbufferarray.h"
#include "vxerror.h"
#include "vxhost.h"
#include "vxpumpio.h"

#include <apr_errno.h>
#include <apr_network_io.h>
#include <apr_poll.h>
#include <apr_pools.h>

namespace
{
constexpr int32_t kSocketBufferSize = 40000;
// Long enough for a real server across a network, short enough that a silent one cannot hang the caller.
constexpr int64_t kConnectTimeoutMicros = 5000000;
constexpr apr_size_t kReadChunk = 1024;
} // namespace

VXSocket::VXSocket(apr_socket_t* socket, apr_pool_t* pool)
    : mSocket(socket)
    , mPool(pool)
{
}

VXSocket::~VXSocket()
{
    if (mSocket)
    {
        vx_apr_warn_status(apr_socket_close(mSocket));
        mSocket = nullptr;
    }
    if (mPool)
    {
        apr_pool_destroy(mPool);
        mPool = nullptr;
    }
}

VXSocket::ptr_t VXSocket::create(apr_pool_t* parent, EType type, uint16_t port, const char* hostname)
{
    apr_pool_t* pool = nullptr;
    if (vx_apr_warn_status(apr_pool_create_ex(&pool, parent, nullptr, nullptr)))
    {
        return ptr_t();
    }
    int socketType;
    int protocol;
    if (type == TCP_STREAM)
    {
        socketType = SOCK_STREAM;
        protocol = APR_PROTO_TCP;
    }
    else if (type == UDP_DATAGRAM)
    {
        socketType = SOCK_DGRAM;
        protocol = APR_PROTO_UDP;
    }
    else
    {
        apr_pool_destroy(pool);
        return ptr_t();
    }
    apr_socket_t* socket = nullptr;
    if (vx_apr_warn_status(apr_socket_create(&socket, APR_INET, socketType, protocol, pool)))
    {
        apr_pool_destroy(pool);
        return ptr_t();
    }
    ptr_t result(new VXSocket(socket, pool));
    if (port == 0)
    {
        result->setNonBlocking();
        return result;
    }
    apr_sockaddr_t* address = nullptr;
    if (vx_apr_warn_status(apr_sockaddr_info_get(&address, hostname, APR_UNSPEC, port, 0, pool)))
    {
        return ptr_t();
    }
    vx_apr_warn_status(apr_socket_opt_set(socket, APR_SO_REUSEADDR, 1));
    if (vx_apr_warn_status(apr_socket_bind(socket, address)))
    {
        return ptr_t();
    }
    VX_DEBUGS() << "Bound " << (type == UDP_DATAGRAM ? "udp" : "tcp") << " socket to port: " << address->port
                << VX_ENDL;
    if (type == TCP_STREAM)
    {
        VX_DEBUGS() << "Setting listen state for socket." << VX_ENDL;
        if (vx_apr_warn_status(apr_socket_listen(socket, 10)))
        {
            return ptr_t();
        }
    }
    result->mPort = port;
    result->setNonBlocking();
    return result;
}

VXSocket::ptr_t VXSocket::adopt(apr_socket_t* socket, apr_pool_t* pool)
{
    if (!socket)
    {
        return ptr_t();
    }
    ptr_t result(new VXSocket(socket, pool));
    result->setNonBlocking();
    return result;
}

bool VXSocket::connectBlocking(const VXHost& host)
{
    if (host.getAddress() == 0 || host.getPort() == 0 || !mSocket)
    {
        return false;
    }
    apr_sockaddr_t* peer = nullptr;
    if (vx_apr_warn_status(apr_sockaddr_info_get(&peer, host.getAddressText().c_str(), APR_UNSPEC,
                                                 apr_port_t(host.getPort()), 0, mPool)))
    {
        return false;
    }
    setBlocking(kConnectTimeoutMicros);
    if (vx_apr_warn_status(apr_socket_connect(mSocket, peer)))
    {
        return false;
    }
    setNonBlocking();
    return true;
}

void VXSocket::setBlocking(int64_t timeoutMicros)
{
    vx_apr_warn_status(apr_socket_timeout_set(mSocket, timeoutMicros));
    // The runtime waits out a time-out only on a non-blocking descriptor (it polls when a call would block);
    // switching the descriptor to blocking would make every call wait without limit.
    vx_apr_warn_status(apr_socket_opt_set(mSocket, APR_SO_NONBLOCK, timeoutMicros > 0 ? 1 : 0));
    vx_apr_warn_status(apr_socket_opt_set(mSocket, APR_SO_SNDBUF, kSocketBufferSize));
    vx_apr_warn_status(apr_socket_opt_set(mSocket, APR_SO_RCVBUF, kSocketBufferSize));
}

void VXSocket::setNonBlocking()
{
    vx_apr_warn_status(apr_socket_timeout_set(mSocket, 0));
    vx_apr_warn_status(apr_socket_opt_set(mSocket, APR_SO_NONBLOCK, 1));
    vx_apr_warn_status(apr_socket_opt_set(mSocket, APR_SO_SNDBUF, kSocketBufferSize));
    vx_apr_warn_status(apr_socket_opt_set(mSocket, APR_SO_RCVBUF, kSocketBufferSize));
}

VXIOSocketReader::VXIOSocketReader(VXSocket::ptr_t source)
    : mSource(std::move(source))
{
}

VXIOPipe::PipeStatus VXIOSocketReader::process_impl(const VXChannelPair& channels, buffer_ptr_t& buffer, bool& eos,
                                                    VXSD& context, VXPumpIO* pump)
{
    if (!mSource)
    {
        return STATUS_PRECONDITION_NOT_MET;
    }
    if (!mInitialized)
    {
        mInitialized = true;
        if (pump)
        {
            VX_DEBUGS() << "Initializing poll descriptor for VXIOSocketReader." << VX_ENDL;
            apr_pollfd_t poll{};
            poll.p = nullptr;
            poll.desc_type = APR_POLL_SOCKET;
            poll.reqevents = APR_POLLIN;
            poll.desc.s = mSource->getSocket();
            poll.client_data = nullptr;
            pump->setConditional(this, &poll);
        }
    }
    // Drains everything that has arrived in one call: the socket never blocks, and the chain runs again
    // only when the poll says there is more.
    char read[kReadChunk];
    apr_size_t length;
    apr_status_t status;
    do
    {
        length = kReadChunk;
        status = apr_socket_recv(mSource->getSocket(), read, &length);
        buffer->appendBytes(channels.out(), reinterpret_cast<const uint8_t*>(read), int32_t(length));
    } while (status == APR_SUCCESS && length == kReadChunk);

    VX_DEBUGS() << "socket read status: " << status << VX_ENDL;
    if (APR_STATUS_IS_EAGAIN(status))
    {
        return STATUS_OK;
    }
    if (APR_STATUS_IS_EOF(status))
    {
        if (pump)
        {
            pump->setConditional(this, nullptr);
        }
        eos = true;
        return STATUS_DONE;
    }
    if (status == APR_SUCCESS)
    {
        return STATUS_OK;
    }
    vx_apr_warn_status(status);
    return STATUS_ERROR;
}
