// JSON-RPC server: global and system methods, statistics, the time-out sweep.
#include "vxjsonrpcserver.h"

#include "vxdate.h"
#include "vxerror.h"

#include <algorithm>
#include <limits>

namespace
{
int32_t clampCount(uint64_t count)
{
    return static_cast<int32_t>(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()));
}
} // namespace

VXJSONRPCServer::VXJSONRPCServer(std::string_view name, uint16_t port, bool localOnly)
    : WSServer(name, port, localOnly), mServerName(name)
{
    mSweepTimer.reset();
    VX_INFOS("JSONRPC") << "Created JSON-RPC server: " << mServerName << " on port " << port << VX_ENDL;
    registerGlobalMethod("system.getStats",
                         [this](const std::string& method, const VXSD&, const VXSD&)
                         {
                             VX_DEBUGS("JSONRPC") << "System method " << method << " called" << VX_ENDL;
                             return getStats();
                         });
}

VXJSONRPCServer::~VXJSONRPCServer()
{
    stop();
}

void VXJSONRPCServer::registerGlobalMethod(const std::string& name, const MethodHandler& handler)
{
    {
        VXMutexScopedLock lock(&mMutex);
        mGlobalMethods[name] = handler;
    }
    VX_INFOS("JSONRPC") << "Registered global method: " << name << VX_ENDL;
}

VXSD VXJSONRPCServer::getStats()
{
    const size_t connections = getConnectionCount();
    const bool running = isRunning();
    size_t globalMethods = 0;
    {
        VXMutexScopedLock lock(&mMutex);
        globalMethods = mGlobalMethods.size();
    }
    VXSD stats = VXSD::emptyMap();
    stats["server_name"] = mServerName;
    stats["connection_count"] = clampCount(connections);
    stats["is_running"] = running;
    stats["global_method_count"] = clampCount(globalMethods);
    stats["total_requests_handled"] = clampCount(mTotalRequestsHandled);
    stats["total_notifications_sent"] = clampCount(mTotalNotificationsSent);
    stats["uptime"] = VXDate::now().asString();
    return stats;
}

void VXJSONRPCServer::onConnectionOpened(const connection_ptr_t& connection)
{
    VX_INFOS("JSONRPC") << "JSON-RPC client connected, total connections: " << getConnectionCount() << VX_ENDL;
}

void VXJSONRPCServer::onConnectionClosed(const connection_ptr_t& connection)
{
    VX_INFOS("JSONRPC") << "JSON-RPC client disconnected, total connections: " << getConnectionCount() << VX_ENDL;
}

bool VXJSONRPCServer::update()
{
    if (mSweepTimer.getElapsedSeconds() < SWEEP_INTERVAL_SECONDS)
    {
        return true;
    }
    mSweepTimer.reset();
    for (const connection_ptr_t& connection : getConnections())
    {
        if (auto rpc = std::dynamic_pointer_cast<VXJSONRPCConnection>(connection))
        {
            rpc->sweepTimeouts();
        }
    }
    return true;
}

VXWebsocketMgr::WSServer::connection_ptr_t VXJSONRPCServer::createConnection(const ptr_t& server,
                                                                             const VXWebsocketMgr::connection_h& handle)
{
    auto connection = std::make_shared<VXJSONRPCConnection>(server, handle);
    setupConnectionMethods(connection);
    return connection;
}

VXSD VXJSONRPCServer::handlePing(const VXJSONRPCConnection::ptr_t&, const VXSD&)
{
    return VXSD("pong");
}

VXSD VXJSONRPCServer::handleStatus(const VXJSONRPCConnection::ptr_t&, const VXSD&)
{
    VXSD status = VXSD::emptyMap();
    status["status"] = "OK";
    return status;
}

void VXJSONRPCServer::setupConnectionMethods(const VXJSONRPCConnection::ptr_t& connection)
{
    VXMutexScopedLock lock(&mMutex);
    for (const auto& [name, handler] : mGlobalMethods)
    {
        connection->registerMethod(name, handler);
    }
    // Weak references: the connection's own table must not keep it alive.
    std::weak_ptr<VXJSONRPCConnection> weak = connection;
    connection->registerMethod("system.listMethods",
                               [weak](const std::string&, const VXSD&, const VXSD&)
                               {
                                   VXSD names = VXSD::emptyArray();
                                   if (auto self = weak.lock())
                                   {
                                       for (const std::string& name : self->getMethodNames())
                                       {
                                           names.append(VXSD(name));
                                       }
                                   }
                                   return names;
                               });
    using Answer = VXSD (VXJSONRPCServer::*)(const VXJSONRPCConnection::ptr_t&, const VXSD&);
    const auto systemMethod = [this, weak](Answer answer)
    {
        return [this, weak, answer](const std::string& method, const VXSD&, const VXSD& params)
        {
            VX_DEBUGS("JSONRPC") << "System method " << method << " called" << VX_ENDL;
            return (this->*answer)(weak.lock(), params);
        };
    };
    connection->registerMethod("system.ping", systemMethod(&VXJSONRPCServer::handlePing));
    connection->registerMethod("system.getVersion", systemMethod(&VXJSONRPCServer::handleGetVersion));
    connection->registerMethod("system.status", systemMethod(&VXJSONRPCServer::handleStatus));
}
