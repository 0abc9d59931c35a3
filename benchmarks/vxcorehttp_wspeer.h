// A raw echo server and a blocking client on the WebSocket library, for the JSON-RPC benchmark's reference
// (standard types only: the library is built in its own file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class WsEchoServer
{
public:
    WsEchoServer();
    ~WsEchoServer();
    uint16_t port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

class WsClient
{
public:
    // Connects and waits for the opening handshake; throws when it fails.
    explicit WsClient(const std::string& uri);
    ~WsClient();
    // Sends one text message and waits for the next message.
    std::string roundTrip(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};
