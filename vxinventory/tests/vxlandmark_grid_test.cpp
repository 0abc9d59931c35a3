// The region-handle lookup against the loopback test grid, an independent peer: the request goes out reliably
// on a real circuit, and the grid's reply fills the cache and runs the waiting callbacks.
#include "vxlandmark.h"

#include "vxapr.h"
#include "vxmessagesystem.h"
#include "vxtestgrid.h"
#include "vxtestutil.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace
{
using vxtest::VXTestGrid;

const char* const SESSION = "11223344-5566-7788-99aa-bbccddeeff00";
const char* const AGENT = "00ffeedd-ccbb-aa99-8877-665544332211";
constexpr uint32_t CIRCUIT_CODE = 424242;
const VXUUID REGION("55555555-6666-7777-8888-999999999999");

class LandmarkGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vx_init_apr();
        VXLandmark::clearRegionHandles();
        VXTestGrid::Options options;
        options.templatePath = VXTestGrid::repositoryTemplate();
        options.timeLimit = 240;
        std::string error;
        ASSERT_TRUE(mGrid.start(options, &error)) << error;
        mGridHost = VXHost(inet_addr("127.0.0.1"), uint32_t(mGrid.udpPort()));
        mSystem = std::make_unique<VXMessageSystem>(options.templatePath, 0, 1, 0, 0, true, 5.f, 100.f);
        ASSERT_TRUE(mSystem->isOK());
        gMessageSystem = mSystem.get();
        mSystem->registerSystemHandlers();
        VXLandmark::registerCallbacks(mSystem.get());
    }

    void TearDown() override
    {
        gMessageSystem = nullptr;
        mSystem.reset();
        mGrid.stop();
        VXLandmark::clearRegionHandles();
    }

    void openCircuit()
    {
        ASSERT_TRUE(mGrid.addCircuitCode(CIRCUIT_CODE, SESSION, AGENT));
        mSystem->enableCircuit(mGridHost, true);
        mSystem->setMyCircuitCode(CIRCUIT_CODE);
        mSystem->newMessage("UseCircuitCode");
        mSystem->nextBlock("CircuitCode");
        mSystem->addU32("Code", CIRCUIT_CODE);
        mSystem->addUUID("SessionID", VXUUID(SESSION));
        mSystem->addUUID("ID", VXUUID(AGENT));
        mSystem->sendReliable(mGridHost, 3, false, 0.5f, nullptr, nullptr);
        ASSERT_EQ(1u, mGrid.received("UseCircuitCode", 1, 30.0).size());
    }

    // Network steps until the condition holds; the deadline only guards against a hang.
    template <typename F> bool runUntil(F&& done, double limitSeconds = 60.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            pollfd entry{mSystem->getSocket(), POLLIN, 0};
            poll(&entry, 1, 20);
            VXMessageReaderLock lock(mSystem.get());
            while (mSystem->checkMessages(lock))
            {
            }
            mSystem->processAcks(lock, 0.f);
        }
        return true;
    }

    VXTestGrid mGrid;
    VXHost mGridHost;
    std::unique_ptr<VXMessageSystem> mSystem;
};
} // namespace

TEST_F(LandmarkGridTest, RequestGoesOutAndReplyRunsTheCallbacks)
{
    if (!vxtest::haveProgram("/usr/bin/python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    openCircuit();
    std::vector<uint64_t> handles;
    VXLandmark::requestRegionHandle(mSystem.get(), mGridHost, REGION,
                                    [&handles](const VXUUID&, uint64_t handle) { handles.push_back(handle); });
    const boost::json::array requests = mGrid.received("RegionHandleRequest", 1, 30.0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(boost::json::serialize(requests[0]).find(REGION.asString()), std::string::npos)
        << boost::json::serialize(requests[0]);

    const uint64_t handle = (uint64_t(256000) << 32) | 256256;
    boost::json::object reply;
    reply["ReplyBlock"] = boost::json::object{{"RegionID", REGION.asString()}, {"RegionHandle", handle}};
    ASSERT_TRUE(mGrid.sendMessage("RegionIDAndHandleReply", reply, true));
    ASSERT_TRUE(runUntil([&handles] { return !handles.empty(); }));
    EXPECT_EQ(handles, std::vector<uint64_t>{handle});
    uint64_t cached = 0;
    EXPECT_TRUE(VXLandmark::getCachedRegionHandle(REGION, cached));
    EXPECT_EQ(cached, handle);
}
