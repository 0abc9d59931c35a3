// Per-message flavour, sender trust and bans from "message.xml", re-read when the file changes.
#include "vxmessageconfig.h"

#include <fstream>
#include <memory>

#include "vxerror.h"
#include "vxmessageconfigfile.h"
#include "vxmessagesystem.h"
#include "vxsdserialize.h"

namespace
{
std::string sServerName;
std::string sConfigDir;
std::unique_ptr<VXMessageConfigFile> sConfigFile;

VXMessageConfig::Flavor flavorFromText(const std::string& text)
{
    if (text == "vxsd")
    {
        return VXMessageConfig::VXSD_FLAVOR;
    }
    if (text == "template")
    {
        return VXMessageConfig::TEMPLATE_FLAVOR;
    }
    return VXMessageConfig::NO_FLAVOR;
}

constexpr int32_t DEFAULT_MAX_QUEUED_EVENTS = 100;
} // namespace

VXMessageConfigFile::VXMessageConfigFile(const std::string& filename) : VXLiveFile(filename, REFRESH_PERIOD) {}

VXMessageConfigFile::~VXMessageConfigFile() = default;

VXMessageConfigFile& VXMessageConfigFile::sharedFile()
{
    if (!sConfigFile)
    {
        sConfigFile = std::make_unique<VXMessageConfigFile>(VXMessageConfig::configFile());
    }
    sConfigFile->checkAndReload();
    return *sConfigFile;
}

bool VXMessageConfigFile::exists()
{
    return sConfigFile != nullptr;
}

void VXMessageConfigFile::reset()
{
    sConfigFile.reset();
}

bool VXMessageConfigFile::loadFile()
{
    VXSD parsed;
    {
        std::ifstream file(filename(), std::ios::binary);
        if (file.is_open())
        {
            VX_DEBUGS("AppInit") << "Loading message.xml file at " << filename() << VX_ENDL;
            VXSDSerialize::fromXML(parsed, file, VXSDParser::BYTES_UNLIMITED);
        }
    }
    const VXSD& data = parsed;
    if (data.type() == VXSD::TypeUndefined)
    {
        VX_INFOS("AppInit")
            << "VXMessageConfigFile::loadFile: file missing, ill-formed, or simply undefined; not changing the file"
            << VX_ENDL;
        return false;
    }
    mServerDefault = data["serverDefaults"][sServerName].asString();
    mMaxQueuedEvents = data.has("maxQueuedEvents") ? data["maxQueuedEvents"].asInteger() : DEFAULT_MAX_QUEUED_EVENTS;
    mMessages = data["messages"];
    loadCapBans(data);
    loadMessageBans(data);
    return true;
}

void VXMessageConfigFile::loadCapBans(const VXSD& data)
{
    const VXSD& bans = data["capBans"];
    if (bans.type() != VXSD::TypeMap)
    {
        VX_INFOS("AppInit") << "VXMessageConfigFile::loadCapBans: missing capBans section" << VX_ENDL;
        return;
    }
    mCapBans = bans;
    VX_DEBUGS("AppInit") << "VXMessageConfigFile::loadCapBans: " << bans.size() << " ban tests" << VX_ENDL;
}

void VXMessageConfigFile::loadMessageBans(const VXSD& data)
{
    const VXSD& bans = data["messageBans"];
    if (bans.type() != VXSD::TypeMap)
    {
        VX_INFOS("AppInit") << "VXMessageConfigFile::loadMessageBans: missing messageBans section" << VX_ENDL;
        return;
    }
    VXMessageSystem* msg = gMessageSystem;
    if (msg)
    {
        msg->setMessageBans(bans["trusted"], bans["untrusted"]);
    }
}

void VXMessageConfig::initClass(const std::string& serverName, const std::string& configDir)
{
    sServerName = serverName;
    sConfigDir = configDir;
    VXMessageConfigFile::reset();
    VXMessageConfigFile::sharedFile();
    VX_DEBUGS("AppInit") << "VXMessageConfig::initClass config file " << configDir << "/message.xml" << VX_ENDL;
}

std::string VXMessageConfig::configFile()
{
    if (sConfigDir.empty() && sServerName.empty())
    {
        return std::string();
    }
    return sConfigDir + "/message.xml";
}

VXMessageConfig::Flavor VXMessageConfig::serverFlavor()
{
    return flavorFromText(VXMessageConfigFile::sharedFile().mServerDefault);
}

VXMessageConfig::Flavor VXMessageConfig::messageFlavor(const std::string& msgName)
{
    const VXSD& messages = VXMessageConfigFile::sharedFile().mMessages;
    return flavorFromText(messages[msgName]["flavor"].asString());
}

VXMessageConfig::SenderTrust VXMessageConfig::senderTrust(const std::string& msgName)
{
    const VXSD& messages = VXMessageConfigFile::sharedFile().mMessages;
    const VXSD& config = messages[msgName];
    if (!config.has("trusted-sender"))
    {
        return NOT_SET;
    }
    return config["trusted-sender"].asBoolean() ? TRUSTED : UNTRUSTED;
}

bool VXMessageConfig::isValidMessage(const std::string& msgName)
{
    if (sServerName.empty())
    {
        VX_ERRS() << "VXMessageConfig::initClass() not called" << VX_ENDL;
        return false;
    }
    return VXMessageConfigFile::sharedFile().mMessages.has(msgName);
}
