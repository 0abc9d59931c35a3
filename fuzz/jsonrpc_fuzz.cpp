// Feeds arbitrary text into a JSON-RPC connection's message processing (no socket): every reply it sends is
// a JSON-RPC 2.0 object with an "id" and never both "result" and "error", and every call waiting for a
// reply is answered exactly once.
#include "vxjsonrpcconnection.h"

#include "vxerror.h"
#include "vxsdjson.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
class CheckingConnection : public VXJSONRPCConnection
{
public:
    CheckingConnection() : VXJSONRPCConnection(nullptr, VXWebsocketMgr::connection_h())
    {
        setAuthenticated(true);
        registerMethod("test.echo", [](const std::string&, const VXSD&, const VXSD& params) { return params; });
        registerMethod("test.throws",
                       [](const std::string&, const VXSD&, const VXSD&) -> VXSD { throw InvalidParams("no"); });
        registerAsyncMethod("test.async", [](const std::string&, const VXSD&, const VXSD&) { return VXSD(); });
    }

    bool sendMessage(const std::string& message) override
    {
        VXSD reply;
        if (VxsdFromJsonText(message, reply) <= 0 || reply["jsonrpc"].asString() != "2.0" || !reply.has("id") ||
            (reply.has("result") && reply.has("error")))
        {
            __builtin_trap();
        }
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
        return true;
    }();
    (void)quiet;
    CheckingConnection connection;
    int answers = 0;
    // Calls the input may answer: the ids follow on from the process-wide counter.
    for (int i = 0; i < 2; ++i)
    {
        connection.call(
            "peer.method", VXSD(), [&answers](const VXSD&, const VXSD&) { ++answers; }, 60.0);
    }
    connection.onMessage(std::string(reinterpret_cast<const char*>(data), size));
    connection.onClose();
    if (answers != 2)
    {
        __builtin_trap();
    }
    return 0;
}
