// Local WebSocket servers: manager, server life cycle and connection table, connection objects.
#include "vxwebsocketmgr.h"

#include "vxwebsocketserverimpl.h"

#include "vxerror.h"
#include "vxtimer.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

namespace
{
constexpr float STOP_WAIT_SECONDS = 5.0f;
constexpr uint32_t STOP_POLL_MS = 10;

[[noreturn]] void implMissing(const std::string& name)
{
    VX_ERRS("WebSocket") << "(!mImpl) WebSocket server " << name << " implementation is null !" << VX_ENDL;
    std::abort();
}
} // namespace

void wsLog(WSLogLevel level, const std::string& text)
{
    switch (level)
    {
    case WSLogLevel::DEBUG:
        VX_DEBUGS("WebSocket") << text << VX_ENDL;
        break;
    case WSLogLevel::INFO:
        VX_INFOS("WebSocket") << text << VX_ENDL;
        break;
    case WSLogLevel::WARN:
        VX_WARNS("WebSocket") << text << VX_ENDL;
        break;
    case WSLogLevel::FATAL:
        VX_ERRS("WebSocket") << text << VX_ENDL;
        std::abort();
    }
}

// Forwards the endpoint's events to the server without letting the library's header see the server's.
class VXWebsocketMgr::WSServer::ImplOwner : public WSServerImplOwner
{
public:
    explicit ImplOwner(WSServer& server) : mServer(server) {}
    const std::string& implName() const override { return mServer.mName; }
    bool implStopRequested() const override { return mServer.mStopRequested; }
    bool implValidateOrigin(const std::string& origin) override { return mServer.validateOrigin(origin); }
    void implOpen(const std::weak_ptr<void>& handle) override { mServer.handleOpenConnection(handle); }
    void implClose(const std::weak_ptr<void>& handle) override { mServer.handleCloseConnection(handle); }
    bool implHasConnection(const std::weak_ptr<void>& handle) override
    {
        return mServer.getConnection(handle) != nullptr;
    }
    void implMessage(const std::weak_ptr<void>& handle, const std::string& text) override
    {
        mServer.handleMessage(handle, text);
    }

private:
    WSServer& mServer;
};

// ---------------------------------------------------------------------------------------------------------------
// WSConnection

VXWebsocketMgr::WSConnection::WSConnection(const std::shared_ptr<WSServer>& server, const connection_h& handle)
    : mConnectionHandle(handle), mServer(server)
{
}

bool VXWebsocketMgr::WSConnection::sendMessage(const std::string& message)
{
    std::shared_ptr<WSServer> server = mServer.lock();
    if (!server)
    {
        VX_WARNS("WebSocket") << "Attempted to send message on connection with null server reference" << VX_ENDL;
        return false;
    }
    return server->sendMessageTo(mConnectionHandle, message);
}

bool VXWebsocketMgr::WSConnection::sendMessage(const boost::json::value& value)
{
    return sendMessage(boost::json::serialize(value));
}

void VXWebsocketMgr::WSConnection::closeConnection(uint16_t code, const std::string& reason)
{
    std::shared_ptr<WSServer> server = mServer.lock();
    if (!server)
    {
        VX_WARNS("WebSocket") << "Attempted to close connection with null server reference" << VX_ENDL;
        return;
    }
    VX_INFOS("WebSocket") << "WSConnection closing connection with code " << code
                          << " and reason: " << (reason.empty() ? std::string("(no reason)") : reason) << VX_ENDL;
    if (!server->closeConnection(mConnectionHandle, code, reason))
    {
        VX_WARNS("WebSocket") << "Failed to close connection through server" << VX_ENDL;
    }
}

bool VXWebsocketMgr::WSConnection::isConnected() const
{
    std::shared_ptr<WSServer> server = mServer.lock();
    return server && server->getConnectionState(mConnectionHandle) == STATE_OPEN;
}

std::shared_ptr<VXWebsocketMgr::WSConnection> VXWebsocketMgr::WSConnection::getSharedSelf() const
{
    std::shared_ptr<WSServer> server = mServer.lock();
    return server ? server->getConnection(mConnectionHandle) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// WSServer

VXWebsocketMgr::WSServer::WSServer(std::string_view name, uint16_t port, bool localOnly)
    : mName(name), mImplOwner(std::make_unique<ImplOwner>(*this)),
      mImpl(std::make_unique<Server_impl>(mImplOwner.get(), port, localOnly))
{
    mImpl->init();
    VX_INFOS("WebSocket") << "Creating WebSocket server: " << mName << " listening "
                          << (localOnly ? "locally" : "ON ALL INTERFACES") << " on port " << port << VX_ENDL;
}

VXWebsocketMgr::WSServer::~WSServer()
{
    stop();
    joinEndedThread();
}

uint16_t VXWebsocketMgr::WSServer::getListeningPort() const
{
    return mImpl ? mImpl->getListeningPort() : 0;
}

void VXWebsocketMgr::WSServer::joinEndedThread()
{
    // A thread that ended by itself (listening or accepting failed) left mRunning false but is still attached.
    if (mIoThread.joinable() && !mRunning)
    {
        mIoThread.join();
    }
}

bool VXWebsocketMgr::WSServer::start()
{
    if (!mImpl)
    {
        implMissing(mName);
    }
    VXMutexScopedLock lock(&mLifecycleMutex);
    if (isRunning())
    {
        VX_WARNS("WebSocket") << "Server " << mName << " is already running" << VX_ENDL;
        return false;
    }
    if (mIoThread.joinable())
    {
        if (mRunning)
        {
            // Stopped but its thread still running: it is the stop's to join.
            VX_WARNS("WebSocket") << "Server " << mName << " is still stopping" << VX_ENDL;
            return false;
        }
        mIoThread.join();
    }
    mStopRequested = false;
    mRunning = true;
    mIoThread = std::thread([this]() { threadRun(); });
    onStarted();
    VX_INFOS("WebSocket") << "Started WebSocket server thread: " << mName << VX_ENDL;
    return true;
}

void VXWebsocketMgr::WSServer::threadRun()
{
    VX_INFOS("WebSocket") << "WebSocket server thread starting for: " << mName << VX_ENDL;
    if (!mImpl->start())
    {
        VX_WARNS("WebSocket") << "WebSocket server thread failed to start for: " << mName << VX_ENDL;
    }
    VX_INFOS("WebSocket") << "WebSocket server thread exiting for: " << mName << VX_ENDL;
    mRunning = false;
}

void VXWebsocketMgr::WSServer::stop()
{
    if (!mImpl)
    {
        implMissing(mName);
    }
    {
        VXMutexScopedLock lock(&mLifecycleMutex);
        if (!isRunning())
        {
            return;
        }
        VX_INFOS("WebSocket") << "Stopping WebSocket server: " << mName << VX_ENDL;
        mStopRequested = true;
        closeAllConnections(CLOSE_GOING_AWAY, SHUTDOWN_REASON);
        mImpl->stop();
    }
    if (mIoThread.joinable())
    {
        VXTimer timer;
        timer.reset();
        while (mRunning && timer.getElapsedSeconds() < STOP_WAIT_SECONDS)
        {
            sleep_milliseconds(STOP_POLL_MS);
        }
        if (mRunning)
        {
            VX_WARNS("WebSocket") << mName << ": I/O thread did not exit within " << STOP_WAIT_SECONDS
                                  << "s; joining anyway. This indicates a thread-boundary regression." << VX_ENDL;
        }
        mIoThread.join();
        VX_INFOS("WebSocket") << "WebSocket server thread joined for: " << mName << VX_ENDL;
    }
    onStopped();
}

void VXWebsocketMgr::WSServer::closeAllConnections(uint16_t code, const std::string& reason)
{
    std::vector<connection_h> handles;
    {
        VXMutexScopedLock lock(&mConnectionsMutex);
        handles.reserve(mConnections.size());
        for (const auto& entry : mConnections)
        {
            handles.push_back(entry.first);
        }
    }
    for (const connection_h& handle : handles)
    {
        closeConnection(handle, code, reason);
    }
}

bool VXWebsocketMgr::WSServer::closeConnection(const connection_h& handle, uint16_t code, const std::string& reason)
{
    if (!mImpl)
    {
        implMissing(mName);
    }
    std::string error;
    if (!mImpl->closeConnection(handle, code, reason, error))
    {
        VX_WARNS("WebSocket") << mName << error << VX_ENDL;
        return false;
    }
    VX_INFOS("WebSocket") << mName << " initiated close for connection with code " << code << " and reason: " << reason
                          << VX_ENDL;
    return true;
}

bool VXWebsocketMgr::WSServer::sendMessageTo(const connection_h& handle, const std::string& message)
{
    if (!mImpl)
    {
        implMissing(mName);
    }
    std::string error;
    if (!mImpl->send(handle, message, error))
    {
        VX_WARNS("WebSocket") << mName << error << VX_ENDL;
        return false;
    }
    return true;
}

int VXWebsocketMgr::WSServer::getConnectionState(const connection_h& handle)
{
    std::string error;
    const int state = mImpl->getState(handle, error);
    if (!error.empty())
    {
        VX_WARNS("WebSocket") << mName << error << VX_ENDL;
    }
    return state;
}

VXWebsocketMgr::WSServer::connection_ptr_t VXWebsocketMgr::WSServer::getConnection(const connection_h& handle)
{
    VXMutexScopedLock lock(&mConnectionsMutex);
    auto it = mConnections.find(handle);
    return it == mConnections.end() ? nullptr : it->second;
}

std::vector<VXWebsocketMgr::WSServer::connection_ptr_t> VXWebsocketMgr::WSServer::getConnections()
{
    std::vector<connection_ptr_t> connections;
    VXMutexScopedLock lock(&mConnectionsMutex);
    connections.reserve(mConnections.size());
    for (const auto& entry : mConnections)
    {
        connections.push_back(entry.second);
    }
    return connections;
}

size_t VXWebsocketMgr::WSServer::getConnectionCount()
{
    VXMutexScopedLock lock(&mConnectionsMutex);
    return mConnections.size();
}

VXWebsocketMgr::WSServer::connection_ptr_t VXWebsocketMgr::WSServer::createConnection(const ptr_t& server,
                                                                                      const connection_h& handle)
{
    return std::make_shared<WSConnection>(server, handle);
}

void VXWebsocketMgr::WSServer::handleOpenConnection(const connection_h& handle)
{
    connection_ptr_t connection;
    size_t count = 0;
    {
        VXMutexScopedLock lock(&mConnectionsMutex);
        auto it = mConnections.find(handle);
        if (it == mConnections.end())
        {
            connection_ptr_t created = createConnection(shared_from_this(), handle);
            if (!created)
            {
                VX_WARNS("WebSocket") << "Failed to create connection for websocket server " << mName << VX_ENDL;
                return;
            }
            it = mConnections.emplace(handle, std::move(created)).first;
        }
        connection = it->second;
        if (!connection)
        {
            VX_WARNS("WebSocket") << mName << " failed to create connection object" << VX_ENDL;
            return;
        }
        count = mConnections.size();
    }
    onConnectionOpened(connection);
    connection->onOpen();
    VX_INFOS("WebSocket") << mName << " opened new connection, total connections: " << count << VX_ENDL;
}

void VXWebsocketMgr::WSServer::handleCloseConnection(const connection_h& handle)
{
    connection_ptr_t connection;
    size_t count = 0;
    {
        VXMutexScopedLock lock(&mConnectionsMutex);
        auto it = mConnections.find(handle);
        if (it != mConnections.end())
        {
            connection = std::move(it->second);
            mConnections.erase(it);
        }
        count = mConnections.size();
    }
    if (!connection)
    {
        VX_WARNS("WebSocket") << mName << " attempted to close unknown connection" << VX_ENDL;
        return;
    }
    connection->onClose();
    onConnectionClosed(connection);
    VX_INFOS("WebSocket") << mName << " closed connection, total connections: " << count << VX_ENDL;
}

void VXWebsocketMgr::WSServer::handleMessage(const connection_h& handle, const std::string& message)
{
    if (connection_ptr_t connection = getConnection(handle))
    {
        connection->onMessage(message);
    }
    else
    {
        VX_WARNS("WebSocket") << mName << " received message for unknown connection" << VX_ENDL;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// VXWebsocketMgr

bool VXWebsocketMgr::addServer(const WSServer::ptr_t& server)
{
    if (!server)
    {
        VX_WARNS("WebSocket") << "Attempted to add a null server" << VX_ENDL;
        return false;
    }
    const std::string& name = server->getName();
    if (mServers.count(name))
    {
        VX_WARNS("WebSocket") << "Server with name " << name << " already exists" << VX_ENDL;
        return false;
    }
    mServers.emplace(name, server);
    VX_INFOS("WebSocket") << "Added WebSocket server: " << name << VX_ENDL;
    return true;
}

bool VXWebsocketMgr::removeServer(const std::string& name)
{
    auto it = mServers.find(name);
    if (it == mServers.end())
    {
        VX_WARNS("WebSocket") << "No server found with name " << name << " to remove" << VX_ENDL;
        return false;
    }
    if (it->second->isRunning())
    {
        it->second->stop();
    }
    mServers.erase(it);
    VX_INFOS("WebSocket") << "Removed WebSocket server: " << name << VX_ENDL;
    return true;
}

bool VXWebsocketMgr::startServer(const std::string& name)
{
    auto it = mServers.find(name);
    if (it == mServers.end())
    {
        VX_WARNS("WebSocket") << "No server found with name " << name << " to start" << VX_ENDL;
        return false;
    }
    if (it->second->isRunning())
    {
        VX_WARNS("WebSocket") << "Server " << name << " is already running" << VX_ENDL;
        return false;
    }
    return it->second->start();
}

void VXWebsocketMgr::stopServer(const std::string& name)
{
    auto it = mServers.find(name);
    if (it == mServers.end())
    {
        VX_WARNS("WebSocket") << "No server found with name " << name << " to stop" << VX_ENDL;
        return;
    }
    if (!it->second->isRunning())
    {
        VX_WARNS("WebSocket") << "Server " << name << " is not running" << VX_ENDL;
        return;
    }
    it->second->stop();
}

void VXWebsocketMgr::stopAllServers()
{
    for (auto& [name, server] : mServers)
    {
        if (server->isRunning())
        {
            VX_INFOS("WebSocket") << "Stopping server: " << name << VX_ENDL;
            server->stop();
        }
    }
    mServers.clear();
}

void VXWebsocketMgr::update()
{
    std::vector<std::string> finished;
    for (auto& [name, server] : mServers)
    {
        if (server->isRunning() && !server->update())
        {
            finished.push_back(name);
        }
    }
    for (const std::string& name : finished)
    {
        VX_DEBUGS("WebSocket") << "Stopping server: " << name << VX_ENDL;
        removeServer(name);
    }
}

VXWebsocketMgr::WSServer::ptr_t VXWebsocketMgr::findServer(const std::string& name) const
{
    auto it = mServers.find(name);
    return it == mServers.end() ? nullptr : it->second;
}
