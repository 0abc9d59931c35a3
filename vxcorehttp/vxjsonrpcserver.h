// A local WebSocket server whose peers speak JSON-RPC 2.0: global methods given to every new connection, the
// system methods, statistics and the sweep of outgoing calls that timed out.
#pragma once

#include "vxjsonrpcconnection.h"
#include "vxwebsocketmgr.h"

#include "vxmutex.h"
#include "vxsd.h"
#include "vxtimer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class VXJSONRPCServer : public VXWebsocketMgr::WSServer
{
public:
    using MethodHandler = VXJSONRPCConnection::MethodHandler;

    VXJSONRPCServer(std::string_view name, uint16_t port, bool localOnly = true);
    // Stops the server before this class's tables go, so its I/O thread never reaches a half-destroyed server.
    ~VXJSONRPCServer() override;

    // Given to connections opened from now on; those already open keep their methods.
    void registerGlobalMethod(const std::string& name, const MethodHandler& handler);
    VXSD getStats();

    void onConnectionOpened(const connection_ptr_t& connection) override;
    void onConnectionClosed(const connection_ptr_t& connection) override;
    // Fails timed-out outgoing calls at most once a second; always keeps the server running.
    bool update() override;
    connection_ptr_t createConnection(const ptr_t& server, const VXWebsocketMgr::connection_h& handle) override;

    virtual VXSD handlePing(const VXJSONRPCConnection::ptr_t& connection, const VXSD& params);
    virtual VXSD handleGetVersion(const VXJSONRPCConnection::ptr_t& connection, const VXSD& params) = 0;
    virtual VXSD handleStatus(const VXJSONRPCConnection::ptr_t& connection, const VXSD& params);
    virtual void setupConnectionMethods(const VXJSONRPCConnection::ptr_t& connection);

protected:
    static constexpr float SWEEP_INTERVAL_SECONDS = 1.0f;

private:
    std::unordered_map<std::string, MethodHandler> mGlobalMethods;
    VXMutex mMutex;
    std::string mServerName;
    uint64_t mTotalRequestsHandled = 0;
    uint64_t mTotalNotificationsSent = 0;
    VXTimer mSweepTimer;
};
