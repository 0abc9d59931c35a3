// Structured-data messages delivered by name through the local node tree.
#include "vxmessagesystem.h"

#include "vxmessageconfig.h"
#include "vxmessagehandlerbridge.h"
#include "vxmessagestringtable.h"

#include "vxerror.h"
#include "vxsdserialize.h"

namespace
{
// Registered here, beside the dispatch that walks the tree, so that every program that dispatches links them.
VXHTTPRegistration<VXMessageHandlerBridge> gHTTPRegistrationMessageWildcard("/message/<message-name>");
VXHTTPRegistration<VXHTTPNodeAdapter<VXTrustedMessageService>>
    gHTTPRegistrationTrustedMessageWildcard("/trusted-message/<message-name>");

// The tree's root, with every registered node added at the first dispatch of the process.
VXHTTPNode& messageServiceRoot()
{
    static VXHTTPNode root;
    static const bool built = []
    {
        VXHTTPRegistrar::buildAllServices(root);
        return true;
    }();
    (void)built;
    return root;
}
} // namespace

void VXMessageSystem::dispatch(const std::string& msgName, const VXSD& message)
{
    dispatch(msgName, message, VXSimpleResponse::create());
}

void VXMessageSystem::dispatch(const std::string& msgName, const VXSD& message,
                               VXPointer<VXHTTPNode::Response> response)
{
    const char* name = VXMessageStringTable::getInstance()->getString(msgName.c_str());
    if (!mTemplatesByName.count(name) && !VXMessageConfig::isValidMessage(msgName))
    {
        VX_WARNS("Messaging") << "Ignoring unknown message " << msgName << VX_ENDL;
        response->notFound("Invalid message name");
        return;
    }
    const std::string path = "/message/" + msgName;
    VXSD context;
    const VXHTTPNode* handler = messageServiceRoot().traverse(path, context);
    if (!handler)
    {
        VX_WARNS("Messaging") << "VXMessageService::dispatch > no handler for " << path << VX_ENDL;
        return;
    }
    VX_DEBUGS("Messaging") << "< \"" << msgName << "\"" << VX_ENDL;
    VX_DEBUGS("Messaging") << "context: " << context << VX_ENDL;
    VX_DEBUGS("Messaging") << "message: " << message << VX_ENDL;
    handler->post(response, context, message);
}

void VXMessageSystem::dispatchTemplate(const std::string& msgName, const VXSD& message,
                                       VXPointer<VXHTTPNode::Response>)
{
    dispatchTemplate(msgName, message);
}
