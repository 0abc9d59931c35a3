// Coprocedure pools: work run in queue order by a bounded number of invokers, the full-queue refusal, pool
// sizes from settings, closing by call, by application status and at manager clean-up, and failing work.
#include "vxcoproceduremanager.h"
#include "vxcoprocedurepool.h"
#include "vxhttpcoroutineadapter.h"

#include "vxcontrol.h"
#include "vxcoros.h"
#include "vxcorotestutil.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace
{
const char* const GATE = "coprocTestGate";

// Suspends the running procedure until the test opens the gate once.
void waitAtGate()
{
    vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), VXEventPumpOrPumpName(GATE), VXSD());
}

void openGate()
{
    VXEventPumps::getInstance()->getOrCreate(GATE).post(VXSD());
}

void postAppStatus(const std::string& status)
{
    VXSD event;
    event["status"] = status;
    VXEventPumps::getInstance()->getOrCreate("VXApp").post(event);
}

class CoprocedureTest : public ::testing::Test
{
protected:
    void SetUp() override { mLiveBefore = vxtest::readyMainCoroutines(); }

    void TearDown() override
    {
        // Clean-up closes every queue: the invokers drain what is left and end.
        VXCoprocedureManager::deleteSingleton();
        for (int i = 0; i < 20 && VXCoros::liveCount() > mLiveBefore; ++i)
        {
            openGate();
            tick([] { return false; }, 50);
        }
        EXPECT_TRUE(tick([&] { return VXCoros::liveCount() <= mLiveBefore; }))
            << VXCoros::liveCount() << " " << mLiveBefore;
        postAppStatus("running");
    }

    // Gives the coroutines turns until done holds; the bound counts turns, not time.
    static bool tick(const std::function<bool()>& done, int turns = 100000)
    {
        for (int i = 0; i < turns && !done(); ++i)
        {
            vxcoro::waitOneTick();
        }
        return done();
    }

    // A manager whose settings give the listed pool sizes (0 for the rest) and record each declaration.
    VXCoprocedureManager& manager(std::map<std::string, uint32_t> sizes = {})
    {
        auto* mgr = VXCoprocedureManager::getInstance();
        mgr->setPropertyMethods(
            [sizes](const std::string& name)
            {
                const auto found = sizes.find(name);
                return found == sizes.end() ? 0u : found->second;
            },
            [this](const std::string& name, uint32_t value, const std::string& comment)
            { mDeclared.emplace_back(name, value, comment); });
        return *mgr;
    }

    size_t mLiveBefore = 0;
    std::vector<std::tuple<std::string, uint32_t, std::string>> mDeclared;
    vxtest::LogCapture mLog;
};

// Records the start and end of every procedure and the most that ran at once.
struct Tracker
{
    std::vector<int> started;
    std::vector<int> finished;
    std::set<VXCoprocedurePool::adapter_ptr_t> adapters;
    int running = 0;
    int most = 0;

    VXCoprocedurePool::CoprocedureFn work(int n, bool gated = true)
    {
        return [this, n, gated](VXCoprocedurePool::adapter_ptr_t& adapter, const VXUUID&)
        {
            adapters.insert(adapter);
            started.push_back(n);
            most = std::max(most, ++running);
            if (gated)
            {
                waitAtGate();
            }
            --running;
            finished.push_back(n);
        };
    }
};

TEST_F(CoprocedureTest, PoolSizeBoundsWorkInFlight)
{
    struct Case
    {
        uint32_t size;
        int work;
    };
    for (const Case& c : {Case{1, 4}, Case{3, 10}})
    {
        SCOPED_TRACE(c.size);
        const std::string pool = "Bound" + std::to_string(c.size);
        auto& mgr = manager({{"PoolSize" + pool, c.size}});
        mgr.initializePool(pool, 64);
        ASSERT_EQ(mgr.findPool(pool)->getPoolSize(), c.size);

        Tracker tracker;
        std::set<VXUUID> ids;
        for (int i = 0; i < c.work; ++i)
        {
            ids.insert(mgr.enqueueCoprocedure(pool, "work" + std::to_string(i), tracker.work(i)));
        }
        EXPECT_EQ(ids.size(), static_cast<size_t>(c.work));
        EXPECT_EQ(ids.count(VXUUID::null), 0u);

        tick([&] { return tracker.started.size() == c.size; });
        tick([] { return false; }, 100);
        EXPECT_EQ(tracker.started.size(), c.size);
        EXPECT_EQ(mgr.countPending(pool), c.work - c.size);

        while (tracker.finished.size() < static_cast<size_t>(c.work))
        {
            const size_t before = tracker.finished.size();
            openGate();
            ASSERT_TRUE(tick([&] { return tracker.finished.size() > before; }));
            tick([] { return false; }, 20);
        }
        EXPECT_EQ(tracker.most, static_cast<int>(c.size));
        EXPECT_EQ(mgr.countPending(pool), 0u);
        // Each invoker keeps its adapter for all the work it runs.
        EXPECT_EQ(tracker.adapters.size(), c.size);
        if (c.size == 1)
        {
            EXPECT_EQ(tracker.started, (std::vector<int>{0, 1, 2, 3}));
            EXPECT_EQ(tracker.finished, tracker.started);
        }
    }
}

TEST_F(CoprocedureTest, FullQueueRefusesWork)
{
    struct Case
    {
        const char* pool;
        size_t queueSize;
        bool warnsAhead;
    };
    for (const Case& c : {Case{"Busy", 2048, false}, Case{"AIS", 8, true}})
    {
        SCOPED_TRACE(c.pool);
        auto& mgr = *VXCoprocedureManager::getInstance();
        mgr.initializePool(c.pool, c.queueSize);
        ASSERT_EQ(mgr.findPool(c.pool)->getPoolSize(), std::string(c.pool) == "AIS" ? 1u : 5u);

        // Occupy every invoker so that nothing more leaves the queue.
        Tracker tracker;
        const size_t invokers = mgr.findPool(c.pool)->getPoolSize();
        for (size_t i = 0; i < invokers; ++i)
        {
            mgr.enqueueCoprocedure(c.pool, "busy", tracker.work(-1));
        }
        ASSERT_TRUE(tick([&] { return tracker.started.size() == invokers; }));

        for (size_t i = 0; i + 1 < c.queueSize; ++i)
        {
            ASSERT_NE(mgr.enqueueCoprocedure(c.pool, "fill", tracker.work(static_cast<int>(i), false)), VXUUID::null)
                << i;
        }
        EXPECT_EQ(mgr.countPending(c.pool), c.queueSize - 1);
        bool ran = false;
        EXPECT_EQ(mgr.enqueueCoprocedure(c.pool, "overflow",
                                         [&](VXCoprocedurePool::adapter_ptr_t&, const VXUUID&) { ran = true; }),
                  VXUUID::null);
        EXPECT_TRUE(
            mLog.contains("Enqueue into 'overflow' failed (2; pending: " + std::to_string(c.queueSize - 1) + ")"));
        EXPECT_EQ(mLog.contains("About to run out of queue space for Coprocedure(overflow)"), c.warnsAhead);
        EXPECT_EQ(mgr.countPending(c.pool), c.queueSize - 1);

        // The queue drains once the busy work ends; the refused procedure never runs.
        for (size_t i = 0; i < invokers; ++i)
        {
            openGate();
        }
        ASSERT_TRUE(tick([&] { return tracker.finished.size() == invokers + c.queueSize - 1; }));
        EXPECT_FALSE(ran);
        EXPECT_EQ(mgr.countPending(c.pool), 0u);
    }
}

TEST_F(CoprocedureTest, SizesComeFromSettings)
{
    auto& mgr = manager({{"PoolSizeExpCache", 3}, {"PoolSizeHuge", 100}});
    EXPECT_EQ(mgr.findPool("Upload")->getPoolSize(), 1u);
    EXPECT_EQ(mgr.findPool("Upload")->getQueueSize(), 2048u);
    EXPECT_EQ(mgr.findPool("AIS")->getPoolSize(), 1u);
    EXPECT_EQ(mgr.findPool("AIS")->getQueueSize(), VXCoprocedureManager::DEFAULT_QUEUE_SIZE);

    mgr.initializePool("AssetStorage");
    mgr.initializePool("ExpCache", 2048);
    EXPECT_EQ(mgr.findPool("AssetStorage")->getPoolSize(), 5u);
    EXPECT_EQ(mgr.findPool("ExpCache")->getPoolSize(), 3u);
    EXPECT_TRUE(mLog.contains("VXCoprocedureManager: No setting for \"PoolSizeAssetStorage\" setting pool size to "
                              "default of 5"));
    EXPECT_TRUE(mLog.contains("Created coprocedure pool named \"ExpCache\" with 3 items, queue max 2048"));

    typedef std::tuple<std::string, uint32_t, std::string> Declared;
    EXPECT_EQ(mDeclared, (std::vector<Declared>{
                             {"PoolSizeUpload", 1, "Coroutine Pool size for Upload"},
                             {"PoolSizeAIS", 1, "Coroutine Pool size for AIS"},
                             {"PoolSizeAssetStorage", 5, "Coroutine Pool size for AssetStorage"},
                         }));

    // A second initialisation changes nothing, whatever queue size it asks.
    mgr.initializePool("ExpCache", 64);
    EXPECT_TRUE(mLog.contains("Pool is already present ExpCache"));
    EXPECT_EQ(mgr.findPool("ExpCache")->getQueueSize(), 2048u);

    // A size the queue cannot exceed is clamped below it.
    mgr.initializePool("Huge", 16);
    EXPECT_EQ(mgr.findPool("Huge")->getPoolSize(), 15u);

    EXPECT_EQ(mgr.countPending("NoSuchPool"), 0u);
    mgr.close("NoSuchPool");
    EXPECT_EQ(mgr.findPool("NoSuchPool"), nullptr);
}

// Bound to a settings group as the application binds it: a missing size is declared so that it is saved.
TEST_F(CoprocedureTest, SizesBoundToSettingsGroup)
{
    VXControlGroup settings("CoprocedureTestSettings");
    settings.declareU32("PoolSizeExpCache", 2, "Coroutine Pool size for ExpCache");
    auto& mgr = *VXCoprocedureManager::getInstance();
    mgr.setPropertyMethods([&](const std::string& name) { return settings.getU32(name); },
                           [&](const std::string& name, uint32_t value, const std::string& comment)
                           { settings.declareU32(name, value, comment, VXControlVariable::PERSIST_FORCED); });
    mgr.initializePool("ExpCache", 2048);
    mgr.initializePool("AssetStorage");
    EXPECT_EQ(mgr.findPool("ExpCache")->getPoolSize(), 2u);
    EXPECT_EQ(mgr.findPool("AssetStorage")->getPoolSize(), 5u);

    for (const char* name : {"PoolSizeUpload", "PoolSizeAIS", "PoolSizeAssetStorage"})
    {
        SCOPED_TRACE(name);
        const VXControlVariablePtr control = settings.getControl(name);
        ASSERT_TRUE(control.notNull());
        EXPECT_EQ(control->getPersist(), VXControlVariable::PERSIST_FORCED);
        EXPECT_EQ(control->getComment(), "Coroutine Pool size for " + std::string(name).substr(8));
    }
    EXPECT_EQ(settings.getU32("PoolSizeAssetStorage"), 5u);
    // The manager keeps the callables: drop it before the group goes.
    VXCoprocedureManager::deleteSingleton();
}

TEST_F(CoprocedureTest, FailingWorkDoesNotStopThePool)
{
    auto& mgr = manager({{"PoolSizeSerial", 1}});
    mgr.initializePool("Failing", 16);
    mgr.close("Failing");
    mgr.close("Failing");
    EXPECT_EQ(mgr.enqueueCoprocedure("Failing", "late", [](VXCoprocedurePool::adapter_ptr_t&, const VXUUID&) {}),
              VXUUID::null);
    EXPECT_TRUE(mLog.contains("Discarding coprocedure 'late' because shutdown"));

    mgr.initializePool("Serial", 16);
    Tracker tracker;
    mgr.enqueueCoprocedure("Serial", "bad",
                           [](VXCoprocedurePool::adapter_ptr_t&, const VXUUID&)
                           { throw std::runtime_error("broken procedure"); });
    mgr.enqueueCoprocedure("Serial", "good", tracker.work(1, false));
    ASSERT_TRUE(tick([&] { return tracker.finished.size() == 1; }));
    EXPECT_TRUE(mLog.contains("Coprocedure('bad', id="));
    EXPECT_TRUE(mLog.contains("broken procedure"));

    // Stopping ends the invoker: work queued behind it stays queued.
    const size_t live = VXCoros::liveCount();
    mgr.enqueueCoprocedure("Serial", "stop",
                           [](VXCoprocedurePool::adapter_ptr_t&, const VXUUID&) { throw VXCoros::Stop("cancelled"); });
    mgr.enqueueCoprocedure("Serial", "after", tracker.work(2, false));
    ASSERT_TRUE(tick([&] { return VXCoros::liveCount() < live; }));
    EXPECT_TRUE(mLog.contains("coprocedureInvokerCoro terminating because"));
    EXPECT_EQ(tracker.finished, std::vector<int>{1});
    EXPECT_EQ(mgr.countPending("Serial"), 1u);
}

TEST_F(CoprocedureTest, StatusChangeClosesPoolsAndQueuedWorkStillRuns)
{
    auto& mgr = manager({{"PoolSizeQuit", 1}});
    mgr.initializePool("Quit", 16);
    Tracker tracker;
    mgr.enqueueCoprocedure("Quit", "one", tracker.work(1, false));
    mgr.enqueueCoprocedure("Quit", "two", tracker.work(2, false));

    const size_t live = VXCoros::liveCount();
    postAppStatus("quitting");
    EXPECT_TRUE(mLog.contains("Pool Quit closing queue because status quitting"));
    bool ran = false;
    EXPECT_EQ(
        mgr.enqueueCoprocedure("Quit", "late", [&](VXCoprocedurePool::adapter_ptr_t&, const VXUUID&) { ran = true; }),
        VXUUID::null);
    EXPECT_TRUE(mLog.contains("Discarding coprocedure 'late' because shutdown"));

    // Every pool closed: all invokers end once the work queued before the change has run.
    ASSERT_TRUE(tick([&] { return VXCoros::liveCount() <= mLiveBefore; })) << VXCoros::liveCount() << " " << live;
    EXPECT_EQ(tracker.finished, (std::vector<int>{1, 2}));
    EXPECT_FALSE(ran);
}

TEST_F(CoprocedureTest, ShutDownEndsWaitingWork)
{
    struct Case
    {
        const char* how;
    };
    for (const Case& c : {Case{"clean-up"}, Case{"quitting"}})
    {
        SCOPED_TRACE(c.how);
        postAppStatus("running");
        auto& mgr = manager({{"PoolSizeDown", 2}});
        mgr.initializePool("Down", 16);
        Tracker tracker;
        for (int i = 0; i < 5; ++i)
        {
            mgr.enqueueCoprocedure("Down", "work", tracker.work(i, i < 2));
        }
        ASSERT_TRUE(tick([&] { return tracker.started.size() == 2; }));

        if (std::string(c.how) == "clean-up")
        {
            // The queue closes; the waiting work is let go and what was queued still runs.
            VXCoprocedureManager::deleteSingleton();
            openGate();
            ASSERT_TRUE(tick([&] { return VXCoros::liveCount() <= mLiveBefore; }));
            EXPECT_EQ(tracker.finished.size(), 5u);
        }
        else
        {
            // Waits end with a stop: the invokers end and nothing hangs.
            postAppStatus("quitting");
            ASSERT_TRUE(tick([&] { return VXCoros::liveCount() <= mLiveBefore; }));
            EXPECT_TRUE(mLog.contains("coprocedureInvokerCoro terminating because"));
            EXPECT_EQ(tracker.running, 2) << "stopped work unwound before finishing";
            VXCoprocedureManager::deleteSingleton();
        }
    }
}
} // namespace

namespace
{
TEST(CoprocedureDeathTest, ProgrammingErrorsAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(VXCoprocedureManager::getInstance()->enqueueCoprocedure(
                     "NoSuchPool", "work", [](VXCoprocedurePool::adapter_ptr_t&, const VXUUID&) {}),
                 "Uninitialized pool NoSuchPool");
    EXPECT_DEATH(VXCoprocedureManager::getInstance()->initializePool(""), "Poolname must not be empty");
    EXPECT_DEATH(VXCoprocedurePool("Inverted", 4, 4), "ASSERT \\(mQueueSize > mPoolSize\\)");
}
} // namespace
