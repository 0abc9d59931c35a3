// Tests of the child-program protocol: framing, delivery, replies, protocol errors and shut-down, with a real
// child written to a temporary folder.
#include "vxleap.h"

#include "vxevents.h"
#include "vxleaplistener.h"
#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

namespace
{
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

// The child: logs its first message, then writes each line of its script file raw to its output (a literal
// backslash-n becomes a line feed), where "@COMMAND" and "@REPLY" stand for the pump names it was given; "@WAIT"
// logs the next message it receives and "@ERR" writes to its standard error. With a third argument it then
// waits for the end of its input.
const char* const sChild = R"PY(
import sys
def read_msg():
    n = b''
    while True:
        c = sys.stdin.buffer.read(1)
        if not c:
            return None
        if c == b':':
            break
        n += c
    return sys.stdin.buffer.read(int(n))
first = read_msg()
text = first.decode('latin-1')
# the binary form holds the names as length-prefixed strings; find the two 36-character ids
import re
ids = re.findall(r'[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}', text)
command, reply = ids[0], ids[1]
log = open(sys.argv[2], 'wb')
log.write(first + b'\n====\n')
log.flush()
for line in open(sys.argv[1], 'rb').read().split(b'\n'):
    if line == b'@WAIT':
        m = read_msg()
        log.write((m or b'<eof>') + b'\n====\n')
        log.flush()
        continue
    if line == b'@ERR':
        sys.stderr.write('warn a\r\nb')
        sys.stderr.flush()
        continue
    line = line.replace(b'@COMMAND', command.encode()).replace(b'@REPLY', reply.encode())
    line = line.replace(b'\\n', b'\n')
    sys.stdout.buffer.write(line)
    sys.stdout.buffer.flush()
if len(sys.argv) > 3:
    sys.stdin.buffer.read()
)PY";

std::string frame(const std::string& body)
{
    return std::to_string(body.size()) + ":" + body;
}

struct LeapRun
{
    vxtest::TempDir dir;
    std::string logPath = dir.file("received.log");

    VXLeap* start(const std::string& script, bool waitForEOF = false)
    {
        vxtest::writeFile(dir.file("child.py"), sChild);
        vxtest::writeFile(dir.file("script.txt"), script);
        std::vector<std::string> command{"python3", dir.file("child.py"), dir.file("script.txt"), logPath};
        if (waitForEOF)
        {
            command.push_back("hold");
        }
        return VXLeap::create("", command, true);
    }
    std::string received() const { return vxtest::readFile(logPath); }
};

struct Collector
{
    explicit Collector(const std::string& pump)
        : mConnection(VXEventPumps::getInstance()->getOrCreate(pump).listen("",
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
} // namespace

TEST(VXLeapTest, MessagesFromTheChildReachTheirPumpsInOrder)
{
    ASSERT_TRUE(vxtest::haveProgram("python3"));
    Collector target("leaptest.target");
    const std::string one = "{'pump':'leaptest.target','data':i1}";
    const std::string two = "{'pump':'leaptest.target','data':'two'}";
    // A leading line feed, two messages in one write, a body longer than its value.
    const std::string three = "{'pump':'leaptest.target','data':i3}";
    LeapRun run;
    const size_t before = VXLeap::instanceCount();
    ASSERT_TRUE(run.start("\\n" + frame(one) + frame(two) + "\n" + std::to_string(three.size() + 2) + ":" + three +
                          "  " + frame(two)));
    EXPECT_EQ(VXLeap::instanceCount(), before + 1);
    ASSERT_TRUE(pumpUntil([&] { return VXLeap::instanceCount() == before; }));
    ASSERT_EQ(target.mEvents.size(), 4u);
    EXPECT_EQ(target.mEvents[0].asInteger(), 1);
    EXPECT_EQ(target.mEvents[1].asString(), "two");
    EXPECT_EQ(target.mEvents[2].asInteger(), 3);
    EXPECT_EQ(target.mEvents[3].asString(), "two");

    // The first message names the reply pump and the command pump, in the binary form with its header.
    const std::string received = run.received();
    EXPECT_EQ(received.rfind("<? VXSD/Binary ?>\n", 0), 0u);
}

TEST(VXLeapTest, ListenerRequestsAreAnsweredOnTheReplyPump)
{
    LeapRun run;
    const std::string ping = "{'pump':'@COMMAND','data':{'op':'ping','reply':'@REPLY','reqid':i7}}";
    const std::string listen =
        "{'pump':'@COMMAND','data':{'op':'listen','source':'leaptest.source','listener':'child','reply':'@REPLY'}}";
    const std::string bogus = "{'pump':'@COMMAND','data':{'op':'nosuch','reply':'@REPLY'}}";
    ASSERT_TRUE(run.start(
        frame(ping) + "\n@WAIT\n" + frame(listen) + "\n@WAIT\n" + frame(bogus) + "\n@WAIT\n" + "@WAIT\n", true));
    ASSERT_TRUE(pumpUntil([&] { return run.received().find("nosuch") != std::string::npos; }));
    VXEventPumps::getInstance()->getOrCreate("leaptest.source").post(VXSD("relayed"));
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            const std::string text = run.received();
            size_t count = 0;
            for (size_t pos = text.find("===="); pos != std::string::npos; pos = text.find("====", pos + 1))
            {
                ++count;
            }
            return count >= 5;
        }));
    const std::string received = run.received();
    EXPECT_NE(received.find("reqid"), std::string::npos);
    EXPECT_NE(received.find("status"), std::string::npos);
    EXPECT_NE(received.find("relayed"), std::string::npos);
    EXPECT_NE(received.find("leaptest.source"), std::string::npos);
    VXLeap::deleteAll();
    EXPECT_EQ(VXLeap::instanceCount(), 0u);
}

TEST(VXLeapTest, MalformedFramesKillTheChildWithAWarning)
{
    const struct
    {
        std::string output;
        std::string warning;
    } cases[] = {
        {"12 :{'pump':'x'}", "invalid protocol: 12 :{'pump':'x'}"},
        {"hello\\n", "invalid protocol: hello"},
        {"-5:abcde", "invalid protocol: bad length prefix: -5:abcde"},
        {"99999999999999999999999:", "invalid protocol: bad length prefix"},
        {"999999999999:", "exceeds"},
        {frame("{'pump':'x'}"), "invalid protocol: missing 'pump' or 'data'"},
        {frame("{'pump':i5,'data':i1}"), "invalid protocol: missing 'pump' or 'data'"},
        {frame("{'pump':'x','data':"), "invalid protocol: unparseable VXSD data"},
    };
    for (const auto& c : cases)
    {
        LeapRun run;
        vxtest::LogCapture log;
        const size_t before = VXLeap::instanceCount();
        // The child would wait for ever on its input: only the kill ends it.
        ASSERT_TRUE(run.start(c.output, true));
        ASSERT_TRUE(pumpUntil([&] { return VXLeap::instanceCount() == before; })) << c.warning;
        EXPECT_TRUE(log.contains(c.warning)) << c.warning << "\n" << log.text();
        EXPECT_TRUE(log.contains("killed by signal 9")) << c.warning;
    }
}

TEST(VXLeapTest, StandardErrorIsLoggedByLineAndLeftoversAreReported)
{
    LeapRun run;
    vxtest::LogCapture log;
    const size_t before = VXLeap::instanceCount();
    ASSERT_TRUE(run.start("@ERR\n" + std::string(70, 'z')));
    ASSERT_TRUE(pumpUntil([&] { return VXLeap::instanceCount() == before; }));
    EXPECT_TRUE(log.contains("child.py: warn a")) << log.text();
    EXPECT_FALSE(log.contains("warn a\r")) << log.text();
    EXPECT_TRUE(log.contains("child.py: b")) << log.text();
    EXPECT_TRUE(log.contains("Discarding final 70 bytes: " + std::string(50, 'z') + "...")) << log.text();
}

TEST(VXLeapTest, DeliveryExceptionIsRepliedAndReadingGoesOn)
{
    VXEventStream thrower("leaptest.thrower");
    boost::signals2::scoped_connection connection =
        thrower.listen("boom", [](const VXSD&) -> bool { throw std::runtime_error("bad request"); });
    Collector after("leaptest.after");
    LeapRun run;
    const std::string request = "{'pump':'leaptest.thrower','data':i1,'reqid':i42}";
    const std::string next = "{'pump':'leaptest.after','data':'fine'}";
    ASSERT_TRUE(run.start(frame(request) + frame(next) + "\n@WAIT\n", true));
    ASSERT_TRUE(
        pumpUntil([&] { return !after.mEvents.empty() && run.received().find("bad request") != std::string::npos; }));
    const std::string received = run.received();
    EXPECT_NE(received.find("std::runtime_error: bad request"), std::string::npos) << received;
    EXPECT_NE(received.find("reqid"), std::string::npos);
    VXLeap::deleteAll();
}

TEST(VXLeapTest, CreationFailuresFollowTheThrowFlag)
{
    EXPECT_THROW(VXLeap::create("", std::string(" \t "), true), VXLeap::Error);
    EXPECT_EQ(VXLeap::create("", std::string(""), false), nullptr);
    vxtest::LogCapture log;
    EXPECT_EQ(VXLeap::create("", std::string("/nonexistent/leap child"), false), nullptr);
    EXPECT_TRUE(log.contains("failed to create process")) << log.text();
    try
    {
        VXLeap::create("", std::string("/nonexistent/leap"), true);
        ADD_FAILURE();
    }
    catch (const VXLeap::Error& err)
    {
        EXPECT_EQ(std::string(err.what()), "failed to run leap");
    }
}

// The reader alone, fed by hand.
TEST(VXLeapFrameReaderTest, PrefixesSplitAcrossArrivalsWaitForTheColon)
{
    std::unique_ptr<VXProcess::MemoryReadPipe> pipe = VXProcess::createMemoryReadPipe("mem");
    VXLeapFrameReader reader;
    VXSD message;
    std::string error;
    const std::string body = "{'pump':'p','data':i1}  ";
    const std::string length = std::to_string(body.size());
    pipe->feed(length.substr(0, 1));
    EXPECT_EQ(reader.next(*pipe, message, error), VXLeapFrameReader::NEED_MORE);
    pipe->feed(length.substr(1) + ":" + body.substr(0, 5));
    EXPECT_EQ(reader.next(*pipe, message, error), VXLeapFrameReader::NEED_MORE);
    EXPECT_FALSE(reader.awaitingPrefix());
    pipe->feed(body.substr(5));
    ASSERT_EQ(reader.next(*pipe, message, error), VXLeapFrameReader::MESSAGE) << error;
    EXPECT_EQ(message["pump"].asString(), "p");
    // The two spaces the value did not use are skipped before the next prefix.
    EXPECT_EQ(reader.next(*pipe, message, error), VXLeapFrameReader::NEED_MORE);

    // A huge declared length with no bytes behind it is refused at once, not waited for.
    pipe->feed("18446744073709551615:");
    EXPECT_EQ(reader.next(*pipe, message, error), VXLeapFrameReader::BAD);

    VXLeapFrameReader fresh;
    std::unique_ptr<VXProcess::MemoryReadPipe> noise = VXProcess::createMemoryReadPipe("mem");
    noise->feed(std::string(VXLeapFrameReader::MAX_PREFIX_SCAN + 1, 'q'));
    EXPECT_EQ(fresh.next(*noise, message, error), VXLeapFrameReader::BAD);
}
