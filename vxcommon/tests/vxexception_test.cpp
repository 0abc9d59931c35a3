// Tests of the exception base, reports of caught exceptions, the exception filter and stack listings.
#include "vxerrorcontrol.h"
#include "vxexception.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using ::testing::HasSubstr;

namespace
{
class VXExceptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
        mRecorder = std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel, const std::string& line)
                                                               { mLines.push_back(line); });
        mRecorder->setWantsMultiline(true);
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

class PumpError : public VXException
{
public:
    using VXException::VXException;
};

[[noreturn]] __attribute__((noinline)) void throwWithStack()
{
    VX_THROW(PumpError("listener name taken"));
}
} // namespace

TEST_F(VXExceptionTest, ReportNamesThePlaceTheContextAndTheException)
{
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        const char* context;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"own exception",
         [] { throwWithStack(); },
         "pump \"x\"",
         {"fn: pump \"x\":\n", "listener name taken", "PumpError", "throwWithStack"}},
        {"standard exception", [] { throw std::runtime_error("plain failure"); }, "", {"fn:\n", "plain failure"}},
        {"integer", [] { throw 42; }, "ctx", {"fn: ctx:\nNo diagnostic information available."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mLines.clear();
        try
        {
            c.thrower();
        }
        catch (...)
        {
            vx_log_unhandled_exception("/elsewhere/catcher.cpp", 77, "fn", c.context);
        }
        ASSERT_EQ(mLines.size(), 1u);
        const std::string& line = mLines[0];
        EXPECT_THAT(line, HasSubstr(" WARNING #VXException# vxcommon/vxexception.cpp("));
        EXPECT_THAT(line, HasSubstr(") log_unhandled_exception_ : /elsewhere/catcher.cpp(77): Unhandled exception "
                                    "caught in fn"));
        for (const std::string& piece : c.expected)
        {
            EXPECT_THAT(line, HasSubstr(piece));
        }
    }
}

TEST_F(VXExceptionTest, ReportAtALevelThatIsOffWritesNothing)
{
    VXError::setTagLevel("VXException", VXError::LEVEL_NONE);
    try
    {
        throw std::runtime_error("quiet");
    }
    catch (...)
    {
        log_unhandled_exception_(VXError::LEVEL_ERROR, __FILE__, __LINE__, "fn", "");
        vx_log_unhandled_exception(__FILE__, __LINE__, "fn", "");
    }
    EXPECT_TRUE(mLines.empty());
}

TEST_F(VXExceptionTest, AttachedStackListsTheThrowingFunction)
{
    try
    {
        throwWithStack();
    }
    catch (const PumpError& error)
    {
        const VXStackTrace* trace = boost::get_error_info<errinfo_stacktrace>(error);
        ASSERT_NE(trace, nullptr);
        EXPECT_GT(trace->size(), 0u);
        EXPECT_LE(trace->size(), 100u);
        EXPECT_THAT(trace->toString(), HasSubstr("throwWithStack"));
        EXPECT_STREQ(error.what(), "listener name taken");
    }
}

namespace
{
// Recurses `depth` times before throwing, so the stack is deeper than the trace may hold.
__attribute__((noinline)) int throwFromDepth(int depth)
{
    if (depth < 0)
    {
        return 0;
    }
    if (depth == 0)
    {
        VX_THROW(PumpError("deep"));
    }
    volatile int after = throwFromDepth(depth - 1);
    return after + 1;
}

std::string firstFrame(const VXStackTrace& trace)
{
    const std::string text = trace.toString();
    return text.substr(0, text.find('\n'));
}
} // namespace

TEST_F(VXExceptionTest, TraceStartsAtTheThrowSiteAndHoldsAtMostAHundredFrames)
{
    try
    {
        throwWithStack();
    }
    catch (const PumpError& error)
    {
        const VXStackTrace* trace = boost::get_error_info<errinfo_stacktrace>(error);
        ASSERT_NE(trace, nullptr);
        EXPECT_THAT(firstFrame(*trace), HasSubstr("throwWithStack"));
        // The throw site travels with the exception too.
        EXPECT_THAT(boost::diagnostic_information(error), HasSubstr("throwWithStack"));
        EXPECT_NE(boost::get_error_info<boost::throw_line>(error), nullptr);
    }
    try
    {
        throwFromDepth(150);
    }
    catch (const PumpError& error)
    {
        const VXStackTrace* trace = boost::get_error_info<errinfo_stacktrace>(error);
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(trace->size(), 100u);
        EXPECT_THAT(firstFrame(*trace), HasSubstr("throwFromDepth"));
    }
}

TEST_F(VXExceptionTest, AttachingASecondTraceReplacesTheFirst)
{
    PumpError error("twice");
    vx_attach_stacktrace(error);
    const VXStackTrace* first = boost::get_error_info<errinfo_stacktrace>(error);
    ASSERT_NE(first, nullptr);
    const std::string firstText = first->toString();
    // Attached from a deeper stack: the entry is replaced, not added beside the first.
    auto attachDeeper = [&error]() __attribute__((noinline))
    {
        vx_attach_stacktrace(error);
    };
    attachDeeper();
    const VXStackTrace* second = boost::get_error_info<errinfo_stacktrace>(error);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->toString(), firstText);
    const std::string info = boost::diagnostic_information(error);
    const std::string tag = "errinfo_stacktrace_";
    const size_t at = info.find(tag);
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(info.find(tag, at + 1), std::string::npos) << info;
}

TEST_F(VXExceptionTest, FilterLetsTheRuntimesOwnExceptionsThroughAndGuardsOthers)
{
    EXPECT_EQ(msc_exception_filter(VX_CXX_EXCEPTION_CODE, nullptr), 0);
    EXPECT_EQ(msc_exception_filter(0xC0000005u, nullptr), 1);
    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_THAT(mLines[0], HasSubstr("SEH Exception handled (that probably shouldn't be): Code 3765269347\n "
                                     "Stack trace: \n"));
    EXPECT_THAT(mLines[1], HasSubstr("Code 3221225477\n Stack trace: \n"));
    EXPECT_THAT(mLines[1], HasSubstr("msc_exception_filter"));
}

namespace
{
__attribute__((noinline)) bool listStackFromHelper(std::vector<std::string>& lines)
{
    const bool listed = vx_get_stack_trace(lines);
    asm volatile(""); // keeps the call from becoming a tail call
    return listed;
}
} // namespace

TEST_F(VXExceptionTest, StackTraceListsOneLinePerFrame)
{
    std::vector<std::string> lines{"kept"};
    EXPECT_TRUE(listStackFromHelper(lines)); // the listing leaves out itself and its caller
    ASSERT_GT(lines.size(), 1u);
    EXPECT_LE(lines.size(), 33u);
    EXPECT_EQ(lines[0], "kept");
    bool foundTest = false;
    for (const std::string& line : lines)
    {
        foundTest = foundTest || line.find("StackTraceListsOneLinePerFrame") != std::string::npos;
    }
    EXPECT_TRUE(foundTest) << ::testing::PrintToString(lines);
}

class VXExceptionDeathTest : public VXExceptionTest
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VXExceptionTest::SetUp();
        VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
    }
};

namespace
{
void reportAtLevel(int level)
{
    try
    {
        throw std::runtime_error("level test");
    }
    catch (...)
    {
        log_unhandled_exception_(static_cast<VXError::ELevel>(level), __FILE__, __LINE__, "fn", "");
    }
}

void crashOnUnhandled(bool silenced)
{
    if (silenced)
    {
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
    }
    try
    {
        throw std::runtime_error("escaped");
    }
    catch (...)
    {
        VX_CRASH_ON_UNHANDLED_EXCEPTION("coroutine body");
    }
}
} // namespace

TEST_F(VXExceptionDeathTest, LevelsOutsideTheRangeReportAtErrorAndEnd)
{
    EXPECT_DEATH(reportAtLevel(7), " ERROR #VXException# .*level test");
    EXPECT_DEATH(reportAtLevel(-1), " ERROR #VXException# .*level test");
}

TEST_F(VXExceptionDeathTest, FatalReportWithoutContextGoesStraightFromTheFunctionToTheException)
{
    auto fatal = []
    {
        try
        {
            throw std::runtime_error("service thread failed");
        }
        catch (...)
        {
            vx_fatal_unhandled_exception("/src/service.cpp", 12, "serviceLoop", "");
        }
    };
    EXPECT_DEATH(fatal(), " ERROR #VXException# .*service.cpp\\(12\\): Unhandled exception caught in "
                          "serviceLoop:\n.*service thread failed");
}

TEST_F(VXExceptionDeathTest, UnhandledExceptionThatMustCrashEndsTheProcessEvenWhenSilenced)
{
    EXPECT_DEATH(crashOnUnhandled(false), "Unhandled exception caught in .*crashOnUnhandled.*: coroutine body:\n");
    EXPECT_DEATH(crashOnUnhandled(true), "");
}
