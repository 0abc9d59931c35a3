// Tests of the clean-up announcement and the tracing hooks.
#include "vxcleanup.h"

#include "vxerrorcontrol.h"
#include "vxtestutil.h"

#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace
{
class VXCleanupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_INFO);
        mRecorder = std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel, const std::string& line)
                                                               { mLines.push_back(line); });
        VXError::addRecorder(mRecorder);
    }
    void TearDown() override
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_INFO);
        VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
    }

    std::shared_ptr<VXError::GenericRecorder> mRecorder;
    std::vector<std::string> mLines;
};
} // namespace

TEST_F(VXCleanupTest, AnnouncementNamesTheClassAndTheCaller)
{
    log_subsystem_cleanup(1, "/src/newview/vxappviewer.cpp", 2100, "bool VXAppViewer::cleanup()", "VXTimer");
    log_subsystem_cleanup(0, "/src/x.cpp", 1, "f", "Below"); // DEBUG is below the INFO default
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_THAT(mLines[0], HasSubstr(" INFO #Cleanup# vxcommon/vxcleanup.cpp("));
    EXPECT_THAT(mLines[0], EndsWith(") log_subsystem_cleanup : /src/newview/vxappviewer.cpp(2100): calling "
                                    "VXTimer::cleanupClass() in bool VXAppViewer::cleanup()"));
}

TEST(VXCleanupDeathTest, LevelsOutsideTheRangeAreFatalErrors)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(log_subsystem_cleanup(7, __FILE__, 1, "f", "Seven"), "ERROR #Cleanup# .*calling Seven::cleanupClass");
    EXPECT_DEATH(log_subsystem_cleanup(-1, __FILE__, 1, "f", "Minus"), "ERROR #Cleanup# .*calling Minus::cleanupClass");
}

namespace
{
// Builds a small tracing library; empty when no C compiler is at hand.
std::string buildTraceLibrary(const vxtest::TempDir& dir, const std::string& name, const std::string& source)
{
    const std::string c = dir.file(name + ".c");
    const std::string so = dir.file(name + ".so");
    vxtest::writeFile(c, source);
    int status = -1;
    vxtest::runCommand("cc -shared -fPIC -o '" + so + "' '" + c + "' 2>&1", &status);
    return status == 0 ? so : std::string();
}
} // namespace

TEST(VXTraceHooksTest, HooksFollowTheLibrarysAnswer)
{
    if (!vxtest::haveProgram("cc"))
    {
        GTEST_SKIP() << "no C compiler to build a tracing library";
    }
    vxtest::TempDir dir;
    const std::string accepting =
        buildTraceLibrary(dir, "accepting",
                          "#include <stdbool.h>\n#include <wchar.h>\n"
                          "static double last = -1; static int ticks = 0;\n"
                          "bool initialize(void) { return true; }\n"
                          "void log_beginFrame(double s) { last = s; }\n"
                          "void log_tickTask(const wchar_t* n) { if (wcscmp(n, L\"sendingPing\") == 0) ++ticks; }\n"
                          "double lastFrame(void) { return last; }\n"
                          "int tickCount(void) { return ticks; }\n");
    const std::string refusing = buildTraceLibrary(dir, "refusing",
                                                   "#include <stdbool.h>\nbool initialize(void) { return false; }\n"
                                                   "void log_beginFrame(double s) { (void)s; }\n");
    const std::string noInit = buildTraceLibrary(dir, "noinit", "void log_beginFrame(double s) { (void)s; }\n");
    ASSERT_FALSE(accepting.empty());

    EXPECT_FALSE(initTraceHooks(dir.file("absent.so")));
    EXPECT_EQ(log_beginFrame, nullptr);
    EXPECT_EQ(log_tickTask, nullptr);

    EXPECT_FALSE(initTraceHooks(refusing));
    EXPECT_EQ(log_beginFrame, nullptr);
    EXPECT_FALSE(initTraceHooks(noInit));
    EXPECT_EQ(log_beginFrame, nullptr);

    ASSERT_TRUE(initTraceHooks(accepting));
    ASSERT_NE(log_beginFrame, nullptr);
    ASSERT_NE(log_tickTask, nullptr);
    EXPECT_EQ(log_startTask, nullptr); // absent entry points leave only their own hooks off
    EXPECT_EQ(log_endTask, nullptr);
    log_tickTask(L"sendingPing");
    log_beginFrame(traceHookElapsedSeconds());
    void* library = dlopen(accepting.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto tickCount = reinterpret_cast<int (*)()>(dlsym(library, "tickCount"));
    auto lastFrame = reinterpret_cast<double (*)()>(dlsym(library, "lastFrame"));
    EXPECT_EQ(tickCount(), 1);
    EXPECT_GE(lastFrame(), 0.0);
    EXPECT_LT(lastFrame(), 60.0);
    dlclose(library);

    EXPECT_FALSE(initTraceHooks(dir.file("absent.so"))); // back to all null
    EXPECT_EQ(log_tickTask, nullptr);
}
