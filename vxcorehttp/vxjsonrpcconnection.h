// One JSON-RPC 2.0 peer on a local WebSocket server: method tables, outgoing calls with time-outs and the
// authentication gate in front of every incoming call.
#pragma once

#include "vxwebsocketmgr.h"

#include "vxmutex.h"
#include "vxsd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class VXJSONRPCConnection : public VXWebsocketMgr::WSConnection
{
public:
    class RPCError : public std::runtime_error
    {
    public:
        RPCError(int32_t code, const std::string& message, const VXSD& data = VXSD())
            : std::runtime_error(message), mCode(code), mData(data)
        {
        }
        int32_t getCode() const { return mCode; }
        const VXSD& getData() const { return mData; }

    private:
        int32_t mCode;
        VXSD mData;
    };

    // The standard errors: the fixed text, and ": " and the detail when there is one.
    class ParseError : public RPCError
    {
    public:
        explicit ParseError(const std::string& detail = std::string());
    };
    class InvalidRequest : public RPCError
    {
    public:
        explicit InvalidRequest(const std::string& detail = std::string());
    };
    class MethodNotFound : public RPCError
    {
    public:
        explicit MethodNotFound(const std::string& detail = std::string());
    };
    class InvalidParams : public RPCError
    {
    public:
        explicit InvalidParams(const std::string& detail = std::string());
    };
    class InternalError : public RPCError
    {
    public:
        explicit InternalError(const std::string& detail = std::string());
    };
    // Errors of this program's own range, each with its whole message.
    class RequestTimeoutError : public RPCError
    {
    public:
        explicit RequestTimeoutError(const std::string& message) : RPCError(-32001, message) {}
    };
    class UnauthorizedError : public RPCError
    {
    public:
        explicit UnauthorizedError(const std::string& message) : RPCError(-32002, message) {}
    };
    class ForbiddenError : public RPCError
    {
    public:
        explicit ForbiddenError(const std::string& message) : RPCError(-32003, message) {}
    };

    static constexpr int32_t CONNECTION_CLOSED_CODE = -32000;
    static constexpr int32_t REQUEST_TIMED_OUT_CODE = -32001;

    // (method name, id, params); may throw RPCError for an error reply.
    using MethodHandler = std::function<VXSD(const std::string&, const VXSD&, const VXSD&)>;
    // (result, error): exactly one is defined.
    using ResponseHandler = std::function<void(const VXSD&, const VXSD&)>;
    using ptr_t = std::shared_ptr<VXJSONRPCConnection>;

    VXJSONRPCConnection(const std::shared_ptr<VXWebsocketMgr::WSServer>& server,
                        const VXWebsocketMgr::connection_h& handle);
    ~VXJSONRPCConnection() override = default;

    void onOpen() override;
    void onClose() override;
    void onMessage(const std::string& message) override;
    using VXWebsocketMgr::WSConnection::sendMessage;
    virtual std::set<std::string> getMethodNames() const;

    void registerMethod(const std::string& name, const MethodHandler& handler);
    // Served as a coroutine on the main loop; the reply is sent when the handler returns.
    void registerAsyncMethod(const std::string& name, const MethodHandler& handler);

    // Sends a request; the handler gets the reply, or an error at the first sweep after the time-out or at the
    // close. Returns the id, undefined when the send failed (the handler is then never called).
    VXSD call(const std::string& method, const VXSD& params, const ResponseHandler& handler, double timeoutSeconds);
    bool notify(const std::string& method, const VXSD& params);
    bool sendResponse(const VXSD& id, const VXSD& result);
    bool sendError(const VXSD& id, const RPCError& error);

    // Fails the outgoing calls whose deadline is not after now (seconds on the clock of total_time_seconds).
    void sweepTimeouts();
    void sweepTimeouts(double now);

    void setAuthenticated(bool authenticated) { mAuthenticated.store(authenticated); }
    bool isAuthenticated() const { return mAuthenticated.load(); }

    static VXSD createMessage(const VXSD& id, const std::string& method, const VXSD& params, const VXSD& result,
                              const VXSD& error);

protected:
    void processMessage(const VXSD& message);
    bool validateMessage(const VXSD& message, bool isRequest) const;
    void processRequest(const VXSD& message);
    void processResponse(const VXSD& message);

private:
    struct TimeoutEntry
    {
        double mDeadline;
        std::string mId;
        bool operator>(const TimeoutEntry& other) const { return mDeadline > other.mDeadline; }
    };

    void launchAsync(const std::string& name, const MethodHandler& handler, const VXSD& id, const VXSD& params);
    bool sendSD(const VXSD& message);

    mutable VXMutex mMutex;
    std::unordered_map<std::string, MethodHandler> mMethods;
    std::unordered_map<std::string, MethodHandler> mAsyncMethods;
    std::unordered_map<std::string, ResponseHandler> mPendingRequests;
    std::priority_queue<TimeoutEntry, std::vector<TimeoutEntry>, std::greater<TimeoutEntry>> mTimeoutQueue;
    std::atomic<bool> mAuthenticated{false};
};
