// The WebSocket library's echo server and client behind vxcorehttp_wspeer.h (built as C++17).
#include "vxcorehttp_wspeer.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>
#include <websocketpp/server.hpp>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

struct WsEchoServer::Impl
{
    websocketpp::server<websocketpp::config::asio> mServer;
    std::thread mThread;
    uint16_t mPort = 0;
};

WsEchoServer::WsEchoServer() : mImpl(std::make_unique<Impl>())
{
    auto& server = mImpl->mServer;
    server.clear_access_channels(websocketpp::log::alevel::all);
    server.clear_error_channels(websocketpp::log::elevel::all);
    server.init_asio();
    server.set_reuse_addr(true);
    server.set_message_handler(
        [&server](websocketpp::connection_hdl hdl, websocketpp::server<websocketpp::config::asio>::message_ptr msg)
        { server.send(hdl, msg->get_payload(), msg->get_opcode()); });
    server.listen("127.0.0.1", "0");
    websocketpp::lib::asio::error_code ec;
    mImpl->mPort = server.get_local_endpoint(ec).port();
    server.start_accept();
    mImpl->mThread = std::thread([&server] { server.run(); });
}

WsEchoServer::~WsEchoServer()
{
    mImpl->mServer.stop();
    mImpl->mThread.join();
}

uint16_t WsEchoServer::port() const
{
    return mImpl->mPort;
}

struct WsClient::Impl
{
    using client_t = websocketpp::client<websocketpp::config::asio_client>;
    client_t mClient;
    websocketpp::connection_hdl mHandle;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
    bool mFailed = false;
    bool mHasReply = false;
    std::string mReply;
};

WsClient::WsClient(const std::string& uri) : mImpl(std::make_unique<Impl>())
{
    Impl& impl = *mImpl;
    impl.mClient.clear_access_channels(websocketpp::log::alevel::all);
    impl.mClient.clear_error_channels(websocketpp::log::elevel::all);
    impl.mClient.init_asio();
    impl.mClient.set_open_handler(
        [&impl](websocketpp::connection_hdl)
        {
            std::lock_guard<std::mutex> lock(impl.mMutex);
            impl.mOpen = true;
            impl.mChanged.notify_all();
        });
    impl.mClient.set_fail_handler(
        [&impl](websocketpp::connection_hdl)
        {
            std::lock_guard<std::mutex> lock(impl.mMutex);
            impl.mFailed = true;
            impl.mChanged.notify_all();
        });
    impl.mClient.set_message_handler(
        [&impl](websocketpp::connection_hdl, Impl::client_t::message_ptr msg)
        {
            std::lock_guard<std::mutex> lock(impl.mMutex);
            impl.mReply = msg->get_payload();
            impl.mHasReply = true;
            impl.mChanged.notify_all();
        });
    websocketpp::lib::error_code ec;
    Impl::client_t::connection_ptr con = impl.mClient.get_connection(uri, ec);
    if (ec)
    {
        throw std::runtime_error(ec.message());
    }
    impl.mHandle = con->get_handle();
    impl.mClient.connect(con);
    impl.mThread = std::thread([&impl] { impl.mClient.run(); });
    std::unique_lock<std::mutex> lock(impl.mMutex);
    impl.mChanged.wait(lock, [&impl] { return impl.mOpen || impl.mFailed; });
    if (impl.mFailed)
    {
        lock.unlock();
        impl.mClient.stop();
        impl.mThread.join();
        throw std::runtime_error("cannot connect to " + uri);
    }
}

WsClient::~WsClient()
{
    websocketpp::lib::error_code ec;
    mImpl->mClient.close(mImpl->mHandle, websocketpp::close::status::normal, "", ec);
    mImpl->mClient.stop();
    mImpl->mThread.join();
}

std::string WsClient::roundTrip(const std::string& text)
{
    Impl& impl = *mImpl;
    {
        std::lock_guard<std::mutex> lock(impl.mMutex);
        impl.mHasReply = false;
    }
    websocketpp::lib::error_code ec;
    impl.mClient.send(impl.mHandle, text, websocketpp::frame::opcode::text, ec);
    if (ec)
    {
        throw std::runtime_error(ec.message());
    }
    std::unique_lock<std::mutex> lock(impl.mMutex);
    impl.mChanged.wait(lock, [&impl] { return impl.mHasReply; });
    return impl.mReply;
}
