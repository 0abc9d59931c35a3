// Named event pumps whose operations scripts and other parts of the program call by posting requests.
#include "vxeventapi.h"

#include "lazyeventapi.h"
#include "vxerror.h"

VXEventAPI::VXEventAPI(const std::string& name, const std::string& desc, const std::string& field)
    : VXDispatchListener(name, field), VXInstanceTracker<VXEventAPI, std::string>(name), mDesc(desc)
{
}

VXEventAPI::~VXEventAPI() = default;

void VXEventAPI::describe(Response& response, const VXEventAPI& api)
{
    response["name"] = api.getName();
    response["desc"] = api.getDesc();
    response["key"] = api.getDispatchKey();
    VXSD ops;
    for (const auto& entry : api.entries())
    {
        ops.append(api.entryMetadata(entry.first));
    }
    response["ops"] = ops;
}

void VXEventAPI::describe(Response& response, const VX::LazyEventAPIBase& api)
{
    response["name"] = api.getName();
    response["desc"] = api.getDesc();
    response["key"] = api.getDispatchKey();
    VXSD ops;
    for (const auto& entry : api.operations())
    {
        ops.append(api.getMetadata(entry.first));
    }
    response["ops"] = ops;
}

VXEventAPI::Response::Response(const VXSD& seed, const VXSD& request, const std::string& replyKey)
    : mResp(seed), mReq(request), mKey(replyKey)
{
}

VXEventAPI::Response::~Response()
{
    try
    {
        postReply(mResp, mReq, mKey);
    }
    catch (const std::exception& err)
    {
        // A destructor may run while an exception unwinds: report rather than terminate.
        VX_WARNS("VXEventAPI::Response") << "reply not posted: " << err.what() << VX_ENDL;
    }
}

void VXEventAPI::Response::error(const std::string& message)
{
    VX_WARNS("VXEventAPI::Response") << message << VX_ENDL;
    mResp["error"] = message;
}

void VXEventAPI::Response::warn(const std::string& message)
{
    VX_WARNS("VXEventAPI::Response") << message << VX_ENDL;
    mResp["warnings"].append(message);
}
