// VXMessageConfig: what "message.xml" says about each message: its flavour, its senders and the ban lists.
#pragma once

#include <string>

// Static queries over the one watched configuration file; every query may re-read the file when it changed.
// Main thread only.
class VXMessageConfig
{
public:
    enum Flavor
    {
        NO_FLAVOR = 0,
        VXSD_FLAVOR = 1,
        TEMPLATE_FLAVOR = 2
    };
    enum SenderTrust
    {
        NOT_SET = 0,
        UNTRUSTED = 1,
        TRUSTED = 2
    };

    // The server name selects the entry of "serverDefaults"; the folder holds "message.xml". The message
    // system must exist: loading the file hands it the ban lists.
    static void initClass(const std::string& serverName, const std::string& configDir);
    static Flavor serverFlavor();
    static Flavor messageFlavor(const std::string& msgName);
    static SenderTrust senderTrust(const std::string& msgName);
    // Whether "messages" lists the message; asking before initClass is fatal.
    static bool isValidMessage(const std::string& msgName);

    // The path of "message.xml", empty before initClass.
    static std::string configFile();
};
