// VXCircuit: the message system's table of circuits, one per peer host, with its ping queue.
#pragma once

#include "vxcircuitdata.h"
#include "vxhost.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>

class VXMessageSystem;

class VXCircuit
{
public:
    // The owner is the message system whose counters and sends the circuits use; none for a table on its own.
    VXCircuit(float heartbeatInterval, float circuitTimeout, VXMessageSystem* owner = nullptr);
    ~VXCircuit();
    VXCircuit(const VXCircuit&) = delete;
    VXCircuit& operator=(const VXCircuit&) = delete;

    VXCircuitData* addCircuitData(const VXHost& host, uint32_t inId);
    void removeCircuitData(const VXHost& host);
    // Answers from the last circuit found when the same host is asked again.
    VXCircuitData* findCircuit(const VXHost& host) const;
    bool isCircuitAlive(const VXHost& host) const;

    void resendUnackedPackets(int32_t& unackedCount, int32_t& unackedBytes);
    void sendAcks(float collectTime);
    void updateWatchDogTimers(VXMessageSystem* msgsys);
    void dumpResendCountAndReset();

    // Circuits holding reliable packets, and circuits that collected acknowledgements.
    std::map<VXHost, VXCircuitData*> mUnackedCircuits;
    std::map<VXHost, VXCircuitData*> mAckPendingCircuits;

    const std::map<VXHost, std::unique_ptr<VXCircuitData>>& getCircuits() const { return mCircuits; }
    float getHeartbeatInterval() const { return mHeartbeatInterval; }
    float getHeartbeatTimeout() const { return mHeartbeatTimeout; }
    VXMessageSystem* getMessageSystem() const { return mMessageSystem; }

private:
    friend std::ostream& operator<<(std::ostream& s, const VXCircuit& table);

    // Earliest next ping first; equal times by address, higher first.
    struct PingOrder
    {
        bool operator()(const VXCircuitData* a, const VXCircuitData* b) const
        {
            if (a->mNextPingTime != b->mNextPingTime)
            {
                return a->mNextPingTime < b->mNextPingTime;
            }
            return a > b;
        }
    };

    std::map<VXHost, std::unique_ptr<VXCircuitData>> mCircuits;
    std::set<VXCircuitData*, PingOrder> mPingQueue;
    mutable VXCircuitData* mLastFound = nullptr;
    float mHeartbeatInterval;
    float mHeartbeatTimeout;
    VXMessageSystem* mMessageSystem;
};

std::ostream& operator<<(std::ostream& s, const VXCircuit& table);
