// Interoperation of the message system with the loopback test grid, an independent peer that builds and parses
// packets on its own: a circuit opened with "UseCircuitCode" and kept alive by pings, reliable delivery exactly
// once through loss, duplication and reordering, and zero-coded messages with long zero runs both ways.
#include "vxmessagesystem.h"

#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxmessagestringtable.h"
#include "vxquaternion.h"
#include "vxmessagetestutil.h"
#include "vxgridcircuit.h"
#include "vxtestgrid.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
using vxtest::VXTestGrid;

const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

const char* kSession = "11223344-5566-7788-99aa-bbccddeeff00";
const char* kAgent = "00ffeedd-ccbb-aa99-8877-665544332211";
constexpr uint32_t kCode = 98765;

struct Delivered
{
    std::map<uint32_t, int> counts;
    std::vector<std::vector<uint8_t>> blobs;
    static void onTestUnencoded(VXMessageSystem* msgsys, void* data)
    {
        uint32_t value = 0;
        msgsys->getU32Fast(intern("TestBlock1"), intern("Test0"), value);
        ++static_cast<Delivered*>(data)->counts[value];
    }
    static void onTestAllTypes(VXMessageSystem* msgsys, void* data)
    {
        int32_t size = msgsys->getSizeFast(intern("TestBlock1"), intern("Var2"));
        std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
        if (size > 0)
        {
            msgsys->getBinaryDataFast(intern("TestBlock1"), intern("Var2"), bytes.data(), size);
        }
        static_cast<Delivered*>(data)->blobs.push_back(bytes);
    }
};

class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VXTestGrid::Options options;
        options.timeLimit = 240;
        std::string error;
        ASSERT_TRUE(mGrid.start(options, &error)) << error;
        mGridHost = VXHost(inet_addr("127.0.0.1"), uint32_t(mGrid.udpPort()));
    }
    void TearDown() override
    {
        gMessageSystem = nullptr;
        mSystem.reset();
        mGrid.stop();
    }

    void startSystem(float pingInterval, float circuitTimeout)
    {
        vxtest::aprReady();
        mSystem = std::make_unique<VXMessageSystem>(vxtest::projectTemplateFile(), 0, 1, 0, 0, true, pingInterval,
                                                    circuitTimeout);
        ASSERT_TRUE(mSystem->isOK());
        gMessageSystem = mSystem.get();
        mSystem->registerSystemHandlers();
        mSystem->setHandlerFuncFast(intern("TestUnencoded"), &Delivered::onTestUnencoded, &mDelivered);
        mSystem->setHandlerFuncFast(intern("TestAllTypes"), &Delivered::onTestAllTypes, &mDelivered);
    }

    // Opens the circuit as the viewer does: our own code in a reliable "UseCircuitCode".
    void openCircuit()
    {
        ASSERT_TRUE(mGrid.addCircuitCode(kCode, kSession, kAgent));
        mSystem->enableCircuit(mGridHost, false);
        mSystem->setMyCircuitCode(kCode);
        mSystem->newMessageFast(intern("UseCircuitCode"));
        mSystem->nextBlockFast(intern("CircuitCode"));
        mSystem->addU32Fast(intern("Code"), mSystem->getOurCircuitCode());
        mSystem->addUUIDFast(intern("SessionID"), VXUUID(kSession));
        mSystem->addUUIDFast(intern("ID"), VXUUID(kAgent));
        mSystem->sendReliable(mGridHost, 3, false, 0.5f, nullptr, nullptr);
        ASSERT_EQ(1u, mGrid.received("UseCircuitCode", 1, 30.0).size());
        ASSERT_TRUE(runUntil([&] { return circuit() && circuit()->getUnackedPacketCount() == 0; }));
    }

    VXCircuitData* circuit() { return mSystem->findCircuit(mGridHost); }

    // One network step: every waiting message, then the acknowledgement pass (acknowledgements sent at once).
    void step()
    {
        vxtest::stepNetwork(*mSystem);
    }

    // Runs network steps until the condition holds; the deadline only guards against a hang.
    template <typename F> bool runUntil(F&& done, double limitSeconds = 60.0)
    {
        return vxtest::stepNetworkUntil(*mSystem, std::forward<F>(done), limitSeconds);
    }

    void sendTestUnencoded(uint32_t value)
    {
        mSystem->newMessageFast(intern("TestUnencoded"));
        mSystem->nextBlockFast(intern("TestBlock1"));
        mSystem->addU32Fast(intern("Test0"), value);
        mSystem->addStringFast(intern("Test1"), "from the viewer");
        mSystem->sendReliable(mGridHost, 5, false, 0.4f, nullptr, nullptr);
    }

    VXTestGrid mGrid;
    VXHost mGridHost;
    Delivered mDelivered;
    std::unique_ptr<VXMessageSystem> mSystem;
};

std::string zeros_hex(size_t count, const std::string& around)
{
    return around + std::string(count * 2, '0') + around;
}
} // namespace

TEST_F(GridTest, CircuitOpensWithUseCircuitCodeAndPingsKeepItAlive)
{
    ASSERT_TRUE(mGrid.configure({{"ping_interval", 0.2}, {"circuit_timeout", 1.5}}));
    startSystem(0.2f, 1.0f);
    openCircuit();
    boost::json::object circuits = mGrid.call("/circuits", {{"count", 1}, {"wait", 10}}).json.as_object();
    ASSERT_EQ(1u, circuits.at("circuits").as_array().size());

    // Twelve pings each way take longer than either side's circuit time-out: answered pings keep both alive.
    ASSERT_TRUE(runUntil([&] { return circuit() && circuit()->getLastPingID() >= 12; }));
    ASSERT_TRUE(runUntil([&] { return mGrid.received("CompletePingCheck").size() >= 8; }));
    ASSERT_NE(nullptr, circuit());
    EXPECT_TRUE(circuit()->isAlive());
    EXPECT_LE(circuit()->getPingsInTransit(), 2u);
    EXPECT_LT(circuit()->getPingDelay(), 1000u);
    EXPECT_GE(mGrid.received("StartPingCheck").size(), 10u);
    circuits = mGrid.call("/circuits").json.as_object();
    EXPECT_EQ(1u, circuits.at("circuits").as_array().size());
    EXPECT_EQ(0u, mGrid.violations().size()) << boost::json::serialize(mGrid.violations());
}

TEST_F(GridTest, ReliableMessagesArriveExactlyOnceThroughLossDuplicationAndReordering)
{
    ASSERT_TRUE(mGrid.configure({{"resend_timeout", 0.4}, {"retries", 10}}));
    startSystem(5.f, 100.f);
    openCircuit();
    boost::json::object faults{{"direction", "both"},
                               {"random", {{"drop", 0.1}, {"duplicate", 0.1}, {"reorder", 0.1}, {"seed", 1414}}}};
    ASSERT_TRUE(mGrid.faults(faults));

    constexpr uint32_t COUNT = 1000;
    for (uint32_t first = 0; first < COUNT; first += 100)
    {
        boost::json::array batch;
        for (uint32_t i = first; i < first + 100; ++i)
        {
            batch.push_back(boost::json::object{
                {"message", "TestUnencoded"},
                {"reliable", true},
                {"body", {{"TestBlock1", {{"Test0", i}, {"Test1", "from the grid"}}}}}});
        }
        ASSERT_TRUE(mGrid.call("/send", {{"messages", batch}}).ok());
        for (uint32_t i = first; i < first + 100; ++i)
        {
            sendTestUnencoded(i);
        }
        step();
    }
    std::map<uint32_t, int> gridCounts;
    size_t next = 0;
    ASSERT_TRUE(runUntil(
        [&]
        {
            boost::json::object reply =
                mGrid.call("/received", {{"message", "TestUnencoded"}, {"since", next}}).json.as_object();
            for (const auto& record : reply.at("records").as_array())
            {
                const auto& block = record.at("body").at("TestBlock1").as_array()[0].as_object();
                ++gridCounts[uint32_t(block.at("Test0").as_int64())];
            }
            next = size_t(reply.at("next").as_int64());
            return gridCounts.size() == COUNT && mDelivered.counts.size() == COUNT;
        },
        180.0));
    for (uint32_t i = 0; i < COUNT; ++i)
    {
        EXPECT_EQ(1, mDelivered.counts[i]) << "grid to viewer " << i;
        EXPECT_EQ(1, gridCounts[i]) << "viewer to grid " << i;
    }
    boost::json::object state = mGrid.call("/faults").json.as_object();
    for (const char* direction : {"in", "out"})
    {
        const auto& applied = state.at(direction).at("applied").as_object();
        for (const char* fault : {"drop", "duplicate", "reorder"})
        {
            EXPECT_GT(applied.at(fault).as_int64(), 50) << direction << " " << fault;
        }
    }
    EXPECT_GT(mSystem->mResentPackets, 0);
    EXPECT_EQ(0u, mGrid.violations().size()) << boost::json::serialize(mGrid.violations());
}

TEST_F(GridTest, ZeroCodedMessagesWithLongZeroRunsBothWays)
{
    startSystem(5.f, 100.f);
    openCircuit();
    // 1000 zeros between two marks: runs longer than 255 are cut into several.
    std::vector<uint8_t> blob(1002, 0);
    blob.front() = 0xAB;
    blob.back() = 0xCD;
    const char* block = "TestBlock1";
    mSystem->newMessageFast(intern("TestAllTypes"));
    mSystem->nextBlockFast(intern(block));
    mSystem->addBinaryDataFast(intern("FixedBytes"), "\0\0\0\0\0", 5);
    mSystem->addStringFast(intern("Var1"), "");
    mSystem->addBinaryDataFast(intern("Var2"), blob.data(), int32_t(blob.size()));
    mSystem->addStringFast(intern("Var4"), "");
    mSystem->addU8Fast(intern("FieldU8"), 0);
    mSystem->addU16Fast(intern("FieldU16"), 0);
    mSystem->addU32Fast(intern("FieldU32"), 0);
    mSystem->addU64Fast(intern("FieldU64"), 0);
    mSystem->addS8Fast(intern("FieldS8"), 0);
    mSystem->addS16Fast(intern("FieldS16"), 0);
    mSystem->addS32Fast(intern("FieldS32"), 0);
    int64_t s64 = 0;
    mSystem->getTemplateBuilder()->addBinaryData(intern("FieldS64"), &s64, 8);
    mSystem->addF32Fast(intern("FieldF32"), 0.f);
    mSystem->addF64Fast(intern("FieldF64"), 0.0);
    mSystem->addVector3Fast(intern("FieldVector3"), VXVector3());
    mSystem->addVector3dFast(intern("FieldVector3d"), VXVector3d());
    mSystem->addVector4Fast(intern("FieldVector4"), VXVector4());
    mSystem->addQuatFast(intern("FieldQuat"), VXQuaternion());
    mSystem->addUUIDFast(intern("FieldUUID"), VXUUID());
    mSystem->addBOOLFast(intern("FieldBOOL"), false);
    mSystem->addIPAddrFast(intern("FieldIPAddr"), 0);
    mSystem->addIPPortFast(intern("FieldIPPort"), 0);
    for (int i = 0; i < 2; ++i)
    {
        mSystem->nextBlockFast(intern("RepeatBlock"));
        mSystem->addS32Fast(intern("Value"), 0);
    }
    mSystem->nextBlockFast(intern("VarBlock"));
    mSystem->addU8Fast(intern("Value"), 0);
    mSystem->addStringFast(intern("Text"), "");
    int32_t sent = mSystem->sendReliable(mGridHost, 3, false, 0.5f, nullptr, nullptr);
    EXPECT_LT(sent, 200);

    boost::json::array records = mGrid.received("TestAllTypes", 1, 30.0);
    ASSERT_EQ(1u, records.size());
    const auto& fields = records[0].at("body").at(block).as_array()[0].as_object();
    EXPECT_EQ(zeros_hex(1000, ""), std::string(fields.at("Var2").at("hex").as_string()).substr(2, 2000));
    EXPECT_EQ("ab", std::string(fields.at("Var2").at("hex").as_string()).substr(0, 2));

    // The grid's own coding of the same kind of message expands here to the same bytes.
    boost::json::object body{
        {"TestBlock1",
         {{"FixedBytes", {{"hex", "0000000000"}}},
          {"Var1", ""},
          {"Var2", {{"hex", "ab" + std::string(2000, '0') + "cd"}}},
          {"Var4", ""},
          {"FieldU8", 0},
          {"FieldU16", 0},
          {"FieldU32", 0},
          {"FieldU64", 0},
          {"FieldS8", 0},
          {"FieldS16", 0},
          {"FieldS32", 0},
          {"FieldS64", 0},
          {"FieldF32", 0.0},
          {"FieldF64", 0.0},
          {"FieldVector3", boost::json::array{0.0, 0.0, 0.0}},
          {"FieldVector3d", boost::json::array{0.0, 0.0, 0.0}},
          {"FieldVector4", boost::json::array{0.0, 0.0, 0.0, 0.0}},
          {"FieldQuat", boost::json::array{0.0, 0.0, 0.0}},
          {"FieldUUID", "00000000-0000-0000-0000-000000000000"},
          {"FieldBOOL", false},
          {"FieldIPAddr", "0.0.0.0"},
          {"FieldIPPort", 0}}},
        {"RepeatBlock", boost::json::array{boost::json::object{{"Value", 0}}, boost::json::object{{"Value", 0}}}},
        {"VarBlock", boost::json::array{boost::json::object{{"Value", 0}, {"Text", ""}}}}};
    ASSERT_TRUE(mGrid.sendMessage("TestAllTypes", body, true));
    ASSERT_TRUE(runUntil([&] { return !mDelivered.blobs.empty(); }));
    EXPECT_EQ(blob, mDelivered.blobs[0]);
    EXPECT_GT(mSystem->mCompressedPacketsIn, 0u);
    EXPECT_EQ(0u, mGrid.violations().size()) << boost::json::serialize(mGrid.violations());
}
