// Coroutine completion handlers: decoding of structured-data, raw and JSON bodies into the result map, the
// threaded decode of large bodies, and failure logging.
#include "vxhttpcorohandler.h"

#include "bufferarray.h"
#include "bufferstream.h"
#include "vxhttpresponse.h"

#include "vxerror.h"
#include "vxevents.h"
#include "vxmemorystream.h"
#include "vxsdjson.h"
#include "vxsdserialize.h"
#include "workqueue.h"

#include <mutex>
#include <new>
#include <sstream>

namespace VXCoreHttpUtil
{
namespace
{
// Bodies above this size are decoded on a "General" worker.
constexpr size_t MAX_BODY_DECODE_ON_MAIN = 65536;

struct SettingAccessors
{
    std::mutex mMutex;
    settingQuery_t mQuery;
    settingDecl_t mDecl;
};

SettingAccessors& accessors()
{
    static SettingAccessors slots;
    return slots;
}

bool querySetting(const std::string& name)
{
    settingQuery_t query;
    {
        std::lock_guard<std::mutex> lock(accessors().mMutex);
        query = accessors().mQuery;
    }
    return query && query(name);
}

// The whole body as one contiguous text (one copy), so parsers read memory rather than a block stream.
std::string bodyText(VXCore::HttpResponse* response)
{
    std::string text;
    VXCore::BufferArray* body = response ? response->getBody() : nullptr;
    if (body && body->size())
    {
        text.resize(body->size());
        body->read(0, text.data(), text.size());
    }
    return text;
}

// Parses a JSON body; on failure the parser's message is in error.
bool parseJsonBody(VXCore::HttpResponse* response, VXSD& value, std::string& error)
{
    const std::string text = bodyText(response);
    value = VXSD();
    return VxsdFromJsonText(text, value, -1, &error) > 0;
}
} // namespace

void setSettingAccessors(settingQuery_t queryFn, settingDecl_t declFn)
{
    {
        std::lock_guard<std::mutex> lock(accessors().mMutex);
        accessors().mQuery = std::move(queryFn);
        accessors().mDecl = declFn;
    }
    if (declFn)
    {
        declFn("HTTPLogBodyOnError", false, "Log the entire HTTP body in the case of an HTTP error.");
    }
}

bool responseToVXSD(VXCore::HttpResponse* response, bool, VXSD& out_vxsd)
{
    if (!response || !response->getBody() || !response->getBodySize())
    {
        return false;
    }
    const std::string text = bodyText(response);
    VXMemoryStream stream(text.data(), int32_t(text.size()));
    VXSD value;
    if (!VXSDSerialize::deserialize(value, stream, int64_t(text.size())))
    {
        return false;
    }
    out_vxsd = value;
    return true;
}

std::string responseToString(VXCore::HttpResponse* response)
{
    static const std::string empty("[Empty]");
    if (!response || !response->getBody() || !response->getBodySize())
    {
        return empty;
    }
    VXSD value;
    if (responseToVXSD(response, false, value))
    {
        std::ostringstream out;
        VXSDSerialize::toPrettyNotation(value, out);
        const std::string text = out.str().substr(0, 1024);
        return text.empty() ? empty : text;
    }
    char buffer[1024];
    const size_t count = response->getBody()->read(0, buffer, sizeof(buffer));
    std::string text(buffer, count);
    text = text.substr(0, text.find('\0'));
    return text.empty() ? empty : text;
}

void writeStatus(const VXCore::HttpStatus& status, const std::string& url, VXSD& result)
{
    result["success"] = bool(status);
    result["type"] = int32_t(uint16_t(status.getType()));
    result["status"] = int32_t(int16_t(status.getStatus()));
    result["message"] = status.getMessage();
    result["url"] = url;
}

HttpCoroHandler::HttpCoroHandler(const std::weak_ptr<VXEventPump>& reply) : mReplyPump(reply) {}

void HttpCoroHandler::buildResultEntry(VXCore::HttpResponse* response, const VXCore::HttpStatus& status,
                                       VXSD& result)
{
    VXSD entry = VXSD::emptyMap();
    writeStatus(status, response->getRequestURL(), entry);
    VXSD headers = VXSD::emptyMap();
    if (VXCore::HttpHeaders::ptr_t list = response->getHeaders())
    {
        for (const auto& [name, value] : *list)
        {
            if (value.empty())
            {
                headers[name] = true;
            }
            else
            {
                headers[name] = value;
            }
        }
    }
    entry["headers"] = headers;
    result["http_result"] = entry;
}

void HttpCoroHandler::replyPost(VXCore::HttpResponse* response, const VXCore::HttpStatus& status, VXSD& result)
{
    buildResultEntry(response, status, result);
    if (!status)
    {
        const std::string body = bodyText(response);
        result["http_result"]["error_body"] = body;
        if (querySetting("HTTPLogBodyOnError"))
        {
            VX_WARNS("CoreHTTP") << "Returned body=" << std::endl << body << VX_ENDL;
        }
    }
    if (std::shared_ptr<VXEventPump> pump = mReplyPump.lock())
    {
        pump->post(result);
    }
}

void HttpCoroHandler::onCompleted(VXCore::HttpHandle, VXCore::HttpResponse* response)
{
    VXCore::HttpStatus status = response->getStatus();
    if (status == VXCore::coreStatus(VXCore::CORE_HANDLE_NOT_FOUND))
    {
        // The answer to a cancel whose request had already finished.
        return;
    }
    if (!status)
    {
        VXSD result = VXSD::emptyMap();
        VX_WARNS("CoreHTTP") << "Possible failure [" << status.toShortCode() << "] cannot "
                             << response->getRequestMethod() << " url '" << response->getRequestURL()
                             << "' because " << status.toString() << VX_ENDL;
        if (status.getType() >= 400 && status.getType() <= 499)
        {
            bool decoded = false;
            VXSD body = decodeBody(response, decoded);
            if (body.type() != VXSD::TypeUndefined)
            {
                if (body.type() == VXSD::TypeMap)
                {
                    result = body;
                }
                else
                {
                    result["content"] = body;
                }
            }
        }
        replyPost(response, status, result);
        return;
    }

    if (response->getBodySize() > MAX_BODY_DECODE_ON_MAIN)
    {
        std::shared_ptr<VX::WorkQueueBase> mainloop = VX::WorkQueueBase::getInstance("mainloop");
        std::shared_ptr<VX::WorkQueueBase> general = VX::WorkQueueBase::getInstance("General");
        if (mainloop && general)
        {
            response->addRef();
            ptr_t self = shared_from_this();
            ptr_t keep = self;
            const bool posted = mainloop->postTo(
                general->getWeak(),
                [self, response, status]() mutable -> std::pair<VXSD, VXCore::HttpStatus>
                {
                    try
                    {
                        VXCore::HttpStatus workStatus = status;
                        VXSD result = self->handleSuccess(response, workStatus);
                        return {result, workStatus};
                    }
                    catch (const std::bad_alloc&)
                    {
                        VXError::showOutOfMemoryWarning();
                        VX_ERRS("CoreHTTP") << "Failed to allocate memory for response handling (threaded)."
                                            << VX_ENDL;
                        throw;
                    }
                },
                [keep, response](std::pair<VXSD, VXCore::HttpStatus> outcome)
                {
                    keep->replyPost(response, outcome.second, outcome.first);
                    response->release();
                });
            if (posted)
            {
                return;
            }
            response->release();
        }
    }

    VXSD result;
    try
    {
        result = handleSuccess(response, status);
    }
    catch (const std::bad_alloc&)
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS("CoreHTTP") << "Failed to allocate memory for response handling." << VX_ENDL;
    }
    replyPost(response, status, result);
}

VXSD HttpCoroVXSDHandler::handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus& status)
{
    bool success = true;
    VXSD value = decodeBody(response, success);
    if (!success)
    {
        VXCore::HttpHeaders::ptr_t headers = response->getHeaders();
        const std::string* type = headers ? headers->find("content-type") : nullptr;
        if (type && *type == VXCore::HttpConstants::CONTENT_TYPE_VXSD_XML)
        {
            VX_WARNS("CoreHTTP") << "Failed to deserialize . " << response->getRequestURL() << " [status:"
                                 << response->getStatus().toString() << "] "
                                 << " body: " << responseToString(response) << VX_ENDL;
            status = VXCore::HttpStatus(499, "Failed to deserialize VXSD.");
        }
        return VXSD::emptyMap();
    }
    if (value.type() != VXSD::TypeMap)
    {
        VXSD result = VXSD::emptyMap();
        result["content"] = value;
        return result;
    }
    return value;
}

VXSD HttpCoroVXSDHandler::decodeBody(VXCore::HttpResponse* response, bool& success)
{
    success = true;
    if (!response->getBody() || !response->getBodySize())
    {
        return VXSD();
    }
    VXSD value;
    if (!responseToVXSD(response, true, value))
    {
        success = false;
        return VXSD();
    }
    return value;
}

VXSD HttpCoroRawHandler::handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus&)
{
    VXSD result = VXSD::emptyMap();
    const size_t size = response->getBodySize();
    if (size)
    {
        VXSD::Binary bytes(size);
        response->getBody()->read(0, bytes.data(), size);
        result["raw"] = VXSD(bytes);
    }
    return result;
}

VXSD HttpCoroRawHandler::decodeBody(VXCore::HttpResponse*, bool& success)
{
    success = true;
    return VXSD();
}

VXSD HttpCoroJSONHandler::handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus& status)
{
    VXSD result = VXSD::emptyMap();
    if (!response->getBodySize())
    {
        return result;
    }
    VXSD value;
    std::string error;
    if (!parseJsonBody(response, value, error))
    {
        status = VXCore::HttpStatus(499, error.empty() ? std::string("JSON parse error") : error);
        return result;
    }
    return value;
}

VXSD HttpCoroJSONHandler::decodeBody(VXCore::HttpResponse* response, bool& success)
{
    success = true;
    if (!response->getBodySize())
    {
        return VXSD();
    }
    VXSD value;
    std::string error;
    if (!parseJsonBody(response, value, error))
    {
        success = false;
        return VXSD();
    }
    return value;
}
} // namespace VXCoreHttpUtil
