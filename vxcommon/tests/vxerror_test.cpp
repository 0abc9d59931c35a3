// Tests of log statements: decisions and their precedence, the log line, recorders, print-once, fatal errors.
#include "vxerror.h"
#include "vxerrorcontrol.h"

#include "vxlinebuffer.h"
#include "vxtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
std::string fixedTime()
{
    return "T";
}

// Collects the lines that reach it.
struct Capture
{
    std::shared_ptr<VXError::GenericRecorder> mRecorder;
    std::vector<std::string> mLines;
    std::vector<VXError::ELevel> mLevels;

    Capture()
    {
        mRecorder = std::make_shared<VXError::GenericRecorder>(
            [this](VXError::ELevel level, const std::string& line)
            {
                mLines.push_back(line);
                mLevels.push_back(level);
            });
    }
};

class VXErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VXError::resetSettings();
        VXError::setTimeFunction(&fixedTime);
        VXError::addRecorder(mCapture.mRecorder);
    }
    void TearDown() override
    {
        // Back to the state before logging start-up, which the other tests rely on.
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_INFO);
        VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
        VXError::setLogLockWait(std::chrono::milliseconds(1000));
    }

    Capture mCapture;
};

} // namespace

// Outside the unnamed namespace so that its class name reads plainly.
class PrecedenceProbe
{
    VX_LOG_CLASS(PrecedenceProbe);

public:
    static bool speak()
    {
        bool logged = false;
        VX_INFOS("ProbeTag") << "probe" << (logged = true, "") << VX_ENDL;
        return logged;
    }
};

namespace
{

const VXError::ELevel ALLOW = VXError::LEVEL_DEBUG;
const VXError::ELevel DENY = VXError::LEVEL_NONE;
} // namespace

TEST_F(VXErrorTest, TagTextListsEveryTagBetweenHashes)
{
    const char* const none[] = {nullptr};
    const char* const two[] = {"A", "B"};
    const char* const withNull[] = {"A", nullptr};
    VXError::CallSite noTags(VXError::LEVEL_INFO, __FILE__, 1, typeid(VXError::NoClassInfo), "f", false, none, 0);
    VXError::CallSite twoTags(VXError::LEVEL_INFO, __FILE__, 2, typeid(VXError::NoClassInfo), "f", false, two, 2);
    VXError::CallSite nullTag(VXError::LEVEL_INFO, __FILE__, 3, typeid(VXError::NoClassInfo), "f", false, withNull, 2);
    EXPECT_EQ(noTags.mTagString, "#");
    EXPECT_EQ(twoTags.mTagString, "#A#B#");
    EXPECT_EQ(nullTag.mTagString, "#A#<NULL>#");
}

TEST_F(VXErrorTest, FunctionTextIsTheQualifiedNameOfTheSignature)
{
    struct Case
    {
        const char* signature;
        const char* name;
    };
    const Case cases[] = {
        {"void VXAppViewer::init(int)", "VXAppViewer::init"},
        {"static std::string VXStringUtilBase<T>::formatNumber(T) [with T = char]",
         "VXStringUtilBase<T>::formatNumber"},
        {"std::map<int, int> Foo::bar() const", "Foo::bar"},
        {"bool Foo::operator()(int) const", "Foo::operator()"},
        {"void* operator new(size_t)", "operator new"},
        {"main()::<lambda()>", "main()::<lambda()>"},
        {"log_subsystem_cleanup", "log_subsystem_cleanup"},
        {"", ""},
    };
    const char* const none[] = {nullptr};
    for (const Case& c : cases)
    {
        VXError::CallSite site(VXError::LEVEL_INFO, __FILE__, 1, typeid(VXError::NoClassInfo), c.signature, false, none,
                               0);
        EXPECT_EQ(site.mFunctionString, c.name) << c.signature;
    }
}

TEST_F(VXErrorTest, FunctionBeatsClassBeatsFileBeatsTagBeatsDefault)
{
    const std::string file = vx_abbreviate_file(__FILE__);
    // Each row sets the deciding table (and every table below it) and leaves the tables above it empty.
    enum Layer
    {
        FUNCTION,
        CLASS,
        FILE,
        TAG,
        DEFAULT
    };
    for (int winner = FUNCTION; winner <= DEFAULT; ++winner)
    {
        for (bool allow : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << "winner " << winner << " allow " << allow);
            VXError::resetSettings();
            const VXError::ELevel mine = allow ? ALLOW : DENY;
            const VXError::ELevel other = allow ? DENY : ALLOW;
            VXError::setDefaultLevel(winner == DEFAULT ? mine : other);
            if (winner <= TAG)
            {
                VXError::setTagLevel("ProbeTag", winner == TAG ? mine : other);
            }
            if (winner <= FILE)
            {
                VXError::setFileLevel(file, winner == FILE ? mine : other);
            }
            if (winner <= CLASS)
            {
                VXError::setClassLevel("PrecedenceProbe", winner == CLASS ? mine : other);
            }
            if (winner == FUNCTION)
            {
                VXError::setFunctionLevel("PrecedenceProbe::speak", mine);
            }
            EXPECT_EQ(PrecedenceProbe::speak(), allow);
        }
    }
}

TEST_F(VXErrorTest, LowestLevelAmongTagsApplies)
{
    VXError::setDefaultLevel(VXError::LEVEL_NONE);
    VXError::setTagLevel("A", VXError::LEVEL_WARN);
    VXError::setTagLevel("B", VXError::LEVEL_DEBUG);
    VX_DEBUGS("A", "B") << "both tags" << VX_ENDL;
    VX_DEBUGS("A") << "only A" << VX_ENDL;
    ASSERT_EQ(mCapture.mLines.size(), 1u);
    EXPECT_THAT(mCapture.mLines[0], HasSubstr("both tags"));
}

TEST_F(VXErrorTest, TagLevelNoneSilencesErrorWithoutEndingTheProcess)
{
    VXError::setTagLevel("Silenced", VXError::LEVEL_NONE);
    VX_ERRS("Silenced") << "never written" << VX_ENDL;
    EXPECT_TRUE(mCapture.mLines.empty());
}

TEST_F(VXErrorTest, ClasslessStatementsAnswerToTheMarkerClassName)
{
    VXError::setDefaultLevel(VXError::LEVEL_NONE);
    VXError::setClassLevel("VXError::NoClassInfo", VXError::LEVEL_DEBUG);
    VX_DEBUGS() << "free statement" << VX_ENDL;
    EXPECT_EQ(mCapture.mLines.size(), 1u);
}

TEST_F(VXErrorTest, ChangingTheDefaultLevelMakesDecidedStatementsDecideAgain)
{
    auto run = [this]
    {
        VX_DEBUGS() << "again" << VX_ENDL;
        return mCapture.mLines.size();
    };
    VXError::setDefaultLevel(VXError::LEVEL_INFO);
    EXPECT_EQ(run(), 0u);
    VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    EXPECT_EQ(run(), 1u);
    VXError::setDefaultLevel(VXError::LEVEL_WARN);
    EXPECT_EQ(run(), 1u);
}

TEST_F(VXErrorTest, LevelNamesDecodeIgnoringCase)
{
    struct Case
    {
        const char* name;
        VXError::ELevel level;
        const char* warning;
    };
    const Case cases[] = {
        {"warn", VXError::LEVEL_WARN, nullptr},
        {"Warn", VXError::LEVEL_WARN, nullptr},
        {"WARN", VXError::LEVEL_WARN, nullptr},
        {"all", VXError::LEVEL_DEBUG, nullptr},
        {"debug", VXError::LEVEL_DEBUG, nullptr},
        {"Info", VXError::LEVEL_INFO, nullptr},
        {"error", VXError::LEVEL_ERROR, nullptr},
        {"none", VXError::LEVEL_NONE, nullptr},
        {"warning", VXError::LEVEL_INFO, "unrecognized logging level: 'WARNING'"},
        {"", VXError::LEVEL_INFO, "unrecognized logging level: ''"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mCapture.mLines.clear();
        EXPECT_EQ(VXError::decodeLevel(c.name), c.level);
        if (c.warning)
        {
            ASSERT_EQ(mCapture.mLines.size(), 1u);
            EXPECT_THAT(mCapture.mLines[0], HasSubstr(" WARNING # "));
            EXPECT_THAT(mCapture.mLines[0], HasSubstr(" VXError::decodeLevel : " + std::string(c.warning)));
        }
        else
        {
            EXPECT_TRUE(mCapture.mLines.empty());
        }
    }
}

TEST(VXErrorTextTest, AbbreviatedPathsStartBelowTheSourceRoot)
{
    EXPECT_EQ(vx_abbreviate_file(__FILE__), "vxcommon/tests/vxerror_test.cpp");
    EXPECT_EQ(vx_abbreviate_file("C:\\elsewhere\\dir\\file.cpp"), "C:/elsewhere/dir/file.cpp");
    EXPECT_EQ(vx_abbreviate_file(""), "");
}

TEST(VXErrorTextTest, EscapingPutsTheMessageOnOneLine)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"plain", "plain"},     {"a\nb", "a\\nb"},
                          {"a\r\nb", "a\\r\\nb"}, {"back\\slash", "back\\\\slash"},
                          {"\\n", "\\\\n"},       {"", ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(vx_escape_log_text(c.in), c.out) << c.in;
    }
}

TEST(VXErrorTextTest, DemangleNamesClasses)
{
    EXPECT_EQ(VXError::Log::demangle("class VXAppViewer"), "VXAppViewer");
    EXPECT_EQ(VXError::Log::demangle("struct Foo::Bar"), "Foo::Bar");
    EXPECT_EQ(VXError::Log::demangle(typeid(VXError::NoClassInfo).name()), "VXError::NoClassInfo");
    EXPECT_EQ(VXError::Log::demangle("!not a type"), "!not a type");
}

TEST(VXErrorTextTest, UtcTimeHasTheLogLineForm)
{
    EXPECT_TRUE(std::regex_match(VXError::utcTime(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST_F(VXErrorTest, LogLineCarriesTimeLevelTagsLocationFunctionAndMessage)
{
    const int line = __LINE__ + 1;
    VX_WARNS("Alpha", "Beta") << "value " << 42 << VX_ENDL;
    ASSERT_EQ(mCapture.mLines.size(), 1u);
    EXPECT_EQ(mCapture.mLines[0], "T WARNING #Alpha#Beta# vxcommon/tests/vxerror_test.cpp(" + std::to_string(line) +
                                      ") VXErrorTest_LogLineCarriesTimeLevelTagsLocationFunctionAndMessage_Test::"
                                      "TestBody : value 42");
    EXPECT_EQ(mCapture.mLevels[0], VXError::LEVEL_WARN);
}

TEST_F(VXErrorTest, UnwantedFieldsLeaveTheirSpaces)
{
    mCapture.mRecorder->setWantsTags(false);
    mCapture.mRecorder->setWantsLocation(false);
    mCapture.mRecorder->setWantsTime(false);
    const char* const tags[] = {"Tag"};
    VXError::CallSite info(VXError::LEVEL_INFO, "/x/file.cpp", 7, typeid(VXError::NoClassInfo), "fn", false, tags, 1);
    VXError::CallSite error(VXError::LEVEL_ERROR, "/x/file.cpp", 8, typeid(VXError::NoClassInfo), "fn", false, tags, 1);
    VXError::writeToRecorders(info, "m");
    // ERROR lines carry the location even for recorders that do not want it.
    VXError::writeToRecorders(error, "m");
    EXPECT_THAT(mCapture.mLines, ElementsAre(" INFO   fn : m", " ERROR  /x/file.cpp(8) fn : m"));
}

TEST_F(VXErrorTest, MultilineOnlyForRecordersThatWantIt)
{
    auto multi = std::make_shared<Capture>();
    multi->mRecorder->setWantsMultiline(true);
    VXError::addRecorder(multi->mRecorder);
    VX_INFOS() << "one\ntwo\\" << VX_ENDL;
    ASSERT_EQ(mCapture.mLines.size(), 1u);
    ASSERT_EQ(multi->mLines.size(), 1u);
    EXPECT_THAT(mCapture.mLines[0], ::testing::EndsWith(" : one\\ntwo\\\\"));
    EXPECT_THAT(multi->mLines[0], ::testing::EndsWith(" : one\ntwo\\"));
    VXError::removeRecorder(multi->mRecorder);
}

TEST_F(VXErrorTest, PrintOnceWritesFirstTenthFiftiethAndEveryHundredth)
{
    for (int i = 0; i < 120; ++i)
    {
        VX_INFOS_ONCE() << "repeated" << VX_ENDL;
    }
    ASSERT_EQ(mCapture.mLines.size(), 4u);
    EXPECT_THAT(mCapture.mLines[0], ::testing::EndsWith(" : ONCE: repeated"));
    EXPECT_THAT(mCapture.mLines[1], ::testing::EndsWith(" : ONCE (10th time seen): repeated"));
    EXPECT_THAT(mCapture.mLines[2], ::testing::EndsWith(" : ONCE (50th time seen): repeated"));
    EXPECT_THAT(mCapture.mLines[3], ::testing::EndsWith(" : ONCE (100th time seen): repeated"));
    for (int i = 120; i < 200; ++i)
    {
        VX_INFOS_ONCE() << "repeated" << VX_ENDL;
    }
    EXPECT_EQ(mCapture.mLines.size(), 5u);
}

TEST_F(VXErrorTest, PrintOnceCountsByMessageText)
{
    VX_WARNS_ONCE() << "shared" << VX_ENDL;
    VX_INFOS_ONCE() << "shared" << VX_ENDL; // another statement, same text: a repetition
    for (int i = 0; i < 2; ++i)
    {
        VX_INFOS_ONCE() << "text " << i << VX_ENDL; // same statement, different texts: each new
    }
    EXPECT_EQ(mCapture.mLines.size(), 3u);
    EXPECT_THAT(mCapture.mLines[1], HasSubstr("ONCE: text 0"));
    EXPECT_THAT(mCapture.mLines[2], HasSubstr("ONCE: text 1"));
}

TEST_F(VXErrorTest, RecorderListAddAndRemove)
{
    const size_t base = VXError::recorderCount();
    VXError::addRecorder(nullptr);
    EXPECT_EQ(VXError::recorderCount(), base);
    VXError::addRecorder(mCapture.mRecorder); // now twice
    VXError::removeRecorder(nullptr);
    EXPECT_EQ(VXError::recorderCount(), base + 1);
    VXError::removeRecorder(mCapture.mRecorder);
    EXPECT_EQ(VXError::recorderCount(), base - 1);

    VXError::logToStderr();
    VXError::logToStderr();
    EXPECT_EQ(VXError::recorderCount(), base);
    EXPECT_TRUE(VXError::findRecorder<VXError::RecordToStderr>());
    EXPECT_TRUE(VXError::removeRecorder<VXError::RecordToStderr>());
    EXPECT_FALSE(VXError::findRecorder<VXError::RecordToStderr>());
}

TEST_F(VXErrorTest, MaskBitsEnableTheBuiltInRecorders)
{
    VXError::RecordToStderr stderrRecorder(false);
    VXError::RecordToWinDebug debugRecorder;
    VXError::setEnabledLogTypesMask(255);
    EXPECT_TRUE(stderrRecorder.enabled());
    EXPECT_TRUE(debugRecorder.enabled());
    VXError::setEnabledLogTypesMask(255 & ~0x04);
    EXPECT_FALSE(stderrRecorder.enabled());
    EXPECT_TRUE(debugRecorder.enabled());
    VXError::setEnabledLogTypesMask(0x04);
    EXPECT_TRUE(stderrRecorder.enabled());
    EXPECT_FALSE(debugRecorder.enabled());
}

namespace
{
struct LineSink : public VXLineBuffer
{
    void addLine(const std::string& line) override { mLines.push_back(line); }
    std::vector<std::string> mLines;
};
} // namespace

TEST_F(VXErrorTest, FixedBufferTakesLinesWithoutTagsOrLocationExceptForErrors)
{
    LineSink sink;
    LineSink other;
    VXError::logToFixedBuffer(&other);
    VXError::logToFixedBuffer(&sink); // replaces the first
    const char* const tags[] = {"Tag"};
    VXError::CallSite info(VXError::LEVEL_INFO, "/x/file.cpp", 7, typeid(VXError::NoClassInfo), "fn", false, tags, 1);
    VXError::CallSite error(VXError::LEVEL_ERROR, "/x/file.cpp", 8, typeid(VXError::NoClassInfo), "fn", false, tags, 1);
    VXError::writeToRecorders(info, "a\nb");
    VXError::writeToRecorders(error, "m");
    VXError::setEnabledLogTypesMask(255 & ~0x08);
    VXError::writeToRecorders(info, "masked");
    EXPECT_THAT(sink.mLines, ElementsAre("T INFO   fn : a\nb", "T ERROR  /x/file.cpp(8) fn : m"));
    EXPECT_TRUE(other.mLines.empty());

    VXError::setEnabledLogTypesMask(255);
    VXError::logToFixedBuffer(nullptr);
    EXPECT_FALSE(VXError::findRecorder<VXError::RecordToFixedBuffer>());
    VXError::writeToRecorders(info, "gone");
    EXPECT_EQ(sink.mLines.size(), 2u);
}

TEST_F(VXErrorTest, StderrColoursLinesByLevelOnlyWhenAsked)
{
    if (std::getenv("VX_ANSI_ERROR_COLOR_CODE") || std::getenv("VX_ANSI_WARN_COLOR_CODE") ||
        std::getenv("VX_ANSI_DEBUG_COLOR_CODE"))
    {
        GTEST_SKIP() << "colour codes overridden in the environment";
    }
    VXError::RecordToStderr coloured(true);
    VXError::RecordToStderr plain(false);
    ::testing::internal::CaptureStderr();
    coloured.recordMessage(VXError::LEVEL_ERROR, "e");
    coloured.recordMessage(VXError::LEVEL_WARN, "w");
    coloured.recordMessage(VXError::LEVEL_INFO, "i");
    coloured.recordMessage(VXError::LEVEL_DEBUG, "d");
    plain.recordMessage(VXError::LEVEL_WARN, "p");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\033[38;5;160me\n\033[0m"
                                                        "\033[38;5;33mw\n\033[0m"
                                                        "\033[38;5;177mi\n\033[0m"
                                                        "\033[38;5;177md\n\033[0m"
                                                        "p\n");
}

TEST_F(VXErrorTest, DebuggerRecorderIsSilentWithoutADebugger)
{
    const std::string status = vxtest::readFile("/proc/self/status");
    if (status.find("TracerPid:\t0\n") == std::string::npos)
    {
        GTEST_SKIP() << "running under a debugger";
    }
    VXError::RecordToWinDebug debugger;
    EXPECT_FALSE(debugger.wantsTags());
    EXPECT_FALSE(debugger.wantsLocation());
    ::testing::internal::CaptureStderr();
    debugger.recordMessage(VXError::LEVEL_WARN, "not shown");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(VXErrorTest, LogToFileAppendsLinesAndCanBeRemoved)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("viewer.log");
    vxtest::writeFile(path, "earlier\n");
    VXError::logToFile(path);
    EXPECT_EQ(VXError::logFileName(), path);
    VX_INFOS("File") << "first\nsecond" << VX_ENDL;
    VXError::setEnabledLogTypesMask(0); // the mask never silences the file
    VX_WARNS() << "third" << VX_ENDL;
    const std::string text = vxtest::readFile(path);
    EXPECT_THAT(text, ::testing::StartsWith("earlier\nT INFO #File# vxcommon/tests/vxerror_test.cpp("));
    EXPECT_THAT(text, HasSubstr(" : first\nsecond\n")); // the file takes messages unchanged
    EXPECT_THAT(text, ::testing::EndsWith(" : third\n"));

    VXError::logToFile("");
    EXPECT_EQ(VXError::logFileName(), "");
    VX_INFOS() << "not in the file" << VX_ENDL;
    EXPECT_THAT(vxtest::readFile(path), ::testing::Not(HasSubstr("not in the file")));
}

TEST_F(VXErrorTest, LogFileThatCannotBeOpenedIsReported)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("missing-folder/viewer.log");
    VXError::logToFile(path);
    EXPECT_EQ(VXError::logFileName(), "");
    EXPECT_FALSE(VXError::findRecorder<VXError::RecordToFile>());
    ASSERT_EQ(mCapture.mLines.size(), 1u);
    EXPECT_THAT(mCapture.mLines[0], HasSubstr("T INFO # "));
    EXPECT_THAT(mCapture.mLines[0], HasSubstr("RecordToFile::RecordToFile : Error setting log file to " + path));
}

TEST_F(VXErrorTest, RecorderThatLogsReentersBeforeTheOuterLineGoesOn)
{
    std::vector<std::string> order;
    bool inside = false;
    auto first = std::make_shared<VXError::GenericRecorder>(
        [&](VXError::ELevel, const std::string& line)
        {
            order.push_back("first:" + line.substr(line.rfind(": ") + 2));
            if (!inside)
            {
                inside = true;
                VX_INFOS() << "inner" << VX_ENDL;
            }
        });
    auto second =
        std::make_shared<VXError::GenericRecorder>([&](VXError::ELevel, const std::string& line)
                                                   { order.push_back("second:" + line.substr(line.rfind(": ") + 2)); });
    VXError::removeRecorder(mCapture.mRecorder);
    VXError::addRecorder(first);
    VXError::addRecorder(second);
    VX_INFOS() << "outer" << VX_ENDL;
    EXPECT_THAT(order, ElementsAre("first:outer", "first:inner", "second:inner", "second:outer"));
}

TEST_F(VXErrorTest, FirstExecutionWhileAnotherThreadHoldsTheLogLockStaysUndecided)
{
    std::mutex mutex;
    std::condition_variable cond;
    bool holding = false;
    bool release = false;
    auto blocker = std::make_shared<VXError::GenericRecorder>(
        [&](VXError::ELevel, const std::string& line)
        {
            if (line.find("hold") == std::string::npos)
            {
                return;
            }
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            cond.notify_all();
            cond.wait(lock, [&] { return release; });
        });
    VXError::addRecorder(blocker);
    std::thread holder([] { VX_INFOS() << "hold" << VX_ENDL; });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [&] { return holding; });
    }
    VXError::setLogLockWait(std::chrono::milliseconds(20));
    static const char* const noTags[] = {nullptr};
    VXError::CallSite site(VXError::LEVEL_INFO, __FILE__, __LINE__, typeid(VXError::NoClassInfo), "f", false, noTags,
                           0);
    EXPECT_FALSE(VXError::Log::shouldLog(site));
    EXPECT_FALSE(site.mCached.load());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cond.notify_all();
    holder.join();
    EXPECT_TRUE(VXError::Log::shouldLog(site));
    EXPECT_TRUE(site.mCached.load());
}

TEST_F(VXErrorTest, ContendedStatementsAreAllWritten)
{
    std::atomic<int> count{0};
    VXError::addRecorder(
        std::make_shared<VXError::GenericRecorder>([&](VXError::ELevel, const std::string&) { count.fetch_add(1); }));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                {
                    VX_INFOS("Contended") << "line " << i << VX_ENDL;
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(count.load(), 800);
}

TEST_F(VXErrorTest, CallStackMarkersPrintNewestFirstAndEmptyTheBuffer)
{
    VXError::VXCallStacks::clear();
    VXError::VXCallStacks::print();
    EXPECT_TRUE(mCapture.mLines.empty()); // an empty buffer prints not even the banners

    VXError::VXCallStacks::push("VXPipeline::postSort", 3788);
    VXError::VXCallStacks::push("second", 2);
    VXError::VXCallStacks::print();
    ASSERT_EQ(mCapture.mLines.size(), 4u);
    EXPECT_THAT(mCapture.mLines[0], ::testing::EndsWith(" :  ************* PRINT OUT VX CALL STACKS ************* "));
    EXPECT_THAT(mCapture.mLines[1], ::testing::EndsWith(" : second line 2 "));
    EXPECT_THAT(mCapture.mLines[2], ::testing::EndsWith(" : VXPipeline::postSort line 3788 "));
    EXPECT_THAT(mCapture.mLines[3], ::testing::EndsWith(" :  *************** END OF VX CALL STACKS *************** "));
    EXPECT_THAT(mCapture.mLines[1], HasSubstr(" VXError::VXCallStacks::print : "));

    mCapture.mLines.clear();
    VXError::VXCallStacks::print();
    EXPECT_TRUE(mCapture.mLines.empty());
}

TEST_F(VXErrorTest, CallStackBufferEmptiesWhenFull)
{
    VXError::VXCallStacks::clear();
    for (int i = 1; i <= 513; ++i)
    {
        VXError::VXCallStacks::push("f", i);
    }
    VXError::VXCallStacks::print();
    ASSERT_EQ(mCapture.mLines.size(), 3u);
    EXPECT_THAT(mCapture.mLines[1], ::testing::EndsWith(" : f line 513 "));
}

TEST_F(VXErrorTest, UserWarningsReachTheInstalledHandler)
{
    struct Call
    {
        std::string title, message;
        int code;
    };
    std::vector<Call> calls;
    VXError::setUserWarningHandler(nullptr);
    VXError::showUserWarning("nobody listens", -1);
    VXError::setUserWarningHandler(
        [&](const std::string& title, const std::string& message, int code) {
            calls.push_back({title, message, code});
        });
    VXError::setOutOfMemoryStrings("", "");
    VXError::showOutOfMemoryWarning(); // silent until its texts are stored
    VXError::showUserWarning("pixel format", VXError::USER_WARNING_GRAPHICS);
    VXError::setOutOfMemoryStrings("Out of memory", "Close something");
    VXError::showOutOfMemoryWarning();
    VXError::showMissingFilesWarning();
    VXError::setUserWarningHandler(nullptr);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, "");
    EXPECT_EQ(calls[0].message, "pixel format");
    EXPECT_EQ(calls[0].code, 3);
    EXPECT_EQ(calls[1].title, "Out of memory");
    EXPECT_EQ(calls[1].message, "Close something");
    EXPECT_EQ(calls[1].code, 1);
    EXPECT_EQ(calls[2].title, "Missing Files");
    EXPECT_THAT(calls[2].message, ::testing::StartsWith("Orrelis couldn't access some of the files it needs and will "
                                                        "be closed.\n\nPlease reinstall viewer from "));
    EXPECT_THAT(calls[2].message, ::testing::EndsWith(" if issue persists after reinstall."));
    EXPECT_EQ(calls[2].code, 2);
}

class VXErrorDeathTest : public VXErrorTest
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VXErrorTest::SetUp();
        VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
    }
};

namespace
{
void fatalWithFunction()
{
    VXError::setFatalFunction([](const std::string& message)
                              { std::fprintf(stderr, "fatal function saw <%s>\n", message.c_str()); });
    VX_ERRS("Fatal") << "it broke" << VX_ENDL;
}

void fatalWithReturningFunction()
{
    VXError::setFatalFunction([](const std::string&) {});
    VX_ERRS() << "still fatal" << VX_ENDL;
}

// The repetition of a print-once message is not written, but an ERROR statement still ends the process.
void fatalRepetition()
{
    VXError::setFatalFunction([](const std::string& message)
                              { std::fprintf(stderr, "fatal function saw <%s>\n", message.c_str()); });
    {
        std::ostringstream first;
        first << "once only";
        static const char* const none[] = {nullptr};
        static VXError::CallSite warn(VXError::LEVEL_WARN, __FILE__, __LINE__, typeid(VXError::NoClassInfo), "f", true,
                                      none, 0);
        VXError::Log::flush(first, warn);
    }
    std::ostringstream again;
    again << "once only";
    static const char* const none[] = {nullptr};
    static VXError::CallSite error(VXError::LEVEL_ERROR, __FILE__, __LINE__, typeid(VXError::NoClassInfo), "f", true,
                                   none, 0);
    VXError::Log::flush(again, error);
    std::fprintf(stderr, "still running\n");
}

void spaceInTag()
{
    VX_INFOS("bad tag") << "x" << VX_ENDL;
}
} // namespace

TEST_F(VXErrorDeathTest, ErrorStatementWritesItsLineRunsTheFatalFunctionAndAborts)
{
    EXPECT_DEATH(fatalWithFunction(),
                 "T ERROR #Fatal# vxcommon/tests/vxerror_test.cpp\\([0-9]+\\) .*fatalWithFunction : it "
                 "broke\nfatal function saw <it broke>");
}

TEST_F(VXErrorDeathTest, FatalFunctionThatReturnsDoesNotSaveTheProcess)
{
    EXPECT_DEATH(fatalWithReturningFunction(), "still fatal");
}

TEST_F(VXErrorDeathTest, UnwrittenPrintOnceRepetitionAtErrorStillEnds)
{
    EXPECT_EXIT(fatalRepetition(), ::testing::KilledBySignal(SIGABRT), "ONCE: once only\n$");
}

TEST_F(VXErrorDeathTest, FailedAssertionIsFatal)
{
    const int answer = 41;
    EXPECT_DEATH(vx_assert(answer == 42), "ASSERT \\(answer == 42\\)");
    vx_assert(answer == 41);
}

TEST_F(VXErrorDeathTest, SpaceInATagIsFatal)
{
    EXPECT_DEATH(spaceInTag(), "Space is not allowed in a log tag at vxcommon/tests/");
}
