// Completion handlers of coroutine HTTP requests: each turns a reply into the result map (the decoded body at
// the top level and "http_result") and posts it on the waiting coroutine's reply pump.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttphandler.h"

#include "vxsd.h"

#include <functional>
#include <memory>
#include <string>

class VXEventPump;

namespace VXCore
{
class HttpResponse;
}

namespace VXCoreHttpUtil
{
// Reads a boolean setting by name.
typedef std::function<bool(const std::string&)> settingQuery_t;
// Declares a boolean setting: name, default value, comment.
typedef std::function<void(const std::string&, bool, const std::string&)> settingDecl_t;

void setSettingAccessors(settingQuery_t queryFn, settingDecl_t declFn);

// Decodes a structured-data body in any of its forms; false for no body, an empty one or one that does not read.
bool responseToVXSD(VXCore::HttpResponse* response, bool log, VXSD& out_vxsd);
// A short text of the body for log lines.
std::string responseToString(VXCore::HttpResponse* response);
// Fills the status keys of an "http_result" map.
void writeStatus(const VXCore::HttpStatus& status, const std::string& url, VXSD& result);

class HttpCoroHandler : public VXCore::HttpHandler, public std::enable_shared_from_this<HttpCoroHandler>
{
public:
    typedef std::shared_ptr<HttpCoroHandler> ptr_t;

    // The pump is not owned: results are posted only while the weak reference still leads to it.
    explicit HttpCoroHandler(const std::weak_ptr<VXEventPump>& reply);
    ~HttpCoroHandler() override = default;

    void onCompleted(VXCore::HttpHandle handle, VXCore::HttpResponse* response) override;

    static void buildResultEntry(VXCore::HttpResponse* response, const VXCore::HttpStatus& status, VXSD& result);

protected:
    virtual VXSD handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus& status) = 0;
    virtual VXSD decodeBody(VXCore::HttpResponse* response, bool& success) = 0;

private:
    void replyPost(VXCore::HttpResponse* response, const VXCore::HttpStatus& status, VXSD& result);

    std::weak_ptr<VXEventPump> mReplyPump;
};

class HttpCoroVXSDHandler : public HttpCoroHandler
{
public:
    explicit HttpCoroVXSDHandler(const std::weak_ptr<VXEventPump>& reply) : HttpCoroHandler(reply) {}

protected:
    VXSD handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus& status) override;
    VXSD decodeBody(VXCore::HttpResponse* response, bool& success) override;
};

class HttpCoroRawHandler : public HttpCoroHandler
{
public:
    explicit HttpCoroRawHandler(const std::weak_ptr<VXEventPump>& reply) : HttpCoroHandler(reply) {}

protected:
    VXSD handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus& status) override;
    VXSD decodeBody(VXCore::HttpResponse* response, bool& success) override;
};

class HttpCoroJSONHandler : public HttpCoroHandler
{
public:
    explicit HttpCoroJSONHandler(const std::weak_ptr<VXEventPump>& reply) : HttpCoroHandler(reply) {}

protected:
    VXSD handleSuccess(VXCore::HttpResponse* response, VXCore::HttpStatus& status) override;
    VXSD decodeBody(VXCore::HttpResponse* response, bool& success) override;
};
} // namespace VXCoreHttpUtil
