// VXSocket, a TCP or UDP socket of the portable runtime with a pool of its own, and VXIOSocketReader, the pipe
// that drains a socket into its chain's buffer array.
#pragma once

#include "vxiopipe.h"

#include <cstdint>
#include <memory>

struct apr_pool_t;
struct apr_socket_t;

class VXHost;

class VXSocket
{
public:
    typedef std::shared_ptr<VXSocket> ptr_t;

    enum EType
    {
        TCP_STREAM = 0,
        UDP_DATAGRAM = 1
    };

    // A socket in a new pool under the parent (a top-level pool without one). Port 0 neither binds nor
    // listens; otherwise the socket is bound to the host name and port, and a stream socket listens. Always
    // left non-blocking. Empty on any failure, leaving no socket or pool behind.
    static ptr_t create(apr_pool_t* pool, EType type, uint16_t port = 0, const char* hostname = "0.0.0.0");
    // Takes ownership of an accepted socket and its pool; empty without a socket.
    static ptr_t adopt(apr_socket_t* socket, apr_pool_t* pool);

    ~VXSocket();
    VXSocket(const VXSocket&) = delete;
    VXSocket& operator=(const VXSocket&) = delete;

    // Connects with a bounded time-out, then returns to non-blocking mode. False without address, port or
    // socket, or when resolution or the connection fails.
    bool connectBlocking(const VXHost& host);

    void setBlocking(int64_t timeoutMicros);
    void setNonBlocking();
    // The names the proxy and the voice client call them by.
    void useBlockingMode(int64_t timeoutMicros) { setBlocking(timeoutMicros); }
    void useNonBlockingMode() { setNonBlocking(); }

    apr_socket_t* getSocket() const { return mSocket; }
    uint16_t getPort() const { return mPort; }

private:
    VXSocket(apr_socket_t* socket, apr_pool_t* pool);

    apr_socket_t* mSocket;
    apr_pool_t* mPool;
    uint16_t mPort = 0;
};

class VXIOSocketReader : public VXIOPipe
{
public:
    explicit VXIOSocketReader(VXSocket::ptr_t source);

protected:
    ~VXIOSocketReader() override = default;
    PipeStatus process_impl(const VXChannelPair& channels, buffer_ptr_t& buffer, bool& eos, VXSD& context,
                            VXPumpIO* pump) override;

private:
    VXSocket::ptr_t mSource;
    bool mInitialized = false;
};
