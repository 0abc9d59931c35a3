// The local node tree's entries for structured-data messages: the bridge to the UDP message handlers, and the
// trusted-message service that accepts a message only from a trusted sender.
#pragma once

#include "vxhttpnode.h"

// Served under "/message/<message-name>": hands a message to the handler the message system holds for its
// name, read through the structured-data reader.
class VXMessageHandlerBridge : public VXHTTPNode
{
public:
    void post(ResponsePtr response, const VXSD& context, const VXSD& input) const override;
    bool validate(const std::string&, VXSD&) const override { return true; }
};

// Served under "/trusted-message/<message-name>".
class VXTrustedMessageService
{
public:
    void post(VXHTTPNode::ResponsePtr response, const VXSD& context, const VXSD& input) const;
};
