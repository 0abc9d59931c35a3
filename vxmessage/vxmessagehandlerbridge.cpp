// The local node tree's entries for structured-data messages: the bridge to the UDP message handlers, and the
// trusted-message service that accepts a message only from a trusted sender.
#include "vxmessagehandlerbridge.h"

#include "vxmessageconfig.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxsdmessagereader.h"

#include "vxerror.h"
#include "vxsdserialize.h"

void VXMessageHandlerBridge::post(ResponsePtr response, const VXSD& context, const VXSD& input) const
{
    VXMessageSystem* msgsys = gMessageSystem;
    if (!msgsys)
    {
        VX_WARNS("Messaging") << "No message system for a structured-data message" << VX_ENDL;
        response->notFound();
        return;
    }
    const std::string name_text = context["request"]["wildcard"]["message-name"].asString();
    const char* name = VXMessageStringTable::getInstance()->getString(name_text.c_str());
    VX_DEBUGS("Messaging") << "Setting mLastSender " << input["sender"].asString() << VX_ENDL;
    msgsys->mLastSender = VXHost(input["sender"].asString());
    msgsys->mPacketsIn += 1;
    msgsys->mSDReader->setMessage(name, input["body"]);

    std::lock_guard<boost::fibers::mutex> lock(msgsys->mReaderLock);
    msgsys->mCurrentReader = msgsys->mSDReader.get();
    const bool handled = msgsys->callHandler(name, false, msgsys);
    msgsys->mCurrentReader = nullptr;
    if (handled)
    {
        response->result(VXSD());
    }
    else
    {
        response->notFound();
    }
}

void VXTrustedMessageService::post(VXHTTPNode::ResponsePtr response, const VXSD& context, const VXSD& input) const
{
    const std::string name = context["request"]["wildcard"]["message-name"].asString();
    const std::string sender_address = context["request"]["remote-host"].asString();
    const std::string sender_port = context["request"]["headers"]["x-aervale-udp-listen-port"].asString();
    const std::string sender = sender_address + ":" + sender_port;

    VXSD message = VXSD::emptyMap();
    message["sender"] = sender;
    message["body"] = input;

    VXMessageSystem* msgsys = gMessageSystem;
    if (!msgsys)
    {
        response->status(503, "No message system");
        return;
    }
    const VXMessageConfig::SenderTrust trust = VXMessageConfig::senderTrust(name);
    const bool needs_trusted = trust == VXMessageConfig::TRUSTED ||
                               (trust == VXMessageConfig::NOT_SET && msgsys->isTrustedMessage(name));
    if (needs_trusted && !msgsys->isTrustedSender(VXHost(sender)))
    {
        VX_WARNS("Messaging") << "trusted message POST to /trusted-message/" << name
                              << " from unknown or untrusted sender " << sender << VX_ENDL;
        response->status(403, "Unknown or untrusted sender");
        return;
    }
    msgsys->markFromTrustedService();
    if (input.has("binary-template-data"))
    {
        VX_INFOS("Messaging") << "Dispatching template: " << input << VX_ENDL;
        msgsys->dispatchTemplate(name, message, response);
    }
    else
    {
        VX_INFOS("Messaging") << "Dispatching without template: " << input << VX_ENDL;
        msgsys->dispatch(name, message, response);
    }
}
