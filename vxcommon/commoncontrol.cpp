// Requests over the "VXViewerControl" pump and the reply taken from a temporary pump.
#include "commoncontrol.h"

#include "vxevents.h"

namespace VX
{
VXSD CommonControl::access(const VXSD& request)
{
    VXSD reply;
    {
        VXEventStream replyPump("reply");
        boost::signals2::scoped_connection connection = replyPump.listen("listener",
                                                                         [&reply](const VXSD& event)
                                                                         {
                                                                             reply = event;
                                                                             return false;
                                                                         });
        VXSD message = request;
        message["reply"] = VXSD(replyPump.getName());
        VXEventPumps::getInstance()->getOrCreate("VXViewerControl").post(message);
    }
    if (reply.type() == VXSD::TypeUndefined)
    {
        VX_THROW(NoListener());
    }
    if (reply.has("error") && reply["error"].type() != VXSD::TypeUndefined)
    {
        VX_THROW(ParamError(reply["error"].asString()));
    }
    if (reply.type() == VXSD::TypeMap)
    {
        reply.erase("error");
        reply.erase("reqid");
    }
    return reply;
}

VXSD CommonControl::get(const std::string& group, const std::string& key)
{
    VXSD request = VXSD::emptyMap();
    request["op"] = VXSD("get");
    request["group"] = VXSD(group);
    request["key"] = VXSD(key);
    return access(request).get("value");
}
} // namespace VX
