// Feeds a reply (handler kind, status, content type and body from the input) through the coroutine result
// handlers: every reply becomes a result map with a complete "http_result" entry, or none for a cancel's reply.
#include "bufferarray.h"
#include "vxhttpcorohandler.h"
#include "vxhttpresponse.h"

#include "vxerror.h"
#include "vxevents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
const char* const sContentTypes[] = {"", "application/vxsd+xml", "text/html", "application/json",
                                     "application/vxsd+xml; charset=utf-8"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
        return true;
    }();
    (void)quiet;
    if (size < 4)
    {
        return 0;
    }
    const int kind = data[0] % 3;
    const int code = 100 + (int(data[1]) << 8 | data[2]) % 900;
    const char* type = sContentTypes[data[3] % 5];
    VXCore::HttpStatus status = (data[3] & 0x80) ? VXCore::HttpStatus(VXCore::TYPE_CORE, int16_t(data[1] % 12))
                                                 : VXCore::HttpStatus(code);

    auto* response = new VXCore::HttpResponse();
    response->setStatus(status);
    response->setRequestURL("http://127.0.0.1/fuzz");
    response->setRequestMethod("GET");
    if (size > 4)
    {
        auto* body = new VXCore::BufferArray();
        body->append(data + 4, size - 4);
        response->setBody(body);
        body->release();
    }
    if (*type)
    {
        auto headers = std::make_shared<VXCore::HttpHeaders>();
        headers->append("content-type", type);
        response->setHeaders(headers);
    }

    auto pump = std::make_shared<VXEventStream>("cororesultFuzz", true);
    VXSD posted;
    int posts = 0;
    pump->listen("catch",
                 [&](const VXSD& event)
                 {
                     posted = event;
                     ++posts;
                     return false;
                 });
    std::shared_ptr<VXCoreHttpUtil::HttpCoroHandler> handler;
    switch (kind)
    {
    case 0:
        handler = std::make_shared<VXCoreHttpUtil::HttpCoroVXSDHandler>(pump);
        break;
    case 1:
        handler = std::make_shared<VXCoreHttpUtil::HttpCoroRawHandler>(pump);
        break;
    default:
        handler = std::make_shared<VXCoreHttpUtil::HttpCoroJSONHandler>(pump);
        break;
    }
    handler->onCompleted(nullptr, response);
    response->release();

    if (status == VXCore::coreStatus(VXCore::CORE_HANDLE_NOT_FOUND))
    {
        if (posts != 0)
        {
            __builtin_trap();
        }
        return 0;
    }
    if (posts != 1 || posted.type() != VXSD::TypeMap)
    {
        __builtin_trap();
    }
    const VXSD& entry = posted["http_result"];
    for (const char* key : {"success", "type", "status", "message", "url", "headers"})
    {
        if (!entry.has(key))
        {
            __builtin_trap();
        }
    }
    if (entry["success"].asBoolean() == entry.has("error_body"))
    {
        __builtin_trap();
    }
    return 0;
}
