// JSON-RPC 2.0 over one WebSocket connection: validation, dispatch, outgoing calls and their time-outs.
#include "vxjsonrpcconnection.h"

#include "vxcoros.h"
#include "vxerror.h"
#include "vxsdjson.h"
#include "vxtimer.h"
#include "workqueue.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <limits>

namespace
{
// Ids of outgoing calls, shared by every connection of every server.
std::atomic<uint64_t> sNextRequestId{1000};

std::string withDetail(const char* fixed, const std::string& detail)
{
    return detail.empty() ? std::string(fixed) : std::string(fixed) + ": " + detail;
}

bool isDefined(const VXSD& value)
{
    return value.type() != VXSD::TypeUndefined;
}

// Binary values have no JSON form: a message holding one is not sent.
bool containsBinary(const VXSD& value)
{
    switch (value.type())
    {
    case VXSD::TypeBinary:
        return true;
    case VXSD::TypeMap:
        for (auto it = value.beginMap(); it != value.endMap(); ++it)
        {
            if (containsBinary(it->second))
            {
                return true;
            }
        }
        return false;
    case VXSD::TypeArray:
        for (auto it = value.beginArray(); it != value.endArray(); ++it)
        {
            if (containsBinary(*it))
            {
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Structured-data integers are 32 bits: a larger integer id is kept as a real so that the reply repeats its
// value instead of its low bits.
VXSD idFromJson(const boost::json::value& json)
{
    if (json.is_int64())
    {
        const int64_t value = json.get_int64();
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        {
            return VXSD(static_cast<double>(value));
        }
    }
    else if (json.is_uint64())
    {
        return VXSD(static_cast<double>(json.get_uint64()));
    }
    return VxsdFromJson(json);
}
} // namespace

VXJSONRPCConnection::ParseError::ParseError(const std::string& detail)
    : RPCError(-32700, withDetail("Parse error", detail))
{
}
VXJSONRPCConnection::InvalidRequest::InvalidRequest(const std::string& detail)
    : RPCError(-32600, withDetail("Invalid Request", detail))
{
}
VXJSONRPCConnection::MethodNotFound::MethodNotFound(const std::string& detail)
    : RPCError(-32601, withDetail("Method not found", detail))
{
}
VXJSONRPCConnection::InvalidParams::InvalidParams(const std::string& detail)
    : RPCError(-32602, withDetail("Invalid params", detail))
{
}
VXJSONRPCConnection::InternalError::InternalError(const std::string& detail)
    : RPCError(-32603, withDetail("Internal error", detail))
{
}

VXJSONRPCConnection::VXJSONRPCConnection(const std::shared_ptr<VXWebsocketMgr::WSServer>& server,
                                         const VXWebsocketMgr::connection_h& handle)
    : WSConnection(server, handle)
{
}

void VXJSONRPCConnection::registerMethod(const std::string& name, const MethodHandler& handler)
{
    {
        VXMutexScopedLock lock(&mMutex);
        mMethods[name] = handler;
    }
    VX_DEBUGS("JSONRPC") << "Registered method: " << name << VX_ENDL;
}

void VXJSONRPCConnection::registerAsyncMethod(const std::string& name, const MethodHandler& handler)
{
    {
        VXMutexScopedLock lock(&mMutex);
        mAsyncMethods[name] = handler;
    }
    VX_DEBUGS("JSONRPC") << "Registered async method: " << name << VX_ENDL;
}

std::set<std::string> VXJSONRPCConnection::getMethodNames() const
{
    std::set<std::string> names;
    VXMutexScopedLock lock(&mMutex);
    for (const auto& entry : mMethods)
    {
        names.insert(entry.first);
    }
    for (const auto& entry : mAsyncMethods)
    {
        names.insert(entry.first);
    }
    return names;
}

VXSD VXJSONRPCConnection::createMessage(const VXSD& id, const std::string& method, const VXSD& params,
                                        const VXSD& result, const VXSD& error)
{
    VXSD message = VXSD::emptyMap();
    message["jsonrpc"] = "2.0";
    if (isDefined(id) || method.empty())
    {
        message["id"] = id;
    }
    if (!method.empty())
    {
        message["method"] = method;
    }
    if (isDefined(params))
    {
        message["params"] = params;
    }
    if (isDefined(result))
    {
        message["result"] = result;
    }
    if (isDefined(error))
    {
        message["error"] = error;
    }
    return message;
}

bool VXJSONRPCConnection::sendSD(const VXSD& message)
{
    return sendMessage(VxsdToJsonText(message));
}

VXSD VXJSONRPCConnection::call(const std::string& method, const VXSD& params, const ResponseHandler& handler,
                               double timeoutSeconds)
{
    const std::string id = "rpc_" + std::to_string(sNextRequestId.fetch_add(1));
    const VXSD message = createMessage(VXSD(id), method, params, VXSD(), VXSD());
    if (handler)
    {
        VXMutexScopedLock lock(&mMutex);
        mPendingRequests[id] = handler;
        mTimeoutQueue.push(TimeoutEntry{total_time_seconds() + timeoutSeconds, id});
    }
    if (sendSD(message))
    {
        VX_DEBUGS("JSONRPC") << "Sent request: " << method << " with id: " << id << VX_ENDL;
        return VXSD(id);
    }
    {
        VXMutexScopedLock lock(&mMutex);
        mPendingRequests.erase(id);
    }
    VX_WARNS("JSONRPC") << "Failed to send request" << VX_ENDL;
    return VXSD();
}

bool VXJSONRPCConnection::notify(const std::string& method, const VXSD& params)
{
    if (sendSD(createMessage(VXSD(), method, params, VXSD(), VXSD())))
    {
        VX_DEBUGS("JSONRPC") << "Sent notification: " << method << VX_ENDL;
        return true;
    }
    VX_WARNS("JSONRPC") << "Failed to send notification" << VX_ENDL;
    return false;
}

bool VXJSONRPCConnection::sendResponse(const VXSD& id, const VXSD& result)
{
    if (containsBinary(result))
    {
        VX_WARNS("JSONRPC") << "Result for id " << id.asString() << " holds binary data, which JSON cannot carry"
                            << VX_ENDL;
        return sendError(id, InternalError("Result cannot be written as JSON"));
    }
    if (sendSD(createMessage(id, std::string(), VXSD(), result, VXSD())))
    {
        VX_DEBUGS("JSONRPC") << "Sent response for id: " << id.asString() << VX_ENDL;
        return true;
    }
    VX_WARNS("JSONRPC") << "Failed to send response for id: " << id.asString() << VX_ENDL;
    return false;
}

bool VXJSONRPCConnection::sendError(const VXSD& id, const RPCError& error)
{
    VXSD errorMap = VXSD::emptyMap();
    errorMap["code"] = error.getCode();
    errorMap["message"] = error.what();
    if (isDefined(error.getData()))
    {
        if (containsBinary(error.getData()))
        {
            VX_WARNS("JSONRPC") << "Error data holds binary data, which JSON cannot carry; sent without it" << VX_ENDL;
        }
        else
        {
            errorMap["data"] = error.getData();
        }
    }
    if (sendSD(createMessage(id, std::string(), VXSD(), VXSD(), errorMap)))
    {
        VX_DEBUGS("JSONRPC") << "Sent error response: " << error.what() << VX_ENDL;
        return true;
    }
    VX_WARNS("JSONRPC") << "Failed to send error response" << VX_ENDL;
    return false;
}

void VXJSONRPCConnection::onOpen()
{
    VX_INFOS("JSONRPC") << "JSON-RPC connection opened" << VX_ENDL;
}

void VXJSONRPCConnection::onClose()
{
    std::unordered_map<std::string, ResponseHandler> pending;
    {
        VXMutexScopedLock lock(&mMutex);
        pending.swap(mPendingRequests);
        mTimeoutQueue = decltype(mTimeoutQueue)();
    }
    VX_INFOS("JSONRPC") << "JSON-RPC connection closed, clearing " << pending.size() << " pending requests" << VX_ENDL;
    VXSD error = VXSD::emptyMap();
    error["code"] = CONNECTION_CLOSED_CODE;
    error["message"] = "Connection closed";
    for (auto& entry : pending)
    {
        entry.second(VXSD(), error);
    }
}

void VXJSONRPCConnection::onMessage(const std::string& message)
{
    VX_DEBUGS("JSONRPC") << "Received JSON-RPC message: " << message << VX_ENDL;
    try
    {
        boost::system::error_code ec;
        // Default options: strict JSON nested at most 32 deep.
        const boost::json::value json = boost::json::parse(message, ec);
        if (ec)
        {
            VX_WARNS("JSONRPC") << "Failed to parse JSON: " << ec.message() << VX_ENDL;
            sendError(VXSD(), ParseError(ec.message()));
            return;
        }
        if (json.is_array())
        {
            sendError(VXSD(), InvalidRequest("Batch requests are not supported"));
            return;
        }
        VXSD sd = VxsdFromJson(json);
        if (json.is_object())
        {
            if (const boost::json::value* id = json.as_object().if_contains("id"))
            {
                sd["id"] = idFromJson(*id);
            }
        }
        processMessage(sd);
    }
    catch (const std::exception& e)
    {
        VX_WARNS("JSONRPC") << "Exception processing JSON-RPC message: " << e.what() << VX_ENDL;
        sendError(VXSD(), InternalError());
    }
}

void VXJSONRPCConnection::processMessage(const VXSD& message)
{
    try
    {
        if (message.has("method"))
        {
            if (validateMessage(message, true))
            {
                processRequest(message);
            }
        }
        else if (message.has("result") || message.has("error"))
        {
            if (validateMessage(message, false))
            {
                processResponse(message);
            }
        }
        else
        {
            VX_WARNS("JSONRPC") << "Message must contain 'method' or 'result'/'error'" << VX_ENDL;
        }
    }
    catch (const RPCError& e)
    {
        sendError(message.has("id") ? message["id"] : VXSD(), e);
    }
}

bool VXJSONRPCConnection::validateMessage(const VXSD& message, bool isRequest) const
{
    const auto fail = [](const char* text)
    {
        VX_WARNS("JSONRPC") << text << VX_ENDL;
        return false;
    };
    // Only the string "2.0" names the protocol; a number 2.0 does not.
    if (!message.has("jsonrpc") || message["jsonrpc"].type() != VXSD::TypeString ||
        message["jsonrpc"].asStringRef() != "2.0")
    {
        return fail("Missing or invalid jsonrpc version");
    }
    if (isRequest)
    {
        if (!message.has("method"))
        {
            return fail("Missing method field");
        }
        if (message["method"].type() != VXSD::TypeString)
        {
            return fail("Method must be a string");
        }
        if (message.has("params"))
        {
            const VXSD::Type type = message["params"].type();
            if (type != VXSD::TypeArray && type != VXSD::TypeMap)
            {
                return fail("Params must be array or object");
            }
        }
        return true;
    }
    if (!message.has("id"))
    {
        return fail("Response missing id field");
    }
    const bool hasResult = message.has("result");
    const bool hasError = message.has("error");
    if (hasResult && hasError)
    {
        return fail("Response cannot have both result and error");
    }
    if (hasResult)
    {
        return true;
    }
    if (!hasError)
    {
        return fail("Response must have result or error");
    }
    const VXSD& error = message["error"];
    if (error.type() != VXSD::TypeMap)
    {
        return fail("Error must be an object");
    }
    if (!error.has("code") || !error.has("message"))
    {
        return fail("Error must have code and message");
    }
    return true;
}

void VXJSONRPCConnection::processRequest(const VXSD& message)
{
    const std::string name = message["method"].asString();
    const VXSD params = message.has("params") ? message["params"] : VXSD();
    const bool isNotification = !message.has("id");
    const VXSD id = isNotification ? VXSD() : message["id"];
    VX_DEBUGS("JSONRPC") << "Processing " << (isNotification ? "notification" : "request") << " for method: " << name
                         << VX_ENDL;

    if (!mAuthenticated.load())
    {
        VX_DEBUGS("JSONRPC") << "Refused " << name << " from a peer not authenticated" << VX_ENDL;
        if (!isNotification)
        {
            sendError(id, UnauthorizedError("Authentication required"));
        }
        return;
    }

    MethodHandler handler;
    bool isAsync = false;
    {
        VXMutexScopedLock lock(&mMutex);
        auto asyncIt = mAsyncMethods.find(name);
        if (asyncIt != mAsyncMethods.end())
        {
            handler = asyncIt->second;
            isAsync = true;
        }
        else
        {
            auto it = mMethods.find(name);
            if (it != mMethods.end())
            {
                handler = it->second;
            }
        }
    }

    if (isAsync)
    {
        if (isNotification)
        {
            VX_WARNS("JSONRPC") << "Method " << name << " called as notification; rejecting request" << VX_ENDL;
            throw InvalidRequest("Method " + name + " cannot be called as a notification");
        }
        launchAsync(name, handler, id, params);
        return;
    }
    if (!handler)
    {
        if (!isNotification)
        {
            sendError(id, MethodNotFound(name));
        }
        return;
    }
    try
    {
        const VXSD result = handler(name, id, params);
        if (!isNotification)
        {
            sendResponse(id, result);
        }
    }
    catch (const RPCError& e)
    {
        if (isNotification)
        {
            VX_WARNS("JSONRPC") << "Error in notification handler for " << name << ": " << e.what() << VX_ENDL;
        }
        else
        {
            sendError(id, e);
        }
    }
    catch (const std::exception& e)
    {
        if (isNotification)
        {
            VX_WARNS("JSONRPC") << "Exception in notification handler for " << name << ": " << e.what() << VX_ENDL;
        }
        else
        {
            VX_WARNS("JSONRPC") << "Exception in handler for " << name << ": " << e.what() << VX_ENDL;
            sendError(id, InternalError());
        }
    }
}

void VXJSONRPCConnection::launchAsync(const std::string& name, const MethodHandler& handler, const VXSD& id,
                                      const VXSD& params)
{
    std::shared_ptr<VXWebsocketMgr::WSConnection> self = getSharedSelf();
    if (!self)
    {
        VX_WARNS("JSONRPC") << "Connection expired before method " << name << " could be launched; failing request"
                            << VX_ENDL;
        throw InternalError("Connection expired before method " + name + " could be launched");
    }
    ptr_t connection = std::static_pointer_cast<VXJSONRPCConnection>(self);
    // Structured data is counted without atomics: the id and params cross to the main thread as text and
    // become values again there, so nothing the server's thread still holds is shared with them.
    auto task = [handler, name, idText = VxsdToJsonText(id), paramsText = VxsdToJsonText(params), connection]()
    {
        VXSD id;
        VXSD params;
        VxsdFromJsonText(idText, id);
        VxsdFromJsonText(paramsText, params);
        VXCoros::getInstance()->launch("JSONRPC::" + name,
                                       [handler, name, id, params, connection]()
                                       {
                                           try
                                           {
                                               const VXSD result = handler(name, id, params);
                                               if (connection->isConnected())
                                               {
                                                   connection->sendResponse(id, result);
                                               }
                                               else
                                               {
                                                   VX_WARNS("JSONRPC") << "Connection closed before async method "
                                                                       << name << " could send response" << VX_ENDL;
                                               }
                                           }
                                           catch (const VXCoros::Stop&)
                                           {
                                               throw; // the coroutine is being ended: let it go
                                           }
                                           catch (const RPCError& e)
                                           {
                                               if (connection->isConnected())
                                               {
                                                   connection->sendError(id, e);
                                               }
                                               else
                                               {
                                                   VX_WARNS("JSONRPC") << "Connection closed before async method "
                                                                       << name << " could send error" << VX_ENDL;
                                               }
                                           }
                                           catch (const std::exception& e)
                                           {
                                               if (connection->isConnected())
                                               {
                                                   VX_WARNS("JSONRPC") << "Exception in async method " << name << ": "
                                                                       << e.what() << VX_ENDL;
                                                   connection->sendError(id, InternalError());
                                               }
                                               else
                                               {
                                                   VX_WARNS("JSONRPC") << "Connection closed before async method "
                                                                       << name << " could send error" << VX_ENDL;
                                               }
                                           }
                                       });
    };
    std::shared_ptr<VX::WorkQueueBase> queue = VX::WorkQueueBase::getInstance("mainloop");
    // Never block the server's thread on a full main queue.
    if (!queue || !queue->tryPost(std::move(task)))
    {
        VX_WARNS("JSONRPC") << "Main loop unavailable; failing async method " << name << VX_ENDL;
        throw InternalError("Viewer is shutting down; cannot service " + name);
    }
}

void VXJSONRPCConnection::processResponse(const VXSD& message)
{
    if (!message.has("id"))
    {
        VX_WARNS("JSONRPC") << "Response missing id field" << VX_ENDL;
        return;
    }
    const std::string id = message["id"].asString();
    ResponseHandler handler;
    {
        VXMutexScopedLock lock(&mMutex);
        auto it = mPendingRequests.find(id);
        if (it == mPendingRequests.end())
        {
            VX_WARNS("JSONRPC") << "Received response for unknown request id: " << id << VX_ENDL;
            return;
        }
        handler = std::move(it->second);
        mPendingRequests.erase(it);
    }
    // Only string ids are ours: a number never matches, even with the same digits.
    handler(message.has("result") ? message["result"] : VXSD(), message.has("error") ? message["error"] : VXSD());
}

void VXJSONRPCConnection::sweepTimeouts()
{
    sweepTimeouts(total_time_seconds());
}

void VXJSONRPCConnection::sweepTimeouts(double now)
{
    std::vector<std::pair<std::string, ResponseHandler>> expired;
    {
        VXMutexScopedLock lock(&mMutex);
        while (!mTimeoutQueue.empty() && mTimeoutQueue.top().mDeadline <= now)
        {
            const std::string id = mTimeoutQueue.top().mId;
            mTimeoutQueue.pop();
            auto it = mPendingRequests.find(id);
            if (it != mPendingRequests.end())
            {
                expired.emplace_back(id, std::move(it->second));
                mPendingRequests.erase(it);
            }
        }
    }
    if (expired.empty())
    {
        return;
    }
    VXSD error = VXSD::emptyMap();
    error["code"] = REQUEST_TIMED_OUT_CODE;
    error["message"] = "Request timed out";
    for (auto& [id, handler] : expired)
    {
        VX_WARNS("JSONRPC") << "Request " << id << " timed out" << VX_ENDL;
        handler(VXSD(), error);
    }
}
