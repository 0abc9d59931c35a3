// The message system's send path: built messages to a host over UDP, reliably or not, with owed
// acknowledgements appended; structured-data messages handed to the HTTP poster.
#include "vxmessagesystem.h"

#include "message_prehash.h"
#include "vxerror.h"
#include "vxmessagebuilder.h"
#include "vxmessagestringtable.h"
#include "vxsd.h"
#include "vxsdmessagebuilder.h"
#include "vxtemplatemessagebuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
constexpr uint8_t VX_RELIABLE_FLAG = 0x40;
constexpr uint8_t VX_ACK_FLAG = 0x10;
constexpr int32_t ACK_YARDSTICK = 1200;
constexpr int32_t MAX_APPENDED_ACKS = 250;
constexpr int32_t BIG_MESSAGE = 1500;
constexpr int32_t EXTRA_BIG_MESSAGE = 4000;
// Averaged ping assumed for a host without a circuit.
constexpr float UNKNOWN_PING_MS = 2000.f;

VXMessageSystem::UntrustedMessagePoster sPoster;

float retry_timeout(VXCircuitData* circuit)
{
    float ping = circuit ? circuit->getPingDelayAveraged() : UNKNOWN_PING_MS;
    return std::max(1.f, 5.f * ping / 1000.f);
}
} // namespace

void VXMessageSystem::setUntrustedMessagePoster(UntrustedMessagePoster poster)
{
    sPoster = std::move(poster);
}

// The poster runs the HTTP work on its own copies, so the next message can be started at once.
static void post_untrusted_message(const VXHost& host, const char* name, const VXSD& body,
                                   const VXReliableSendParams& params, bool reliable)
{
    std::function<void(int32_t)> completion;
    if (reliable && params.mCallback)
    {
        VXReliableCallback callback = params.mCallback;
        void* data = params.mCallbackData;
        completion = [callback, data](int32_t result) { callback(data, result); };
    }
    if (host.getUntrustedSimulatorCap().empty())
    {
        VX_WARNS() << "sendUntrustedSimulatorMessageCoro called with empty capability!" << VX_ENDL;
        return;
    }
    if (!sPoster)
    {
        // No HTTP layer to carry it: the message cannot be delivered, which the caller learns as a failed post.
        VX_WARNS("Messaging") << "No HTTP poster for structured-data message " << (name ? name : "") << VX_ENDL;
        if (completion)
        {
            completion(VX_RESULT_TIMED_OUT);
        }
        return;
    }
    VX_INFOS() << "sendUntrustedSimulatorMessageCoro: message " << (name ? name : "") << " to cap "
               << host.getUntrustedSimulatorCap() << VX_ENDL;
    sPoster(host.getUntrustedSimulatorCap(), name ? name : "", body, completion);
}

int32_t VXMessageSystem::sendMessage(const VXHost& host)
{
    if (!mCurrentBuilder)
    {
        return 0;
    }
    if (!mCurrentBuilder->isBuilt())
    {
        mSendSize = int32_t(mCurrentBuilder->buildMessage(mSendBuffer, NET_BUFFER_SIZE, 0));
    }
    if (!host.isValid())
    {
        return 0;
    }

    const char* name = mCurrentBuilder->getMessageName();
    VXCircuitData* circuit = mCircuitTable->findCircuit(host);
    if (!circuit)
    {
        if (mProtected)
        {
            if (mVerboseLog)
            {
                VX_INFOS_ONCE("Messaging") << "MSG: -> " << host << "\tUNKNOWN CIRCUIT:\t" << (name ? name : "")
                                           << VX_ENDL;
            }
            VX_WARNS_ONCE("Messaging") << "sendMessage - Trying to send " << (name ? name : "")
                                       << " on unknown circuit " << host << VX_ENDL;
            return 0;
        }
        circuit = mCircuitTable->addCircuitData(host, 0);
    }
    else if (!circuit->isAlive())
    {
        if (mVerboseLog)
        {
            VX_INFOS("Messaging") << "MSG: -> " << host << "\tDEAD CIRCUIT\t\t" << (name ? name : "") << VX_ENDL;
        }
        VX_WARNS("Messaging") << "sendMessage - Trying to send message " << (name ? name : "") << " to dead circuit "
                              << host << VX_ENDL;
        return 0;
    }

    if (mCurrentBuilder != static_cast<VXMessageBuilder*>(mTemplateBuilder.get()))
    {
        VXSD body = structuredDataBody();
        post_untrusted_message(host, name, body, mReliableParams, mSendReliable);
        mSendReliable = false;
        mReliableParams.clear();
        return 1;
    }

    memset(mSendBuffer, 0, 5);
    uint32_t packetId = circuit->nextPacketOutID();
    mSendBuffer[1] = uint8_t(packetId >> 24);
    mSendBuffer[2] = uint8_t(packetId >> 16);
    mSendBuffer[3] = uint8_t(packetId >> 8);
    mSendBuffer[4] = uint8_t(packetId);

    uint8_t* packet = mSendBuffer;
    uint32_t packetSize = uint32_t(mSendSize);
    mCurrentBuilder->compressMessage(packet, packetSize);
    int32_t length = int32_t(packetSize);

    if (length > BIG_MESSAGE && name != _PREHASH_ChildAgentUpdate && name != _PREHASH_SendXferPacket)
    {
        VX_WARNS("Messaging") << "sendMessage - Trying to send " << (length > EXTRA_BIG_MESSAGE ? "EXTRA " : "")
                              << "BIG message " << (name ? name : "") << " - " << length << VX_ENDL;
    }

    if (mSendReliable)
    {
        packet[0] |= VX_RELIABLE_FLAG;
        if (!circuit->getUnackedPacketCount())
        {
            mCircuitTable->mUnackedCircuits[host] = circuit;
        }
        circuit->addReliablePacket(mSocket.mFd, packet, length, &mReliableParams);
        ++mReliablePacketsOut;
    }

    // Owed acknowledgements ride along while the packet stays within the yardstick. The builder's own coded copy
    // and the send buffer both have room for them: the message itself is far below the buffer size here.
    std::vector<uint32_t>& pending = circuit->getPendingAcks();
    int32_t room = (ACK_YARDSTICK - length) / 4;
    int32_t appended = 0;
    if (room > 0 && !pending.empty() && name != _PREHASH_PacketAck)
    {
        packet[0] |= VX_ACK_FLAG;
        appended = std::min({room, int32_t(pending.size()), MAX_APPENDED_ACKS});
        for (int32_t i = 0; i < appended; ++i)
        {
            uint32_t id = pending[size_t(i)];
            packet[length++] = uint8_t(id >> 24);
            packet[length++] = uint8_t(id >> 16);
            packet[length++] = uint8_t(id >> 8);
            packet[length++] = uint8_t(id);
        }
        packet[length++] = uint8_t(appended);
    }

    if (sendDatagram(packet, length, host))
    {
        circuit->addBytesOut(length);
    }
    else
    {
        ++mSendPacketFailures;
    }

    if (mVerboseLog)
    {
        char numbers[64];
        snprintf(numbers, sizeof(numbers), "\t%6d\t%6d\t%6d ", mSendSize, length, packetId);
        std::ostringstream ackText;
        if (appended)
        {
            ackText << "\tACKS:\t";
            for (int32_t i = 0; i < appended; ++i)
            {
                ackText << pending[size_t(i)] << " ";
            }
        }
        VX_INFOS("Messaging") << "MSG: -> " << host << numbers << (name ? name : "")
                              << (mSendReliable ? " reliable " : "") << ackText.str() << VX_ENDL;
    }
    if (appended)
    {
        pending.erase(pending.begin(), pending.begin() + appended);
    }

    ++mPacketsOut;
    mTotalBytesOut += uint64_t(length);
    mSendReliable = false;
    mReliableParams.clear();
    return length;
}

int32_t VXMessageSystem::sendReliable(const VXHost& host)
{
    return sendReliable(host, 3, true, 0.f, nullptr, nullptr);
}

int32_t VXMessageSystem::sendReliable(const VXHost& host, int32_t retries, bool pingBasedRetry, float timeout,
                                      VXReliableCallback callback, void* callbackData)
{
    if (pingBasedRetry)
    {
        timeout = retry_timeout(mCircuitTable->findCircuit(host));
    }
    mSendReliable = true;
    mReliableParams.set(host, retries, pingBasedRetry, timeout, callback, callbackData,
                        mCurrentBuilder ? mCurrentBuilder->getMessageName() : nullptr);
    return sendMessage(host);
}

int32_t VXMessageSystem::sendSemiReliable(const VXHost& host, VXReliableCallback callback, void* callbackData)
{
    float timeout = retry_timeout(mCircuitTable->findCircuit(host));
    mSendReliable = true;
    mReliableParams.set(host, 0, false, timeout, callback, callbackData,
                        mCurrentBuilder ? mCurrentBuilder->getMessageName() : nullptr);
    return sendMessage(host);
}

int32_t VXMessageSystem::sendMessage(const VXHost& host, const char* name, const VXSD& message)
{
    if (!host.isValid())
    {
        VX_WARNS("Messaging") << "trying to send message to invalid host" << VX_ENDL;
        return 0;
    }
    post_untrusted_message(host, name, message, mReliableParams, mSendReliable);
    return 1;
}

VXSD VXMessageSystem::structuredDataBody() const
{
    return mSDBuilder->getMessage();
}
