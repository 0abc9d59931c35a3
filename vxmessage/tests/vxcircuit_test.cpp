// Tests of circuits on their own: sequence numbers, gaps, reliable packets, resends, pings and time-outs, with the
// message clock driven by the test.
#include "vxcircuit.h"
#include "vxcircuitdata.h"
#include "vxmessagesystem.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sstream>
#include <vector>

namespace
{
uint64_t gFakeMicros = 0;
uint64_t fake_clock()
{
    return gFakeMicros;
}

// Drives the message clock (no message system exists in these tests, so the clock is read directly).
class CircuitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFakeMicros = 1000000000ull * 1000000ull;
        VXMessageSystem::setClockForTesting(&fake_clock);
    }
    void TearDown() override { VXMessageSystem::setClockForTesting(nullptr); }
    static void advance(double seconds) { gFakeMicros += uint64_t(seconds * 1000000.0); }

    const VXHost mHost{inet_addr("10.0.0.5"), 13005};
};

std::vector<uint8_t> packet(uint32_t id, size_t size = 20)
{
    std::vector<uint8_t> bytes(size, 0);
    bytes[1] = uint8_t(id >> 24);
    bytes[2] = uint8_t(id >> 16);
    bytes[3] = uint8_t(id >> 8);
    bytes[4] = uint8_t(id);
    return bytes;
}

struct CallbackLog
{
    std::vector<int32_t> results;
    static void record(void* data, int32_t result) { static_cast<CallbackLog*>(data)->results.push_back(result); }
};
} // namespace

TEST_F(CircuitTest, IncomingSequenceNumbers)
{
    VXCircuitData circuit(mHost, 0, 5.f, 100.f);
    circuit.checkPacketInID(5, false);
    EXPECT_EQ(6u, circuit.getPacketInID());
    EXPECT_EQ(6u, circuit.getWrapID());
    circuit.checkPacketInID(3, false);
    EXPECT_EQ(6u, circuit.getPacketInID());
    EXPECT_EQ(2u, circuit.getPacketsIn());

    VXCircuitData gaps(mHost, 0, 5.f, 100.f);
    gaps.checkPacketInID(9, false);
    gaps.checkPacketInID(12, false);
    ASSERT_EQ(2u, gaps.getSuspectedLost().size());
    EXPECT_EQ(gaps.getSuspectedLost().at(10), gaps.getSuspectedLost().at(11));
    EXPECT_EQ(13u, gaps.getPacketInID());
    gaps.checkPacketInID(10, false);
    EXPECT_EQ(1u, gaps.getSuspectedLost().size());
    EXPECT_EQ(13u, gaps.getPacketInID());

    vxtest::LogCapture log;
    VXCircuitData jump(mHost, 0, 5.f, 100.f);
    jump.checkPacketInID(9, false);
    jump.checkPacketInID(40, false);
    EXPECT_TRUE(jump.getSuspectedLost().empty());
    EXPECT_EQ(41u, jump.getPacketInID());
    EXPECT_TRUE(log.contains("packet_out_of_order - got packet 40 expecting 10 from 10.0.0.5:13005"));

    VXCircuitData resent(mHost, 0, 5.f, 100.f);
    resent.checkPacketInID(9, false);
    resent.checkPacketInID(12, true);
    EXPECT_TRUE(resent.getSuspectedLost().empty());
    EXPECT_EQ(10u, resent.getPacketInID());

    VXCircuitData wrap(mHost, 16777200, 5.f, 100.f);
    wrap.checkPacketInID(16777200, false);
    wrap.checkPacketInID(5, false);
    EXPECT_EQ(5u, wrap.getHighestPacketID());
}

TEST_F(CircuitTest, OutgoingSequenceNumbersWrap)
{
    VXCircuitData circuit(mHost, 0, 5.f, 100.f);
    EXPECT_EQ(1u, circuit.nextPacketOutID());
    for (uint32_t i = 2; i < 0xFFFFFF; ++i)
    {
        circuit.nextPacketOutID();
    }
    circuit.setPacketInID(77);
    EXPECT_EQ(0xFFFFFFu, circuit.nextPacketOutID());
    EXPECT_EQ(0u, circuit.nextPacketOutID());
    EXPECT_EQ(0u, circuit.getWrapID());
}

TEST_F(CircuitTest, ReliablePacketsAckedResentAndAbandoned)
{
    VXCircuit table(5.f, 100.f);
    VXCircuitData* circuit = table.addCircuitData(mHost, 0);
    CallbackLog log;
    VXReliableSendParams params;

    // Acknowledged: OK; acknowledged with a negative time-out: timed out; a second ack is ignored.
    params.set(mHost, 3, false, 2.f, &CallbackLog::record, &log, nullptr);
    auto p1 = packet(1);
    circuit->addReliablePacket(0, p1.data(), int32_t(p1.size()), &params);
    params.set(mHost, 3, false, -1.f, &CallbackLog::record, &log, nullptr);
    auto p2 = packet(2);
    circuit->addReliablePacket(0, p2.data(), int32_t(p2.size()), &params);
    EXPECT_EQ(2, circuit->getUnackedPacketCount());
    EXPECT_EQ(40, circuit->getUnackedPacketBytes());
    circuit->ackReliablePacket(1);
    circuit->ackReliablePacket(2);
    circuit->ackReliablePacket(2);
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_OK, VX_RESULT_TIMED_OUT}), log.results);
    EXPECT_EQ(0, circuit->getUnackedPacketCount());
    EXPECT_EQ(0, circuit->getUnackedPacketBytes());

    // Two retries with a fixed time-out of 2 s: resent at 2.1 and 4.2 s, abandoned after the last try's expiry.
    log.results.clear();
    params.set(mHost, 2, false, 2.f, &CallbackLog::record, &log, nullptr);
    auto p3 = packet(3);
    circuit->addReliablePacket(0, p3.data(), int32_t(p3.size()), &params);
    double now = VXMessageSystem::getMessageTimeSeconds();
    EXPECT_EQ(1, circuit->resendUnackedPackets(now + 1.0));
    EXPECT_EQ(1, circuit->resendUnackedPackets(now + 2.1));
    EXPECT_EQ(1, circuit->resendUnackedPackets(now + 4.2));
    EXPECT_EQ(1, circuit->resendUnackedPackets(now + 6.0));
    EXPECT_TRUE(log.results.empty());
    EXPECT_EQ(0, circuit->resendUnackedPackets(now + 6.3));
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_TIMED_OUT}), log.results);

    // Without retries: never resent, abandoned once its time-out passes.
    log.results.clear();
    params.set(mHost, 0, false, 1.f, &CallbackLog::record, &log, nullptr);
    auto p4 = packet(4);
    circuit->addReliablePacket(0, p4.data(), int32_t(p4.size()), &params);
    EXPECT_EQ(0, circuit->getUnackedPacketBytes());
    EXPECT_EQ(1, circuit->resendUnackedPackets(now + 0.5));
    EXPECT_EQ(0, circuit->resendUnackedPackets(now + 1.5));
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_TIMED_OUT}), log.results);

    // Removing the circuit closes what is outstanding.
    log.results.clear();
    params.set(mHost, 3, true, 1.f, &CallbackLog::record, &log, nullptr);
    auto p5 = packet(5);
    circuit->addReliablePacket(0, p5.data(), int32_t(p5.size()), &params);
    table.removeCircuitData(mHost);
    EXPECT_EQ((std::vector<int32_t>{VX_RESULT_CIRCUIT_CLOSED}), log.results);
    EXPECT_EQ(nullptr, table.findCircuit(mHost));
}

TEST_F(CircuitTest, PingRepliesAndAveraging)
{
    VXCircuitData circuit(mHost, 0, 5.f, 100.f);
    for (int i = 0; i < 2; ++i)
    {
        circuit.updateWatchDogTimers(nullptr);
    }
    EXPECT_EQ(2, circuit.getLastPingID());
    // A reply to ping 250 while the last ping sent was 2: eight pings are still in transit.
    advance(0.05);
    circuit.pingReplyReceived(250);
    EXPECT_EQ(8u, circuit.getPingsInTransit());

    VXCircuitData fresh(mHost, 0, 5.f, 100.f);
    fresh.updateWatchDogTimers(nullptr);
    // A ping in transit counts a whole ping interval (less a second), capped at 2 s.
    EXPECT_FLOAT_EQ(2000.f, fresh.getPingDelayAveraged());
    advance(0.1);
    fresh.pingReplyReceived(1);
    EXPECT_EQ(100u, fresh.getPingDelay());
    // 0.2 * 100 + 0.8 * max(100, 1000) = 820.
    EXPECT_FLOAT_EQ(820.f, fresh.getPingDelayAveraged());
    for (int i = 0; i < 30; ++i)
    {
        fresh.updateWatchDogTimers(nullptr);
        advance(0.01);
        fresh.pingReplyReceived(fresh.getLastPingID());
        EXPECT_GE(fresh.getPingDelayAveraged(), 100.f);
        EXPECT_LE(fresh.getPingDelayAveraged(), 2000.f);
    }
    EXPECT_FLOAT_EQ(100.f, fresh.getPingDelayAveraged());
    EXPECT_FALSE(fresh.isBlocked());
    for (int i = 0; i < 4; ++i)
    {
        fresh.updateWatchDogTimers(nullptr);
    }
    EXPECT_TRUE(fresh.isBlocked());
    fresh.pingReplyReceived(fresh.getLastPingID() - 2);
    EXPECT_FALSE(fresh.isBlocked());
}

TEST_F(CircuitTest, SuspectedLossesExpireByAveragedPing)
{
    // A ping interval of 1 s keeps the ping just sent out of the estimate.
    VXCircuitData circuit(mHost, 0, 1.f, 100.f);
    circuit.updateWatchDogTimers(nullptr);
    advance(0.01);
    circuit.pingReplyReceived(1);
    for (int i = 0; i < 30; ++i)
    {
        circuit.updateWatchDogTimers(nullptr);
        circuit.pingReplyReceived(circuit.getLastPingID());
    }
    ASSERT_FLOAT_EQ(100.f, circuit.getPingDelayAveraged());
    circuit.checkPacketInID(9, false);
    circuit.checkPacketInID(11, false);
    ASSERT_EQ(1u, circuit.getSuspectedLost().size());
    // 100 ms averaged: lost after 1.6 s.
    advance(1.5);
    circuit.updateWatchDogTimers(nullptr);
    circuit.pingReplyReceived(circuit.getLastPingID());
    EXPECT_EQ(0, circuit.getPacketsLost());
    advance(0.2);
    circuit.updateWatchDogTimers(nullptr);
    EXPECT_EQ(1, circuit.getPacketsLost());
    EXPECT_TRUE(circuit.getSuspectedLost().empty());
}

TEST_F(CircuitTest, SilentCircuitIsDroppedAtItsFirstDuePingAfterTheTimeout)
{
    VXCircuit table(5.f, 100.f);
    table.addCircuitData(mHost, 0);
    for (int i = 0; i < 19; ++i)
    {
        advance(5.0);
        table.updateWatchDogTimers(nullptr);
        ASSERT_NE(nullptr, table.findCircuit(mHost)) << i;
    }
    vxtest::LogCapture log;
    advance(10.0);
    table.updateWatchDogTimers(nullptr);
    EXPECT_EQ(nullptr, table.findCircuit(mHost));
    EXPECT_TRUE(log.contains("VXCircuitData::checkCircuitTimeout for 10.0.0.5:13005 still dead, dropping."));
}

TEST_F(CircuitTest, AcknowledgementsCollectAndClearTheDuplicateList)
{
    VXCircuit table(5.f, 100.f);
    VXCircuitData* circuit = table.addCircuitData(mHost, 0);
    circuit->collectAck(7);
    circuit->collectAck(8);
    EXPECT_EQ(1u, table.mAckPendingCircuits.count(mHost));
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), circuit->getPendingAcks());
    EXPECT_GT(circuit->getFirstAckAge(), 0.f);

    // A circuit whose pending list the send path emptied leaves the map without a message.
    circuit->getPendingAcks().clear();
    table.sendAcks(5.f);
    EXPECT_TRUE(table.mAckPendingCircuits.empty());

    for (uint32_t id : {3u, 4u, 10u, 11u})
    {
        circuit->checkPacketInID(id, false);
        circuit->recordReliableReceived(id, VXMessageSystem::getMessageTimeUsecs());
    }
    circuit->clearDuplicateList(10);
    EXPECT_FALSE(circuit->isDuplicateResend(4));
    EXPECT_TRUE(circuit->isDuplicateResend(10));
    EXPECT_TRUE(circuit->isDuplicateResend(11));
}

TEST_F(CircuitTest, OldestUnackedAndReportLines)
{
    VXCircuit table(5.f, 100.f);
    VXCircuitData* circuit = table.addCircuitData(mHost, 0);
    std::ostringstream report;
    report << table;
    EXPECT_NE(std::string::npos, report.str().find("Circuit Info:\nCircuit 10.0.0.5:13005 "));
    EXPECT_NE(std::string::npos, report.str().find(" Alive Timeout Allowed\n Packets Lost: 0 Measured Ping: 1000ms"));
    EXPECT_NE(std::string::npos, report.str().find("Recent In/Out   -1s KBytes: 0/0 Kbps: 0/0 Peak kbps: 0/0"));
    circuit->setAlive(false);
    EXPECT_FALSE(table.isCircuitAlive(mHost));
}

TEST_F(CircuitTest, RecentReliableListIsBounded)
{
    VXCircuitData circuit(mHost, 0, 5.f, 100.f);
    for (uint32_t id = 1; id <= VXCircuitData::MAX_RECENT_RELIABLE + 10; ++id)
    {
        circuit.recordReliableReceived(id, 0);
    }
    // The entry past the bound took the oldest quarter with it; nine more came after.
    EXPECT_EQ(VXCircuitData::MAX_RECENT_RELIABLE * 3 / 4 + 10, circuit.getRecentReliable().size());
    EXPECT_FALSE(circuit.isDuplicateResend(VXCircuitData::MAX_RECENT_RELIABLE / 4));
    EXPECT_TRUE(circuit.isDuplicateResend(VXCircuitData::MAX_RECENT_RELIABLE / 4 + 1));
    EXPECT_TRUE(circuit.isDuplicateResend(VXCircuitData::MAX_RECENT_RELIABLE + 10));
}
