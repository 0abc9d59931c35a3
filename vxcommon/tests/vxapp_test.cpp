// Tests of the application status: its announcements on the pump "VXApp", quitting, waiting, the object's life.
#include "vxapp.h"

#include "vxerror.h"
#include "vxevents.h"
#include "vxtimer.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
// The status is process-wide and other services follow it, so each case runs in a process of its own.
template <class BODY>
void inOwnProcess(BODY body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VXError::setDefaultLevel(VXError::LEVEL_INFO);
            body();
            std::cerr << "case passed" << std::endl;
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "case passed");
}

class TestApp : public VXApp
{
public:
    bool init() override { return true; }
    bool cleanup() override { return true; }
    bool frame() override { return true; }
};

struct StatusEvents
{
    StatusEvents()
        : mConnection(VXEventPumps::getInstance()->getOrCreate("VXApp").listen("vxapp_test",
                                                                               [this](const VXSD& event)
                                                                               {
                                                                                   mStatuses.push_back(
                                                                                       event["status"].asString());
                                                                                   return false;
                                                                               }))
    {
    }
    std::vector<std::string> mStatuses;
    boost::signals2::scoped_connection mConnection;
};
} // namespace

TEST(VXAppStatusTest, ConstructionAnnouncesRunningAndDestructionStopped)
{
    inOwnProcess(
        []
        {
            if (!VXApp::isStopped() || VXApp::isRunning())
            {
                std::_Exit(2);
            }
            StatusEvents events;
            vxtest::LogCapture log;
            {
                TestApp app;
                EXPECT_EQ(VXApp::instance(), &app);
                EXPECT_TRUE(VXApp::isRunning());
                EXPECT_TRUE(log.contains("status: running"));
                EXPECT_EQ(app.getOption("anything").type(), VXSD::TypeUndefined);
            }
            EXPECT_TRUE(VXApp::isStopped());
            EXPECT_EQ(events.mStatuses, (std::vector<std::string>{"running", "stopped"}));
        });
}

TEST(VXAppStatusTest, QuittingIsAnnouncedOnceAndNotOverAnError)
{
    inOwnProcess(
        []
        {
            StatusEvents events;
            vxtest::LogCapture log;
            VXApp::setStatus(VXApp::STATUS_RUNNING);
            VXApp::setQuitting();
            VXApp::setQuitting();
            EXPECT_TRUE(VXApp::isQuitting());
            EXPECT_TRUE(VXApp::isExiting());
            const std::string text = log.text();
            EXPECT_EQ(text.find("Setting app state to QUITTING"), text.rfind("Setting app state to QUITTING"));
            EXPECT_EQ(events.mStatuses, (std::vector<std::string>{"running", "quitting"}));

            VXApp::setStatus(VXApp::STATUS_ERROR);
            events.mStatuses.clear();
            VXApp::setQuitting();
            EXPECT_TRUE(VXApp::isError());
            EXPECT_TRUE(VXApp::isExiting());
            EXPECT_TRUE(events.mStatuses.empty());
        });
}

TEST(VXAppStatusTest, UnknownStatusIsStoredAndNamedByItsDigits)
{
    inOwnProcess(
        []
        {
            StatusEvents events;
            vxtest::LogCapture log;
            VXApp::setStatus(static_cast<VXApp::Status>(7));
            EXPECT_TRUE(log.contains("status: 7"));
            EXPECT_EQ(events.mStatuses, std::vector<std::string>{"7"});
            EXPECT_FALSE(VXApp::isRunning() || VXApp::isStopped() || VXApp::isExiting());
        });
}

TEST(VXAppStatusTest, WaitWhileRunningEndsWhenTheStatusChanges)
{
    inOwnProcess(
        []
        {
            VXApp::setStatus(VXApp::STATUS_RUNNING);
            EXPECT_TRUE(VXApp::waitWhileRunning(std::chrono::milliseconds(50)));

            std::thread quitter(
                []
                {
                    sleep_milliseconds(50);
                    VXApp::setQuitting();
                });
            VXTimer timer;
            EXPECT_FALSE(VXApp::waitWhileRunning(std::chrono::seconds(60)));
            EXPECT_LT(timer.getElapsedSeconds(), 10.0f);
            quitter.join();
            // Already not running: at once.
            EXPECT_FALSE(VXApp::waitWhileRunning(std::chrono::seconds(60)));
        });
}

TEST(VXAppTest, DebugFileNamesAreGluedToTheFolder)
{
    inOwnProcess(
        []
        {
            TestApp app;
            app.setDebugFileNames("/tmp/dump/");
            EXPECT_EQ(app.getStaticDebugFile(), "/tmp/dump/static_debug_info.log");
            EXPECT_EQ(app.getDynamicDebugFile(), "/tmp/dump/dynamic_debug_info.log");
            app.setDebugFileNames("/tmp/dump");
            EXPECT_EQ(app.getStaticDebugFile(), "/tmp/dumpstatic_debug_info.log");
        });
}
