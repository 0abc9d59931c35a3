// Coroutine manager: launching and names, records, stop checks, stashed exceptions and bounded shut-down.
#include "vxcoros.h"

#include "vxcoroutil_test.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vxcorotest;

namespace
{
class VXCorosTest : public ::testing::Test, protected CoroFixtureBase
{
};

// A coroutine that waits on its own pump until released.
struct Parked
{
    explicit Parked(const std::string& prefix) : mPump("parked", true)
    {
        mName = VXCoros::getInstance()->launch(prefix,
                                               [this]()
                                               {
                                                   try
                                                   {
                                                       vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), mPump,
                                                                              VXSD());
                                                   }
                                                   catch (const VXCoros::Stop& e)
                                                   {
                                                       mStop = e.what();
                                                       mDone = true;
                                                       throw;
                                                   }
                                                   mDone = true;
                                               });
    }
    ~Parked()
    {
        release();
        pumpUntil([this] { return mDone; });
    }
    void release() { mPump.post(VXSD("go")); }

    VXEventStream mPump;
    std::string mName;
    std::string mStop;
    bool mDone = false;
};
} // namespace

TEST_F(VXCorosTest, LaunchRunsBodyUpToFirstWaitAndHoldsRecord)
{
    bool started = false;
    std::string nameInside;
    VXEventStream pump("launchwait", true);
    const std::string name =
        VXCoros::getInstance()->launch("launchFirstWait",
                                       [&]()
                                       {
                                           started = true;
                                           nameInside = VXCoros::getName();
                                           vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), pump, VXSD());
                                       });
    EXPECT_TRUE(started);
    EXPECT_EQ(name, "launchFirstWait");
    EXPECT_EQ(nameInside, name);
    EXPECT_NE(VXCoros::getInstance()->generateDistinctName(name), name);
    pump.post(VXSD());
    EXPECT_TRUE(pumpUntil([&] { return VXCoros::getInstance()->generateDistinctName(name) == name; }));
}

TEST_F(VXCorosTest, SamePrefixWhileAliveGetsCounterSuffixAndIsFreeAgainAfter)
{
    std::string second;
    {
        Parked first("dupPrefix");
        Parked other("dupPrefix");
        EXPECT_EQ(first.mName, "dupPrefix");
        EXPECT_TRUE(std::regex_match(other.mName, std::regex("dupPrefix[0-9]+"))) << other.mName;
        second = other.mName;
        // Neither a live record nor the name just given away comes back.
        EXPECT_NE(VXCoros::getInstance()->generateDistinctName("dupPrefix"), second);
    }
    EXPECT_EQ(VXCoros::getInstance()->generateDistinctName("dupPrefix"), "dupPrefix");
}

TEST_F(VXCorosTest, PrefixEqualToMainRecordKeyGetsSuffix)
{
    // This thread's main record exists once any accessor ran on it.
    VXCoros::getStatus();
    std::vector<std::string> mainKeys;
    bool clash = false;
    for (int i = 0; i < 1000 && !clash; ++i)
    {
        const std::string key = "main" + std::to_string(i);
        clash = VXCoros::getInstance()->generateDistinctName(key) != key;
    }
    EXPECT_TRUE(clash);
}

TEST_F(VXCorosTest, MainCoroutineHasNoNameAndCountsAsMain)
{
    EXPECT_EQ(VXCoros::getName(), "");
    EXPECT_TRUE(VXCoros::callerIsMain());
    bool insideIsMain = true;
    VXCoros::getInstance()->launch("notMain", [&]() { insideIsMain = VXCoros::callerIsMain(); });
    EXPECT_FALSE(insideIsMain);
}

TEST_F(VXCorosTest, StatusAndConsumingArePerCoroutine)
{
    VXCoros::setStatus("main status");
    std::string seenInside;
    bool consumingInside = true;
    VXCoros::getInstance()->launch("perCoro",
                                   [&]()
                                   {
                                       seenInside = VXCoros::getStatus();
                                       consumingInside = VXCoros::get_consuming();
                                       VXCoros::setStatus("inside");
                                       VXCoros::set_consuming(true);
                                   });
    EXPECT_EQ(seenInside, "");
    EXPECT_FALSE(consumingInside);
    EXPECT_EQ(VXCoros::getStatus(), "main status");
    EXPECT_FALSE(VXCoros::get_consuming());
    VXCoros::setStatus("");
}

TEST_F(VXCorosTest, SetConsumingOnMainCoroutineIsFatal)
{
    EXPECT_DEATH(VXCoros::set_consuming(true), "ASSERT \\(!data.mName.empty\\(\\)\\)");
}

TEST_F(VXCorosTest, EmptyPrefixIsFatal)
{
    EXPECT_DEATH(VXCoros::getInstance()->launch("", []() {}), "pass non-empty name string");
}

TEST_F(VXCorosTest, CheckStopFollowsApplicationStatus)
{
    struct Case
    {
        const char* status;
        const char* expected; // empty: no exception
        const char* kind;
    };
    const Case cases[] = {
        {"running", "", ""},
        {"quitting", "viewer is stopping", "Stopping"},
        {"error", "viewer is stopping", "Stopping"},
        {"stopped", "viewer is stopped", "Stopped"},
    };
    for (const Case& c : cases)
    {
        setAppStatus(c.status);
        std::string what;
        std::string kind;
        VXCoros::getInstance()->launch("checkStop",
                                       [&]()
                                       {
                                           try
                                           {
                                               VXCoros::checkStop();
                                           }
                                           catch (const VXCoros::Stopped& e)
                                           {
                                               kind = "Stopped";
                                               what = e.what();
                                           }
                                           catch (const VXCoros::Stopping& e)
                                           {
                                               kind = "Stopping";
                                               what = e.what();
                                           }
                                       });
        EXPECT_EQ(what, c.expected) << c.status;
        EXPECT_EQ(kind, c.kind) << c.status;
        // The main coroutine is never stopped by the status.
        EXPECT_NO_THROW(VXCoros::checkStop()) << c.status;
    }
}

TEST_F(VXCorosTest, InstalledStatusSourceWins)
{
    VXCoros::setApplicationStatusSource([] { return std::string("stopped"); });
    bool stopped = false;
    VXCoros::getInstance()->launch("statusSource",
                                   [&]()
                                   {
                                       try
                                       {
                                           VXCoros::checkStop();
                                       }
                                       catch (const VXCoros::Stopped&)
                                       {
                                           stopped = true;
                                       }
                                   });
    VXCoros::setApplicationStatusSource(nullptr);
    EXPECT_TRUE(stopped);
}

TEST_F(VXCorosTest, StopExceptionEndsCoroutineQuietly)
{
    vxtest::LogCapture log;
    VXCoros::getInstance()->launch("quietStop", []() { VX_THROW(VXCoros::Stopping("viewer is stopping")); });
    EXPECT_TRUE(log.contains("coroutine quietStop terminating because viewer is stopping")) << log.text();
    EXPECT_NO_THROW(VXCoros::getInstance()->rethrow());
}

TEST_F(VXCorosTest, ContinueErrorIsLoggedNotRethrown)
{
    vxtest::LogCapture log;
    VXCoros::getInstance()->launch("continueErr", []() { throw VXContinueError("carry on"); });
    EXPECT_TRUE(log.contains("coroutine continueErr")) << log.text();
    EXPECT_NO_THROW(VXCoros::getInstance()->rethrow());
}

TEST_F(VXCorosTest, OtherExceptionsSurfaceOnMainLoopOldestFirst)
{
    vxtest::LogCapture log;
    VXCoros::getInstance()->launch("failFirst", []() { throw std::runtime_error("first"); });
    VXCoros::getInstance()->launch("failSecond", []() { throw std::logic_error("second"); });
    try
    {
        VXCoros::getInstance()->rethrow();
        FAIL() << "nothing rethrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(log.contains("Rethrowing exception from coroutine failFirst"));
    EXPECT_THROW(VXCoros::getInstance()->rethrow(), std::logic_error);
    EXPECT_TRUE(log.contains("Rethrowing exception from coroutine failSecond"));
    EXPECT_NO_THROW(VXCoros::getInstance()->rethrow());
}

TEST_F(VXCorosTest, ListingShowsRecordsWithStatus)
{
    Parked parked("listed");
    vxtest::LogCapture log;
    VXCoros::getInstance()->printActiveCoroutines("now");
    EXPECT_TRUE(log.contains("Number of active coroutines now: ")) << log.text();
    EXPECT_TRUE(log.contains("-------------- List of active coroutines ------------")) << log.text();
    EXPECT_TRUE(log.contains("listed waiting for parked")) << log.text();
    EXPECT_TRUE(log.contains(std::string(53, '-'))) << log.text();
}

TEST_F(VXCorosTest, StackSizeAppliesToLaterLaunches)
{
    VXCoros& coros = *VXCoros::getInstance();
    const int32_t saved = coros.getStackSize();
    coros.setStackSize(256 * 1024);
    bool ran = false;
    coros.launch("smallStack",
                 [&]()
                 {
                     // Touches most of the small stack: it must really be that big.
                     volatile char buffer[200 * 1024];
                     buffer[0] = 1;
                     buffer[sizeof(buffer) - 1] = 1;
                     ran = buffer[0] == 1;
                 });
    coros.setStackSize(saved);
    EXPECT_TRUE(ran);
    EXPECT_EQ(coros.getStackSize(), saved);
}

// Shut-down ends every waiting coroutine with a stop exception within the clean-up's own pumping, whether or
// not the status pump still reaches them, and the manager refuses further waits.
TEST_F(VXCorosTest, DeletingManagerEndsWaitingCoroutinesWithShutdown)
{
    VXEventStream pump("neverAnswered", true);
    std::vector<std::string> stops;
    auto waitForever = [&]()
    {
        try
        {
            vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), pump, VXSD());
        }
        catch (const VXCoros::Shutdown& e)
        {
            stops.push_back(e.what());
            throw;
        }
    };
    auto sleepLong = [&]()
    {
        try
        {
            vxcoro::suspendForSeconds(3600.0f);
        }
        catch (const VXCoros::Shutdown& e)
        {
            stops.push_back(e.what());
            throw;
        }
    };
    VXCoros::getInstance()->launch("shutWait", waitForever);
    VXCoros::getInstance()->launch("shutSleep", sleepLong);
    // The status pump is gone as it is early in the application's clean-up.
    VXEventPumps::getInstance()->getOrCreate("VXApp").clearListeners();

    const auto start = std::chrono::steady_clock::now();
    VXCoros::deleteSingleton();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(stops, (std::vector<std::string>{"VXCoros was deleted", "VXCoros was deleted"}));
    EXPECT_TRUE(VXCoros::wasDeleted());
    EXPECT_THROW(VXCoros::checkStop(), VXCoros::Shutdown);
    EXPECT_EQ(VXCoros::getName(), "");
    EXPECT_TRUE(VXCoros::callerIsMain());

    // Later tests get a fresh manager.
    VXCoros::getInstance();
    EXPECT_NO_THROW(VXCoros::checkStop());
}
