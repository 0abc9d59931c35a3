// Local WebSocket servers: the manager that keeps them by name, a server with its own I/O thread and
// connection table, and the connection object that derived servers give their behaviour.
#pragma once

#include "vxmutex.h"
#include "vxsingleton.h"

#include <boost/json/fwd.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class Server_impl;
class WSServerImplOwner;

class VXWebsocketMgr : public VXSingleton<VXWebsocketMgr>
{
    VX_SINGLETON(VXWebsocketMgr);
    VXWebsocketMgr() = default;
    ~VXWebsocketMgr() override = default;

public:
    // The library's name of a connection; compared by the identity of what it refers to, so it stays a usable
    // map key after the connection is gone.
    using connection_h = std::weak_ptr<void>;

    // The library's connection states.
    enum ConnectionState : int
    {
        STATE_CONNECTING = 0,
        STATE_OPEN = 1,
        STATE_CLOSING = 2,
        STATE_CLOSED = 3
    };

    static constexpr uint16_t CLOSE_GOING_AWAY = 1001;
    static constexpr const char* SHUTDOWN_REASON = "Server shutting down";

    class WSServer;

    class WSConnection
    {
    public:
        WSConnection(const std::shared_ptr<WSServer>& server, const connection_h& handle);
        virtual ~WSConnection() = default;
        WSConnection(const WSConnection&) = delete;
        WSConnection& operator=(const WSConnection&) = delete;

        virtual void onOpen() {}
        virtual void onClose() {}
        virtual void onMessage(const std::string& message) {}
        virtual bool sendMessage(const std::string& message);
        // Sent as compact JSON text.
        bool sendMessage(const boost::json::value& value);

        void closeConnection(uint16_t code, const std::string& reason);
        bool isConnected() const;
        // The pointer the server registered this connection under; empty once the server or the entry is gone.
        std::shared_ptr<WSConnection> getSharedSelf() const;

        const connection_h& getHandle() const { return mConnectionHandle; }

    protected:
        connection_h mConnectionHandle;
        std::weak_ptr<WSServer> mServer;
    };

    class WSServer : public std::enable_shared_from_this<WSServer>
    {
    public:
        using ptr_t = std::shared_ptr<WSServer>;
        using connection_ptr_t = std::shared_ptr<WSConnection>;

        // A derived server whose hooks use its own members calls stop() in its destructor, before they go.
        // Opens the listening socket at once (on 127.0.0.1 when local only, else on every interface);
        // port 0 lets the system choose one (see getListeningPort).
        WSServer(std::string_view name, uint16_t port, bool localOnly = true);
        virtual ~WSServer();
        WSServer(const WSServer&) = delete;
        WSServer& operator=(const WSServer&) = delete;

        const std::string& getName() const { return mName; }
        // The port listened on; 0 when listening failed.
        uint16_t getListeningPort() const;

        bool start();
        // Main thread only, never the server's own I/O thread (it is joined here).
        void stop();
        bool isRunning() const { return mRunning && !mStopRequested; }

        bool closeConnection(const connection_h& handle, uint16_t code, const std::string& reason);
        bool sendMessageTo(const connection_h& handle, const std::string& message);
        int getConnectionState(const connection_h& handle);
        connection_ptr_t getConnection(const connection_h& handle);
        std::vector<connection_ptr_t> getConnections();
        size_t getConnectionCount();
        void closeAllConnections(uint16_t code, const std::string& reason);

        void handleOpenConnection(const connection_h& handle);
        void handleCloseConnection(const connection_h& handle);
        void handleMessage(const connection_h& handle, const std::string& message);

        virtual void onStarted() {}
        virtual void onStopped() {}
        virtual void onConnectionOpened(const connection_ptr_t& connection) {}
        virtual void onConnectionClosed(const connection_ptr_t& connection) {}
        // Once per frame on the main thread; false asks the manager to stop and remove the server.
        virtual bool update() { return true; }
        // Pages in a browser always send an origin; local tools do not. Any origin is refused by default.
        virtual bool validateOrigin(const std::string& origin) { return origin.empty(); }
        virtual connection_ptr_t createConnection(const ptr_t& server, const connection_h& handle);

    private:
        class ImplOwner;
        void threadRun();
        void joinEndedThread();

        std::string mName;
        std::unique_ptr<ImplOwner> mImplOwner;
        std::unique_ptr<Server_impl> mImpl;
        std::map<connection_h, connection_ptr_t, std::owner_less<connection_h>> mConnections;
        VXMutex mConnectionsMutex;
        std::thread mIoThread;
        std::atomic<bool> mStopRequested{false};
        std::atomic<bool> mRunning{false};
        VXMutex mLifecycleMutex;
    };

    bool addServer(const WSServer::ptr_t& server);
    bool removeServer(const std::string& name);
    bool startServer(const std::string& name);
    void stopServer(const std::string& name);
    void stopAllServers();
    void update();
    WSServer::ptr_t findServer(const std::string& name) const;

protected:
    void cleanupSingleton() override { stopAllServers(); }

private:
    std::map<std::string, WSServer::ptr_t> mServers;
};
