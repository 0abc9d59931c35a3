// Event pumps: listener placement and ordering errors, delivery, the registry, mail drops and request ids.
#include "vxevents.h"

#include "vxerrorcontrol.h"
#include "vxexception.h"
#include "vxthread.h"

#include <boost/bind/bind.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

static const bool sMainThreadMarkedForEvents = is_main_thread();

namespace
{
// Captures log lines.
class EventLog
{
public:
    EventLog()
    {
        mRecorder = std::make_shared<VXError::GenericRecorder>(
            [this](VXError::ELevel level, const std::string& line)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mLines.push_back(line);
            });
        VXError::addRecorder(mRecorder);
    }
    ~EventLog() { VXError::removeRecorder(mRecorder); }
    std::vector<std::string> matching(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const auto& line : mLines)
        {
            if (line.find(text) != std::string::npos)
            {
                found.push_back(line);
            }
        }
        return found;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
    VXError::RecorderPtr mRecorder;
};

// A listener that records its name and returns the given answer.
struct Recorder
{
    std::vector<std::string> calls;
    VXEventListener make(const std::string& name, bool handled = false)
    {
        return [this, name, handled](const VXSD&)
        {
            calls.push_back(name);
            return handled;
        };
    }
};

std::string uniquePumpName(const std::string& stem)
{
    // Ends in a letter: a numbered name ("x-73") must not be what tweaking an earlier one gives ("x-7" + "3").
    return VXEventPump::numberedName("test-" + stem + "-") + "n";
}

template <class ERROR, class CALL>
std::string errorText(CALL call)
{
    try
    {
        call();
    }
    catch (const ERROR& e)
    {
        return e.what();
    }
    return "<no error>";
}
} // namespace

TEST(VXEventPumpTest, PlacementAndCallOrder)
{
    struct Listen
    {
        std::string name;
        VXEventNameList after = {};
        VXEventNameList before = {};
    };
    struct Case
    {
        const char* what;
        std::vector<Listen> listens;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"named a, anonymous, named b", {{"a"}, {""}, {"b"}}, {"b", "a", ""}},
        {"a then b", {{"a"}, {"b"}}, {"b", "a"}},
        {"b then a", {{"b"}, {"a"}}, {"b", "a"}},
        {"c after a goes last", {{"a"}, {"c", {"a"}}}, {"a", "c"}},
        {"between two neighbours", {{"a"}, {"z", {"a"}}, {"m", {"a"}, {"z"}}}, {"a", "m", "z"}},
    };
    for (const auto& c : cases)
    {
        VXEventStream pump(uniquePumpName("order"));
        Recorder recorder;
        for (const auto& listen : c.listens)
        {
            pump.listen(listen.name, recorder.make(listen.name), listen.after, listen.before);
        }
        EXPECT_FALSE(pump.post(VXSD()));
        EXPECT_EQ(recorder.calls, c.order) << c.what;
    }
}

TEST(VXEventPumpTest, OrderChangeIsRefusedAndForgotten)
{
    const std::string name = uniquePumpName("change");
    VXEventStream pump(name);
    Recorder recorder;
    pump.listen("a", recorder.make("a"));
    pump.listen("b", recorder.make("b"));
    const std::string text =
        errorText<VXEventPump::OrderChange>([&] { pump.listen("c", recorder.make("c"), {"a"}, {"b"}); });
    EXPECT_EQ(text, "OrderChange: New listener 'c' on VXEventStream '" + name +
                        "' would move previous listener 'b'\nwas: b, a\nnow: a, c, b");
    EXPECT_FALSE(pump.findListener("c").connected());
    pump.listen("d", recorder.make("d"));
    pump.post(VXSD());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"d", "b", "a"}));
}

TEST(VXEventPumpTest, DuplicateNamesAndReuseAfterRemoval)
{
    const std::string name = uniquePumpName("dup");
    VXEventStream pump(name);
    Recorder recorder;
    pump.listen("a", recorder.make("a"));
    pump.listen("b", recorder.make("b"));
    EXPECT_EQ(errorText<VXEventPump::DupListenerName>([&] { pump.listen("a", recorder.make("a2")); }),
              "DupListenerName: Attempt to register duplicate listener name 'a' on VXEventStream '" + name + "'");
    pump.removeListener("a");
    EXPECT_FALSE(pump.findListener("a").connected());
    pump.listen("a", recorder.make("a3"));
    // Its disconnection by the holder frees the name as well.
    pump.findListener("b").disconnect();
    pump.listen("b", recorder.make("b2"));
    pump.post(VXSD());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"b2", "a3"})) << "same relative positions as before";
}

TEST(VXEventPumpTest, CycleIsRefusedAndTheNameCanComeBackUnconstrained)
{
    const std::string name = uniquePumpName("cycle");
    VXEventStream pump(name);
    Recorder recorder;
    pump.listen("x", recorder.make("x"), {}, {"y"});
    const std::string text = errorText<VXEventPump::Cycle>([&] { pump.listen("y", recorder.make("y"), {}, {"x"}); });
    EXPECT_EQ(text.rfind("Cycle: New listener 'y' on VXEventStream '" + name +
                             "' would cause cycle: VXDependencies cycle: The graph must be a DAG.\n",
                         0),
              0u)
        << text;
    pump.listen("y", recorder.make("y"));
    pump.post(VXSD());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"x", "y"}));
}

TEST(VXEventPumpTest, DepartedListenersLeaveNoOrderingConstraints)
{
    VXEventStream pump(uniquePumpName("departed"));
    Recorder recorder;
    // Gone by its own connection, by removeListener, and by clearing: none of them may still constrain.
    boost::signals2::connection x = pump.listen("x", recorder.make("x"), {}, {"y"});
    x.disconnect();
    EXPECT_NO_THROW(pump.listen("y", recorder.make("y"), {}, {"x"}));

    pump.listen("z", recorder.make("z"), {}, {"w"});
    pump.removeListener("z");
    EXPECT_NO_THROW(pump.listen("w", recorder.make("w"), {}, {"z"}));

    pump.clearListeners();
    EXPECT_NO_THROW(pump.listen("x", recorder.make("x2"), {"y"}));
    EXPECT_NO_THROW(pump.listen("y", recorder.make("y2"), {"w"}));
    pump.post(VXSD());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"y2", "x2"}));
}

TEST(VXEventPumpTest, ShortLivedListenerNamesDoNotAccumulate)
{
    VXEventStream pump(uniquePumpName("shortlived"));
    Recorder recorder;
    pump.listen("steady", recorder.make("steady"));
    for (int i = 0; i < 5000; ++i)
    {
        boost::signals2::connection c = pump.listen("wait" + std::to_string(i), recorder.make("w"), {"steady"});
        c.disconnect();
    }
    // Still ordered after the steady listener, and only the live names remain to be found.
    boost::signals2::connection last = pump.listen("last", recorder.make("last"), {"steady"});
    EXPECT_FALSE(pump.findListener("wait0").connected());
    pump.post(VXSD());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"steady", "last"}));
}

TEST(VXEventPumpTest, DeliveryStopsAtTheFirstHandlerAndSurvivesContinueErrors)
{
    VXEventStream pump(uniquePumpName("deliver"));
    EXPECT_FALSE(pump.post(VXSD())) << "no listener";
    Recorder recorder;
    pump.listen("thrower",
                [&](const VXSD&) -> bool
                {
                    recorder.calls.push_back("thrower");
                    throw VXContinueError("carry on");
                });
    pump.listen("seen", recorder.make("seen"), {"thrower"});
    pump.listen("handler", recorder.make("handler", true), {"seen"});
    pump.listen("hidden", recorder.make("hidden"), {"handler"});
    EXPECT_TRUE(pump.post(VXSD()));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"thrower", "seen", "handler"}));

    pump.setEnabled(false);
    EXPECT_FALSE(pump.isEnabled());
    EXPECT_FALSE(pump.post(VXSD()));
    EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST(VXEventPumpTest, OtherExceptionsReachThePoster)
{
    VXEventStream pump(uniquePumpName("throw"));
    pump.listen("a", [](const VXSD&) -> bool { throw std::runtime_error("bad"); });
    EXPECT_THROW(pump.post(VXSD()), std::runtime_error);
}

TEST(VXEventPumpTest, ClearAndResetDuringAndAfterDelivery)
{
    EventLog log;
    VXEventStream pump(uniquePumpName("clear"));
    Recorder recorder;
    pump.listen("self-clearing",
                [&](const VXSD&)
                {
                    recorder.calls.push_back("self-clearing");
                    pump.clearListeners();
                    return false;
                });
    pump.listen("after", recorder.make("after"), {"self-clearing"});
    pump.post(VXSD()); // the running delivery keeps its signal alive
    EXPECT_FALSE(pump.findListener("after").connected());
    EXPECT_FALSE(pump.findListener("self-clearing").connected());
    pump.listen("again", recorder.make("again", true));
    EXPECT_TRUE(pump.post(VXSD()));

    pump.reset();
    EXPECT_FALSE(pump.post(VXSD()));
    const auto connection = pump.listen("late", recorder.make("late"));
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(log.matching("Can't connect listener").size(), 1u);
}

TEST(VXEventPumpTest, ListenerBoundToAnotherPumpEndsWithIt)
{
    VXEventStream source(uniquePumpName("source"));
    Recorder recorder;
    auto target = std::make_unique<VXEventStream>(uniquePumpName("target"));
    target->listen("sink", recorder.make("sink", true));
    source.listen("forward", boost::bind(&VXEventPump::post, target.get(), boost::placeholders::_1));
    EXPECT_TRUE(source.post(VXSD()));
    target.reset();
    EXPECT_FALSE(source.findListener("forward").connected());
    EXPECT_FALSE(source.post(VXSD()));
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST(VXEventPumpTest, NumberedNamesCount)
{
    const std::string first = VXEventPump::numberedName("coro");
    const std::string second = VXEventPump::numberedName("coro");
    ASSERT_EQ(first.rfind("coro", 0), 0u);
    EXPECT_EQ(std::stoi(second.substr(4)), std::stoi(first.substr(4)) + 1);
}

TEST(VXEventPumpsTest, DuplicatesTweaksAndBadTypes)
{
    VXEventPumps& pumps = *VXEventPumps::getInstance();
    const std::string x = uniquePumpName("x");
    VXEventPump& drop = pumps.make(x, false, "VXEventMailDrop");
    EXPECT_NE(dynamic_cast<VXEventMailDrop*>(&drop), nullptr);
    EXPECT_EQ(errorText<VXEventPump::DupPumpName>([&] { pumps.make(x, false, "VXEventMailDrop"); }),
              "DupPumpName: Duplicate VXEventPump name '" + x + "'");
    EXPECT_EQ(&pumps.getOrCreate(x), &drop);

    EXPECT_EQ(pumps.make(x, true).getName(), x + "1");
    VXEventPump& second = pumps.make(x, true);
    EXPECT_EQ(second.getName(), x + "2");
    EXPECT_EQ(pumps.make(x, true).getName(), x + "3");
    delete &second;
    EXPECT_EQ(pumps.make(x, true).getName(), x + "2");

    const std::string y = uniquePumpName("y");
    VXEventStream plain(y);
    VXEventStream seven(y + "07");
    VXEventStream odd(y + "5b");
    VXEventStream huge(y + "99999999999");
    std::vector<std::string> tweaked;
    for (int i = 0; i < 7; ++i)
    {
        tweaked.push_back(pumps.make(y, true).getName());
    }
    EXPECT_EQ(tweaked, (std::vector<std::string>{y + "1", y + "2", y + "3", y + "4", y + "5", y + "6", y + "8"}));

    EXPECT_EQ(errorText<VXEventPumps::BadType>([&] { pumps.make(uniquePumpName("bad"), false, "NoSuchKind"); }),
              "BadType: NoSuchKind");
}

TEST(VXEventPumpsTest, PostByNameCreatesNothingButGetOrCreateDoes)
{
    VXEventPumps& pumps = *VXEventPumps::getInstance();
    const std::string name = uniquePumpName("absent");
    EXPECT_FALSE(pumps.post(name, VXSD("hello")));
    EXPECT_EQ(pumps.find(name), nullptr);
    VXEventPump& created = pumps.getOrCreate(name);
    EXPECT_NE(dynamic_cast<VXEventStream*>(&created), nullptr);
    EXPECT_EQ(dynamic_cast<VXEventMailDrop*>(&created), nullptr);
    EXPECT_EQ(created.getName(), name);
    EXPECT_EQ(&pumps.getOrCreate("mainloop"), &pumps.getOrCreate("mainloop"));
}

// Resetting and deleting the registry takes down every pump of the process, the start-up frame
// watcher's "mainloop" listener included, so this runs in a child process; failures are written to
// its standard error and give a non-zero exit.
int resetAndDeleteRegistry()
{
    int failures = 0;
    auto check = [&](bool ok, const std::string& what)
    {
        if (!ok)
        {
            std::fprintf(stderr, "FAILED: %s\n", what.c_str());
            ++failures;
        }
    };
    EventLog log;
    VXEventPumps* pumps = VXEventPumps::getInstance();
    auto survivor = std::make_unique<VXEventStream>(uniquePumpName("survivor"));
    VXEventPump& owned = pumps->make(uniquePumpName("owned"));
    Recorder recorder;
    owned.listen("a", recorder.make("a", true));
    const size_t count = pumps->names().size();
    pumps->reset(true);
    const auto header = log.matching("Resetting " + std::to_string(count) + " pumps");
    check(header.size() == 1u, "one header line");
    const auto lines = log.matching("Resetting pump ");
    check(lines.size() == count, "a line per pump");
    check(!lines.empty() && lines.front().find("Resetting pump " + pumps->names().front()) != std::string::npos,
          "name order");
    check(!owned.post(VXSD()), "a reset pump handles nothing");

    VXEventPumps::deleteSingleton();
    // The survivor outlived the registry: it is inert and goes without it.
    check(!survivor->post(VXSD()), "the survivor is inert");
    survivor.reset();
    // The next request builds a new registry.
    check(VXEventPumps::getInstance() != nullptr, "a new registry");
    return failures;
}

TEST(VXEventPumpsTest, ResetLogsAndDestructionDeletesOwnedPumpsOnly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(resetAndDeleteRegistry() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(VXEventMailDropTest, SavesUnhandledEventsForTheNextListener)
{
    VXEventMailDrop drop(uniquePumpName("drop"));
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_FALSE(drop.post(VXSD(i)));
    }
    EXPECT_EQ(drop.historySize(), 3u);
    std::vector<int> seen;
    auto takesSecond = [&](const VXSD& event)
    {
        seen.push_back(event.asInteger());
        return event.asInteger() == 2;
    };
    drop.listen("picky", takesSecond);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(drop.historySize(), 2u);
    EXPECT_FALSE(drop.post(VXSD(4))) << "seen but not handled";
    EXPECT_EQ(drop.historySize(), 3u);

    std::vector<int> taken;
    drop.listen("greedy",
                [&](const VXSD& event)
                {
                    taken.push_back(event.asInteger());
                    return true;
                });
    EXPECT_EQ(taken, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(drop.historySize(), 0u);
    EXPECT_TRUE(drop.post(VXSD(5)));
    EXPECT_EQ(drop.historySize(), 0u);
}

TEST(VXEventMailDropTest, DisabledDropSavesAndDiscardForgets)
{
    VXEventMailDrop drop(uniquePumpName("disabled"));
    std::vector<int> connected;
    drop.listen("early",
                [&](const VXSD& event)
                {
                    connected.push_back(event.asInteger());
                    return true;
                });
    drop.setEnabled(false);
    EXPECT_FALSE(drop.post(VXSD(1)));
    EXPECT_FALSE(drop.post(VXSD(2)));
    drop.setEnabled(true);
    EXPECT_TRUE(connected.empty()) << "not replayed to listeners already connected";
    std::vector<int> late;
    drop.listen("late",
                [&](const VXSD& event)
                {
                    late.push_back(event.asInteger());
                    return false;
                });
    EXPECT_EQ(late, (std::vector<int>{1, 2}));
    drop.discardHistory();
    std::vector<int> after;
    drop.listen("after",
                [&](const VXSD& event)
                {
                    after.push_back(event.asInteger());
                    return false;
                });
    EXPECT_TRUE(after.empty());
}

TEST(VXReqIDTest, StampRules)
{
    VXSD request;
    request["reqid"] = VXSD(17);
    const VXReqID id(request);

    VXSD undefinedResponse;
    id.stamp(undefinedResponse);
    EXPECT_EQ(undefinedResponse.type(), VXSD::TypeMap);
    EXPECT_EQ(undefinedResponse.size(), 1u);
    EXPECT_EQ(undefinedResponse["reqid"].asInteger(), 17);

    EventLog log;
    VXSD same;
    same["reqid"] = VXSD(17);
    id.stamp(same);
    EXPECT_TRUE(log.matching("VXReqID").empty()) << "nothing logged when equal";

    VXSD other;
    other["reqid"] = VXSD(3);
    id.stamp(other);
    EXPECT_EQ(other["reqid"].asInteger(), 3);
    EXPECT_EQ(log.matching("preserving existing [\"reqid\"] value").size(), 1u);

    VXSD text("plain");
    id.stamp(text);
    EXPECT_EQ(text.asString(), "plain");
    EXPECT_EQ(log.matching("leaving non-map response unmodified").size(), 1u);

    VXSD noId;
    noId["x"] = VXSD(1);
    const VXReqID none(noId);
    VXSD response;
    response["a"] = VXSD(2);
    none.stamp(response);
    EXPECT_TRUE(response.has("reqid"));
    EXPECT_EQ(response["reqid"].type(), VXSD::TypeUndefined);
}

TEST(VXReqIDTest, PostReplyGoesToTheNamedPump)
{
    const std::string replyPump = uniquePumpName("reply");
    VXSD request;
    request["reqid"] = VXSD(5);
    request["reply"] = VXSD(replyPump);
    EXPECT_FALSE(postReply(VXSD(), request, "missing-key"));
    EXPECT_FALSE(postReply(VXSD(), VXSD("not a map"), "reply"));
    EXPECT_EQ(VXEventPumps::getInstance()->find(replyPump), nullptr);

    VXSD reply;
    reply["status"] = VXSD("ok");
    EXPECT_FALSE(postReply(reply, request, "reply")) << "the new pump has no listener";
    VXEventPump* created = VXEventPumps::getInstance()->find(replyPump);
    ASSERT_NE(created, nullptr);
    VXSD received;
    created->listen("catch",
                    [&](const VXSD& event)
                    {
                        received = event;
                        return true;
                    });
    EXPECT_TRUE(postReply(reply, request, "reply"));
    EXPECT_EQ(received["reqid"].asInteger(), 5);
    EXPECT_EQ(received["status"].asString(), "ok");
    EXPECT_FALSE(reply.has("reqid")) << "the caller's reply is not changed";
}

TEST(VXEventPumpTest, ConcurrentPostsAndListenerChanges)
{
    VXEventStream pump(uniquePumpName("threads"));
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    // The listeners change only once posts are under way, and the test ends only once a post has reached a
    // listener: on a loaded machine the poster may otherwise not run at all while they change.
    std::promise<void> posting;
    std::thread poster(
        [&]
        {
            pump.post(VXSD(1));
            posting.set_value();
            while (!stop.load())
            {
                pump.post(VXSD(1));
            }
        });
    posting.get_future().wait();
    for (int i = 0; i < 200; ++i)
    {
        pump.listen("l" + std::to_string(i),
                    [&](const VXSD&)
                    {
                        ++calls;
                        return false;
                    });
        if (i % 50 == 49)
        {
            pump.clearListeners();
        }
    }
    std::promise<void> reached;
    std::once_flag once;
    pump.listen("last",
                [&](const VXSD&)
                {
                    ++calls;
                    std::call_once(once, [&] { reached.set_value(); });
                    return false;
                });
    reached.get_future().wait();
    stop = true;
    poster.join();
    EXPECT_GT(calls.load(), 0);
}
