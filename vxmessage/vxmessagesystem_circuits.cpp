// Circuit codes and admission, trusted circuits and their digests, and the message system's own handlers.
#include "vxmessagesystem.h"

#include "vxapp.h"
#include "vxerror.h"
#include "vxmd5.h"
#include "message_prehash.h"
#include "vxmessagereader.h"
#include "vxmessagestringtable.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
std::string sSharedSecret;

// The trust window: a digest stays valid for this many seconds on either side of its window.
constexpr uint32_t TRUST_TIME_WINDOW = 3;
constexpr int32_t DIGEST_LENGTH = 32;

std::string host_of_key(uint64_t key)
{
    std::ostringstream text;
    text << VXHost(uint32_t(key >> 32), uint32_t(key & 0xFFFFFFFF));
    return text.str();
}
} // namespace

// ---- Circuit codes and admission ----

bool VXMessageSystem::addCircuitCode(uint32_t code, const VXUUID& session)
{
    if (!code)
    {
        VX_WARNS("Messaging") << "addCircuitCode: zero circuit code" << VX_ENDL;
        return false;
    }
    if (mCircuitCodes.emplace(code, session).second)
    {
        VX_INFOS("Messaging") << "New circuit code " << code << " added" << VX_ENDL;
    }
    else
    {
        VX_INFOS("Messaging") << "Duplicate circuit code " << code << " added" << VX_ENDL;
    }
    return true;
}

void VXMessageSystem::enableCircuit(const VXHost& host, bool trusted)
{
    VXCircuitData* circuit = mCircuitTable->findCircuit(host);
    if (circuit)
    {
        circuit->setAlive(true);
    }
    else
    {
        circuit = mCircuitTable->addCircuitData(host, 0);
    }
    circuit->setTrusted(trusted);
}

void VXMessageSystem::disableCircuit(const VXHost& host)
{
    VX_INFOS("Messaging") << "VXMessageSystem::disableCircuit for " << host << VX_ENDL;
    auto byAddress = mCircuitCodeByAddress.find(addressKey(host));
    if (byAddress == mCircuitCodeByAddress.end() || byAddress->second == 0)
    {
        VX_WARNS("Messaging") << "Couldn't find circuit code for " << host << VX_ENDL;
        return;
    }
    uint32_t code = byAddress->second;
    if (mCircuitCodes.erase(code))
    {
        VX_INFOS("Messaging") << "Circuit " << code << " removed from list" << VX_ENDL;
    }
    auto byCode = mAddressByCircuitCode.find(code);
    if (byCode != mAddressByCircuitCode.end())
    {
        uint64_t key = byCode->second;
        mAddressByCircuitCode.erase(byCode);
        VX_INFOS("Messaging") << "Host " << host_of_key(key) << " circuit " << code << " removed from lookup table"
                              << VX_ENDL;
        mCircuitCodeByAddress.erase(key);
    }
    mCircuitTable->removeCircuitData(host);
}

static void process_add_circuit_code(VXMessageSystem* msgsys, void*)
{
    uint32_t code = 0;
    VXUUID session;
    msgsys->getU32Fast(_PREHASH_CircuitCode, _PREHASH_Code, code);
    msgsys->getUUIDFast(_PREHASH_CircuitCode, _PREHASH_SessionID, session);
    msgsys->addCircuitCode(code, session);
}

void VXMessageSystem::processUseCircuitCode(VXMessageSystem* msgsys, void*)
{
    uint32_t code = 0;
    msgsys->getU32Fast(_PREHASH_CircuitCode, _PREHASH_Code, code);
    if (!code)
    {
        VX_WARNS("Messaging") << "Got zero circuit code in use_circuit_code" << VX_ENDL;
        return;
    }
    auto known = msgsys->mCircuitCodes.find(code);
    if (known == msgsys->mCircuitCodes.end())
    {
        VX_WARNS("Messaging") << "UseCircuitCode for " << code << " received without AddCircuitCode message - aborting"
                              << VX_ENDL;
        return;
    }
    VXUUID agentId;
    VXUUID sessionId;
    msgsys->getUUIDFast(_PREHASH_CircuitCode, _PREHASH_ID, agentId);
    msgsys->getUUIDFast(_PREHASH_CircuitCode, _PREHASH_SessionID, sessionId);
    if (sessionId != known->second)
    {
        VX_WARNS("Messaging") << "UseCircuitCode unmatched session id. Got " << sessionId << " but expected "
                              << known->second << VX_ENDL;
        return;
    }

    const VXHost sender = msgsys->mLastSender;
    uint64_t senderKey = addressKey(sender);
    auto addressIt = msgsys->mAddressByCircuitCode.find(code);
    uint64_t registeredAddress = addressIt == msgsys->mAddressByCircuitCode.end() ? 0 : addressIt->second;
    auto codeIt = msgsys->mCircuitCodeByAddress.find(senderKey);
    uint32_t senderCode = codeIt == msgsys->mCircuitCodeByAddress.end() ? 0 : codeIt->second;

    if (registeredAddress)
    {
        if (registeredAddress == senderKey && senderCode == code)
        {
            VX_INFOS("Messaging") << "Got duplicate UseCircuitCode for circuit " << code << " to " << sender
                                  << VX_ENDL;
            return;
        }
        auto derelict = msgsys->mCircuitCodeByAddress.find(registeredAddress);
        uint32_t derelictCode = derelict == msgsys->mCircuitCodeByAddress.end() ? 0 : derelict->second;
        msgsys->mAddressByCircuitCode.erase(derelictCode);
        msgsys->mCircuitCodeByAddress.erase(registeredAddress);
        VX_INFOS("Messaging") << "Removing derelict lookup entry for circuit " << senderCode << " to "
                              << host_of_key(registeredAddress) << VX_ENDL;
    }

    if (senderCode)
    {
        VX_WARNS("Messaging") << "Disabling existing circuit for " << sender << VX_ENDL;
        msgsys->disableCircuit(sender);
        if (senderCode == code)
        {
            VX_WARNS("Messaging") << "Asymmetrical circuit to ip/port lookup!" << VX_ENDL;
            VX_WARNS("Messaging") << "Multiple circuit codes for " << sender << " probably!" << VX_ENDL;
            VX_WARNS("Messaging") << "Permanently disabling circuit" << VX_ENDL;
            return;
        }
        VX_WARNS("Messaging") << "Circuit code changed for " << sender << " from " << senderCode << " to " << code
                              << VX_ENDL;
    }

    bool hadCircuit = msgsys->mCircuitTable->findCircuit(sender) != nullptr;
    msgsys->enableCircuit(sender, false);
    VXCircuitData* circuit = msgsys->mCircuitTable->findCircuit(sender);
    if (circuit)
    {
        circuit->setRemoteID(agentId);
        circuit->setRemoteSessionID(sessionId);
        if (!hadCircuit)
        {
            circuit->checkPacketInID(msgsys->mCurrentPacketID, false);
        }
    }
    msgsys->mCircuitCodeByAddress[senderKey] = code;
    msgsys->mAddressByCircuitCode[code] = senderKey;
    VX_INFOS("Messaging") << "Circuit code " << code << " from " << sender << " for agent " << agentId
                          << " in session " << sessionId << VX_ENDL;
}

static void process_open_circuit(VXMessageSystem* msgsys, void*)
{
    uint32_t ip = 0;
    uint16_t port = 0;
    msgsys->getIPAddrFast(_PREHASH_CircuitInfo, _PREHASH_IP, ip);
    msgsys->getIPPortFast(_PREHASH_CircuitInfo, _PREHASH_Port, port);
    msgsys->enableCircuit(VXHost(ip, port), false);
}

static void process_close_circuit(VXMessageSystem* msgsys, void*)
{
    msgsys->disableCircuit(msgsys->getSender());
}

static void process_complete_ping_check(VXMessageSystem* msgsys, void*)
{
    uint8_t pingId = 0;
    msgsys->getU8Fast(_PREHASH_PingID, _PREHASH_PingID, pingId);
    VXCircuitData* circuit = msgsys->findCircuit(msgsys->getSender());
    if (circuit)
    {
        circuit->pingReplyReceived(pingId);
    }
}

void VXMessageSystem::processError(VXMessageSystem* msgsys, void*)
{
    int32_t code = 0;
    std::string token;
    VXUUID id;
    std::string system;
    std::string message;
    msgsys->getS32Fast(_PREHASH_Data, _PREHASH_Code, code);
    msgsys->getStringFast(_PREHASH_Data, _PREHASH_Token, token);
    msgsys->getUUIDFast(_PREHASH_Data, _PREHASH_ID, id);
    msgsys->getStringFast(_PREHASH_Data, _PREHASH_System, system);
    msgsys->getStringFast(_PREHASH_Data, _PREHASH_Message, message);
    VX_WARNS("Messaging") << "Message error from " << msgsys->getSender() << " - " << code << " " << token << " "
                          << id << " \"" << system << "\" \"" << message << "\"" << VX_ENDL;
}

// ---- Trusted circuits ----

std::string current_shared_secret()
{
    if (!sSharedSecret.empty())
    {
        return sSharedSecret;
    }
    if (VXApp* app = VXApp::instance())
    {
        return app->getOption("shared_secret").asString();
    }
    return std::string();
}

void VXMessageSystem::setSharedSecret(const std::string& secret)
{
    sSharedSecret = secret;
}

bool VXMessageSystem::generateDigestForWindowNumber(char* digest, uint32_t window, const VXUUID& id1,
                                                    const VXUUID& id2) const
{
    memset(digest, 0, DIGEST_LENGTH + 1);
    std::string secret = current_shared_secret();
    // Only the characters before a NUL take part.
    secret = secret.c_str();
    char windowText[16];
    snprintf(windowText, sizeof(windowText), "%i", int(window));
    VXMD5 md5;
    md5.update(secret);
    md5.update(std::string(":"));
    md5.update(std::string(windowText));
    md5.update(std::string(":"));
    md5.update(id1.asString());
    md5.update(std::string(":"));
    md5.update(id2.asString());
    md5.finalize();
    md5.hex_digest(digest);
    digest[DIGEST_LENGTH] = '\0';
    return true;
}

bool VXMessageSystem::generateDigestForWindowAndUUIDs(char* digest, uint32_t windowSize, const VXUUID& id1,
                                                      const VXUUID& id2) const
{
    if (windowSize == 0)
    {
        return false;
    }
    if (current_shared_secret().empty())
    {
        VX_ERRS("Messaging") << "Trying to generate complex digest on a machine without a shared secret!" << VX_ENDL;
        return false;
    }
    uint32_t window = uint32_t(time(nullptr)) / windowSize;
    return generateDigestForWindowNumber(digest, window, id1, id2);
}

bool VXMessageSystem::isMatchingDigestForWindowAndUUIDs(const char* digest, uint32_t windowSize, const VXUUID& id1,
                                                        const VXUUID& id2) const
{
    if (current_shared_secret().empty())
    {
        VX_ERRS("Messaging") << "Trying to compare complex digests on a machine without a shared secret!" << VX_ENDL;
        return false;
    }
    if (windowSize == 0)
    {
        return false;
    }
    uint32_t window = uint32_t(time(nullptr)) / windowSize;
    char ours[DIGEST_LENGTH + 1];
    for (uint32_t candidate : {window, window - 1, window + 1})
    {
        generateDigestForWindowNumber(ours, candidate, id1, id2);
        if (strncmp(ours, digest, DIGEST_LENGTH) == 0)
        {
            return true;
        }
    }
    return false;
}

void VXMessageSystem::sendCreateTrustedCircuit(const VXHost& host, const VXUUID& id1, const VXUUID& id2)
{
    if (current_shared_secret().empty())
    {
        return;
    }
    if (id1.isNull())
    {
        VX_WARNS("Messaging") << "Can't send CreateTrustedCircuit to " << host
                              << " because we don't have the local end point ID" << VX_ENDL;
        return;
    }
    if (id2.isNull())
    {
        VX_WARNS("Messaging") << "Can't send CreateTrustedCircuit to " << host
                              << " because we don't have the remote end point ID" << VX_ENDL;
        return;
    }
    char digest[DIGEST_LENGTH + 1];
    generateDigestForWindowAndUUIDs(digest, TRUST_TIME_WINDOW, id1, id2);
    newMessageFast(_PREHASH_CreateTrustedCircuit);
    nextBlockFast(_PREHASH_DataBlock);
    addUUIDFast(_PREHASH_EndPointID, id1);
    addBinaryDataFast(_PREHASH_Digest, digest, DIGEST_LENGTH);
    VX_INFOS("Messaging") << "xmitting digest: " << digest << " Host: " << host << VX_ENDL;
    sendMessage(host);
}

void VXMessageSystem::reallySendDenyTrustedCircuit(const VXHost& host)
{
    VXCircuitData* circuit = mCircuitTable->findCircuit(host);
    if (!circuit)
    {
        VX_WARNS("Messaging") << "Not sending DenyTrustedCircuit to host without a circuit." << VX_ENDL;
        return;
    }
    VX_INFOS("Messaging") << "Sending DenyTrustedCircuit to " << host << VX_ENDL;
    newMessageFast(_PREHASH_DenyTrustedCircuit);
    nextBlockFast(_PREHASH_DataBlock);
    addUUIDFast(_PREHASH_EndPointID, circuit->getLocalEndpointID());
    sendMessage(host);
}

// The sender's circuit for a handshake message and the peer's end point id it carries; none without a secret, without
// a circuit, or when the id is our own.
static VXCircuitData* handshake_circuit(VXMessageSystem* msgsys, VXUUID& remoteId, bool warnWithoutCircuit)
{
    if (current_shared_secret().empty())
    {
        return nullptr;
    }
    msgsys->getUUIDFast(_PREHASH_DataBlock, _PREHASH_EndPointID, remoteId);
    VXCircuitData* circuit = msgsys->findCircuit(msgsys->getSender());
    if (!circuit)
    {
        if (warnWithoutCircuit)
        {
            VX_WARNS("Messaging") << "Attempt to create trusted circuit without circuit data: "
                                  << msgsys->getSender() << VX_ENDL;
        }
        return nullptr;
    }
    return circuit->getLocalEndpointID() == remoteId ? nullptr : circuit;
}

static void process_create_trusted_circuit(VXMessageSystem* msgsys, void*)
{
    VXUUID remoteId;
    VXCircuitData* circuit = handshake_circuit(msgsys, remoteId, true);
    if (!circuit)
    {
        return;
    }
    VXUUID localId = circuit->getLocalEndpointID();
    if (msgsys->getSizeFast(_PREHASH_DataBlock, _PREHASH_Digest) != DIGEST_LENGTH)
    {
        return;
    }
    char digest[DIGEST_LENGTH + 1];
    msgsys->getBinaryDataFast(_PREHASH_DataBlock, _PREHASH_Digest, digest, DIGEST_LENGTH);
    digest[DIGEST_LENGTH] = '\0';
    if (msgsys->isMatchingDigestForWindowAndUUIDs(digest, TRUST_TIME_WINDOW, remoteId, localId))
    {
        circuit->setTrusted(true);
        VX_INFOS("Messaging") << "Trusted digest from " << msgsys->getSender() << VX_ENDL;
        return;
    }
    if (circuit->isTrusted())
    {
        VX_WARNS("Messaging") << "Ignoring bad digest from known trusted circuit: " << digest
                              << " host: " << msgsys->getSender() << VX_ENDL;
        return;
    }
    VX_WARNS("Messaging") << "Bad digest from known circuit: " << digest << " host: " << msgsys->getSender()
                          << VX_ENDL;
    msgsys->queueDenyTrustedCircuit(msgsys->getSender());
}

static void process_deny_trusted_circuit(VXMessageSystem* msgsys, void*)
{
    VXUUID remoteId;
    VXCircuitData* circuit = handshake_circuit(msgsys, remoteId, false);
    if (!circuit)
    {
        return;
    }
    VXUUID localId = circuit->getLocalEndpointID();
    VX_INFOS("Messaging") << "Got DenyTrustedCircuit. Sending CreateTrustedCircuit to " << msgsys->getSender()
                          << VX_ENDL;
    msgsys->sendCreateTrustedCircuit(msgsys->getSender(), localId, remoteId);
}

static void handle_packet_ack(VXMessageSystem* msgsys, void*)
{
    VXCircuitData* circuit = msgsys->findCircuit(msgsys->getSender());
    if (!circuit)
    {
        return;
    }
    int32_t count = msgsys->getNumberOfBlocksFast(_PREHASH_Packets);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t id = 0;
        msgsys->getU32Fast(_PREHASH_Packets, _PREHASH_ID, id, i);
        circuit->ackReliablePacket(id);
    }
    if (!circuit->getUnackedPacketCount())
    {
        msgsys->getCircuit()->mUnackedCircuits.erase(msgsys->getSender());
    }
}

static void handle_start_ping_check(VXMessageSystem* msgsys, void*)
{
    uint8_t pingId = 0;
    msgsys->getU8Fast(_PREHASH_PingID, _PREHASH_PingID, pingId);
    VXCircuitData* circuit = msgsys->findCircuit(msgsys->getSender());
    if (circuit)
    {
        uint32_t oldest = 0;
        msgsys->getU32Fast(_PREHASH_PingID, _PREHASH_OldestUnacked, oldest);
        circuit->clearDuplicateList(oldest);
    }
    msgsys->newMessageFast(_PREHASH_CompletePingCheck);
    msgsys->nextBlockFast(_PREHASH_PingID);
    msgsys->addU8Fast(_PREHASH_PingID, pingId);
    msgsys->sendMessage(msgsys->getSender());
}

static void null_message_callback(VXMessageSystem*, void*)
{
}

void VXMessageSystem::registerSystemHandlers()
{
    setHandlerFuncFast(_PREHASH_StartPingCheck, handle_start_ping_check, nullptr);
    setHandlerFuncFast(_PREHASH_CompletePingCheck, process_complete_ping_check, nullptr);
    setHandlerFuncFast(_PREHASH_OpenCircuit, process_open_circuit, nullptr);
    setHandlerFuncFast(_PREHASH_CloseCircuit, process_close_circuit, nullptr);
    setHandlerFuncFast(_PREHASH_AddCircuitCode, process_add_circuit_code, nullptr);
    setHandlerFuncFast(_PREHASH_UseCircuitCode, processUseCircuitCode, nullptr);
    setHandlerFuncFast(_PREHASH_PacketAck, handle_packet_ack, nullptr);
    setHandlerFuncFast(_PREHASH_CreateTrustedCircuit, process_create_trusted_circuit, nullptr);
    setHandlerFuncFast(_PREHASH_DenyTrustedCircuit, process_deny_trusted_circuit, nullptr);
    setHandlerFuncFast(_PREHASH_Error, processError, nullptr);
    setHandlerFuncFast(_PREHASH_RequestTrustedCircuit, null_message_callback, nullptr);
}

void VXMessageSystem::logTrustedMsgFromUntrustedCircuit(const VXHost& host)
{
    const char* name = mCurrentReader ? mCurrentReader->getMessageName() : nullptr;
    if (name != _PREHASH_RequestTrustedCircuit)
    {
        VX_WARNS("Messaging") << "Received trusted message on untrusted circuit. "
                              << "Will reply with deny. "
                              << "Message: " << (name ? name : "") << " Host: " << host << VX_ENDL;
    }
    if (mNumMessageCounts >= MAX_MESSAGE_COUNT_NUM)
    {
        VX_WARNS("Messaging") << "got more than " << MAX_MESSAGE_COUNT_NUM << " packets without clearing counts"
                              << VX_ENDL;
        return;
    }
    recordMessageCount(true);
}
