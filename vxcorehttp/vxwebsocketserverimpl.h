// The WebSocket library's server endpoint behind a boundary of standard types only: the library is built in
// one source file of its own (it does not compile in the language version of the rest of the tree).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What the endpoint needs of the server that owns it; every call comes on the server's I/O thread.
class WSServerImplOwner
{
public:
    virtual ~WSServerImplOwner() = default;
    virtual const std::string& implName() const = 0;
    virtual bool implStopRequested() const = 0;
    virtual bool implValidateOrigin(const std::string& origin) = 0;
    virtual void implOpen(const std::weak_ptr<void>& handle) = 0;
    virtual void implClose(const std::weak_ptr<void>& handle) = 0;
    virtual bool implHasConnection(const std::weak_ptr<void>& handle) = 0;
    virtual void implMessage(const std::weak_ptr<void>& handle, const std::string& text) = 0;
};

// Log levels of wsLog, the same as the logging library's.
enum class WSLogLevel
{
    DEBUG,
    INFO,
    WARN,
    FATAL
};
// Writes one line with the "WebSocket" tag (defined beside the server, outside the library's file).
void wsLog(WSLogLevel level, const std::string& text);

class Server_impl
{
public:
    // Largest text message accepted from a peer; a longer one closes the connection (status 1009).
    static constexpr size_t MAX_MESSAGE_SIZE = 4 * 1024 * 1024;

    Server_impl(WSServerImplOwner* owner, uint16_t port, bool localOnly);
    ~Server_impl();
    Server_impl(const Server_impl&) = delete;
    Server_impl& operator=(const Server_impl&) = delete;

    // Creates the I/O context and opens the listening socket.
    void init();
    // Accepts and serves connections until stopped; false when accepting or the loop failed.
    bool start();
    // Closes the listener and ends the event loop; callable from any thread.
    void stop();

    // The port actually listened on (the one given, or the one the system chose for 0); 0 without listener.
    uint16_t getListeningPort() const;

    // Operations on one connection, from any thread. On failure error receives the line to log after the
    // server's name, such as " failed to send message: " and the library's text.
    bool closeConnection(const std::weak_ptr<void>& handle, uint16_t code, const std::string& reason,
                         std::string& error);
    bool send(const std::weak_ptr<void>& handle, const std::string& text, std::string& error);
    // 0 connecting, 1 open, 2 closing, 3 closed (also for a handle the library no longer knows).
    int getState(const std::weak_ptr<void>& handle, std::string& error);

private:
    struct Endpoint;
    bool onValidate(const std::weak_ptr<void>& handle);
    void onOpen(const std::weak_ptr<void>& handle);
    void onClose(const std::weak_ptr<void>& handle);

    WSServerImplOwner* mOwner;
    uint16_t mPort;
    bool mLocalOnly;
    std::unique_ptr<Endpoint> mEndpoint;
};
