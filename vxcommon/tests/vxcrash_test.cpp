// Tests of the crash handlers: a crash or a fatal statement reports itself, leaves its marker and still ends.
#include "vxcrash.h"
#include "vxerrorcontrol.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace
{
// The child of a death test names the marker after its parent, so that the parent can find it.
std::string markerPath(pid_t parent)
{
    return (std::filesystem::temp_directory_path() / ("vx-crash-marker-" + std::to_string(parent))).string();
}

__attribute__((noinline)) void crashWithSignal(int signal)
{
    VXCrash::install(markerPath(getppid()));
    std::raise(signal);
}

void fatalStatement()
{
    VXCrash::install(markerPath(getppid()));
    VX_ERRS("Crash") << "the pipeline is gone" << VX_ENDL;
}

class VXCrashDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // Naming the frames in the handler allocates, which the thread checker reports as a fault of its
        // own; the handler is exercised in the other builds.
        GTEST_SKIP() << "crash handler allocates inside the signal";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::filesystem::remove(markerPath(getpid()));
    }
    void TearDown() override { std::filesystem::remove(markerPath(getpid())); }
};
} // namespace

TEST_F(VXCrashDeathTest, SignalsAreReportedWithStackAndEndTheProcess)
{
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(crashWithSignal(signal), ::testing::KilledBySignal(signal),
                    "\\*\\*\\* crash: SIG[A-Z]+ \\*\\*\\*\nstack:\n0x[0-9a-f]+\n(.|\n)*crashWithSignal");
    }
    EXPECT_EQ(vxtest::readFile(markerPath(getpid())), "\n*** crash: SIGILL ***\n");
}

TEST_F(VXCrashDeathTest, FatalStatementLeavesItsMessageInTheReportAndMarker)
{
    EXPECT_EXIT(
        fatalStatement(), ::testing::KilledBySignal(SIGABRT),
        "the pipeline is gone\n(.|\n)*\\*\\*\\* crash: SIGABRT \\*\\*\\*\nfatal message: the pipeline is gone\n");
    EXPECT_EQ(vxtest::readFile(markerPath(getpid())),
              "\n*** crash: SIGABRT ***\nfatal message: the pipeline is gone\n");
}

TEST(VXCrashTest, InstallAndUninstallRestoreThePreviousHandler)
{
    struct sigaction before;
    sigaction(SIGSEGV, nullptr, &before);
    VXCrash::install();
    EXPECT_TRUE(VXCrash::installed());
    VXCrash::uninstall();
    EXPECT_FALSE(VXCrash::installed());
    struct sigaction after;
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(reinterpret_cast<void*>(before.sa_sigaction), reinterpret_cast<void*>(after.sa_sigaction));
}
