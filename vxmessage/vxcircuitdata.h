// VXCircuitData: the protocol state kept for one peer host, and the reliable packets that wait for its
// acknowledgement.
#pragma once

#include "vxbandwidththrottle.h"
#include "vxhost.h"
#include "vxtimer.h"
#include "vxuuid.h"

#include <boost/container/flat_map.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

class VXCircuit;
class VXMessageSystem;

// Results handed to the completion callback of a reliable packet.
constexpr int32_t VX_RESULT_OK = 0;
constexpr int32_t VX_RESULT_TIMED_OUT = -23016;
constexpr int32_t VX_RESULT_CIRCUIT_CLOSED = -23017;

// Sequence numbers are 24 bits wide.
constexpr uint32_t VX_MAX_OUT_PACKET_ID = 0x01000000;
constexpr uint32_t VX_PACKET_ID_MASK = 0x00FFFFFF;

typedef void (*VXReliableCallback)(void* data, int32_t result);

// The parameters of a reliable send.
class VXReliableSendParams
{
public:
    VXReliableSendParams() { clear(); }
    void clear();
    void set(const VXHost& host, int32_t retries, bool pingBased, float timeout, VXReliableCallback callback,
             void* callbackData, const char* name);

    VXHost mHost;
    int32_t mRetries;
    bool mPingBasedRetry;
    float mTimeout;
    VXReliableCallback mCallback;
    void* mCallbackData;
    const char* mMessageName;
};

// One sent reliable packet that is not yet acknowledged, with the parameters it was sent with (without any: no
// retries, ping-based, no time-out and no callback).
class VXReliablePacket : public VXReliableSendParams
{
public:
    // The bytes are kept only when the packet may be resent (retries other than 0).
    VXReliablePacket(int32_t socket, const uint8_t* buffer, int32_t length, const VXReliableSendParams* params);
    VXReliablePacket(const VXReliablePacket&) = delete;
    VXReliablePacket& operator=(const VXReliablePacket&) = delete;

    int32_t mSocket;
    std::unique_ptr<uint8_t[]> mBuffer;
    int32_t mBufferLength;
    uint32_t mPacketID;
    double mExpirationTime;
};

class VXCircuitData
{
public:
    VXCircuitData(const VXHost& host, uint32_t inId, float pingInterval, float circuitTimeout);
    ~VXCircuitData();
    VXCircuitData(const VXCircuitData&) = delete;
    VXCircuitData& operator=(const VXCircuitData&) = delete;

    // Outgoing sequence numbers: the first packet of a circuit gets 1; after 0xFFFFFF comes 0.
    uint32_t nextPacketOutID();
    uint32_t getPacketOutID() const { return mOutgoingPacketID; }
    // Gap and order bookkeeping of an incoming sequence number.
    void checkPacketInID(uint32_t id, bool receiveResent);
    void setPacketInID(uint32_t id);
    bool isDuplicateResend(uint32_t id) const { return mRecentReliable.count(id) != 0; }
    // Forgets remembered reliable ids older than the peer's oldest unacknowledged one.
    void clearDuplicateList(uint32_t oldestUnacked);
    // Records a reliable id received at the given time (microseconds).
    // A peer that never sends its oldest unacknowledged id would let the list grow without end: past its bound the
    // oldest quarter goes.
    void recordReliableReceived(uint32_t id, uint64_t usecs);
    static constexpr size_t MAX_RECENT_RELIABLE = 65536;

    void addReliablePacket(int32_t socket, const uint8_t* buffer, int32_t length,
                           const VXReliableSendParams* params);
    void ackReliablePacket(uint32_t id);
    int32_t resendUnackedPackets(double now);
    bool collectAck(uint32_t id);

    // One ping and watchdog pass; false when the circuit must be dropped.
    bool updateWatchDogTimers(VXMessageSystem* msgsys);
    bool checkCircuitTimeout();
    void pingReplyReceived(uint8_t pingId);
    uint32_t getPingDelay() const { return mPingDelay; }
    float getPingDelayAveraged() const;
    uint32_t getPingsInTransit() const { return uint32_t(mPingsInTransit); }
    double getNextPingTime() const { return mNextPingTime; }
    uint8_t getLastPingID() const { return mLastPingID; }

    void setAlive(bool alive);
    bool isAlive() const { return mAlive; }
    bool isBlocked() const { return mBlocked; }
    bool isTrusted() const { return mTrusted; }
    void setTrusted(bool trusted) { mTrusted = trusted; }

    const VXHost& getHost() const { return mHost; }
    const VXUUID& getRemoteID() const { return mRemoteID; }
    const VXUUID& getRemoteSessionID() const { return mRemoteSessionID; }
    void setRemoteID(const VXUUID& id) { mRemoteID = id; }
    void setRemoteSessionID(const VXUUID& id) { mRemoteSessionID = id; }
    const VXUUID& getLocalEndpointID() const { return mLocalEndpointID; }

    void addBytesIn(int32_t bytes)
    {
        mBytesIn += bytes;
        mBytesInThisPeriod += bytes;
    }
    void addBytesOut(int32_t bytes)
    {
        mBytesOut += bytes;
        mBytesOutThisPeriod += bytes;
    }
    int32_t getBytesIn() const { return mBytesIn; }
    int32_t getBytesOut() const { return mBytesOut; }
    uint32_t getPacketsIn() const { return mPacketsIn; }
    uint32_t getPacketsOut() const { return mPacketsOut; }
    int32_t getPacketsLost() const { return mPacketsLost; }
    int32_t getUnackedPacketCount() const { return mUnackedCount; }
    int32_t getUnackedPacketBytes() const { return mUnackedBytes; }
    double getLastPacketInTime() const { return mLastPacketInTime; }
    uint32_t getPacketInID() const { return mExpectedPacketID; }
    uint32_t getHighestPacketID() const { return mHighestPacketID; }
    uint32_t getWrapID() const { return mWrapID; }
    const std::map<uint32_t, uint64_t>& getSuspectedLost() const { return mSuspectedLost; }
    const boost::container::flat_map<uint32_t, uint64_t>& getRecentReliable() const { return mRecentReliable; }
    std::vector<uint32_t>& getPendingAcks() { return mPendingAcks; }
    float getFirstAckAge() const { return mFirstAckAge; }
    void clearFirstAckAge() { mFirstAckAge = 0.f; }
    float getAgeInSeconds() const { return mAgeTimer.getElapsedSeconds(); }
    VXBandwidthThrottleSet& getThrottles() { return mThrottles; }
    float getLastPeriodLength() const { return mLastPeriodLength; }
    float getPeakBpsIn() const { return mPeakBpsIn; }
    float getPeakBpsOut() const { return mPeakBpsOut; }

    void dumpResendCountAndReset();

private:
    friend class VXCircuit;
    friend std::ostream& operator<<(std::ostream& s, const VXCircuitData& circuit);

    // The oldest id the peer still has to acknowledge, for "StartPingCheck".
    uint32_t oldestUnackedID() const;
    void updateRatePeriod();
    // The owning table's message system, or none.
    VXMessageSystem* messageSystem() const;

    VXCircuit* mTable = nullptr;
    VXHost mHost;
    VXUUID mRemoteID;
    VXUUID mRemoteSessionID;
    VXBandwidthThrottleSet mThrottles;
    uint32_t mWrapID = 0;
    uint32_t mOutgoingPacketID = 0;
    uint32_t mExpectedPacketID;
    uint32_t mHighestPacketID;
    bool mTrusted = false;
    bool mAlive = true;
    bool mBlocked = false;
    double mPingSentTime;
    double mLastPingReplyTime;
    double mNextPingTime;
    int32_t mPingsInTransit = 0;
    uint8_t mLastPingID = 0;
    uint32_t mPingDelay = 1000;
    float mPingDelayAveraged = 1000.f;
    std::map<uint32_t, uint64_t> mSuspectedLost;
    // Ids mostly arrive in order and leave oldest first: a sorted vector appends without allocating once grown.
    boost::container::flat_map<uint32_t, uint64_t> mRecentReliable;
    std::vector<uint32_t> mPendingAcks;
    float mFirstAckAge = 0.f;
    std::map<uint32_t, std::unique_ptr<VXReliablePacket>> mUnackedPackets;
    std::map<uint32_t, std::unique_ptr<VXReliablePacket>> mLastTryPackets;
    int32_t mUnackedCount = 0;
    int32_t mUnackedBytes = 0;
    double mLastPacketInTime = 0.0;
    VXUUID mLocalEndpointID;
    uint32_t mPacketsOut = 0;
    uint32_t mPacketsIn = 0;
    int32_t mPacketsLost = 0;
    int32_t mBytesIn = 0;
    int32_t mBytesOut = 0;
    float mLastPeriodLength = -1.f;
    int32_t mBytesInLastPeriod = 0;
    int32_t mBytesOutLastPeriod = 0;
    int32_t mBytesInThisPeriod = 0;
    int32_t mBytesOutThisPeriod = 0;
    float mPeakBpsIn = 0.f;
    float mPeakBpsOut = 0.f;
    double mPeriodStart;
    VXTimer mAgeTimer;
    int32_t mResendsSinceDump = 0;
    float mPingInterval;
    float mCircuitTimeout;
    double mLastGapReportTime = 0.0;
    int32_t mGapReportsSuppressed = 0;
};

std::ostream& operator<<(std::ostream& s, const VXCircuitData& circuit);
