// Tests of watched files on real files: creation, updates, deletion, failed loads, periods and the timer.
#include "vxlivefile.h"

#include "vxerror.h"
#include "vxeventtimer.h"
#include "vxframetimer.h"
#include "vxtestutil.h"
#include "vxtimer.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace
{
class CountingFile : public VXLiveFile
{
public:
    CountingFile(const std::string& path, float period) : VXLiveFile(path, period) {}
    bool loadFile() override
    {
        ++mLoads;
        return mSucceed;
    }
    void changed() override { ++mChanges; }
    int mLoads = 0;
    int mChanges = 0;
    bool mSucceed = true;
};

class VXLiveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedLevel = VXError::getDefaultLevel();
        VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
        mSavedTime = VXFrameTimer::getTotalTime();
        mPath = (mDir.path() / "watched.xml").string();
    }
    void TearDown() override
    {
        VXError::setDefaultLevel(mSavedLevel);
        VXFrameTimer::updateFrameTime(mSavedTime);
    }
    static void advanceFrames(double seconds)
    {
        VXFrameTimer::updateFrameTime(VXFrameTimer::getTotalTime() + static_cast<uint64_t>(seconds * 1e6));
    }
    void writeWithTime(const std::string& text, int secondsFromNow)
    {
        vxtest::writeFile(mPath, text);
        std::filesystem::last_write_time(mPath, std::filesystem::file_time_type::clock::now() +
                                                    std::chrono::seconds(secondsFromNow));
    }
    vxtest::TempDir mDir;
    std::string mPath;
    VXError::ELevel mSavedLevel = VXError::LEVEL_WARN;
    uint64_t mSavedTime = 0;
};
} // namespace

TEST_F(VXLiveFileTest, CreationUpdateAndDeletionEachCountOnce)
{
    CountingFile file(mPath, 0.0f);
    EXPECT_EQ(file.filename(), mPath);
    EXPECT_FALSE(file.checkAndReload());

    struct Step
    {
        int action; // 0 nothing, 1 write newer, 2 write older, 3 delete
        bool reloaded;
        const char* logged;
    };
    const Step steps[] = {
        {1, true, "detected created file '"}, {0, false, nullptr},
        {1, true, "detected updated file '"}, {2, false, nullptr},
        {3, true, "detected deleted file '"}, {0, false, nullptr},
        {1, true, "detected created file '"},
    };
    int age = -100;
    for (const Step& step : steps)
    {
        if (step.action == 1)
        {
            writeWithTime("x", age += 10);
        }
        else if (step.action == 2)
        {
            writeWithTime("old", -1000);
        }
        else if (step.action == 3)
        {
            std::filesystem::remove(mPath);
        }
        vxtest::LogCapture log;
        EXPECT_EQ(file.checkAndReload(), step.reloaded) << "step with action " << step.action;
        if (step.logged)
        {
            EXPECT_TRUE(log.contains(std::string(step.logged) + mPath + "'"));
            EXPECT_TRUE(log.contains("detected file change '" + mPath + "'"));
        }
    }
    EXPECT_EQ(file.mLoads, 4);
    EXPECT_EQ(file.mChanges, 4);
}

TEST_F(VXLiveFileTest, FailedLoadIsRetriedAtEveryCheckUntilItSucceeds)
{
    writeWithTime("x", 0);
    CountingFile file(mPath, 0.0f);
    file.mSucceed = false;
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_EQ(file.mLoads, 2);
    EXPECT_EQ(file.mChanges, 0);
    file.mSucceed = true;
    EXPECT_TRUE(file.checkAndReload());
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_EQ(file.mChanges, 1);
}

TEST_F(VXLiveFileTest, FileIsLookedAtOncePerPeriodOfFrameTime)
{
    writeWithTime("x", -50);
    CountingFile file(mPath, 5.0f);
    EXPECT_TRUE(file.checkAndReload());
    writeWithTime("y", -10);
    advanceFrames(4.9);
    EXPECT_FALSE(file.checkAndReload());
    advanceFrames(0.2);
    EXPECT_TRUE(file.checkAndReload());
    EXPECT_EQ(file.mLoads, 2);
}

TEST_F(VXLiveFileTest, EventTimerChecksFromTheMainLoopUntilTheFileGoes)
{
    writeWithTime("x", 0);
    const size_t timersBefore = VXEventTimer::instanceCount();
    {
        CountingFile file(mPath, 0.0f);
        file.addToEventTimer();
        EXPECT_EQ(VXEventTimer::instanceCount(), timersBefore + 1);
        for (int i = 0; i < 1000 && file.mChanges == 0; ++i)
        {
            sleep_milliseconds(1);
            VXEventTimer::updateClass();
        }
        EXPECT_EQ(file.mChanges, 1);
    }
    EXPECT_EQ(VXEventTimer::instanceCount(), timersBefore);
}
