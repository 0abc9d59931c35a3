// One circuit: sequence numbers, reliable packets, resends, acknowledgements owed, pings and rates.
#include "vxcircuitdata.h"

#include "message_prehash.h"
#include "vxcircuit.h"
#include "vxerror.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxrand.h"
#include "vxtransfermanager.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace
{
// Packets older than this on the recent list are forgotten around a wrap of the sequence numbers.
constexpr double RECENT_LIST_EXPIRY_SECONDS = 60.0;
constexpr uint32_t MAX_PACKET_GAP = 16;
constexpr double GAP_REPORT_INTERVAL = 15.0;
constexpr float MAX_HALF_ID_RANGE = 8388608.f;
constexpr float PING_START_BLOCK = 3.f;
constexpr float PING_RELEASE_BLOCK = 2.f;
constexpr float MIN_PING_AVERAGE = 100.f;
constexpr float MAX_PING_AVERAGE = 2000.f;
constexpr int32_t UNACKED_BYTES_ABANDON = 512000;
constexpr int32_t UNACKED_BYTES_WARN = 256000;
constexpr double RATE_PERIOD = 5.0;

} // namespace

VXMessageSystem* VXCircuitData::messageSystem() const
{
    return mTable ? mTable->getMessageSystem() : nullptr;
}

void VXReliableSendParams::clear()
{
    mHost.invalidate();
    mRetries = 0;
    mPingBasedRetry = true;
    mTimeout = 0.f;
    mCallback = nullptr;
    mCallbackData = nullptr;
    mMessageName = nullptr;
}

void VXReliableSendParams::set(const VXHost& host, int32_t retries, bool pingBased, float timeout,
                               VXReliableCallback callback, void* callbackData, const char* name)
{
    mHost = host;
    mRetries = retries;
    mPingBasedRetry = pingBased;
    mTimeout = timeout;
    mCallback = callback;
    mCallbackData = callbackData;
    mMessageName = name;
}

VXReliablePacket::VXReliablePacket(int32_t socket, const uint8_t* buffer, int32_t length,
                                   const VXReliableSendParams* params)
    : VXReliableSendParams(params ? *params : VXReliableSendParams()), mSocket(socket), mBufferLength(0)
{
    mExpirationTime = double(VXMessageSystem::clockMicros()) / 1000000.0 + mTimeout;
    mPacketID = length >= 5 ? (uint32_t(buffer[1]) << 24) | (uint32_t(buffer[2]) << 16) |
                                  (uint32_t(buffer[3]) << 8) | uint32_t(buffer[4])
                            : 0;
    if (mRetries != 0 && length > 0)
    {
        mBuffer.reset(new uint8_t[size_t(length)]);
        std::copy(buffer, buffer + length, mBuffer.get());
        mBufferLength = length;
    }
}

VXCircuitData::VXCircuitData(const VXHost& host, uint32_t inId, float pingInterval, float circuitTimeout)
    : mHost(host), mExpectedPacketID(inId), mHighestPacketID(inId), mPingInterval(pingInterval),
      mCircuitTimeout(circuitTimeout)
{
    double now = VXMessageSystem::getMessageTimeSeconds(true);
    mPingSentTime = now;
    mLastPingReplyTime = now;
    mPeriodStart = now;
    mNextPingTime = now + mPingInterval * vx_frand() + 0.95 * mPingInterval + vx_frand(0.1f * mPingInterval);
    mLocalEndpointID.generate();
}

VXCircuitData::~VXCircuitData()
{
    gTransferManager.dropConnection(mHost);

    std::vector<uint32_t> aborted;
    auto abortAll = [&](std::map<uint32_t, std::unique_ptr<VXReliablePacket>>& packets)
    {
        for (auto& [id, packet] : packets)
        {
            if (VXMessageSystem* msgsys = messageSystem())
            {
                ++msgsys->mFailedResendPackets;
            }
            if ((messageSystem() && messageSystem()->getVerboseLog()))
            {
                aborted.push_back(id);
            }
            if (packet->mCallback)
            {
                packet->mCallback(packet->mCallbackData, VX_RESULT_CIRCUIT_CLOSED);
            }
            --mUnackedCount;
            mUnackedBytes -= packet->mBufferLength;
        }
        packets.clear();
    };
    abortAll(mUnackedPackets);
    abortAll(mLastTryPackets);
    if (!aborted.empty())
    {
        std::ostringstream ids;
        for (uint32_t id : aborted)
        {
            ids << id << " ";
        }
        VX_INFOS() << "MSG: -> " << mHost << "\tABORTING RELIABLE:\t" << ids.str() << VX_ENDL;
    }
}

uint32_t VXCircuitData::nextPacketOutID()
{
    ++mPacketsOut;
    uint32_t id = (mOutgoingPacketID + 1) & VX_PACKET_ID_MASK;
    if (id < mOutgoingPacketID)
    {
        mWrapID = 0;
    }
    mOutgoingPacketID = id;
    return id;
}

void VXCircuitData::setPacketInID(uint32_t id)
{
    id &= VX_PACKET_ID_MASK;
    mExpectedPacketID = id;
    mWrapID = id;
    mRecentReliable.clear();
}

void VXCircuitData::checkPacketInID(uint32_t id, bool receiveResent)
{
    float delta = float(mHighestPacketID) - float(id);
    if (delta > MAX_HALF_ID_RANGE)
    {
        mHighestPacketID = id;
    }
    else if (delta >= -MAX_HALF_ID_RANGE)
    {
        mHighestPacketID = std::max(mHighestPacketID, id);
    }

    mLastPacketInTime = VXMessageSystem::getMessageTimeSeconds();

    if (mPacketsIn == 0)
    {
        ++mPacketsIn;
        setPacketInID(id + 1);
        return;
    }
    ++mPacketsIn;

    if (id == mExpectedPacketID)
    {
        mExpectedPacketID = (mExpectedPacketID + 1) & VX_PACKET_ID_MASK;
        return;
    }
    if (id < mWrapID)
    {
        return;
    }

    auto lost = mSuspectedLost.find(id);
    if (lost != mSuspectedLost.end())
    {
        if ((messageSystem() && messageSystem()->getVerboseLog()))
        {
            VX_INFOS() << "MSG: <- " << mHost << "\tRECOVERING LOST:\t" << id << VX_ENDL;
        }
        mSuspectedLost.erase(lost);
        return;
    }
    if (receiveResent)
    {
        return;
    }

    uint64_t usecs = VXMessageSystem::getMessageTimeUsecs();
    uint32_t expected = mExpectedPacketID;
    if (expected < id && id - expected < MAX_PACKET_GAP)
    {
        for (uint32_t missing = expected; missing < id; ++missing)
        {
            if ((messageSystem() && messageSystem()->getVerboseLog()))
            {
                VX_INFOS() << "MSG: <- " << mHost << "\tPACKET GAP:\t" << missing << VX_ENDL;
            }
            mSuspectedLost[missing] = usecs;
        }
    }
    else
    {
        double wallClock = total_time_seconds();
        if (wallClock - mLastGapReportTime > GAP_REPORT_INTERVAL)
        {
            VX_INFOS() << "packet_out_of_order - got packet " << id << " expecting " << expected << " from " << mHost
                       << VX_ENDL;
            VX_INFOS() << mGapReportsSuppressed << " since last log entry" << VX_ENDL;
            mLastGapReportTime = wallClock;
            mGapReportsSuppressed = 0;
        }
        else
        {
            ++mGapReportsSuppressed;
        }
        if ((messageSystem() && messageSystem()->getVerboseLog()))
        {
            VX_INFOS() << "MSG: <- " << mHost << "\tPACKET GAP:\t" << id << " expected " << expected << VX_ENDL;
        }
    }
    mExpectedPacketID = (id + 1) & VX_PACKET_ID_MASK;
}

void VXCircuitData::clearDuplicateList(uint32_t oldestUnacked)
{
    if (oldestUnacked < mHighestPacketID)
    {
        mRecentReliable.erase(mRecentReliable.begin(), mRecentReliable.lower_bound(oldestUnacked));
    }
    uint64_t usecs = VXMessageSystem::getMessageTimeUsecs();
    for (auto it = mRecentReliable.upper_bound(mHighestPacketID); it != mRecentReliable.end();)
    {
        if (it->first - mHighestPacketID < 100)
        {
            VX_WARNS() << "Probably incorrectly timing out non-wrapped packets!" << VX_ENDL;
        }
        if (double(usecs - it->second) / 1000000.0 > RECENT_LIST_EXPIRY_SECONDS)
        {
            VX_INFOS() << "Clearing " << it->first << " from recent list" << VX_ENDL;
            it = mRecentReliable.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void VXCircuitData::recordReliableReceived(uint32_t id, uint64_t usecs)
{
    mRecentReliable[id] = usecs;
    if (mRecentReliable.size() > MAX_RECENT_RELIABLE)
    {
        // The oldest quarter at once: the sorted vector then shifts once per many packets, not once per packet.
        mRecentReliable.erase(mRecentReliable.begin(), mRecentReliable.begin() + MAX_RECENT_RELIABLE / 4);
    }
}

void VXCircuitData::addReliablePacket(int32_t socket, const uint8_t* buffer, int32_t length,
                                      const VXReliableSendParams* params)
{
    auto packet = std::make_unique<VXReliablePacket>(socket, buffer, length, params);
    ++mUnackedCount;
    mUnackedBytes += packet->mBufferLength;
    uint32_t id = packet->mPacketID;
    if (params && params->mRetries != 0)
    {
        mUnackedPackets[id] = std::move(packet);
    }
    else
    {
        mLastTryPackets[id] = std::move(packet);
    }
}

void VXCircuitData::ackReliablePacket(uint32_t id)
{
    auto it = mUnackedPackets.find(id);
    std::map<uint32_t, std::unique_ptr<VXReliablePacket>>* owner = &mUnackedPackets;
    if (it == mUnackedPackets.end())
    {
        it = mLastTryPackets.find(id);
        owner = &mLastTryPackets;
        if (it == mLastTryPackets.end())
        {
            return;
        }
    }
    VXReliablePacket& packet = *it->second;
    if ((messageSystem() && messageSystem()->getVerboseLog()))
    {
        VX_INFOS() << "MSG: <- " << packet.mHost << "\tRELIABLE ACKED:\t" << id << VX_ENDL;
    }
    if (packet.mCallback)
    {
        packet.mCallback(packet.mCallbackData, packet.mTimeout < 0.f ? VX_RESULT_TIMED_OUT : VX_RESULT_OK);
    }
    --mUnackedCount;
    mUnackedBytes -= packet.mBufferLength;
    owner->erase(it);
}

int32_t VXCircuitData::resendUnackedPackets(double now)
{
    bool overflow = false;
    for (auto it = mUnackedPackets.begin(); it != mUnackedPackets.end();)
    {
        VXReliablePacket& packet = *it->second;
        if (!overflow)
        {
            overflow = mThrottles.wouldOverflow(VXBandwidthThrottleSet::TC_RESEND, 0.f);
        }
        if (overflow)
        {
            if (mUnackedBytes > UNACKED_BYTES_ABANDON)
            {
                if (now > packet.mExpirationTime)
                {
                    packet.mRetries = 0;
                    uint32_t id = it->first;
                    mLastTryPackets[id] = std::move(it->second);
                    it = mUnackedPackets.erase(it);
                    continue;
                }
                ++it;
                continue;
            }
            if (mUnackedBytes > UNACKED_BYTES_WARN && mPacketsOut % 1024 == 0)
            {
                VX_WARNS() << mHost << " has " << mUnackedBytes << " bytes of reliable messages waiting" << VX_ENDL;
            }
            break;
        }
        if (now > packet.mExpirationTime)
        {
            --packet.mRetries;
            ++mResendsSinceDump;
            if (VXMessageSystem* msgsys = messageSystem())
            {
                ++msgsys->mResentPackets;
            }
            if ((messageSystem() && messageSystem()->getVerboseLog()))
            {
                VX_INFOS() << "MSG: -> " << packet.mHost << "\tRESENDING RELIABLE:\t" << packet.mPacketID << VX_ENDL;
            }
            if (packet.mBuffer)
            {
                packet.mBuffer[0] |= 0x20;
                if (VXMessageSystem* msgsys = messageSystem())
                {
                    msgsys->sendDatagram(packet.mBuffer.get(), packet.mBufferLength, packet.mHost);
                }
            }
            mThrottles.recordSend(VXBandwidthThrottleSet::TC_RESEND, float(packet.mBufferLength * 8));
            float interval = packet.mPingBasedRetry ? std::max(1.f, 5.f * getPingDelayAveraged() / 1000.f)
                                                    : packet.mTimeout;
            packet.mExpirationTime = now + interval;
            if (packet.mRetries == 0)
            {
                uint32_t id = it->first;
                mLastTryPackets[id] = std::move(it->second);
                it = mUnackedPackets.erase(it);
                continue;
            }
        }
        ++it;
    }

    for (auto it = mLastTryPackets.begin(); it != mLastTryPackets.end();)
    {
        VXReliablePacket& packet = *it->second;
        if (now > packet.mExpirationTime)
        {
            if (VXMessageSystem* msgsys = messageSystem())
            {
                ++msgsys->mFailedResendPackets;
            }
            if ((messageSystem() && messageSystem()->getVerboseLog()))
            {
                VX_INFOS() << "MSG: -> " << packet.mHost << "\tABORTING RELIABLE:\t" << packet.mPacketID << VX_ENDL;
            }
            if (packet.mCallback)
            {
                packet.mCallback(packet.mCallbackData, VX_RESULT_TIMED_OUT);
            }
            --mUnackedCount;
            mUnackedBytes -= packet.mBufferLength;
            it = mLastTryPackets.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return mUnackedCount;
}

bool VXCircuitData::collectAck(uint32_t id)
{
    if (mPendingAcks.empty() && mTable)
    {
        mTable->mAckPendingCircuits[mHost] = this;
    }
    mPendingAcks.push_back(id);
    if (mFirstAckAge == 0.f)
    {
        mFirstAckAge = mAgeTimer.getElapsedSeconds();
    }
    return true;
}

uint32_t VXCircuitData::oldestUnackedID() const
{
    // The ids above the last one sent are older than those below it once the numbers have wrapped.
    auto oldestIn = [this](const std::map<uint32_t, std::unique_ptr<VXReliablePacket>>& packets, bool& wrapped,
                           bool& found) -> uint32_t
    {
        wrapped = false;
        found = !packets.empty();
        if (!found)
        {
            return 0;
        }
        auto it = packets.upper_bound(mOutgoingPacketID);
        if (it == packets.end())
        {
            wrapped = true;
            return packets.begin()->first;
        }
        return it->first;
    };
    bool unackedWrapped = false;
    bool unackedFound = false;
    bool lastTryWrapped = false;
    bool lastTryFound = false;
    uint32_t unacked = oldestIn(mUnackedPackets, unackedWrapped, unackedFound);
    uint32_t lastTry = oldestIn(mLastTryPackets, lastTryWrapped, lastTryFound);
    if (unackedFound && lastTryFound && unackedWrapped != lastTryWrapped)
    {
        return unackedWrapped ? lastTry : unacked;
    }
    if (!unackedFound && !lastTryFound)
    {
        return mOutgoingPacketID;
    }
    if (!unackedFound)
    {
        return lastTry;
    }
    if (!lastTryFound)
    {
        return unacked;
    }
    return std::min(unacked, lastTry);
}

bool VXCircuitData::updateWatchDogTimers(VXMessageSystem* msgsys)
{
    if (!checkCircuitTimeout())
    {
        return false;
    }
    uint32_t oldest = oldestUnackedID();

    double now = VXMessageSystem::getMessageTimeSeconds();
    mPingSentTime = now;
    ++mPingsInTransit;
    if (!mBlocked && mPingsInTransit > PING_START_BLOCK)
    {
        mBlocked = true;
    }

    ++mLastPingID;
    if (msgsys)
    {
        msgsys->newMessageFast(_PREHASH_StartPingCheck);
        msgsys->nextBlockFast(_PREHASH_PingID);
        msgsys->addU8Fast(_PREHASH_PingID, mLastPingID);
        msgsys->addU32Fast(_PREHASH_OldestUnacked, oldest);
        msgsys->sendMessage(mHost);
    }

    double limit = std::min(5.0, double(getPingDelayAveraged()) / 1000.0 * 16.0);
    uint64_t limitUsecs = uint64_t(limit * 1000000.0);
    uint64_t usecs = VXMessageSystem::getMessageTimeUsecs();
    for (auto it = mSuspectedLost.begin(); it != mSuspectedLost.end();)
    {
        if (usecs - it->second > limitUsecs)
        {
            ++mPacketsLost;
            if (msgsys)
            {
                ++msgsys->mDroppedPackets;
            }
            if ((messageSystem() && messageSystem()->getVerboseLog()))
            {
                VX_INFOS() << "MSG: <- " << mHost << "\tLOST PACKET:\t" << it->first << VX_ENDL;
            }
            it = mSuspectedLost.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return true;
}

bool VXCircuitData::checkCircuitTimeout()
{
    double silence = VXMessageSystem::getMessageTimeSeconds() - mLastPingReplyTime;
    if (silence > mCircuitTimeout)
    {
        VX_WARNS() << "VXCircuitData::checkCircuitTimeout for " << mHost << " last ping " << silence << "s"
                   << " seconds ago." << VX_ENDL;
        setAlive(false);
        VX_WARNS() << "VXCircuitData::checkCircuitTimeout for " << mHost << " still dead, dropping." << VX_ENDL;
        return false;
    }
    return true;
}

void VXCircuitData::pingReplyReceived(uint8_t pingId)
{
    double time = VXMessageSystem::getMessageTimeSeconds();
    double rtt = time - mPingSentTime;
    if (rtt == 0.0)
    {
        time = VXMessageSystem::getMessageTimeSeconds(true);
    }
    mLastPingReplyTime = time;

    int32_t delta = int32_t(mLastPingID) - int32_t(pingId);
    if (delta < 0)
    {
        delta += 256;
    }
    mPingDelay = uint32_t((float(delta) * mPingInterval + float(rtt)) * 1000.f);
    // The answered ping no longer counts as in transit: counted, it would add a whole ping interval to the
    // estimate and hold the average above 1.6 s however fast the peer answers.
    mPingsInTransit = delta;
    float averaged = getPingDelayAveraged();
    float larger = std::max(float(mPingDelay), averaged);
    mPingDelayAveraged = std::clamp(0.2f * float(mPingDelay) + 0.8f * larger, MIN_PING_AVERAGE, MAX_PING_AVERAGE);

    if (mBlocked && float(delta) <= PING_RELEASE_BLOCK)
    {
        mBlocked = false;
    }
}

float VXCircuitData::getPingDelayAveraged() const
{
    float inTransit = 0.f;
    if (mPingsInTransit != 0)
    {
        double sinceSent = VXMessageSystem::getMessageTimeSeconds() - mPingSentTime;
        inTransit = (float(mPingsInTransit) * mPingInterval - 1.f + float(sinceSent)) * 1000.f;
    }
    return std::min(MAX_PING_AVERAGE, std::max(inTransit, mPingDelayAveraged));
}

void VXCircuitData::setAlive(bool alive)
{
    if (alive != mAlive)
    {
        mOutgoingPacketID = 0;
        mExpectedPacketID = 0;
        mAlive = alive;
    }
    if (alive)
    {
        mLastPingReplyTime = VXMessageSystem::getMessageTimeSeconds();
        mPingsInTransit = 0;
        mBlocked = false;
    }
}

void VXCircuitData::updateRatePeriod()
{
    double now = VXMessageSystem::getMessageTimeSeconds();
    double period = now - mPeriodStart;
    if (period > RATE_PERIOD)
    {
        float bpsIn = float(double(mBytesInThisPeriod) * 8.0 / period);
        float bpsOut = float(double(mBytesOutThisPeriod) * 8.0 / period);
        mPeakBpsIn = std::max(mPeakBpsIn, bpsIn);
        mPeakBpsOut = std::max(mPeakBpsOut, bpsOut);
        mBytesInLastPeriod = mBytesInThisPeriod;
        mBytesOutLastPeriod = mBytesOutThisPeriod;
        mBytesInThisPeriod = 0;
        mBytesOutThisPeriod = 0;
        mLastPeriodLength = float(period);
        mPeriodStart = now;
    }
}

void VXCircuitData::dumpResendCountAndReset()
{
    if (mResendsSinceDump)
    {
        VX_INFOS() << "Circuit: " << mHost << " resent " << mResendsSinceDump << " packets" << VX_ENDL;
    }
    mResendsSinceDump = 0;
}

std::ostream& operator<<(std::ostream& s, const VXCircuitData& circuit)
{
    // A period that has not run yet (length 0 or -1) shows no rate rather than an infinite one.
    auto kbps = [](int32_t bytes, float seconds) { return seconds > 0.f ? int32_t(float(bytes * 8 / 1024) / seconds) : 0; };
    s << "Circuit " << circuit.mHost << " " << circuit.mRemoteID.asString() << " "
      << (circuit.mAlive ? "Alive" : "Not Alive") << " "
      << "Timeout Allowed" << "\n";
    s << " Packets Lost: " << circuit.mPacketsLost << " Measured Ping: " << circuit.mPingDelay << "ms"
      << " Averaged Ping: " << circuit.mPingDelayAveraged << "ms" << "\n";
    s << "Global In/Out " << int32_t(circuit.mAgeTimer.getElapsedSeconds()) << " sec"
      << " KBytes: " << circuit.mBytesIn / 1024 << "/" << circuit.mBytesOut / 1024
      << " Kbps: " << kbps(circuit.mBytesIn, circuit.mAgeTimer.getElapsedSeconds()) << "/"
      << kbps(circuit.mBytesOut, circuit.mAgeTimer.getElapsedSeconds()) << " Packets: " << circuit.mPacketsIn << "/"
      << circuit.mPacketsOut << "\n";
    s << "Recent In/Out   " << circuit.mLastPeriodLength << "s"
      << " KBytes: " << circuit.mBytesInLastPeriod / 1024 << "/" << circuit.mBytesOutLastPeriod / 1024
      << " Kbps: " << kbps(circuit.mBytesInLastPeriod, circuit.mLastPeriodLength) << "/"
      << kbps(circuit.mBytesOutLastPeriod, circuit.mLastPeriodLength)
      << " Peak kbps: " << int32_t(circuit.mPeakBpsIn / 1024.f) << "/" << int32_t(circuit.mPeakBpsOut / 1024.f)
      << "\n";
    return s;
}
