// Named event pumps whose operations scripts and other parts of the program call by posting requests.
#pragma once

#include "vxeventdispatcher.h"
#include "vxinstancetracker.h"

#include <string>

namespace VX
{
class LazyEventAPIBase;
}

class VXEventAPI : public VXDispatchListener, public VXInstanceTracker<VXEventAPI, std::string>
{
public:
    // The reply of one request, posted when it ends however the handler is left.
    class Response
    {
    public:
        Response(const VXSD& seed, const VXSD& request, const std::string& replyKey = "reply");
        ~Response();
        Response(const Response&) = delete;
        Response& operator=(const Response&) = delete;

        void error(const std::string& message);
        void warn(const std::string& message);
        VXSD& operator[](const std::string& key) { return mResp[key]; }
        const VXSD& reply() const { return mResp; }

    private:
        VXSD mResp;
        VXSD mReq;
        std::string mKey;
    };

    VXEventAPI(const std::string& name, const std::string& desc, const std::string& field = "op");
    ~VXEventAPI() override;

    std::string getName() const { return getKey(); }
    const std::string& getDesc() const { return mDesc; }

    // Writes "name", "desc", "key" and "ops" (undefined when there are no operations) into the reply.
    static void describe(Response& response, const VXEventAPI& api);
    // The same for an API declared but not instantiated: its operations in declaration order, each with
    // "name" and "desc" only.
    static void describe(Response& response, const VX::LazyEventAPIBase& api);

private:
    std::string mDesc;
};
