// The message system's network side: its socket and packet queues, the message clock, the receive loop,
// zero-code expansion, the acknowledgement pass, start and end.
#include "vxmessagesystem.h"

#include "message_prehash.h"
#include "vxerror.h"
#include "vxmessagestringtable.h"
#include "vxproxy.h"
#include "vxpumpio.h"
#include "vxmessagetemplate.h"
#include "vxrand.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"
#include "vxtransfermanager.h"
#include "vxassetstorage.h"
#include "vxxfermanager.h"
#include "vxzerocode.h"

#include <cstring>
#include <sstream>

namespace
{

constexpr uint8_t VX_RELIABLE_FLAG = 0x40;
constexpr uint8_t VX_RESENT_FLAG = 0x20;
constexpr uint8_t VX_ACK_FLAG = 0x10;
constexpr int32_t VX_MINIMUM_VALID_PACKET_SIZE = 7;
constexpr int32_t SOCKS_HEADER_SIZE = 10;

uint32_t read_u32_be(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A datagram read from the relay: its payload and the peer it came from, or false when it did not come from the
// relay or is no whole SOCKS 5 UDP datagram.
bool unwrap_from_relay(const uint8_t* data, int32_t size, VXHost& sender, const uint8_t*& payload, int32_t& length)
{
    VXSocks5Datagram datagram;
    if (size <= SOCKS_HEADER_SIZE ||
        !VXProxy::getInstance()->unwrapUdpDatagram(data, size_t(size), get_last_sender(), datagram))
    {
        return false;
    }
    sender = VXHost(datagram.address, datagram.port);
    payload = datagram.payload;
    length = int32_t(datagram.size);
    return true;
}
} // namespace

void VXMessageSystem::initNetwork(int32_t port, float heartbeatInterval, float circuitTimeout)
{
    mCircuitTable = std::make_unique<VXCircuit>(heartbeatInterval, circuitTimeout, this);
    mPort = port;
    int32_t error = start_net(mSocket.mFd, mPort);
    if (error != NET_OK)
    {
        mError = true;
        mErrorCode = error;
        mSocket.mFd = -1;
    }
    double now = gMessageSystem ? gMessageSystem->mMessageTime : double(clockMicros()) / 1000000.0;
    mLastResendDumpTime = now;
    mCountPeriodStart = now;
    mLastPacketRingDumpTime = now;
    mMessageTime = now;
    mNumMessageCounts = 0;
    mMaxMessageCounts = 200;
    mMaxMessageTime = 1.f;
    mReceiveSize = 0;
    mReceiveTime = 0.f;
    mRunTimer.reset();
}

// ---- Packet intake ----

bool VXMessageSystem::shouldDropPacket()
{
    if (mDropPercentage > 0.f && mDropPercentage > vx_frand(100.f))
    {
        ++mPacketsToDrop;
    }
    if (mPacketsToDrop)
    {
        --mPacketsToDrop;
        return true;
    }
    return false;
}

int32_t VXMessageSystem::bufferInboundPacket()
{
    // One scratch packet reused for every read: the intake allocates nothing per datagram.
    static VXPacketBuffer packet(VXHost(), nullptr, 0);
    packet.init(nullptr, 0, VXHost());
    packet.setSequenceChecked(false);
    int32_t result;
    if (VXProxy::isUdpRelayEnabled())
    {
        int32_t size = receive_packet(mSocket.mFd, reinterpret_cast<char*>(mProxyBuffer));
        if (size > 0)
        {
            mSocketBytesIn += uint32_t(size);
        }
        VXHost sender;
        const uint8_t* payload = nullptr;
        int32_t length = 0;
        if (!unwrap_from_relay(mProxyBuffer, size, sender, payload, length))
        {
            return 0;
        }
        packet.init(reinterpret_cast<const char*>(payload), length, sender);
        result = length;
    }
    else
    {
        packet.readFrom(mSocket.mFd);
        result = packet.getSize();
        if (result > 0)
        {
            mSocketBytesIn += uint32_t(result);
        }
    }

    int32_t size = packet.getSize();
    if (size >= VX_MINIMUM_VALID_PACKET_SIZE && !shouldDropPacket())
    {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(packet.getData());
        VXCircuitData* circuit = mCircuitTable->findCircuit(packet.getHost());
        uint32_t packetId = read_u32_be(data + 1);
        if (circuit)
        {
            if (data[0] & VX_ACK_FLAG)
            {
                int32_t acks = data[size - 1];
                if (size - 1 >= acks * 4 + VX_MINIMUM_VALID_PACKET_SIZE)
                {
                    for (int32_t i = 0; i < acks; ++i)
                    {
                        circuit->ackReliablePacket(read_u32_be(data + size - 1 - 4 * (i + 1)));
                    }
                    if (!circuit->getUnackedPacketCount())
                    {
                        mCircuitTable->mUnackedCircuits.erase(circuit->getHost());
                    }
                }
            }
            if (data[0] & VX_RELIABLE_FLAG)
            {
                circuit->collectAck(packetId);
            }
            bool resent = (data[0] & VX_RESENT_FLAG) != 0;
            if (!(resent && circuit->isDuplicateResend(packetId)))
            {
                circuit->checkPacketInID(packetId, resent);
                packet.setSequenceChecked(true);
            }
        }
        // Medium-frequency messages with an empty extra header jump the queue.
        bool priority = size >= 10 && data[6] == 0xFF && data[7] != 0xFF && data[8] != 0 && data[9] != 0x9E;
        mPacketRing[priority ? 0 : 1].pushPacket(packet);
    }
    return result;
}

int32_t VXMessageSystem::fillPacketRings()
{
    int32_t before = mPacketRing[0].getCount() + mPacketRing[1].getCount();
    int32_t calls = 0;
    do
    {
        ++calls;
    } while (bufferInboundPacket() > 0);
    int32_t after = mPacketRing[0].getCount() + mPacketRing[1].getCount();
    int32_t missed = calls - 1 - (after - before);
    if (missed > 0)
    {
        mRecentlyDroppedPackets += missed;
    }
    return after;
}

int32_t VXMessageSystem::readNextPacket(uint8_t* buffer, bool& sequenceChecked)
{
    sequenceChecked = false;
    if (mPacketRing[0].getCount() || mPacketRing[1].getCount())
    {
        static VXPacketBuffer packet(VXHost(), nullptr, 0);
        if (!mPacketRing[0].popPacket(packet))
        {
            mPacketRing[1].popPacket(packet);
        }
        mLastSender = packet.getHost();
        mLastReceivingInterface.set(0, 0);
        sequenceChecked = packet.isSequenceChecked();
        if (packet.getSize() > 0)
        {
            memcpy(buffer, packet.getData(), size_t(packet.getSize()));
        }
        return packet.getSize();
    }

    bool drop = shouldDropPacket();
    int32_t size;
    if (VXProxy::isUdpRelayEnabled())
    {
        size = receive_packet(mSocket.mFd, reinterpret_cast<char*>(mProxyBuffer));
        if (size > 0)
        {
            mSocketBytesIn += uint32_t(size);
        }
        VXHost sender;
        const uint8_t* payload = nullptr;
        int32_t length = 0;
        if (drop || !unwrap_from_relay(mProxyBuffer, size, sender, payload, length))
        {
            return 0;
        }
        memcpy(buffer, payload, size_t(length));
        size = length;
        mLastSender = sender;
    }
    else
    {
        size = receive_packet(mSocket.mFd, reinterpret_cast<char*>(buffer));
        if (size <= 0)
        {
            return size;
        }
        mSocketBytesIn += uint32_t(size);
        if (drop)
        {
            return 0;
        }
        mLastSender = get_last_sender();
    }
    mLastReceivingInterface.set(0, 0);
    return size;
}

bool VXMessageSystem::sendDatagram(const uint8_t* data, int32_t size, const VXHost& host)
{
    mSocketBytesOut += uint32_t(size);
    if (VXProxy::isUdpRelayEnabled())
    {
        VXProxy* proxy = VXProxy::getInstance();
        size_t wrapped = proxy->wrapUdpDatagram(data, size_t(size), host, mProxyBuffer, sizeof(mProxyBuffer));
        if (!wrapped)
        {
            return false;
        }
        const VXHost& relay = proxy->getUdpRelayHost();
        return send_packet(mSocket.mFd, reinterpret_cast<const char*>(mProxyBuffer), int32_t(wrapped),
                           relay.getAddress(), int32_t(relay.getPort()));
    }
    return send_packet(mSocket.mFd, reinterpret_cast<const char*>(data), size, host.getAddress(),
                       int32_t(host.getPort()));
}

float VXMessageSystem::getPacketRingLoad() const
{
    return std::max(mPacketRing[0].getLoad(), mPacketRing[1].getLoad());
}

// ---- Receive loop ----

VXMessageReaderLock::VXMessageReaderLock(VXMessageSystem* msgsys) : mMessageSystem(msgsys)
{
    mMessageSystem->mReaderLock.lock();
    mMessageSystem->mCurrentReader = mMessageSystem->mTemplateReader.get();
}

VXMessageReaderLock::~VXMessageReaderLock()
{
    mMessageSystem->mCurrentReader = nullptr;
    mMessageSystem->mReaderLock.unlock();
}

int32_t VXMessageSystem::zeroCodeExpand(uint8_t** data, int32_t* dataSize)
{
    int32_t inSize = *dataSize;
    if (inSize < VX_MINIMUM_VALID_PACKET_SIZE)
    {
        VX_WARNS("Messaging") << "zeroCodeExpand() called with data_size of " << inSize << VX_ENDL;
    }
    mTotalBytesIn += uint64_t(std::max(inSize, 0));
    const uint8_t* in = *data;
    if (inSize < 1 || !(in[0] & VX_ZERO_CODE_FLAG))
    {
        return 0;
    }
    ++mCompressedPacketsIn;
    mCompressedBytesIn += uint64_t(inSize);

    // Expands into the fixed expansion buffer; a run that would pass its 8192 bytes leaves no message part.
    int32_t expanded = vx_zero_code_expand_packet(in, inSize, mExpansionBuffer);
    if (expanded < 0)
    {
        VX_WARNS("Messaging") << "attempt to write past reasonable encoded buffer size" << VX_ENDL;
        callExceptionFunc(3);
        expanded = 0;
    }
    *data = mExpansionBuffer;
    *dataSize = expanded;
    mUncompressedBytesIn += uint64_t(expanded);
    return inSize;
}

bool VXMessageSystem::checkMessages(VXMessageReaderLock& lock, int64_t frameCount)
{
    (void)lock;
    (void)frameCount;
    if (mNumMessageCounts == 0)
    {
        mMessageTime = double(clockMicros()) / 1000000.0;
        mCountPeriodStart = mMessageTime;
    }

    bool handled = false;
    for (;;)
    {
        resetReceiveState();
        bool sequenceChecked = false;
        mReceiveSize = readNextPacket(mReceiveBuffer, sequenceChecked);
        int32_t receiveSize = mReceiveSize;
        if (receiveSize <= 0)
        {
            break;
        }
        if (receiveSize < VX_MINIMUM_VALID_PACKET_SIZE)
        {
            VX_WARNS("Messaging") << "Invalid (too short) packet discarded " << receiveSize << VX_ENDL;
            callExceptionFunc(1);
            continue;
        }

        uint8_t* buffer = mReceiveBuffer;
        int32_t acks = 0;
        int32_t messageSize = receiveSize;
        if (buffer[0] & VX_ACK_FLAG)
        {
            acks = buffer[receiveSize - 1];
            if (receiveSize - 1 < acks * 4 + VX_MINIMUM_VALID_PACKET_SIZE)
            {
                VX_WARNS("Messaging") << "Malformed packet received. Packet size " << receiveSize - 1
                                      << " with invalid no. of acks " << acks << VX_ENDL;
                continue;
            }
            messageSize = receiveSize - (acks * 4 + 1);
        }

        mIncomingCompressedSize = zeroCodeExpand(&buffer, &messageSize);
        // The header survives expansion; an overflow leaves no message part, which validation refuses.
        mCurrentPacketID = read_u32_be(mReceiveBuffer + 1);
        const VXHost host = mLastSender;

        VXCircuitData* circuit = mCircuitTable->findCircuit(host);
        if (!circuit)
        {
            if (!mProtected)
            {
                circuit = mCircuitTable->addCircuitData(host, mCurrentPacketID);
                circuit->setPacketInID(mCurrentPacketID);
            }
        }
        else if (!circuit->isAlive())
        {
            if (mProtected)
            {
                circuit = nullptr;
            }
            else
            {
                circuit->setAlive(true);
                circuit->setPacketInID(mCurrentPacketID);
            }
        }

        if (circuit && acks > 0)
        {
            for (int32_t i = 0; i < acks; ++i)
            {
                circuit->ackReliablePacket(read_u32_be(mReceiveBuffer + receiveSize - 1 - 4 * (i + 1)));
            }
            if (!circuit->getUnackedPacketCount())
            {
                mCircuitTable->mUnackedCircuits.erase(host);
            }
        }

        bool reliable = (mReceiveBuffer[0] & VX_RELIABLE_FLAG) != 0;
        bool resent = (mReceiveBuffer[0] & VX_RESENT_FLAG) != 0;
        if (resent && circuit && circuit->isDuplicateResend(mCurrentPacketID))
        {
            if (reliable)
            {
                circuit->collectAck(mCurrentPacketID);
            }
            VX_DEBUGS("Messaging") << "Discarding duplicate resend from " << host << VX_ENDL;
            if (mVerboseLog)
            {
                char numbers[64];
                snprintf(numbers, sizeof(numbers), "\t%6d\t%6d\t%6d ", messageSize,
                         mIncomingCompressedSize ? mIncomingCompressedSize : messageSize, mCurrentPacketID);
                VX_INFOS("Messaging") << "MSG: <- " << host << numbers << "(unknown)" << (reliable ? " reliable" : "")
                                      << " resent " << (acks ? "acks" : "") << " DISCARD DUPLICATE" << VX_ENDL;
            }
            ++mPacketsIn;
            continue;
        }

        bool validated =
            mTemplateReader->validateMessage(buffer, messageSize, host, circuit && circuit->isTrusted());
        bool accepted = false;
        if (validated && !circuit && mTemplateReader->getMessageName() != _PREHASH_UseCircuitCode)
        {
            logMsgFromInvalidCircuit(host, reliable);
            resetReceiveState();
        }
        else if (validated && circuit && !circuit->isTrusted() && mTemplateReader->isTrusted())
        {
            logTrustedMsgFromUntrustedCircuit(host);
            resetReceiveState();
            mDenyTrustedHosts.insert(host);
        }
        else if (validated)
        {
            logValidMsg(circuit, host, reliable, resent, acks > 0, sequenceChecked);
            accepted = mTemplateReader->readMessage(buffer, host);
        }
        else
        {
            resetReceiveState();
        }

        // The handler may have opened or closed the sender's circuit.
        circuit = mCircuitTable->findCircuit(host);
        if (accepted)
        {
            ++mPacketsIn;
            if (circuit && reliable)
            {
                circuit->recordReliableReceived(mCurrentPacketID, uint64_t(mMessageTime * 1000000.0));
                circuit->collectAck(mCurrentPacketID);
                ++mReliablePacketsIn;
            }
            handled = true;
            break;
        }
        if (mProtected && !circuit)
        {
            VX_WARNS("Messaging") << "Invalid Packet from invalid circuit " << host << VX_ENDL;
            ++mOffCircuitPackets;
        }
        else
        {
            ++mInvalidOnCircuitPackets;
        }
    }

    if (mMessageTime - mLastPacketRingDumpTime > mPacketRingDumpInterval)
    {
        dumpPacketRingStats();
        std::ostringstream report;
        report << *mCircuitTable;
        VX_DEBUGS("Messaging") << "VXMessageSystem::dumpCircuitInfo " << report.str() << VX_ENDL;
        mLastPacketRingDumpTime = mMessageTime;
    }
    if (!handled)
    {
        resetReceiveState();
    }
    return handled;
}

bool VXMessageSystem::checkMessagesAndPump(VXMessageReaderLock& lock, int64_t frameCount, VXPumpIO* httpPump)
{
    if (checkMessages(lock, frameCount))
    {
        return true;
    }
    uint32_t packetsIn = mPacketsIn;
    if (httpPump)
    {
        httpPump->pump();
    }
    return mPacketsIn != packetsIn;
}

void VXMessageSystem::processAcks(VXMessageReaderLock& lock, float collectTimeLimit)
{
    (void)lock;
    double now = mMessageTime;

    gTransferManager.updateTransfers();
    if (gXferManager)
    {
        gXferManager->retransmitUnackedPackets();
    }
    if (gAssetStorage)
    {
        gAssetStorage->expireTimedOutRequests();
    }

    mCircuitTable->updateWatchDogTimers(this);
    mCircuitTable->resendUnackedPackets(mUnackedListDepth, mUnackedListSize);
    mCircuitTable->sendAcks(collectTimeLimit);

    if (!mDenyTrustedHosts.empty())
    {
        VX_INFOS("Messaging") << "Sending queued DenyTrustedCircuit messages." << VX_ENDL;
        std::set<VXHost> hosts;
        hosts.swap(mDenyTrustedHosts);
        for (const VXHost& host : hosts)
        {
            reallySendDenyTrustedCircuit(host);
        }
    }

    bool countTrigger = mMaxMessageCounts >= 0 && mNumMessageCounts >= mMaxMessageCounts;
    if (mMaxMessageTime >= 0.f)
    {
        mMessageTime = double(clockMicros()) / 1000000.0;
        mReceiveTime = float(mMessageTime - mCountPeriodStart);
        if (mReceiveTime > mMaxMessageTime || countTrigger)
        {
            dumpReceiveCounts();
        }
    }
    else if (countTrigger)
    {
        dumpReceiveCounts();
    }
    mNumMessageCounts = 0;
    resetTemplateDecodeTimes();

    if (now - mLastResendDumpTime > 30.0)
    {
        mLastResendDumpTime = now;
        mCircuitTable->dumpResendCountAndReset();
    }
}
