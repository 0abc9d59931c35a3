// The message system's templates, handler table and field access, forwarded to the current builder and reader.
#include "vxmessagesystem.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "message_prehash.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxapr.h"
#include "vxcircuit.h"
#include "vxcircuitdata.h"
#include "vxerror.h"
#include "vxmessageconfig.h"
#include "vxmessagestringtable.h"
#include "vxquaternion.h"
#include "vxsd.h"
#include "vxsdmessagebuilder.h"
#include "vxsdmessagereader.h"
#include "vxstring.h"
#include "vxtemplateparser.h"
#include "vxtimer.h"
#include "vxtransfermanager.h"
#include "vxuuid.h"

VXPounceable<VXMessageSystem*> gMessageSystem;

namespace
{
// The one started message system; gMessageSystem points at it.
std::unique_ptr<VXMessageSystem> sMessageSystem;

double clockSeconds()
{
    return static_cast<double>(VXMessageSystem::clockMicros()) / 1000000.0;
}
} // namespace

VXMessageSystem::VXMessageSystem()
    : mTemplateBuilder(std::make_unique<VXTemplateMessageBuilder>()),
      mSDBuilder(std::make_unique<VXSDMessageBuilder>()),
      mTemplateReader(std::make_unique<VXTemplateMessageReader>()),
      mSDReader(std::make_unique<VXSDMessageReader>())
{
    mMessageTime = clockSeconds();
    mCurrentBuilder = mTemplateBuilder.get();
    mCurrentReader = mTemplateReader.get();
}

VXMessageSystem::VXMessageSystem(const std::string& templateFile, uint32_t port, int32_t /*versionMajor*/,
                                 int32_t /*versionMinor*/, int32_t /*versionPatch*/, bool failureIsFatal,
                                 float circuitHeartbeatInterval, float circuitTimeout)
{
    loadTemplateFile(templateFile, failureIsFatal);
    mTemplateBuilder = std::make_unique<VXTemplateMessageBuilder>(mTemplatesByName);
    mSDBuilder = std::make_unique<VXSDMessageBuilder>();
    mTemplateReader = std::make_unique<VXTemplateMessageReader>(mTemplatesByNumber);
    mSDReader = std::make_unique<VXSDMessageReader>();

    initNetwork(int32_t(port), circuitHeartbeatInterval, circuitTimeout);

    if (!vx_apr_initialized())
    {
        // Fatal unless the log control has switched this line off; then the pool is made here.
        VX_ERRS() << "No APR pool before message system initialization!" << VX_ENDL;
        vx_init_apr();
    }
}

VXMessageSystem::~VXMessageSystem()
{
    mTemplatesByName.clear();
    mTemplatesByNumber.clear();
    mTemplates.clear();
    mCurrentBuilder = nullptr;
    mCurrentReader = nullptr;
    mIncomingCompressedSize = 0;
    mCurrentPacketID = 0;
}

const char* VXMessageSystem::intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

// ---- Templates and handlers -----------------------------------------------------------------------------------

void VXMessageSystem::loadTemplateFile(const std::string& filename, bool failureIsFatal)
{
    if (filename.empty())
    {
        VX_ERRS() << "No template filename specified" << VX_ENDL;
        mError = true;
        return;
    }
    std::string contents;
    if (!_read_file_into_string(contents, filename))
    {
        if (failureIsFatal)
        {
            VX_ERRS() << "Failed to open template: " << filename << VX_ENDL;
        }
        else
        {
            VX_WARNS() << "Failed to open template: " << filename << VX_ENDL;
        }
        mError = true;
        return;
    }

    VXTemplateTokenizer tokens(contents);
    VXTemplateParser parsed(tokens);
    mTemplateVersion = parsed.getVersion();
    size_t count = parsed.templates().size();
    for (auto& msgTemplate : parsed.templates())
    {
        addTemplate(std::move(msgTemplate));
    }
    VX_INFOS() << "Read " << count << " messages from " << filename << VX_ENDL;
}

void VXMessageSystem::addTemplate(std::unique_ptr<VXMessageTemplate> msgTemplate)
{
    const char* name = msgTemplate->getName();
    if (mTemplatesByName.count(name))
    {
        VX_ERRS() << name << " already  used as a template name!" << VX_ENDL;
        return;
    }
    VXMessageTemplate* held = msgTemplate.get();
    mTemplates.push_back(std::move(msgTemplate));
    mTemplatesByName[name] = held;
    // A later template with the same number takes the number over; the earlier one stays owned and named, so
    // nothing that points at it dangles.
    auto [slot, added] = mTemplatesByNumber.emplace(held->getMessageNumber(), held);
    if (!added)
    {
        VX_WARNS() << "Message number " << std::hex << held->getMessageNumber() << std::dec << " of " << name
                   << " was already used by " << slot->second->getName() << VX_ENDL;
        slot->second = held;
    }
}

const VXMessageTemplate* VXMessageSystem::findTemplate(const char* internedName) const
{
    auto found = mTemplatesByName.find(internedName);
    return found == mTemplatesByName.end() ? nullptr : found->second;
}

void VXMessageSystem::setHandlerFuncFast(const char* name, VXMessageHandlerFunc handler, void* userData)
{
    auto found = mTemplatesByName.find(name);
    if (found == mTemplatesByName.end())
    {
        VX_ERRS() << (name ? name : "") << " is not a known message name!" << VX_ENDL;
        return;
    }
    found->second->setHandlerFunc(handler, userData);
}

void VXMessageSystem::setHandlerFunc(const char* name, VXMessageHandlerFunc handler, void* userData)
{
    setHandlerFuncFast(intern(name), handler, userData);
}

bool VXMessageSystem::callHandler(const char* name, bool trustedSource, VXMessageSystem* msg)
{
    // The name comes from a delivered message: a name the table does not hold names no template either, and
    // interning it would let a peer fill the table.
    const char* interned = VXMessageStringTable::getInstance()->findString(name);
    auto found = interned ? mTemplatesByName.find(interned) : mTemplatesByName.end();
    if (found == mTemplatesByName.end())
    {
        VX_WARNS() << "VXMessageSystem::callHandler: unknown message " << name << VX_ENDL;
        return false;
    }
    const VXMessageTemplate* msgTemplate = found->second;
    if (msgTemplate->isBanned(trustedSource))
    {
        VX_WARNS() << "VXMessageSystem::callHandler: banned message " << name << " from "
                   << (trustedSource ? "trusted " : "untrusted ") << "source" << VX_ENDL;
        return false;
    }
    return msgTemplate->callHandlerFunc(msg);
}

void VXMessageSystem::setExceptionFunc(int32_t code, VXMessageExceptionFunc func, void* data)
{
    mExceptionCallbacks.erase(code);
    if (func)
    {
        mExceptionCallbacks[code] = ExceptionEntry{func, data};
    }
}

bool VXMessageSystem::callExceptionFunc(int32_t code)
{
    auto found = mExceptionCallbacks.find(code);
    if (found == mExceptionCallbacks.end())
    {
        return false;
    }
    found->second.mFunc(this, found->second.mData, code);
    return true;
}

void VXMessageSystem::banUdpMessage(const std::string& name)
{
    auto found = mTemplatesByName.find(intern(name.c_str()));
    if (found == mTemplatesByName.end())
    {
        VX_WARNS() << "Attempted to ban an unknown message: " << name << "." << VX_ENDL;
        return;
    }
    found->second->banUdp();
}

namespace
{
void check_for_unrecognized_messages(const char* type, const VXSD& map, const VXTemplateNameMap& templates)
{
    for (auto it = map.beginMap(); it != map.endMap(); ++it)
    {
        const char* name = VXMessageStringTable::getInstance()->getString(it->first.c_str());
        if (!templates.count(name))
        {
            VX_INFOS("AppInit") << "    " << type << " ban list contains unrecognized message " << it->first
                                << VX_ENDL;
        }
    }
}
} // namespace

void VXMessageSystem::setMessageBans(const VXSD& trusted, const VXSD& untrusted)
{
    VX_DEBUGS("AppInit") << "VXMessageSystem::setMessageBans:" << VX_ENDL;
    bool anyBanned = false;
    for (auto& [name, msgTemplate] : mTemplatesByName)
    {
        bool banTrusted = trusted.has(name) && trusted[name].asBoolean();
        bool banUntrusted = untrusted.has(name) && untrusted[name].asBoolean();
        msgTemplate->setBanFromTrusted(banTrusted);
        msgTemplate->setBanFromUntrusted(banUntrusted);
        if (banTrusted || banUntrusted)
        {
            VX_INFOS("AppInit") << "    " << name << " banned from " << (banTrusted ? "TRUSTED " : " ")
                                << (banUntrusted ? "UNTRUSTED " : " ") << VX_ENDL;
            anyBanned = true;
        }
    }
    if (!anyBanned)
    {
        VX_DEBUGS("AppInit") << "    no messages banned" << VX_ENDL;
    }
    check_for_unrecognized_messages("trusted", trusted, mTemplatesByName);
    check_for_unrecognized_messages("untrusted", untrusted, mTemplatesByName);
}

void VXMessageSystem::dispatchTemplate(const std::string& msgName, const VXSD& message)
{
    VXTemplateMessageDispatcher dispatcher(*mTemplateReader);
    dispatcher.dispatch(msgName, message);
}

// ---- The message being built and the message being handled ------------------------------------------------------

void VXMessageSystem::clearMessage()
{
    mSendReliable = false;
    if (mCurrentBuilder)
    {
        mCurrentBuilder->clearMessage();
    }
}

void VXMessageSystem::resetReceiveState()
{
    mIncomingCompressedSize = 0;
    mCurrentPacketID = 0;
    mLastSender.invalidate();
    mLastReceivingInterface.invalidate();
    if (mCurrentReader)
    {
        mCurrentReader->clearMessage();
    }
    mFromTrustedService = false;
}

void VXMessageSystem::newMessageFast(const char* name)
{
    // The structured-data form only when asked for, by the message or by the server's default.
    int messageFlavor = VXMessageConfig::messageFlavor(name);
    if (messageFlavor == VXMessageConfig::TEMPLATE_FLAVOR ||
        (messageFlavor != VXMessageConfig::VXSD_FLAVOR &&
         VXMessageConfig::serverFlavor() != VXMessageConfig::VXSD_FLAVOR))
    {
        mCurrentBuilder = mTemplateBuilder.get();
    }
    else
    {
        mCurrentBuilder = mSDBuilder.get();
    }
    mSendReliable = false;
    mCurrentBuilder->newMessage(name);
}

void VXMessageSystem::newMessage(const char* name)
{
    newMessageFast(intern(name));
}

void VXMessageSystem::nextBlockFast(const char* blockName)
{
    mCurrentBuilder->nextBlock(blockName);
}

void VXMessageSystem::nextBlock(const char* blockName)
{
    nextBlockFast(intern(blockName));
}

bool VXMessageSystem::removeLastBlock()
{
    return mCurrentBuilder->removeLastBlock();
}

// One by-name and one fast form per type: the by-name form interns and forwards.
#define VX_ADD_FAST(Type, ValueType)                                                                                   \
    void VXMessageSystem::add##Type##Fast(const char* varName, ValueType value)                                       \
    {                                                                                                                  \
        mCurrentBuilder->add##Type(varName, value);                                                                    \
    }
#define VX_ADD_BOTH(Type, ValueType)                                                                                   \
    VX_ADD_FAST(Type, ValueType)                                                                                       \
    void VXMessageSystem::add##Type(const char* varName, ValueType value)                                              \
    {                                                                                                                  \
        add##Type##Fast(intern(varName), value);                                                                       \
    }

VX_ADD_BOTH(BOOL, bool)
VX_ADD_BOTH(S8, int8_t)
VX_ADD_BOTH(U8, uint8_t)
VX_ADD_FAST(S16, int16_t)
VX_ADD_FAST(U16, uint16_t)
VX_ADD_BOTH(F32, float)
VX_ADD_BOTH(S32, int32_t)
VX_ADD_BOTH(U32, uint32_t)
VX_ADD_BOTH(U64, uint64_t)
VX_ADD_FAST(F64, double)
VX_ADD_BOTH(Vector3, const VXVector3&)
VX_ADD_FAST(Vector4, const VXVector4&)
VX_ADD_FAST(Vector3d, const VXVector3d&)
VX_ADD_FAST(Quat, const VXQuaternion&)
VX_ADD_BOTH(UUID, const VXUUID&)
VX_ADD_FAST(IPAddr, uint32_t)
VX_ADD_FAST(IPPort, uint16_t)
VX_ADD_BOTH(String, const char*)
VX_ADD_BOTH(String, const std::string&)

void VXMessageSystem::addVector3d(const char* varName, const VXVector3d& vec)
{
    addVector3dFast(intern(varName), vec);
}

void VXMessageSystem::addBinaryDataFast(const char* varName, const void* data, int32_t size)
{
    mCurrentBuilder->addBinaryData(varName, data, size);
}

void VXMessageSystem::addBinaryData(const char* varName, const void* data, int32_t size)
{
    addBinaryDataFast(intern(varName), data, size);
}

#define VX_GET_FAST(Type, ValueType)                                                                                   \
    void VXMessageSystem::get##Type##Fast(const char* block, const char* var, ValueType value, int32_t blocknum)       \
    {                                                                                                                  \
        mCurrentReader->get##Type(block, var, value, blocknum);                                                        \
    }
#define VX_GET_NAMED(Type, ValueType)                                                                                  \
    void VXMessageSystem::get##Type(const char* block, const char* var, ValueType value, int32_t blocknum)             \
    {                                                                                                                  \
        const char* varName = intern(var);                                                                             \
        mCurrentReader->get##Type(intern(block), varName, value, blocknum);                                            \
    }
#define VX_GET_BOTH(Type, ValueType)                                                                                   \
    VX_GET_FAST(Type, ValueType)                                                                                       \
    VX_GET_NAMED(Type, ValueType)

VX_GET_BOTH(BOOL, bool&)
VX_GET_BOTH(S8, int8_t&)
VX_GET_BOTH(U8, uint8_t&)
VX_GET_FAST(S16, int16_t&)
VX_GET_FAST(U16, uint16_t&)
VX_GET_BOTH(S32, int32_t&)
VX_GET_BOTH(U32, uint32_t&)
VX_GET_BOTH(F32, float&)
VX_GET_BOTH(U64, uint64_t&)
VX_GET_FAST(F64, double&)
VX_GET_BOTH(Vector3, VXVector3&)
VX_GET_FAST(Vector4, VXVector4&)
VX_GET_NAMED(Vector3d, VXVector3d&)
VX_GET_BOTH(Quat, VXQuaternion&)
VX_GET_BOTH(UUID, VXUUID&)
VX_GET_FAST(IPAddr, uint32_t&)
VX_GET_FAST(IPPort, uint16_t&)

void VXMessageSystem::getStringFast(const char* block, const char* var, std::string& outstr, int32_t blocknum)
{
    mCurrentReader->getString(block, var, outstr, blocknum);
}

void VXMessageSystem::getString(const char* block, const char* var, std::string& outstr, int32_t blocknum)
{
    const char* varName = intern(var);
    getStringFast(intern(block), varName, outstr, blocknum);
}

void VXMessageSystem::getStringFast(const char* block, const char* var, int32_t bufferSize, char* buffer,
                                    int32_t blocknum)
{
    if (bufferSize <= 0)
    {
        VX_WARNS("Messaging") << "buffer_size <= 0" << VX_ENDL;
        return;
    }
    mCurrentReader->getString(block, var, bufferSize, buffer, blocknum);
}

void VXMessageSystem::getString(const char* block, const char* var, int32_t bufferSize, char* buffer,
                                int32_t blocknum)
{
    const char* varName = intern(var);
    getStringFast(intern(block), varName, bufferSize, buffer, blocknum);
}

void VXMessageSystem::getBinaryDataFast(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum,
                                        int32_t maxSize)
{
    mCurrentReader->getBinaryData(block, var, datap, size, blocknum, maxSize);
}

void VXMessageSystem::getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum,
                                    int32_t maxSize)
{
    const char* varName = intern(var);
    getBinaryDataFast(intern(block), varName, datap, size, blocknum, maxSize);
}

int32_t VXMessageSystem::getNumberOfBlocksFast(const char* block)
{
    return mCurrentReader->getNumberOfBlocks(block);
}

int32_t VXMessageSystem::getNumberOfBlocks(const char* block)
{
    return getNumberOfBlocksFast(intern(block));
}

int32_t VXMessageSystem::getSizeFast(const char* block, const char* var)
{
    return mCurrentReader->getSize(block, var);
}

int32_t VXMessageSystem::getSizeFast(const char* block, int32_t blocknum, const char* var)
{
    return mCurrentReader->getSize(block, blocknum, var);
}

int32_t VXMessageSystem::getSize(const char* block, const char* var)
{
    const char* varName = intern(var);
    return getSizeFast(intern(block), varName);
}

// ---- Queries --------------------------------------------------------------------------------------------------

bool VXMessageSystem::has(const char* block)
{
    return getNumberOfBlocks(block) > 0;
}

bool VXMessageSystem::isSendFull(const char* blockName)
{
    return isSendFullFast(blockName ? intern(blockName) : nullptr);
}

bool VXMessageSystem::isSendFullFast(const char* blockName)
{
    return mCurrentBuilder->isMessageFull(blockName);
}

bool VXMessageSystem::isTrustedMessage(const std::string& name) const
{
    const char* interned = intern(name.c_str());
    if (!interned)
    {
        return false;
    }
    const VXMessageTemplate* msgTemplate = findTemplate(interned);
    return msgTemplate && msgTemplate->getTrust() == MT_TRUST;
}

bool VXMessageSystem::isTrustedSender(const VXHost& host) const
{
    const VXCircuitData* circuit = mCircuitTable ? mCircuitTable->findCircuit(host) : nullptr;
    return circuit && circuit->isTrusted();
}

int32_t VXMessageSystem::getCurrentSendSize() const
{
    return mCurrentBuilder->getMessageSize();
}

int32_t VXMessageSystem::getReceiveSize() const
{
    return mCurrentReader->getMessageSize();
}

const char* VXMessageSystem::getMessageName() const
{
    return mCurrentReader ? mCurrentReader->getMessageName() : "";
}

double VXMessageSystem::getMessageTimeSeconds(bool update)
{
    VXMessageSystem* msg = gMessageSystem;
    if (!msg)
    {
        return clockSeconds();
    }
    if (update)
    {
        msg->mMessageTime = clockSeconds();
    }
    return msg->mMessageTime;
}

uint64_t VXMessageSystem::getMessageTimeUsecs(bool update)
{
    VXMessageSystem* msg = gMessageSystem;
    if (!msg)
    {
        return VXMessageSystem::clockMicros();
    }
    if (update)
    {
        msg->mMessageTime = clockSeconds();
    }
    return static_cast<uint64_t>(msg->mMessageTime * 1000000.0);
}

// ---- Start and end --------------------------------------------------------------------------------------------

bool start_messaging_system(const std::string& templateName, uint32_t port, int32_t versionMajor,
                            int32_t versionMinor, int32_t versionPatch, bool bDumpPrehash,
                            const std::string& secret, bool failureIsFatal, float circuitHeartbeatInterval,
                            float circuitTimeout)
{
    sMessageSystem = std::make_unique<VXMessageSystem>(templateName, port, versionMajor, versionMinor, versionPatch,
                                                       failureIsFatal, circuitHeartbeatInterval, circuitTimeout);
    gMessageSystem = sMessageSystem.get();
    VXMessageSystem::setSharedSecret(secret);
    VXMessageSystem* msg = gMessageSystem;
    if (!msg)
    {
        VX_ERRS("AppInit") << "Messaging system initialization failed." << VX_ENDL;
        return false;
    }
    if (!msg->isOK())
    {
        return false;
    }
    if (bDumpPrehash)
    {
        writePrehashSources();
        std::exit(0);
    }
    if (msg->getTemplateVersion() == gPrehashVersionNumber)
    {
        VX_DEBUGS("AppInit") << "Message template version matches prehash version number" << VX_ENDL;
    }
    else
    {
        VX_INFOS("AppInit") << "Message template version does not match prehash version number" << VX_ENDL;
        VX_INFOS("AppInit") << "Run simulator with -prehash command line option to rebuild prehash data" << VX_ENDL;
    }
    msg->registerSystemHandlers();
    gTransferManager.init();
    return true;
}

void end_messaging_system(bool printSummary)
{
    gTransferManager.cleanup();
    VXMessageSystem* msg = gMessageSystem;
    if (!msg)
    {
        return;
    }
    msg->stopLogging();
    if (printSummary)
    {
        std::ostringstream summary;
        msg->writeLogSummary(summary);
        VX_INFOS("Messaging") << summary.str() << VX_ENDL;
    }
    sMessageSystem.reset();
    gMessageSystem = nullptr;
}
