// The WebSocket library's asio server endpoint, the only file that includes the library (built as C++17).
#include "vxwebsocketserverimpl.h"

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace
{
using ws_server_t = websocketpp::server<websocketpp::config::asio>;

// A stop that the loop has seen but whose posted handler never ran still ends the loop after this.
constexpr auto STOP_GRACE = std::chrono::seconds(2);
// Slice of the event loop, so a stop request is seen even without traffic.
constexpr auto LOOP_SLICE = std::chrono::milliseconds(100);
// The opening handshake carries no body; anything more is refused by the library.
constexpr size_t MAX_HANDSHAKE_BODY = 64 * 1024;
// The log text of the exception being handled, by kind: the library's and standard ones followed by their
// text, any other alone.
std::string describeCurrentException(const char* library, const char* standard, const char* unknown)
{
    try
    {
        throw;
    }
    catch (const websocketpp::exception& e)
    {
        return library + std::string(e.what());
    }
    catch (const std::exception& e)
    {
        return standard + std::string(e.what());
    }
    catch (...)
    {
        return unknown;
    }
}
} // namespace

struct Server_impl::Endpoint : public ws_server_t
{
    std::atomic<bool> mListening{false};
    std::atomic<uint16_t> mBoundPort{0};
};

Server_impl::Server_impl(WSServerImplOwner* owner, uint16_t port, bool localOnly)
    : mOwner(owner), mPort(port), mLocalOnly(localOnly), mEndpoint(std::make_unique<Endpoint>())
{
    using websocketpp::lib::placeholders::_1;
    using websocketpp::lib::placeholders::_2;
    mEndpoint->clear_access_channels(websocketpp::log::alevel::all);
    // Peers that vanish or are refused are routine for a local server; what matters is logged by the owner.
    mEndpoint->clear_error_channels(websocketpp::log::elevel::all);
    mEndpoint->set_error_channels(websocketpp::log::elevel::fatal);
    mEndpoint->set_max_message_size(MAX_MESSAGE_SIZE);
    mEndpoint->set_max_http_body_size(MAX_HANDSHAKE_BODY);
    mEndpoint->set_validate_handler([this](websocketpp::connection_hdl hdl) { return onValidate(hdl); });
    mEndpoint->set_open_handler([this](websocketpp::connection_hdl hdl) { onOpen(hdl); });
    mEndpoint->set_close_handler([this](websocketpp::connection_hdl hdl) { onClose(hdl); });
    mEndpoint->set_message_handler(
        [this](websocketpp::connection_hdl hdl, ws_server_t::message_ptr msg)
        {
            if (!mOwner)
            {
                wsLog(WSLogLevel::FATAL, "(!mOwner) mOwner should never be null");
                return;
            }
            if (mOwner->implHasConnection(hdl))
            {
                mOwner->implMessage(hdl, msg->get_payload());
            }
            else
            {
                wsLog(WSLogLevel::WARN, "Received message for unknown connection");
            }
        });
}

Server_impl::~Server_impl() = default;

void Server_impl::init()
{
    try
    {
        mEndpoint->init_asio();
        mEndpoint->set_reuse_addr(true);
        if (mLocalOnly)
        {
            mEndpoint->listen("127.0.0.1", std::to_string(mPort));
        }
        else
        {
            mEndpoint->listen(websocketpp::lib::asio::ip::tcp::v6(), mPort);
        }
        websocketpp::lib::asio::error_code ec;
        const auto local = mEndpoint->get_local_endpoint(ec);
        mEndpoint->mBoundPort = ec ? 0 : local.port();
        mEndpoint->mListening = true;
    }
    catch (...)
    {
        wsLog(WSLogLevel::WARN, describeCurrentException(
                                    "WebSocket server listen exception: ", "WebSocket server listen std::exception: ",
                                    "WebSocket server listen unknown exception"));
    }
}

uint16_t Server_impl::getListeningPort() const
{
    return mEndpoint->mListening ? mEndpoint->mBoundPort.load() : 0;
}

bool Server_impl::start()
{
    wsLog(WSLogLevel::INFO, "Starting WebSocket server on port " + std::to_string(mPort) +
                                (mLocalOnly ? " (localhost only)" : " (all interfaces)"));
    try
    {
        mEndpoint->start_accept();
        auto& io = mEndpoint->get_io_service();
        // The loop runs until the stop handler posted by stop() has stopped the context, so the close frames
        // queued before it are still written; a stop whose handler never comes ends it after a grace period.
        std::chrono::steady_clock::time_point stopSeen;
        bool stopping = false;
        while (!io.stopped())
        {
            if (mOwner->implStopRequested())
            {
                const auto now = std::chrono::steady_clock::now();
                if (!stopping)
                {
                    stopping = true;
                    stopSeen = now;
                }
                else if (now - stopSeen > STOP_GRACE)
                {
                    break;
                }
            }
            if (io.run_for(LOOP_SLICE) == 0 && !io.stopped())
            {
                io.restart();
            }
        }
        wsLog(WSLogLevel::INFO, "WebSocket server event loop exited cleanly");
        return true;
    }
    catch (...)
    {
        wsLog(WSLogLevel::WARN,
              describeCurrentException("WebSocket server exception: ", "WebSocket server std::exception: ",
                                       "WebSocket server unknown exception"));
    }
    return false;
}

void Server_impl::stop()
{
    auto& io = mEndpoint->get_io_service();
    if (io.stopped())
    {
        return;
    }
    // The acceptor belongs to the I/O thread: it is closed there, after the handlers already queued.
    Endpoint* endpoint = mEndpoint.get();
    websocketpp::lib::asio::post(io,
                                 [endpoint]()
                                 {
                                     try
                                     {
                                         if (endpoint->mListening.exchange(false))
                                         {
                                             endpoint->stop_listening();
                                         }
                                     }
                                     catch (const std::exception&)
                                     {
                                         wsLog(WSLogLevel::WARN, "Error stopping WebSocket server");
                                     }
                                     endpoint->get_io_service().stop();
                                 });
}

bool Server_impl::closeConnection(const std::weak_ptr<void>& handle, uint16_t code, const std::string& reason,
                                  std::string& error)
{
    try
    {
        websocketpp::lib::error_code ec;
        ws_server_t::connection_ptr con = mEndpoint->get_con_from_hdl(handle, ec);
        if (!ec)
        {
            con->close(code, reason, ec);
        }
        if (ec)
        {
            error = " failed to close connection: " + ec.message();
            return false;
        }
        return true;
    }
    catch (...)
    {
        error = describeCurrentException(" exception closing connection: ", " std::exception closing connection: ",
                                         " unknown exception closing connection");
    }
    return false;
}

bool Server_impl::send(const std::weak_ptr<void>& handle, const std::string& text, std::string& error)
{
    websocketpp::lib::error_code ec;
    mEndpoint->send(handle, text, websocketpp::frame::opcode::text, ec);
    if (ec)
    {
        error = " failed to send message: " + ec.message();
        return false;
    }
    return true;
}

int Server_impl::getState(const std::weak_ptr<void>& handle, std::string& error)
{
    websocketpp::lib::error_code ec;
    ws_server_t::connection_ptr con = mEndpoint->get_con_from_hdl(handle, ec);
    if (ec)
    {
        error = " failed to get connection state: " + ec.message();
        return 3;
    }
    return static_cast<int>(con->get_state());
}

bool Server_impl::onValidate(const std::weak_ptr<void>& handle)
{
    websocketpp::lib::error_code ec;
    ws_server_t::connection_ptr con = mEndpoint->get_con_from_hdl(handle, ec);
    if (ec)
    {
        return false;
    }
    const std::string origin = con->get_origin();
    if (mOwner->implValidateOrigin(origin))
    {
        return true;
    }
    wsLog(WSLogLevel::WARN, mOwner->implName() + " refused a connection from origin " + origin);
    con->set_status(websocketpp::http::status_code::forbidden);
    return false;
}

void Server_impl::onOpen(const std::weak_ptr<void>& handle)
{
    if (!mOwner)
    {
        wsLog(WSLogLevel::FATAL, "(!mOwner) mOwner should never be null. If it is, something is very wrong!");
        return;
    }
    mOwner->implOpen(handle);
}

void Server_impl::onClose(const std::weak_ptr<void>& handle)
{
    if (!mOwner)
    {
        wsLog(WSLogLevel::FATAL, "(!mOwner) mOwner should never be null");
        return;
    }
    mOwner->implClose(handle);
}
