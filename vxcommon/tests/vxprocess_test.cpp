// Tests of child processes and their pipes: launch, polling, exit notices, kill, shut-down and pipe buffers.
#include "vxprocess.h"

#include "vxevents.h"
#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxsdparam.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <istream>
#include <ostream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
// Posts on "mainloop" as the main loop would, until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    VXEventPump& mainloop = VXEventPumps::getInstance()->getOrCreate("mainloop");
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        mainloop.post(VXSD());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Collects the events of one pump.
struct EventLog
{
    explicit EventLog(VXEventPump& pump)
        : mConnection(pump.listen("",
                                  [this](const VXSD& event)
                                  {
                                      mEvents.push_back(event);
                                      return false;
                                  }))
    {
    }
    std::vector<VXSD> mEvents;
    boost::signals2::scoped_connection mConnection;
};

VXProcess::Params shellParams(const std::string& script, bool pipes = true)
{
    VXProcess::Params params;
    params.executable = "/bin/sh";
    params.args.add(std::string("-c"));
    params.args.add(std::string(script));
    params.desc = "sh";
    if (pipes)
    {
        for (int i = 0; i < 3; ++i)
        {
            params.files.add(VXProcess::FileParam("pipe"));
        }
    }
    return params;
}

bool pidAlive(int pid)
{
    // A zombie still answers kill(0): look at its state instead.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}
} // namespace

TEST(VXProcessTest, NamesAndStatusTexts)
{
    EXPECT_EQ(VXProcess::getPipeName(0), "stdin");
    EXPECT_EQ(VXProcess::getPipeName(2), "stderr");
    EXPECT_EQ(VXProcess::getPipeName(7), "file slot 7");
    EXPECT_EQ(VXProcess::getPipeName(-1), "file slot -1");

    const struct
    {
        const char* path;
        const char* base;
    } bases[] = {{"a/b/c", "c"}, {"tools\\x.exe", "x.exe"}, {"plain", "plain"}, {"dir/", ""}};
    for (const auto& c : bases)
    {
        EXPECT_EQ(VXProcess::basename(c.path), c.base) << c.path;
    }

    const struct
    {
        int32_t state;
        int32_t data;
        const char* text;
    } statuses[] = {{VXProcess::UNSTARTED, 0, "d: not started"},
                    {VXProcess::RUNNING, 0, "d: running"},
                    {VXProcess::EXITED, -1, "d: exited with code -1"},
                    {VXProcess::KILLED, 9, "d: killed by signal 9"},
                    {17, 0, "d: unknown state"}};
    for (const auto& c : statuses)
    {
        EXPECT_EQ(VXProcess::getStatusString("d", VXProcess::Status{c.state, c.data}), c.text);
    }
}

TEST(VXProcessTest, ParamsPrintAsQuotedCommandLine)
{
    VXProcess::Params params;
    params.cwd = "/My Dir";
    params.executable = "app";
    params.args.add(std::string("a b"));
    params.args.add(std::string("x"));
    params.args.add(std::string("say \"hi\""));
    params.args.add(std::string("\"kept as is\""));
    params.args.add(std::string("back\\slash"));
    std::ostringstream out;
    out << params;
    EXPECT_EQ(out.str(), "cd \"/My Dir\": app \"a b\" x \"say \\\"hi\\\"\" \"kept as is\" back\\slash");
}

TEST(VXProcessTest, ChildOutputAndExitCodeArriveBeforePollingStops)
{
    VXEventStream ended("VXProcessTestEnd", true);
    EventLog notices(ended);
    VXProcess::Params params = shellParams("printf hello; printf oops >&2; exit 3");
    params.postend = ended.getName();
    std::shared_ptr<VXProcess> process = VXProcess::create(params);
    ASSERT_TRUE(process);
    EXPECT_TRUE(process->isRunning());
    EXPECT_NE(process->getProcessID(), 0u);
    EventLog outEvents(process->getReadPipe(VXProcess::STDOUT).getPump());

    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return !notices.mEvents.empty() && process->getReadPipe(VXProcess::STDOUT).isEOF() &&
                   process->getReadPipe(VXProcess::STDERR).isEOF();
        }));
    const VXSD& notice = notices.mEvents.front();
    EXPECT_EQ(notice["state"].asInteger(), VXProcess::EXITED);
    EXPECT_EQ(notice["data"].asInteger(), 3);
    EXPECT_EQ(notice["desc"].asString(), "sh");
    EXPECT_EQ(notice["string"].asString(), "sh: exited with code 3");
    EXPECT_EQ(notice["id"].asInteger(), int32_t(process->getProcessID()));
    EXPECT_FALSE(process->isRunning());

    EXPECT_EQ(process->getReadPipe(VXProcess::STDOUT).read(100), "hello");
    EXPECT_EQ(process->getReadPipe(VXProcess::STDERR).peek(), "oops");
    ASSERT_FALSE(outEvents.mEvents.empty());
    const VXSD& last = outEvents.mEvents.back();
    EXPECT_TRUE(last["eof"].asBoolean());
    EXPECT_FALSE(last["exhst"].asBoolean());
    EXPECT_EQ(last["name"].asString(), "stdout");
    EXPECT_EQ(last["slot"].asInteger(), 1);
    EXPECT_EQ(last["desc"].asString(), "sh stdout");
    EXPECT_EQ(last["data"].asString(), "");
}

TEST(VXProcessTest, LargeOutputComesInBoundedReadsAndEventsCarryTheLimit)
{
    std::shared_ptr<VXProcess> process = VXProcess::create(shellParams("head -c 10000 /dev/zero | tr '\\0' x"));
    ASSERT_TRUE(process);
    VXProcess::ReadPipe& out = process->getReadPipe(VXProcess::STDOUT);
    out.setLimit(20);
    EXPECT_EQ(out.getLimit(), 20u);
    EventLog events(out.getPump());
    ASSERT_TRUE(pumpUntil([&] { return out.isEOF(); }));
    EXPECT_EQ(out.size(), 10000u);
    ASSERT_GE(events.mEvents.size(), 3u);
    int32_t previous = 0;
    for (const VXSD& event : events.mEvents)
    {
        EXPECT_GE(event["len"].asInteger(), previous);
        EXPECT_LE(event["len"].asInteger() - previous, 4096);
        previous = event["len"].asInteger();
        EXPECT_EQ(event["data"].asString(), std::string(20, 'x'));
    }
    EXPECT_EQ(previous, 10000);
}

TEST(VXProcessTest, SilentChildPostsOneEndOfFileEvent)
{
    std::shared_ptr<VXProcess> process = VXProcess::create(shellParams("exit 0"));
    ASSERT_TRUE(process);
    EventLog events(process->getReadPipe(VXProcess::STDOUT).getPump());
    ASSERT_TRUE(pumpUntil([&] { return process->getReadPipe(VXProcess::STDOUT).isEOF(); }));
    ASSERT_EQ(events.mEvents.size(), 1u);
    EXPECT_TRUE(events.mEvents[0]["eof"].asBoolean());
    EXPECT_EQ(events.mEvents[0]["len"].asInteger(), 0);
}

TEST(VXProcessTest, InputWrittenDuringAFrameReachesTheChild)
{
    std::shared_ptr<VXProcess> process = VXProcess::create(shellParams("exec cat"));
    ASSERT_TRUE(process);
    VXProcess::WritePipe& in = process->getWritePipe();
    in.get_ostream() << "first ";
    in.get_ostream() << "second\n";
    EXPECT_EQ(in.size(), 13u);
    VXProcess::ReadPipe& out = process->getReadPipe(VXProcess::STDOUT);
    ASSERT_TRUE(pumpUntil([&] { return out.find('\n') != VXProcess::npos; }));
    EXPECT_EQ(out.getline(), "first second");
    EXPECT_EQ(in.size(), 0u);
}

TEST(VXProcessTest, PipeAccessorsRefuseSlotsWithoutAPipe)
{
    std::shared_ptr<VXProcess> bare = VXProcess::create(shellParams("exit 0", false));
    VXProcess::Params outOnly = shellParams("exit 0", false);
    outOnly.files.add(VXProcess::FileParam());
    outOnly.files.add(VXProcess::FileParam("pipe"));
    std::shared_ptr<VXProcess> piped = VXProcess::create(outOnly);
    ASSERT_TRUE(bare && piped);

    const struct
    {
        VXProcess* process;
        bool read;
        int slot;
        const char* text;
    } cases[] = {
        {bare.get(), true, 1, "sh: stdout is not a monitored pipe"},
        {bare.get(), true, 2, "sh: stderr is not a monitored pipe"},
        {bare.get(), true, 0, "sh: ReadPipe is invalid for stdin"},
        {bare.get(), true, 5, "sh: no slot 5"},
        {bare.get(), false, 0, "sh: stdin is not a monitored pipe"},
        {bare.get(), false, 2, "sh: stderr is not a monitored pipe"},
        {piped.get(), false, 1, "sh: stdout is a ReadPipe, not a WritePipe"},
        {piped.get(), false, 3, "sh: no slot 3"},
    };
    for (const auto& c : cases)
    {
        try
        {
            if (c.read)
            {
                c.process->getReadPipe(VXProcess::FileSlot(c.slot));
            }
            else
            {
                c.process->getWritePipe(VXProcess::FileSlot(c.slot));
            }
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const VXProcess::NoPipe& err)
        {
            EXPECT_EQ(std::string(err.what()), c.text);
        }
    }
    EXPECT_NO_THROW(piped->getReadPipe(VXProcess::STDOUT));
}

TEST(VXProcessTest, FailedLaunchesReturnNullAndPostTheReason)
{
    VXEventStream ended("VXProcessTestFail", true);
    EventLog notices(ended);

    VXProcess::Params tooManyFiles = shellParams("exit 0");
    tooManyFiles.files.add(VXProcess::FileParam());
    VXProcess::Params fileType = shellParams("exit 0", false);
    fileType.files.add(VXProcess::FileParam());
    fileType.files.add(VXProcess::FileParam("file", "out.txt"));
    VXProcess::Params missing;
    missing.executable = "/nonexistent/dir/prog";
    VXProcess::Params noExecutable;
    noExecutable.desc = "nothing";
    VXProcess::Params badCwd = shellParams("exit 0", false);
    badCwd.cwd = "/nonexistent/dir";

    const struct
    {
        VXProcess::Params* params;
        const char* desc;
        const char* text;
    } cases[] = {
        {&tooManyFiles, "sh", "not launched: failed parameter validation\n"},
        {&fileType, "sh", "unsupported FileParam type 'file' for stdout"},
        {&missing, "prog", "failed to create process: failed to launch /nonexistent/dir/prog: "},
        {&noExecutable, "nothing", "not launched: failed parameter validation\n"},
        {&badCwd, "sh", "failed to create process: failed to launch /bin/sh: "},
    };
    for (const auto& c : cases)
    {
        notices.mEvents.clear();
        c.params->postend = ended.getName();
        vxtest::LogCapture log;
        EXPECT_FALSE(VXProcess::create(*c.params)) << c.text;
        ASSERT_EQ(notices.mEvents.size(), 1u) << c.text;
        const VXSD& notice = notices.mEvents[0];
        EXPECT_EQ(notice["string"].asString().substr(0, strlen(c.text)), c.text);
        EXPECT_EQ(notice["desc"].asString(), c.desc);
        EXPECT_EQ(notice["state"].asInteger(), VXProcess::UNSTARTED);
        EXPECT_FALSE(notice.has("id"));
        EXPECT_FALSE(notice.has("data"));
        EXPECT_TRUE(log.contains("Failed to create process: ")) << c.text;
    }
}

TEST(VXProcessTest, BareNameIsFoundOnThePath)
{
    VXProcess::Params params;
    params.executable = "sh";
    params.args.add(std::string("-c"));
    params.args.add(std::string("printf found"));
    params.files.add(VXProcess::FileParam());
    params.files.add(VXProcess::FileParam("pipe"));
    std::shared_ptr<VXProcess> process = VXProcess::create(params);
    ASSERT_TRUE(process);
    ASSERT_TRUE(pumpUntil([&] { return process->getReadPipe(VXProcess::STDOUT).isEOF(); }));
    EXPECT_EQ(process->getReadPipe(VXProcess::STDOUT).peek(), "found");
}

TEST(VXProcessTest, KillIsSeenByALaterPoll)
{
    std::shared_ptr<VXProcess> process = VXProcess::create(shellParams("exec sleep 30"));
    ASSERT_TRUE(process);
    EXPECT_FALSE(process->kill("test"));
    EXPECT_TRUE(process->isRunning());
    ASSERT_TRUE(pumpUntil([&] { return !process->isRunning(); }));
    EXPECT_EQ(process->getStatus().mState, VXProcess::KILLED);
    EXPECT_EQ(process->getStatus().mData, SIGKILL);
    EXPECT_TRUE(process->kill("again"));
    EXPECT_TRUE(VXProcess::kill(std::shared_ptr<VXProcess>(), "nobody"));
}

TEST(VXProcessTest, KillReachesWhatTheChildStarted)
{
    // The shell forks a sleeper and waits: killing the child must not leave the sleeper behind.
    std::shared_ptr<VXProcess> process = VXProcess::create(shellParams("sleep 30 & echo $!; wait"));
    ASSERT_TRUE(process);
    VXProcess::ReadPipe& out = process->getReadPipe(VXProcess::STDOUT);
    ASSERT_TRUE(pumpUntil([&] { return out.find('\n') != VXProcess::npos; }));
    const int grandchild = std::stoi(out.getline());
    process->kill("test");
    ASSERT_TRUE(pumpUntil([&] { return !process->isRunning(); }));
    EXPECT_TRUE(pumpUntil([&] { return !pidAlive(grandchild); }, 5.0));
}

TEST(VXProcessTest, DestructionEndsAttachedChildrenAndLeavesOthersRunning)
{
    const struct
    {
        bool autokill;
        bool giveAttached;
        bool attached;
        bool survives;
        const char* log;
    } cases[] = {
        {true, false, false, false, "Terminating child process sh"},
        {false, false, false, true, "Not terminating sh (attached=0, autokill=0)"},
        {true, true, false, true, "Not terminating sh (attached=0, autokill=1)"},
    };
    for (const auto& c : cases)
    {
        VXProcess::Params params = shellParams("exec sleep 30", false);
        params.autokill = c.autokill;
        if (c.giveAttached)
        {
            params.attached = c.attached;
        }
        vxtest::LogCapture log;
        std::shared_ptr<VXProcess> process = VXProcess::create(params);
        ASSERT_TRUE(process);
        const int pid = int(process->getProcessID());
        const auto start = std::chrono::steady_clock::now();
        process.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_TRUE(log.contains(c.log)) << c.log;
        EXPECT_EQ(pidAlive(pid), c.survives) << c.log;
        if (c.survives)
        {
            ::kill(pid, SIGKILL);
        }
    }
}

TEST(VXProcessTest, AutokillChildDiesWithItsLauncher)
{
    // The parent-death signal follows the launching thread: a thread that ends stands in for this program.
    std::shared_ptr<VXProcess> process;
    VXProcess::Params params = shellParams("exec sleep 30", false);
    params.attached = false;
    std::thread launcher([&] { process = VXProcess::create(params); });
    launcher.join();
    ASSERT_TRUE(process);
    ASSERT_TRUE(pumpUntil([&] { return !process->isRunning(); }, 5.0));
    EXPECT_EQ(process->getStatus().mState, VXProcess::KILLED);
}

TEST(VXProcessTest, DestroyingWithAPendingReadIsQuiet)
{
    std::shared_ptr<VXProcess> process = VXProcess::create(shellParams("exec sleep 30"));
    ASSERT_TRUE(process);
    EventLog events(process->getReadPipe(VXProcess::STDOUT).getPump());
    vxtest::LogCapture log;
    events.mConnection.disconnect();
    process.reset();
    EXPECT_FALSE(log.contains("WARNING"));
    EXPECT_TRUE(events.mEvents.empty());
}

// Buffer operations, through a pipe fed by hand.
TEST(VXProcessPipeTest, BufferReadsPeeksAndFinds)
{
    std::unique_ptr<VXProcess::MemoryReadPipe> pipe = VXProcess::createMemoryReadPipe("mem");
    pipe->feed("abc\r\ndef");
    EXPECT_EQ(pipe->size(), 8u);

    const struct
    {
        size_t offset;
        size_t len;
        const char* text;
    } peeks[] = {{0, VXProcess::npos, "abc\r\ndef"},
                 {5, 2, "de"},
                 {6, VXProcess::npos, "ef"},
                 {20, 3, ""},
                 {7, 100, "f"},
                 {0, 0, ""}};
    for (const auto& c : peeks)
    {
        EXPECT_EQ(pipe->peek(c.offset, c.len), c.text) << c.offset << "," << c.len;
    }

    const struct
    {
        std::string what;
        size_t offset;
        size_t found;
    } finds[] = {{"d", 0, 5},
                 {"d", 6, VXProcess::npos},
                 {"\r\n", 0, 3},
                 {"ef", 0, 6},
                 {"", 2, 2},
                 {"", 8, VXProcess::npos},
                 {"f", 8, VXProcess::npos},
                 {"abc", 9, VXProcess::npos},
                 {"zz", 0, VXProcess::npos}};
    for (const auto& c : finds)
    {
        EXPECT_EQ(pipe->find(c.what, c.offset), c.found) << "'" << c.what << "' from " << c.offset;
    }
    EXPECT_EQ(pipe->find('c'), 2u);

    EXPECT_EQ(pipe->getline(), "abc");
    EXPECT_EQ(pipe->size(), 3u);
    EXPECT_EQ(pipe->read(0), "");
    EXPECT_EQ(pipe->read(2), "de");
    // Without a line feed the rest comes back whole.
    EXPECT_EQ(pipe->getline(), "f");
    EXPECT_EQ(pipe->size(), 0u);

    // Bytes arriving after the stream ran dry are readable again.
    pipe->feed("12:x");
    uint64_t number = 0;
    char colon = 0;
    pipe->get_istream() >> number >> colon;
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(colon, ':');
    EXPECT_EQ(pipe->read(10), "x");
}

TEST(VXProcessPipeTest, LongStreamsStayIntactAsConsumedSpaceIsReclaimed)
{
    std::unique_ptr<VXProcess::MemoryReadPipe> pipe = VXProcess::createMemoryReadPipe("mem");
    const std::string chunk(1000, 'y');
    for (int i = 0; i < 2000; ++i)
    {
        pipe->feed(chunk);
        ASSERT_EQ(pipe->read(1000), chunk);
    }
    pipe->feed("tail");
    EXPECT_EQ(pipe->peek(), "tail");
}
