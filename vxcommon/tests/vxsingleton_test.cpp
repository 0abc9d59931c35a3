// Singletons: two-phase construction, dependency capture and deletion order, circular requests, failures,
// construction on the main thread for requests from other threads, and parameter singletons.
#include "vxsingleton.h"

#include "vxerrorcontrol.h"
#include "vxthread.h"

#include <boost/fiber/all.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

static const bool sMainThreadMarkedForSingletons = is_main_thread();

namespace
{
std::vector<std::string> gEvents;
std::mutex gEventsMutex;

void event(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gEventsMutex);
    gEvents.push_back(text);
}

std::vector<std::string> events()
{
    std::lock_guard<std::mutex> lock(gEventsMutex);
    return gEvents;
}

// Captures the singleton log lines, DEBUG included.
class SingletonLog
{
public:
    SingletonLog()
    {
        VXError::setTagLevel("VXSingleton", VXError::LEVEL_DEBUG);
        mRecorder = std::make_shared<VXError::GenericRecorder>(
            [this](VXError::ELevel level, const std::string& line)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mLines.emplace_back(level, line);
            });
        VXError::addRecorder(mRecorder);
    }
    ~SingletonLog()
    {
        VXError::removeRecorder(mRecorder);
        VXError::setTagLevel("VXSingleton", VXError::LEVEL_INFO);
    }
    // Lines holding the text, at the level.
    int count(VXError::ELevel level, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(std::count_if(
            mLines.begin(), mLines.end(),
            [&](const auto& entry) { return entry.first == level && entry.second.find(text) != std::string::npos; }));
    }
    // Index of the first line holding the text, or -1.
    int indexOf(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (size_t i = 0; i < mLines.size(); ++i)
        {
            if (mLines[i].second.find(text) != std::string::npos)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<VXError::ELevel, std::string>> mLines;
    VXError::RecorderPtr mRecorder;
};
} // namespace

// Test singletons live outside the anonymous namespace so that their names read plainly in the log.
class SgtUsed : public VXSingleton<SgtUsed>
{
    VX_SINGLETON(SgtUsed);
    SgtUsed() {}
    ~SgtUsed() override { event("~SgtUsed"); }
};

class SgtUser : public VXSingleton<SgtUser>
{
    VX_SINGLETON(SgtUser);
    SgtUser()
    {
        SgtUsed::getInstance();
        SgtUsed::getInstance();
    }
    ~SgtUser() override { event("~SgtUser"); }
};

TEST(VXSingletonTest, ConstructorDependencyIsCapturedAndDeletedFirst)
{
    SingletonLog log;
    SgtUser* user = SgtUser::getInstance();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(SgtUser::getInstance(), user);
    EXPECT_TRUE(SgtUsed::instanceExists());
    EXPECT_EQ(log.count(VXError::LEVEL_DEBUG, "SgtUser depends on SgtUsed"), 1);
    EXPECT_GE(log.indexOf("Pushing SgtUsed; SgtUser"), 0) << "the stack is listed from the top down";
    ASSERT_EQ(user->dependencies().size(), 1u);

    const auto order = VXSingletonBase::deletionOrder();
    const auto userAt = std::find(order.begin(), order.end(), static_cast<VXSingletonBase*>(user));
    const auto usedAt = std::find(order.begin(), order.end(), static_cast<VXSingletonBase*>(SgtUsed::getInstance()));
    ASSERT_NE(userAt, order.end());
    ASSERT_NE(usedAt, order.end());
    EXPECT_LT(userAt, usedAt);

    {
        std::lock_guard<std::mutex> lock(gEventsMutex);
        gEvents.clear();
    }
    VXSingletonBase::deleteAllSingletons();
    const auto seen = events();
    const auto userGone = std::find(seen.begin(), seen.end(), "~SgtUser");
    const auto usedGone = std::find(seen.begin(), seen.end(), "~SgtUsed");
    ASSERT_NE(userGone, seen.end());
    ASSERT_NE(usedGone, seen.end());
    EXPECT_LT(userGone, usedGone);
    EXPECT_TRUE(SgtUser::wasDeleted());
    EXPECT_TRUE(VXSingletonBase::deletionOrder().empty());
}

class SgtFreeA : public VXSingleton<SgtFreeA>
{
    VX_SINGLETON(SgtFreeA);
    SgtFreeA() {}
};
class SgtFreeB : public VXSingleton<SgtFreeB>
{
    VX_SINGLETON(SgtFreeB);
    SgtFreeB() {}
};
class SgtFreeC : public VXSingleton<SgtFreeC>
{
    VX_SINGLETON(SgtFreeC);
    SgtFreeC() {}
};

TEST(VXSingletonTest, UnrelatedSingletonsAreDeletedInDescendingAddressOrder)
{
    std::vector<VXSingletonBase*> created{SgtFreeA::getInstance(), SgtFreeB::getInstance(), SgtFreeC::getInstance()};
    std::vector<VXSingletonBase*> inOrder;
    for (VXSingletonBase* s : VXSingletonBase::deletionOrder())
    {
        if (std::find(created.begin(), created.end(), s) != created.end())
        {
            inOrder.push_back(s);
        }
    }
    std::sort(created.begin(), created.end(), std::greater<VXSingletonBase*>());
    EXPECT_EQ(inOrder, created);
    SgtFreeA::deleteSingleton();
    SgtFreeB::deleteSingleton();
    SgtFreeC::deleteSingleton();
}

class SgtSelfAsker : public VXSingleton<SgtSelfAsker>
{
    VX_SINGLETON(SgtSelfAsker);
    SgtSelfAsker() {}
    void initSingleton() override { mSelf = getInstance(); }

public:
    SgtSelfAsker* mSelf = nullptr;
};

TEST(VXSingletonTest, AskingForItselfDuringInitIsADebugCircularity)
{
    SingletonLog log;
    SgtSelfAsker* instance = SgtSelfAsker::getInstance();
    EXPECT_EQ(instance->mSelf, instance);
    EXPECT_EQ(log.count(VXError::LEVEL_DEBUG, "VXSingleton circularity: SgtSelfAsker -> SgtSelfAsker"), 1);
    EXPECT_TRUE(instance->dependencies().empty());
    SgtSelfAsker::deleteSingleton();
}

class SgtRingB;
class SgtRingA : public VXSingleton<SgtRingA>
{
    VX_SINGLETON(SgtRingA);
    SgtRingA() {}
    void initSingleton() override;
};
class SgtRingB : public VXSingleton<SgtRingB>
{
    VX_SINGLETON(SgtRingB);
    SgtRingB() { SgtRingA::getInstance(); }
};
void SgtRingA::initSingleton()
{
    SgtRingB::getInstance();
}

TEST(VXSingletonTest, CircularRequestDuringInitIsAWarningAndReturnsTheInstance)
{
    SingletonLog log;
    SgtRingA* a = SgtRingA::getInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(log.count(VXError::LEVEL_WARN, "VXSingleton circularity: SgtRingA -> SgtRingB -> SgtRingA"), 1);
    // A used B while being built; the circular request recorded nothing.
    EXPECT_EQ(a->dependencies().size(), 1u);
    EXPECT_TRUE(SgtRingB::getInstance()->dependencies().empty());
    SgtRingA::deleteSingleton();
    SgtRingB::deleteSingleton();
}

class SgtCtorRingB;
class SgtCtorRingA : public VXSingleton<SgtCtorRingA>
{
    VX_SINGLETON(SgtCtorRingA);
    SgtCtorRingA();
};
class SgtCtorRingB : public VXSingleton<SgtCtorRingB>
{
    VX_SINGLETON(SgtCtorRingB);
    SgtCtorRingB() { SgtCtorRingA::getInstance(); }
};
SgtCtorRingA::SgtCtorRingA()
{
    SgtCtorRingB::getInstance();
}

TEST(VXSingletonDeathTest, AskingForASingletonFromItsOwnConstructorIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            SgtCtorRingA::getInstance();
        },
        "Tried to access singleton SgtCtorRingA from singleton constructor!");
}

class SgtFlaky : public VXSingleton<SgtFlaky>
{
    VX_SINGLETON(SgtFlaky);
    SgtFlaky()
    {
        SgtUsed::getInstance(); // pushes above this one before the failure
        if (sFailures-- > 0)
        {
            throw std::runtime_error("not today");
        }
    }

public:
    static int sFailures;
};
int SgtFlaky::sFailures = 1;

class SgtFlakyInit : public VXSingleton<SgtFlakyInit>
{
    VX_SINGLETON(SgtFlakyInit);
    SgtFlakyInit() {}
    ~SgtFlakyInit() override { event("~SgtFlakyInit"); }
    void initSingleton() override { throw std::runtime_error("init broke"); }
};

TEST(VXSingletonTest, ConstructionFailuresPropagateAndTheNextRequestRetries)
{
    SingletonLog log;
    EXPECT_THROW(SgtFlaky::getInstance(), std::runtime_error);
    EXPECT_EQ(log.count(VXError::LEVEL_WARN, "Error constructing SgtFlaky: not today"), 1);
    EXPECT_TRUE(SgtFlaky::wasDeleted());
    EXPECT_NE(log.indexOf("Pushing SgtUsed;"), -1);
    EXPECT_NE(SgtFlaky::getInstance(), nullptr);
    EXPECT_EQ(log.count(VXError::LEVEL_WARN, "Trying to access deleted singleton SgtFlaky -- creating new instance"),
              1);
    SgtFlaky::deleteSingleton();

    EXPECT_THROW(SgtFlakyInit::getInstance(), std::runtime_error);
    EXPECT_EQ(log.count(VXError::LEVEL_WARN, "Error in SgtFlakyInit::initSingleton(): init broke"), 1);
    EXPECT_TRUE(SgtFlakyInit::wasDeleted());
    const auto seen = events();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "~SgtFlakyInit"), seen.end());
}

class SgtBadCleanup : public VXSingleton<SgtBadCleanup>
{
    VX_SINGLETON(SgtBadCleanup);
    SgtBadCleanup() {}
    ~SgtBadCleanup() override { event("~SgtBadCleanup"); }
    void cleanupSingleton() override { throw std::runtime_error("cleanup broke"); }
};

class SgtCleanupDeletesOther : public VXSingleton<SgtCleanupDeletesOther>
{
    VX_SINGLETON(SgtCleanupDeletesOther);
    SgtCleanupDeletesOther() {}
    void cleanupSingleton() override { SgtFreeA::deleteSingleton(); }
};

TEST(VXSingletonTest, DeleteAllGoesOnPastFailingCleanupsAndEarlyDeletions)
{
    SingletonLog log;
    SgtBadCleanup::getInstance();
    SgtFreeA::getInstance();
    SgtCleanupDeletesOther::getInstance();
    VXSingletonBase::deleteAllSingletons();
    EXPECT_EQ(log.count(VXError::LEVEL_WARN, "Unhandled exception caught in void VXSingletonBase::cleanup_(): "
                                             "SgtBadCleanup::cleanupSingleton()"),
              1);
    EXPECT_EQ(log.count(VXError::LEVEL_WARN, "cleanup broke"), 1);
    const auto seen = events();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "~SgtBadCleanup"), seen.end());
    EXPECT_TRUE(SgtBadCleanup::wasDeleted());
    EXPECT_TRUE(SgtFreeA::wasDeleted());
    EXPECT_TRUE(SgtCleanupDeletesOther::wasDeleted());
    EXPECT_TRUE(VXSingletonBase::deletionOrder().empty());
}

class SgtBuiltOnMain : public VXSingleton<SgtBuiltOnMain>
{
    VX_SINGLETON(SgtBuiltOnMain);
    SgtBuiltOnMain() : mBuiltOnMain(is_main_thread()) {}

public:
    const bool mBuiltOnMain;
};

TEST(VXSingletonTest, RequestFromAnotherThreadIsBuiltOnTheMainThread)
{
    SingletonLog log;
    std::atomic<SgtBuiltOnMain*> fromThreads[3] = {};
    std::vector<std::thread> threads;
    for (auto& slot : fromThreads)
    {
        threads.emplace_back([&slot] { slot = SgtBuiltOnMain::getInstance(); });
    }
    // The requesters block until the main loop serves their tasks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(SgtBuiltOnMain::instanceExists());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::any_of(std::begin(fromThreads), std::end(fromThreads), [](const auto& s) { return !s.load(); }) &&
           std::chrono::steady_clock::now() < until)
    {
        VXMainThreadTask::runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    SgtBuiltOnMain* instance = SgtBuiltOnMain::getInstance();
    for (auto& slot : fromThreads)
    {
        EXPECT_EQ(slot.load(), instance);
    }
    EXPECT_TRUE(instance->mBuiltOnMain);
    const int dispatching = log.indexOf("SgtBuiltOnMain::getInstance() dispatching to main thread");
    const int onMain = log.indexOf("SgtBuiltOnMain::getInstance() on main thread");
    const int returning = log.indexOf("SgtBuiltOnMain::getInstance() returning on requesting thread");
    EXPECT_GE(dispatching, 0);
    EXPECT_GT(onMain, dispatching);
    EXPECT_GT(returning, onMain);
    SgtBuiltOnMain::deleteSingleton();
}

class SgtParam : public VXParamSingleton<SgtParam>
{
    VX_SINGLETON(SgtParam);
    SgtParam(std::string name, int size) : mName(std::move(name)), mSize(size), mBuiltOnMain(is_main_thread()) {}

public:
    std::string mName;
    int mSize;
    bool mBuiltOnMain;
};

TEST(VXSingletonTest, ParamSingletonInitialisedFromAnotherThreadIsBuiltOnMain)
{
    std::atomic<SgtParam*> fromThread{nullptr};
    std::thread requester([&] { fromThread = SgtParam::initParamSingleton(std::string("grid"), 7); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fromThread.load() && std::chrono::steady_clock::now() < until)
    {
        VXMainThreadTask::runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    requester.join();
    SgtParam* instance = SgtParam::getInstance();
    EXPECT_EQ(fromThread.load(), instance);
    EXPECT_EQ(instance->mName, "grid");
    EXPECT_EQ(instance->mSize, 7);
    EXPECT_TRUE(instance->mBuiltOnMain);
    SgtParam::deleteSingleton();
}

class SgtParamFatal : public VXParamSingleton<SgtParamFatal>
{
    VX_SINGLETON(SgtParamFatal);
    explicit SgtParamFatal(int) {}
};

TEST(VXSingletonDeathTest, ParamSingletonMisuseIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            SgtParamFatal::getInstance();
        },
        "Uninitialized param singleton SgtParamFatal");
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            SgtParamFatal::initParamSingleton(1);
            SgtParamFatal::initParamSingleton(2);
        },
        "Tried to initialize singleton SgtParamFatal twice!");
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            SgtParamFatal::initParamSingleton(1);
            SgtParamFatal::deleteSingleton();
            SgtParamFatal::getInstance();
        },
        "Trying to access deleted param singleton SgtParamFatal");
}

class SgtSlowInner : public VXSingleton<SgtSlowInner>
{
    VX_SINGLETON(SgtSlowInner);
    SgtSlowInner() {}
};

class SgtSlowOuter : public VXSingleton<SgtSlowOuter>
{
    VX_SINGLETON(SgtSlowOuter);
    SgtSlowOuter() { boost::this_fiber::yield(); }
};

TEST(VXSingletonTest, CoroutinesOnOneThreadKeepTheirOwnConstructionStacks)
{
    // The first coroutine yields in the middle of a construction; the second builds another singleton
    // meanwhile. Neither may see the other's construction: no false dependency, no push/pop mismatch.
    SingletonLog log;
    boost::fibers::fiber outer([] { SgtSlowOuter::getInstance(); });
    boost::fibers::fiber inner([] { SgtSlowInner::getInstance(); });
    outer.join();
    inner.join();
    EXPECT_TRUE(SgtSlowOuter::getInstance()->dependencies().empty());
    EXPECT_EQ(log.count(VXError::LEVEL_DEBUG, "depends on SgtSlowInner"), 0);
    EXPECT_GE(log.indexOf("Pushing SgtSlowInner;"), 0);
    EXPECT_EQ(log.indexOf("Pushing SgtSlowInner; SgtSlowOuter"), -1) << "an empty stack for the second coroutine";
    SgtSlowOuter::deleteSingleton();
    SgtSlowInner::deleteSingleton();
}
