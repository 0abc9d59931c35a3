// Tests of the pump of pipe chains: statuses, chain runs, time-outs, poll conditions and error recovery, with
// real TCP sockets for the polled cases.
#include "vxpumpio.h"

#include "vxapr.h"
#include "vxbufferarray.h"
#include "vxframetimer.h"
#include "vxhost.h"
#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxsocket.h"

#include <apr_network_io.h>
#include <apr_poll.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
// A pipe that answers from a script of statuses (then STATUS_OK) and records each call.
class ScriptedPipe : public VXIOPipe
{
public:
    explicit ScriptedPipe(std::vector<PipeStatus> script = {}, std::vector<std::string>* log = nullptr,
                          std::string name = "")
        : mScript(script.begin(), script.end())
        , mLog(log)
        , mName(std::move(name))
    {
    }

    PipeStatus recoverFromError(PipeStatus status, VXPumpIO* pump) override
    {
        mRecoveries.push_back(status);
        if (mRecoverTimeout > 0.f)
        {
            pump->setChainTimeout(mRecoverTimeout);
        }
        return mRecoverWith ? *mRecoverWith : status;
    }

    std::vector<bool> mEosSeen;
    std::vector<PipeStatus> mRecoveries;
    const PipeStatus* mRecoverWith = nullptr;
    float mRecoverTimeout = 0.f;
    // Descriptors the pipe registers on its first run.
    std::vector<apr_socket_t*> mWaitOn;

protected:
    PipeStatus process_impl(const VXChannelPair&, buffer_ptr_t&, bool& eos, VXSD&, VXPumpIO* pump) override
    {
        mEosSeen.push_back(eos);
        if (mLog)
        {
            mLog->push_back(mName);
        }
        for (apr_socket_t* socket : mWaitOn)
        {
            apr_pollfd_t poll{};
            poll.desc_type = APR_POLL_SOCKET;
            poll.reqevents = APR_POLLIN;
            poll.desc.s = socket;
            pump->setConditional(this, &poll);
        }
        mWaitOn.clear();
        if (mScript.empty())
        {
            return STATUS_OK;
        }
        const PipeStatus status = mScript.front();
        mScript.pop_front();
        return status;
    }

private:
    std::deque<PipeStatus> mScript;
    std::vector<std::string>* mLog;
    std::string mName;
};

void setFrameSeconds(double seconds)
{
    VXFrameTimer::updateFrameTime(VXFrameTimer::getStartTime() + uint64_t(seconds * 1e6));
}

// A connected pair: our non-blocking VXSocket and the peer's plain descriptor.
struct Connection
{
    VXSocket::ptr_t socket;
    int peer = -1;
    ~Connection()
    {
        if (peer >= 0)
        {
            ::close(peer);
        }
    }
};

void connect(Connection& connection)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, ::listen(listener, 1));
    socklen_t length = sizeof(address);
    ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
    connection.socket = VXSocket::create(nullptr, VXSocket::TCP_STREAM);
    ASSERT_TRUE(connection.socket);
    ASSERT_TRUE(connection.socket->connectBlocking(VXHost(htonl(INADDR_LOOPBACK), ntohs(address.sin_port))));
    connection.peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(connection.peer, 0);
}

class VXPumpIOTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { vx_init_apr(); }
    void SetUp() override { setFrameSeconds(1.0); }
};

typedef VXPointer<ScriptedPipe> scripted_ptr;
} // namespace

TEST(VXIOPipeTest, StatusNames)
{
    struct Case
    {
        VXIOPipe::PipeStatus status;
        const char* name;
    };
    const Case cases[] = {{0, "STATUS_OK"},         {1, "STATUS_STOP"},         {4, "STATUS_NEED_PROCESS"},
                          {5, ""},                  {-1, "STATUS_ERROR"},       {-3, "STATUS_PRECONDITION_NOT_MET"},
                          {-6, "STATUS_EXPIRED"},   {-7, ""},                   {-1000, ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, VXIOPipe::statusName(c.status)) << c.status;
    }
}

TEST_F(VXPumpIOTest, EmptyChainIsRefused)
{
    VXPumpIO pump;
    EXPECT_FALSE(pump.addChain({}, 0.f));
    EXPECT_EQ(0u, pump.pendingChainCount());
}

TEST_F(VXPumpIOTest, DoneEndsOnePipeAndLaterPipesSeeEndOfStream)
{
    VXPumpIO pump;
    std::vector<std::string> calls;
    scripted_ptr first = new ScriptedPipe({}, &calls, "1");
    scripted_ptr second = new ScriptedPipe({VXIOPipe::STATUS_DONE}, &calls, "2");
    scripted_ptr third = new ScriptedPipe({}, &calls, "3");
    ASSERT_TRUE(pump.addChain({first, second, third}, 0.f));
    EXPECT_EQ(1u, pump.pendingChainCount());
    pump.pump();
    EXPECT_EQ(1u, pump.runningChainCount());
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), calls);
    EXPECT_EQ((std::vector<bool>{false}), second->mEosSeen);
    EXPECT_EQ((std::vector<bool>{true}), third->mEosSeen);
    calls.clear();
    pump.pump();
    EXPECT_EQ((std::vector<std::string>{"3"}), calls);
}

TEST_F(VXPumpIOTest, StopEndsTheChainAndReleasesItsPipes)
{
    VXPumpIO pump;
    scripted_ptr only = new ScriptedPipe({VXIOPipe::STATUS_STOP});
    ASSERT_TRUE(pump.addChain({only}, 0.f));
    EXPECT_EQ(2, only->getNumRefs());
    pump.pump();
    EXPECT_EQ(0u, pump.runningChainCount());
    EXPECT_EQ(1, only->getNumRefs());
}

TEST_F(VXPumpIOTest, NeedProcessKeepsTheEarliestHeadAndBreakKeepsTheHead)
{
    VXPumpIO pump;
    std::vector<std::string> calls;
    scripted_ptr a = new ScriptedPipe({VXIOPipe::STATUS_OK, VXIOPipe::STATUS_NEED_PROCESS}, &calls, "a");
    scripted_ptr b = new ScriptedPipe({VXIOPipe::STATUS_DONE}, &calls, "b");
    scripted_ptr c = new ScriptedPipe({VXIOPipe::STATUS_NEED_PROCESS, VXIOPipe::STATUS_BREAK}, &calls, "c");
    scripted_ptr d = new ScriptedPipe({}, &calls, "d");
    ASSERT_TRUE(pump.addChain({a, b, c, d}, 0.f));
    pump.pump(); // a ok, b done (head c), c need-process (head c), d
    pump.pump(); // c break: the run stops at c, head stays
    pump.pump(); // c ok, d
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "c", "c", "d"}), calls);

    calls.clear();
    scripted_ptr e = new ScriptedPipe({VXIOPipe::STATUS_NEED_PROCESS}, &calls, "e");
    scripted_ptr f = new ScriptedPipe({}, &calls, "f");
    scripted_ptr g = new ScriptedPipe({VXIOPipe::STATUS_NEED_PROCESS}, &calls, "g");
    VXPumpIO other;
    ASSERT_TRUE(other.addChain({e, f, g}, 0.f));
    other.pump();
    other.pump();
    EXPECT_EQ((std::vector<std::string>{"e", "f", "g", "e", "f", "g"}), calls);
}

TEST_F(VXPumpIOTest, UnknownSuccessIsLoggedAndTheRunGoesOn)
{
    VXPumpIO pump;
    std::vector<std::string> calls;
    scripted_ptr a = new ScriptedPipe({7}, &calls, "a");
    scripted_ptr b = new ScriptedPipe({}, &calls, "b");
    ASSERT_TRUE(pump.addChain({a, b}, 0.f));
    vxtest::LogCapture log;
    pump.pump();
    EXPECT_TRUE(log.contains("Unhandled status code: 7:")) << log.text();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), calls);
}

TEST_F(VXPumpIOTest, ErrorsAreOfferedBackwardsAndAnUnhandledOneEndsTheChain)
{
    VXPumpIO pump;
    scripted_ptr a = new ScriptedPipe();
    scripted_ptr b = new ScriptedPipe({VXIOPipe::STATUS_NO_CONNECTION});
    ASSERT_TRUE(pump.addChain({a, b}, 0.f));
    vxtest::LogCapture log;
    pump.pump();
    EXPECT_TRUE(log.contains("Pump generated pipe err: 'STATUS_NO_CONNECTION'"));
    EXPECT_EQ((std::vector<VXIOPipe::PipeStatus>{VXIOPipe::STATUS_NO_CONNECTION}), b->mRecoveries);
    EXPECT_EQ((std::vector<VXIOPipe::PipeStatus>{VXIOPipe::STATUS_NO_CONNECTION}), a->mRecoveries);
    EXPECT_EQ(0u, pump.runningChainCount());

    // A pipe that recovers restarts the chain right after itself.
    static const VXIOPipe::PipeStatus ok = VXIOPipe::STATUS_OK;
    std::vector<std::string> calls;
    scripted_ptr c = new ScriptedPipe({}, &calls, "c");
    scripted_ptr d = new ScriptedPipe({VXIOPipe::STATUS_ERROR}, &calls, "d");
    scripted_ptr e = new ScriptedPipe({}, &calls, "e");
    c->mRecoverWith = &ok;
    ASSERT_TRUE(pump.addChain({c, d, e}, 0.f));
    pump.pump();
    pump.pump();
    EXPECT_EQ((std::vector<std::string>{"c", "d", "d", "e"}), calls);
    EXPECT_EQ(1u, pump.runningChainCount());
}

TEST_F(VXPumpIOTest, TimeOuts)
{
    VXPumpIO pump;
    scripted_ptr forever = new ScriptedPipe();
    scripted_ptr five = new ScriptedPipe();
    ASSERT_TRUE(pump.addChain({forever}, 0.f));
    ASSERT_TRUE(pump.addChain({five}, 5.f));
    pump.pump();
    setFrameSeconds(5.9);
    pump.pump();
    EXPECT_EQ(2u, pump.runningChainCount());
    setFrameSeconds(6.0);
    pump.pump();
    EXPECT_EQ(1u, pump.runningChainCount());
    EXPECT_EQ((std::vector<VXIOPipe::PipeStatus>{VXIOPipe::STATUS_EXPIRED}), five->mRecoveries);
    setFrameSeconds(1000.0);
    pump.pump();
    EXPECT_EQ(1u, pump.runningChainCount());
    EXPECT_TRUE(forever->mRecoveries.empty());
}

TEST_F(VXPumpIOTest, RecoveredExpiryWithoutANewTimeOutGetsThirtySeconds)
{
    static const VXIOPipe::PipeStatus ok = VXIOPipe::STATUS_OK;
    VXPumpIO pump;
    scripted_ptr lazy = new ScriptedPipe();
    lazy->mRecoverWith = &ok;
    scripted_ptr careful = new ScriptedPipe();
    careful->mRecoverWith = &ok;
    careful->mRecoverTimeout = 2.f;
    ASSERT_TRUE(pump.addChain({lazy}, 1.f));
    ASSERT_TRUE(pump.addChain({careful}, 1.f));
    pump.pump();
    setFrameSeconds(2.0);
    vxtest::LogCapture log;
    pump.pump();
    EXPECT_TRUE(log.contains("Error handler forgot to reset timeout. Resetting to 30 seconds.")) << log.text();
    // Recovering with STATUS_OK moved each head past its only pipe: both chains end.
    EXPECT_EQ(0u, pump.runningChainCount());
    EXPECT_EQ(1u, lazy->mRecoveries.size());
    EXPECT_EQ(1u, careful->mRecoveries.size());
}

TEST_F(VXPumpIOTest, DescribePollEvents)
{
    EXPECT_EQ("read,hangup,", VXPumpIO::describePollEvents(APR_POLLIN | APR_POLLHUP));
    EXPECT_EQ("read,priority,write,error,hangup,invalid,", VXPumpIO::describePollEvents(0x77));
    EXPECT_EQ("", VXPumpIO::describePollEvents(0));
}

TEST_F(VXPumpIOTest, PolledChainRunsOnlyWhenSignalledAndOnceForTwoConditions)
{
    Connection one;
    Connection two;
    connect(one);
    connect(two);
    VXPumpIO pump;
    std::vector<std::string> calls;
    scripted_ptr waiter = new ScriptedPipe({}, &calls, "w");
    scripted_ptr second = new ScriptedPipe({}, &calls, "s");
    waiter->mWaitOn = {one.socket->getSocket()};
    second->mWaitOn = {two.socket->getSocket()};
    ASSERT_TRUE(pump.addChain({waiter, second}, 0.f));
    pump.pump();
    EXPECT_EQ(2u, pump.conditionCount());
    calls.clear();
    pump.pump();
    pump.pump();
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(1, ::send(one.peer, "x", 1, 0));
    ASSERT_EQ(1, ::send(two.peer, "y", 1, 0));
    // Level-triggered: both stay readable, and every pass runs the chain exactly once.
    pump.pump(100000);
    EXPECT_EQ((std::vector<std::string>{"w", "s"}), calls);
}

TEST_F(VXPumpIOTest, SettingAConditionTwiceKeepsOne)
{
    Connection one;
    connect(one);
    VXPumpIO pump;
    scripted_ptr waiter = new ScriptedPipe();
    waiter->mWaitOn = {one.socket->getSocket(), one.socket->getSocket()};
    ASSERT_TRUE(pump.addChain({waiter}, 0.f));
    pump.pump();
    EXPECT_EQ(1u, pump.conditionCount());
    EXPECT_FALSE(pump.setConditional(nullptr, nullptr));
    // Outside a pass there is no current chain to change.
    EXPECT_FALSE(pump.setConditional(waiter.get(), nullptr));
}

TEST_F(VXPumpIOTest, HangUpEndsAChainWhosePipesDoNotRecover)
{
    Connection one;
    connect(one);
    VXPumpIO pump;
    scripted_ptr waiter = new ScriptedPipe();
    waiter->mWaitOn = {one.socket->getSocket()};
    ASSERT_TRUE(pump.addChain({waiter}, 0.f));
    pump.pump();
    ASSERT_EQ(1u, pump.runningChainCount());
    apr_socket_shutdown(one.socket->getSocket(), APR_SHUTDOWN_READWRITE);
    vxtest::LogCapture log;
    pump.pump(100000);
    EXPECT_EQ(0u, pump.runningChainCount());
    EXPECT_EQ((std::vector<VXIOPipe::PipeStatus>{VXIOPipe::STATUS_LOST_CONNECTION}), waiter->mRecoveries);
    EXPECT_TRUE(log.contains("Removing pipe ")) << log.text();
    EXPECT_TRUE(log.contains("hangup,")) << log.text();
}
