// Structured-data messages posted over HTTP to the loopback grid's "UntrustedSimulatorMessage" capability: the
// grid receives the message with its blocks and the sender's callback gets the outcome.
#include "vxuntrustedmessageposter.h"

#include "vxcircuitdata.h"
#include "vxmessageconfig.h"
#include "vxmessagestringtable.h"
#include "vxmessagetestutil.h"
#include "vxtestgrid.h"

#include "../../vxcorehttp/tests/vxhttpservicetestutil.h"

#include "vxcorotestutil.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <optional>

namespace
{
using vxtest::VXTestGrid;

const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

const char* const CONFIG = R"(<?xml version="1.0" ?>
<vxsd><map><key>messages</key><map>
  <key>TestMessage</key><map><key>flavor</key><string>vxsd</string></map>
</map></map></vxsd>
)";

struct Completion
{
    std::optional<int32_t> code;
    static void record(void* data, int32_t code) { static_cast<Completion*>(data)->code = code; }
};

class UntrustedMessagePosterTest : public vxhttptest::HttpServiceFixture
{
protected:
    void SetUp() override
    {
        HttpServiceFixture::SetUp();
        mLiveBefore = vxtest::readyMainCoroutines();
        VXTestGrid::Options options;
        options.timeLimit = 240;
        std::string error;
        ASSERT_TRUE(mGrid.start(options, &error)) << error;
        ASSERT_TRUE(vxtest::writeFile(mDir.file("message.xml"), CONFIG));
        VXMessageConfig::initClass("viewer", mDir.path().string());
        VXUntrustedMessagePoster::install();
        mHost = VXHost(inet_addr("127.0.0.1"), uint32_t(mGrid.udpPort()));
        mMsg->enableCircuit(mHost, false);
    }
    void TearDown() override
    {
        VXMessageSystem::setUntrustedMessagePoster(nullptr);
        vxtest::TempDir empty;
        VXMessageConfig::initClass("viewer", empty.path().string());
        EXPECT_TRUE(vxtest::tickUntil([&] { return VXCoros::liveCount() <= mLiveBefore; }));
        mGrid.stop();
        HttpServiceFixture::TearDown();
    }

    std::string usmCapability() const
    {
        const VXTestGrid::Reply reply = mGrid.call("/capabilities");
        return std::string(reply.json.at("capabilities").at("UntrustedSimulatorMessage").as_string());
    }

    // Sends TestMessage (one TestBlock1, two NeighborBlocks) reliably to the capability and ticks the main loop
    // until the callback has run.
    Completion sendTestMessage(const std::string& capability)
    {
        mHost.setUntrustedSimulatorCap(capability);
        mMsg->newMessageFast(intern("TestMessage"));
        mMsg->nextBlockFast(intern("TestBlock1"));
        mMsg->addU8Fast(intern("Test0"), 7);
        mMsg->addU16Fast(intern("Test1"), 300);
        mMsg->addU32Fast(intern("Test2"), 0x01020304);
        for (uint32_t i = 1; i <= 2; ++i)
        {
            mMsg->nextBlockFast(intern("NeighborBlock"));
            mMsg->addU32Fast(intern("Test0"), i);
            mMsg->addU32Fast(intern("Test1"), 10 * i);
            mMsg->addU32Fast(intern("Test2"), 100 * i);
        }
        Completion completion;
        EXPECT_EQ(1, mMsg->sendReliable(mHost, 3, false, 1.f, &Completion::record, &completion));
        EXPECT_TRUE(vxtest::tickUntil([&] { return completion.code.has_value(); }));
        return completion;
    }

    size_t mLiveBefore = 0;
    VXTestGrid mGrid;
    vxtest::TempDir mDir;
    vxtest::TemplateMessageSystem mMsg;
    VXHost mHost;
};
} // namespace

TEST_F(UntrustedMessagePosterTest, GridReceivesTheMessageWithItsBlocksAndTheCallbackGetsOk)
{
    const Completion completion = sendTestMessage(usmCapability());
    EXPECT_EQ(completion.code, VX_RESULT_OK);

    const boost::json::array records = mGrid.received("TestMessage", 1, 60.0);
    ASSERT_EQ(records.size(), 1u);
    const boost::json::object& record = records[0].as_object();
    EXPECT_EQ(record.at("via").as_string(), "http");
    const boost::json::value& body = record.at("body");
    const boost::json::array& first = body.at("TestBlock1").as_array();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].at("Test0").to_number<int>(), 7);
    EXPECT_EQ(first[0].at("Test1").to_number<int>(), 300);
    // A U32 travels in the structured-data form as four bytes, most significant first.
    EXPECT_EQ(first[0].at("Test2").at("hex").as_string(), "01020304");
    const boost::json::array& neighbours = body.at("NeighborBlock").as_array();
    ASSERT_EQ(neighbours.size(), 2u);
    EXPECT_EQ(neighbours[0].at("Test0").at("hex").as_string(), "00000001");
    EXPECT_EQ(neighbours[1].at("Test1").at("hex").as_string(), "00000014");
    EXPECT_EQ(neighbours[1].at("Test2").at("hex").as_string(), "000000c8");
    EXPECT_TRUE(mGrid.violations().empty()) << boost::json::serialize(mGrid.violations());
}

TEST_F(UntrustedMessagePosterTest, CapabilityAnswering404GivesTimedOut)
{
    // The grid answers 404 to a capability path whose token it never handed out.
    const std::string unknown = "http://127.0.0.1:" + std::to_string(mGrid.capsPort()) + "/cap/usm/0123456789abcdef";
    const Completion completion = sendTestMessage(unknown);
    EXPECT_EQ(completion.code, VX_RESULT_TIMED_OUT);
    EXPECT_TRUE(mGrid.received("TestMessage").empty());
}
