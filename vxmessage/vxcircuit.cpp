// The table of circuits: look-up, the watchdog and ping pass, resends and acknowledgements.
#include "vxcircuit.h"

#include "message_prehash.h"
#include "vxerror.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxrand.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace
{
constexpr float MAX_ACK_COLLECT_TIME = 2.f;
// A "PacketAck" carries at most this many ids.
constexpr int32_t ACKS_PER_PACKET_ACK = 251;
} // namespace

VXCircuit::VXCircuit(float heartbeatInterval, float circuitTimeout, VXMessageSystem* owner)
    : mHeartbeatInterval(heartbeatInterval), mHeartbeatTimeout(circuitTimeout), mMessageSystem(owner)
{
}

VXCircuit::~VXCircuit()
{
    mLastFound = nullptr;
    mUnackedCircuits.clear();
    mAckPendingCircuits.clear();
    mPingQueue.clear();
    // One by one, so that a closed-circuit callback that looks at the table sees the rest intact.
    while (!mCircuits.empty())
    {
        auto node = mCircuits.extract(mCircuits.begin());
        node.mapped().reset();
    }
}

VXCircuitData* VXCircuit::addCircuitData(const VXHost& host, uint32_t inId)
{
    VX_INFOS() << "VXCircuit::addCircuitData for " << host << VX_ENDL;
    auto circuit = std::make_unique<VXCircuitData>(host, inId, mHeartbeatInterval, mHeartbeatTimeout);
    circuit->mTable = this;
    VXCircuitData* raw = circuit.get();
    mCircuits[host] = std::move(circuit);
    mPingQueue.insert(raw);
    mLastFound = raw;
    return raw;
}

void VXCircuit::removeCircuitData(const VXHost& host)
{
    VX_INFOS() << "VXCircuit::removeCircuitData for " << host << VX_ENDL;
    mLastFound = nullptr;
    auto it = mCircuits.find(host);
    if (it != mCircuits.end())
    {
        std::unique_ptr<VXCircuitData> circuit = std::move(it->second);
        mCircuits.erase(it);
        auto queued = mPingQueue.find(circuit.get());
        if (queued == mPingQueue.end())
        {
            VX_WARNS() << "Couldn't find entry for next ping in ping set!" << VX_ENDL;
        }
        else
        {
            mPingQueue.erase(queued);
        }
        mUnackedCircuits.erase(host);
        mAckPendingCircuits.erase(host);
        circuit.reset();
    }
    mLastFound = nullptr;
}

VXCircuitData* VXCircuit::findCircuit(const VXHost& host) const
{
    if (mLastFound && mLastFound->mHost == host)
    {
        return mLastFound;
    }
    auto it = mCircuits.find(host);
    if (it == mCircuits.end())
    {
        return nullptr;
    }
    mLastFound = it->second.get();
    return mLastFound;
}

bool VXCircuit::isCircuitAlive(const VXHost& host) const
{
    VXCircuitData* circuit = findCircuit(host);
    return circuit && circuit->isAlive();
}

void VXCircuit::resendUnackedPackets(int32_t& unackedCount, int32_t& unackedBytes)
{
    double now = VXMessageSystem::getMessageTimeSeconds();
    unackedCount = 0;
    unackedBytes = 0;
    // A callback may send and so enter circuits into the map; walk a snapshot.
    std::vector<VXCircuitData*> circuits;
    circuits.reserve(mUnackedCircuits.size());
    for (auto& [host, circuit] : mUnackedCircuits)
    {
        circuits.push_back(circuit);
    }
    for (VXCircuitData* circuit : circuits)
    {
        unackedCount += circuit->resendUnackedPackets(now);
        unackedBytes += circuit->mUnackedBytes;
    }
}

void VXCircuit::sendAcks(float collectTime)
{
    float collect = std::clamp(collectTime, 0.f, MAX_ACK_COLLECT_TIME);
    for (auto it = mAckPendingCircuits.begin(); it != mAckPendingCircuits.end();)
    {
        VXCircuitData* circuit = it->second;
        std::vector<uint32_t>& acks = circuit->mPendingAcks;
        size_t count = acks.size();
        if (circuit->mAgeTimer.getElapsedSeconds() - circuit->mFirstAckAge > collect || count == 0)
        {
            if (count > 0 && mMessageSystem)
            {
                // Sending may append nothing here: "PacketAck" never carries appended acknowledgements.
                std::vector<uint32_t> ids;
                ids.swap(acks);
                int32_t inMessage = 0;
                for (uint32_t id : ids)
                {
                    if (inMessage == 0)
                    {
                        mMessageSystem->newMessageFast(_PREHASH_PacketAck);
                    }
                    mMessageSystem->nextBlockFast(_PREHASH_Packets);
                    mMessageSystem->addU32Fast(_PREHASH_ID, id);
                    if (++inMessage >= ACKS_PER_PACKET_ACK)
                    {
                        mMessageSystem->sendMessage(circuit->mHost);
                        inMessage = 0;
                    }
                }
                if (inMessage > 0)
                {
                    mMessageSystem->sendMessage(circuit->mHost);
                }
                if (mMessageSystem->getVerboseLog())
                {
                    std::ostringstream line;
                    for (uint32_t id : ids)
                    {
                        line << id << " ";
                    }
                    VX_INFOS() << "MSG: -> " << circuit->mHost << "\tPACKET ACKS:\t" << line.str() << VX_ENDL;
                }
                acks.clear();
                circuit->mFirstAckAge = 0.f;
            }
            it = mAckPendingCircuits.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void VXCircuit::updateWatchDogTimers(VXMessageSystem* msgsys)
{
    double now = VXMessageSystem::getMessageTimeSeconds();
    size_t count = mPingQueue.size();
    for (size_t i = 0; i < count && !mPingQueue.empty(); ++i)
    {
        VXCircuitData* circuit = *mPingQueue.begin();
        if (!circuit->isAlive())
        {
            mPingQueue.erase(mPingQueue.begin());
            circuit->mNextPingTime = now + mHeartbeatInterval;
            mPingQueue.insert(circuit);
            continue;
        }
        if (circuit->mNextPingTime > now)
        {
            break;
        }
        if (!circuit->updateWatchDogTimers(msgsys))
        {
            VXHost host = circuit->mHost;
            removeCircuitData(host);
            continue;
        }
        mPingQueue.erase(mPingQueue.begin());
        circuit->mNextPingTime = now + 0.95f * mHeartbeatInterval + vx_frand(0.1f * mHeartbeatInterval);
        mPingQueue.insert(circuit);
        circuit->mThrottles.rebalance();
        circuit->updateRatePeriod();
    }
}

void VXCircuit::dumpResendCountAndReset()
{
    for (auto& [host, circuit] : mCircuits)
    {
        circuit->dumpResendCountAndReset();
    }
}

std::ostream& operator<<(std::ostream& s, const VXCircuit& table)
{
    s << "Circuit Info:" << "\n";
    for (auto& [host, circuit] : table.mCircuits)
    {
        s << *circuit << "\n";
    }
    return s;
}
