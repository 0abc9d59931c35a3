// Local WebSocket servers and JSON-RPC 2.0 on them: an independent peer (Python websockets) against our server
// on 127.0.0.1, and a connection without a socket for the message rules and time-outs.
#include "vxjsonrpcserver.h"
#include "vxwebsocketserverimpl.h"

#include "vxhttptestpeer.h"

#include "vxcoros.h"
#include "vxlogcapture.h"
#include "vxsdjson.h"
#include "workqueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace vxhttptest;

namespace
{
std::string wsPeerScript()
{
    return std::string(VXHTTP_PEER_DIR) + "/wspeer.py";
}

class TestServer : public VXJSONRPCServer
{
public:
    explicit TestServer(bool authenticate, const std::string& name = "test-rpc")
        : VXJSONRPCServer(name, 0, true), mAuthenticate(authenticate)
    {
    }

    ~TestServer() override { stop(); }

    VXSD handleGetVersion(const VXJSONRPCConnection::ptr_t&, const VXSD&) override { return VXSD("test-1.0"); }

    void setupConnectionMethods(const VXJSONRPCConnection::ptr_t& connection) override
    {
        VXJSONRPCServer::setupConnectionMethods(connection);
        connection->setAuthenticated(mAuthenticate);
        connection->registerMethod("test.undefined",
                                   [](const std::string&, const VXSD&, const VXSD&) { return VXSD(); });
        connection->registerMethod("test.echo",
                                   [](const std::string&, const VXSD&, const VXSD& params) { return params; });
        connection->registerMethod("test.rpcError",
                                   [](const std::string&, const VXSD&, const VXSD&) -> VXSD
                                   {
                                       VXSD data;
                                       data["why"] = "because";
                                       throw VXJSONRPCConnection::RPCError(-32010, "Custom failure", data);
                                   });
        connection->registerMethod("test.throws",
                                   [](const std::string&, const VXSD&, const VXSD&) -> VXSD
                                   { throw std::runtime_error("secret detail"); });
        connection->registerAsyncMethod("test.async", [](const std::string&, const VXSD&, const VXSD& params)
                                        { return VXSD(params[0].asInteger() * 2); });
    }

    void onConnectionOpened(const connection_ptr_t& connection) override
    {
        VXJSONRPCServer::onConnectionOpened(connection);
        std::lock_guard<std::mutex> lock(mMutex);
        mOpened.push_back(std::dynamic_pointer_cast<VXJSONRPCConnection>(connection));
        mChanged.notify_all();
    }

    // The n-th connection opened (from 1), waiting for it.
    VXJSONRPCConnection::ptr_t waitForConnection(size_t n)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mOpened.size() >= n; });
        return mOpened.size() >= n ? mOpened[n - 1] : nullptr;
    }

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(getListeningPort()); }

private:
    bool mAuthenticate;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<VXJSONRPCConnection::ptr_t> mOpened;
};

// The peer's output lines up to "DONE".
std::vector<std::string> readAll(ChildProcess& peer)
{
    std::vector<std::string> lines;
    for (std::string line = peer.readLine(); !line.empty() && line != "DONE"; line = peer.readLine())
    {
        lines.push_back(line);
    }
    return lines;
}

std::unique_ptr<ChildProcess> startPeer(const std::string& url, const std::vector<std::string>& commands,
                                        const std::string& origin = std::string())
{
    std::vector<std::string> argv = {"/usr/bin/python3", wsPeerScript(), url};
    if (!origin.empty())
    {
        argv.insert(argv.end(), {"--origin", origin});
    }
    argv.insert(argv.end(), commands.begin(), commands.end());
    return std::make_unique<ChildProcess>(argv);
}

std::vector<std::string> runPeer(const std::string& url, const std::vector<std::string>& commands,
                                 const std::string& origin = std::string())
{
    auto peer = startPeer(url, commands, origin);
    return readAll(*peer);
}

std::shared_ptr<TestServer> startServer(bool authenticate)
{
    auto server = std::make_shared<TestServer>(authenticate);
    EXPECT_NE(0, server->getListeningPort());
    EXPECT_TRUE(server->start());
    return server;
}

// A connection with no server behind it whose sent messages are kept.
class RecordingConnection : public VXJSONRPCConnection
{
public:
    RecordingConnection() : VXJSONRPCConnection(nullptr, VXWebsocketMgr::connection_h()) { setAuthenticated(true); }
    bool sendMessage(const std::string& message) override
    {
        mSent.push_back(message);
        return mSendSucceeds;
    }
    std::vector<std::string> mSent;
    bool mSendSucceeds = true;
};

struct Reply
{
    VXSD mResult;
    VXSD mError;
    int mCalls = 0;
};

VXJSONRPCConnection::ResponseHandler recordInto(Reply& reply)
{
    return [&reply](const VXSD& result, const VXSD& error)
    {
        reply.mResult = result;
        reply.mError = error;
        ++reply.mCalls;
    };
}
} // namespace

TEST(VXJSONRPCServerTest, PeerMessagesGetTheirReplies)
{
    auto server = startServer(true);
    struct Case
    {
        std::string send;
        std::string reply; // empty: dropped, the next reply is that of the ping sent after it
    };
    const std::string pong = R"({"id":99,"jsonrpc":"2.0","result":"pong"})";
    const std::string batch =
        R"({"error":{"code":-32600,"message":"Invalid Request: Batch requests are not supported"},"id":null,"jsonrpc":"2.0"})";
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"system.ping"})", R"({"id":1,"jsonrpc":"2.0","result":"pong"})"},
        {R"({"jsonrpc":"2.0","id":"a","method":"system.status"})",
         R"({"id":"a","jsonrpc":"2.0","result":{"status":"OK"}})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"system.getVersion"})", R"({"id":2,"jsonrpc":"2.0","result":"test-1.0"})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"system.listMethods"})",
         R"({"id":3,"jsonrpc":"2.0","result":["system.getStats","system.getVersion","system.listMethods","system.ping","system.status","test.async","test.echo","test.rpcError","test.throws","test.undefined"]})"},
        {R"([{"jsonrpc":"2.0","id":4,"method":"system.ping"},{"jsonrpc":"2.0","id":5,"method":"system.ping"}])", batch},
        {"[]", batch},
        {R"({"jsonrpc":"2.00","id":6,"method":"system.ping"})", ""},
        {R"({"id":6,"method":"system.ping"})", ""},
        {R"({"jsonrpc":2.0,"id":6,"method":"system.ping"})", ""},
        {R"({"jsonrpc":"2.0","id":6,"method":"system.ping","params":null})", ""},
        {R"({"jsonrpc":"2.0","id":6,"method":7})", ""},
        {R"({"jsonrpc":"2.0","id":6})", ""},
        {R"({"jsonrpc":"2.0","id":6,"result":1,"error":{"code":1,"message":"x"}})", ""},
        {R"({"jsonrpc":"2.0","id":"rpc_1","result":1})", ""}, // a reply nobody waits for
        {"42", ""},
        {R"({"jsonrpc":"2.0","id":7,"method":"nope"})",
         R"({"error":{"code":-32601,"message":"Method not found: nope"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":"nope"})", ""},
        {R"({"jsonrpc":"2.0","id":8,"method":"test.undefined"})", R"({"id":8,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"test.undefined"})", R"({"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":9,"method":"test.echo","result":5,"params":{"b":[1,2.5,"x"],"a":true}})",
         R"({"id":9,"jsonrpc":"2.0","result":{"a":true,"b":[1,2.5E0,"x"]}})"},
        {R"({"jsonrpc":"2.0","id":10,"method":"test.rpcError"})",
         R"({"error":{"code":-32010,"data":{"why":"because"},"message":"Custom failure"},"id":10,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":11,"method":"test.throws"})",
         R"({"error":{"code":-32603,"message":"Internal error"},"id":11,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":"test.throws"})", ""},
        {R"({"jsonrpc":"2.0","method":"test.async","params":[1]})",
         R"({"error":{"code":-32600,"message":"Invalid Request: Method test.async cannot be called as a notification"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":12,"method":"test.async","params":[1]})",
         R"({"error":{"code":-32603,"message":"Internal error: Viewer is shutting down; cannot service test.async"},"id":12,"jsonrpc":"2.0"})"},
        // Too large for a 32-bit integer: the same value comes back, as a real.
        {R"({"jsonrpc":"2.0","id":12345678901,"method":"system.ping"})",
         R"({"id":1.2345678901E10,"jsonrpc":"2.0","result":"pong"})"},
    };
    std::vector<std::string> commands;
    std::vector<std::string> expected = {"OPEN"};
    for (const Case& c : cases)
    {
        commands.push_back("send:" + c.send);
        if (c.reply.empty())
        {
            commands.push_back(R"(send:{"jsonrpc":"2.0","id":99,"method":"system.ping"})");
        }
        commands.push_back("recv");
        expected.push_back("RECV " + (c.reply.empty() ? pong : c.reply));
    }
    commands.push_back("send:{bad json");
    commands.push_back("recv");
    const std::vector<std::string> lines = runPeer(server->url(), commands);
    ASSERT_EQ(expected.size() + 1, lines.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i], lines[i]) << "case " << i;
    }
    // The parser's own words follow the fixed text.
    EXPECT_EQ(0u, lines.back().find(R"(RECV {"error":{"code":-32700,"message":"Parse error: )")) << lines.back();
    EXPECT_NE(std::string::npos, lines.back().find(R"("id":null)"));
}

TEST(VXJSONRPCServerTest, UnauthenticatedPeerIsRefusedEveryMethod)
{
    auto server = startServer(false);
    const std::vector<std::string> lines =
        runPeer(server->url(), {R"(send:{"jsonrpc":"2.0","id":7,"method":"system.ping"})", "recv",
                                R"(send:{"jsonrpc":"2.0","method":"system.ping"})",
                                R"(send:{"jsonrpc":"2.0","id":8,"method":"system.listMethods"})", "recv"});
    const std::vector<std::string> expected = {
        "OPEN",
        R"(RECV {"error":{"code":-32002,"message":"Authentication required"},"id":7,"jsonrpc":"2.0"})",
        R"(RECV {"error":{"code":-32002,"message":"Authentication required"},"id":8,"jsonrpc":"2.0"})",
    };
    EXPECT_EQ(expected, lines);
}

TEST(VXJSONRPCServerTest, BrowserOriginIsRefused)
{
    vxtest::LogCapture log;
    auto server = startServer(true);
    EXPECT_EQ(std::vector<std::string>{"REFUSED 403"}, runPeer(server->url(), {}, "http://example.com"));
    EXPECT_TRUE(log.contains("test-rpc refused a connection from origin http://example.com"));
    EXPECT_EQ(0u, server->getConnectionCount());
}

TEST(VXJSONRPCServerTest, StatsCountConnectionsAndLateGlobalMethodsReachOnlyNewConnections)
{
    auto server = startServer(true);
    auto first = startPeer(server->url(), {"second", "recv"});
    ASSERT_EQ("OPEN", first->readLine());
    ASSERT_EQ("SECOND", first->readLine());
    ASSERT_TRUE(server->waitForConnection(2));
    auto firstConnection = server->waitForConnection(1);

    const VXSD stats = server->getStats();
    EXPECT_EQ("test-rpc", stats["server_name"].asString());
    EXPECT_EQ(2, stats["connection_count"].asInteger());
    EXPECT_EQ(1, stats["global_method_count"].asInteger());
    EXPECT_EQ(0, stats["total_requests_handled"].asInteger());
    EXPECT_EQ(0, stats["total_notifications_sent"].asInteger());
    EXPECT_TRUE(stats["is_running"].asBoolean());
    EXPECT_LT(std::abs(stats["uptime"].asDate().secondsSinceEpoch() - VXDate::now().secondsSinceEpoch()), 60.0);

    server->registerGlobalMethod("late.method", [](const std::string&, const VXSD&, const VXSD&) { return VXSD(1); });
    EXPECT_EQ(0u, firstConnection->getMethodNames().count("late.method"));
    firstConnection->notify("client.wake", VXSD()); // lets the first peer finish
    readAll(*first);

    const std::vector<std::string> lines =
        runPeer(server->url(), {R"(send:{"jsonrpc":"2.0","id":1,"method":"late.method"})", "recv"});
    EXPECT_EQ(R"(RECV {"id":1,"jsonrpc":"2.0","result":1})", lines.back());
}

TEST(VXJSONRPCServerTest, AsyncMethodRunsOnTheMainLoopAndReplies)
{
    auto mainloop = std::make_shared<VX::WorkQueue>("mainloop");
    auto server = startServer(true);
    auto peer =
        startPeer(server->url(), {R"(send:{"jsonrpc":"2.0","id":5,"method":"test.async","params":[21]})", "recv"});
    // The task arrives once the request has been read; it launches the coroutine that answers.
    VX::WorkQueue::Work task = mainloop->pop();
    task();
    EXPECT_EQ(std::vector<std::string>({"OPEN", R"(RECV {"id":5,"jsonrpc":"2.0","result":42})"}), readAll(*peer));
    mainloop->close();
}

TEST(VXJSONRPCServerTest, CallsToThePeerGetRepliesOrFailAtTheSweep)
{
    vxtest::LogCapture log;
    auto server = startServer(true);
    auto peer = startPeer(server->url(), {"answer:{\"ok\":1}", "answernum:2",
                                          R"(send:{"jsonrpc":"2.0","id":99,"method":"system.ping"})", "recv", "hold"});
    ASSERT_EQ("OPEN", peer->readLine());
    auto connection = server->waitForConnection(1);
    ASSERT_TRUE(connection);

    // The reply comes on the server's thread: it crosses to this one as text (structured data is not
    // counted atomically).
    std::mutex mutex;
    std::condition_variable answered;
    std::string firstResult;
    const VXSD firstId = connection->call(
        "client.work", VXSD::emptyArray(),
        [&](const VXSD& result, const VXSD&)
        {
            std::lock_guard<std::mutex> lock(mutex);
            firstResult = VxsdToJsonText(result);
            answered.notify_all();
        },
        30.0);
    ASSERT_EQ(0u, firstId.asString().find("rpc_"));
    EXPECT_EQ(0u, peer->readLine().find("RECV {\"id\":\"" + firstId.asString() +
                                        "\",\"jsonrpc\":\"2.0\",\"method\":\"client.work\",\"params\":[]}"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait_for(lock, std::chrono::seconds(60), [&] { return !firstResult.empty(); });
    }
    EXPECT_EQ(R"({"ok":1})", firstResult);

    // The peer answers with the id's digits as a number: no match, so the call times out at the sweep.
    Reply second;
    const VXSD secondId = connection->call("client.more", VXSD(), recordInto(second), 0.5);
    EXPECT_NE(std::string::npos, peer->readLine().find(secondId.asString()));
    // The peer's ping comes after its numbered reply on the same connection: once answered, both were read.
    EXPECT_EQ(R"(RECV {"id":99,"jsonrpc":"2.0","result":"pong"})", peer->readLine());
    connection->sweepTimeouts(total_time_seconds() + 0.4); // before the deadline: still waiting
    EXPECT_EQ(0, second.mCalls);
    connection->sweepTimeouts(total_time_seconds() + 0.5);
    EXPECT_EQ(1, second.mCalls);
    EXPECT_EQ(VXJSONRPCConnection::REQUEST_TIMED_OUT_CODE, second.mError["code"].asInteger());
    EXPECT_EQ("Request timed out", second.mError["message"].asString());
    EXPECT_TRUE(log.contains("Received response for unknown request id: " +
                             secondId.asString().substr(secondId.asString().find('_') + 1)));
    // The peer stays until we close, so the call above could only end by its time-out.
    connection->closeConnection(1000, "done");
    readAll(*peer);
}

TEST(VXJSONRPCServerTest, StopClosesConnectionsAsGoingAway)
{
    auto server = startServer(true);
    auto peer = startPeer(server->url(), {"hold"});
    ASSERT_EQ("OPEN", peer->readLine());
    ASSERT_TRUE(server->waitForConnection(1));
    server->stop();
    EXPECT_FALSE(server->isRunning());
    // The stopped loop never sees the peer's answering close: the sockets go with the server.
    server.reset();
    EXPECT_EQ("CLOSED 1001 Server shutting down", peer->readLine());
    readAll(*peer);
}

TEST(VXJSONRPCServerTest, ConnectionClosedByOurSideEndsWithItsCode)
{
    vxtest::LogCapture log;
    auto server = startServer(true);
    auto peer = startPeer(server->url(), {"hold"});
    ASSERT_EQ("OPEN", peer->readLine());
    auto connection = server->waitForConnection(1);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->isConnected());
    EXPECT_EQ(connection, connection->getSharedSelf());
    connection->closeConnection(1000, "");
    EXPECT_EQ("CLOSED 1000 ", peer->readLine());
    EXPECT_TRUE(log.contains("WSConnection closing connection with code 1000 and reason: (no reason)"));
    readAll(*peer);

    // A handle whose connection is gone reads as closed.
    const VXWebsocketMgr::connection_h stranger;
    EXPECT_EQ(VXWebsocketMgr::STATE_CLOSED, server->getConnectionState(stranger));
    EXPECT_FALSE(server->sendMessageTo(stranger, "x"));
    EXPECT_FALSE(server->closeConnection(stranger, 1000, "x"));
}

TEST(VXJSONRPCServerTest, OversizedMessageClosesTheConnection)
{
    auto server = startServer(true);
    const std::vector<std::string> lines =
        runPeer(server->url(), {"big:" + std::to_string(Server_impl::MAX_MESSAGE_SIZE + 1), "recv"});
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].find("CLOSED 1009")) << lines[1];
}

TEST(VXWebsocketMgrTest, ManagerKeepsServersByName)
{
    vxtest::LogCapture log;
    VXWebsocketMgr* mgr = VXWebsocketMgr::getInstance();
    auto server = std::make_shared<TestServer>(true, "mgr-a");
    EXPECT_FALSE(mgr->addServer(nullptr));
    ASSERT_TRUE(mgr->addServer(server));
    EXPECT_FALSE(mgr->addServer(std::make_shared<TestServer>(true, "mgr-a")));
    EXPECT_EQ(server, mgr->findServer("mgr-a"));
    EXPECT_TRUE(log.contains("Server with name mgr-a already exists"));

    mgr->stopServer("mgr-a");
    EXPECT_TRUE(log.contains("Server mgr-a is not running"));
    EXPECT_TRUE(mgr->startServer("mgr-a"));
    EXPECT_FALSE(mgr->startServer("mgr-a"));
    EXPECT_TRUE(log.contains("Server mgr-a is already running"));
    EXPECT_FALSE(mgr->startServer("missing"));

    // A JSON-RPC server keeps running through updates.
    mgr->update();
    EXPECT_EQ(server, mgr->findServer("mgr-a"));

    EXPECT_TRUE(mgr->removeServer("mgr-a"));
    EXPECT_FALSE(server->isRunning());
    EXPECT_FALSE(mgr->removeServer("mgr-a"));
    EXPECT_FALSE(mgr->findServer("mgr-a"));
}

TEST(VXWebsocketMgrTest, UpdateRemovesServersThatAskToStop)
{
    class Finishing : public VXWebsocketMgr::WSServer
    {
    public:
        Finishing() : WSServer("mgr-finishing", 0, true) {}
        bool update() override { return false; }
    };
    VXWebsocketMgr* mgr = VXWebsocketMgr::getInstance();
    auto finishing = std::make_shared<Finishing>();
    auto idle = std::make_shared<Finishing>(); // never started: not asked
    ASSERT_TRUE(mgr->addServer(finishing));
    ASSERT_TRUE(finishing->start());
    mgr->update();
    EXPECT_FALSE(mgr->findServer("mgr-finishing"));
    EXPECT_FALSE(finishing->isRunning());
    ASSERT_TRUE(mgr->addServer(idle));
    mgr->update();
    EXPECT_EQ(idle, mgr->findServer("mgr-finishing"));
    mgr->stopAllServers();
    EXPECT_FALSE(mgr->findServer("mgr-finishing"));
}

TEST(VXWebsocketMgrTest, PlainServerAcceptsClientsWithoutOrigin)
{
    auto server = std::make_shared<VXWebsocketMgr::WSServer>("plain", 0, true);
    ASSERT_TRUE(server->start());
    const std::string url = "ws://127.0.0.1:" + std::to_string(server->getListeningPort());
    EXPECT_EQ(std::vector<std::string>{"OPEN"}, runPeer(url, {}));
    EXPECT_EQ(std::vector<std::string>{"REFUSED 403"}, runPeer(url, {}, "null"));
}

TEST(VXWebsocketMgrTest, ConnectionWithoutServerFailsQuietly)
{
    vxtest::LogCapture log;
    VXWebsocketMgr::WSConnection connection(nullptr, VXWebsocketMgr::connection_h());
    EXPECT_FALSE(connection.sendMessage(std::string("x")));
    EXPECT_FALSE(connection.isConnected());
    EXPECT_FALSE(connection.getSharedSelf());
    connection.closeConnection(1000, "");
    EXPECT_TRUE(log.contains("Attempted to send message on connection with null server reference"));
    EXPECT_TRUE(log.contains("Attempted to close connection with null server reference"));
}

TEST(VXJSONRPCConnectionTest, MessagesAreBuiltInKeyOrder)
{
    struct Case
    {
        VXSD id;
        std::string method;
        VXSD params;
        VXSD result;
        std::string json;
    };
    VXSD params = VXSD::emptyArray();
    params.append(VXSD(1));
    const Case cases[] = {
        {VXSD("rpc_1"), "m", params, VXSD(), R"({"id":"rpc_1","jsonrpc":"2.0","method":"m","params":[1]})"},
        {VXSD(), "m", VXSD(), VXSD(), R"({"jsonrpc":"2.0","method":"m"})"},
        {VXSD(), "", VXSD(), VXSD(true), R"({"id":null,"jsonrpc":"2.0","result":true})"},
        {VXSD(3), "", VXSD(), VXSD(), R"({"id":3,"jsonrpc":"2.0"})"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.json,
                  VxsdToJsonText(VXJSONRPCConnection::createMessage(c.id, c.method, c.params, c.result, VXSD())));
    }
}

TEST(VXJSONRPCConnectionTest, CallIdsCountUpAcrossConnections)
{
    RecordingConnection a;
    RecordingConnection b;
    const std::string first = a.call("m", VXSD(), nullptr, 1.0).asString();
    const std::string second = b.call("m", VXSD(), nullptr, 1.0).asString();
    ASSERT_EQ(0u, first.find("rpc_"));
    EXPECT_GE(std::stoull(first.substr(4)), 1000u);
    EXPECT_EQ("rpc_" + std::to_string(std::stoull(first.substr(4)) + 1), second);
}

TEST(VXJSONRPCConnectionTest, SweepAndCloseCallEachHandlerOnce)
{
    RecordingConnection connection;
    Reply early;
    Reply answered;
    Reply open1;
    Reply open2;
    const double now = total_time_seconds();
    const std::string earlyId = connection.call("m", VXSD(), recordInto(early), 1.0).asString();
    const std::string answeredId = connection.call("m", VXSD(), recordInto(answered), 1.0).asString();
    connection.call("m", VXSD(), recordInto(open1), 1000.0);
    connection.call("m", VXSD(), recordInto(open2), 1000.0);

    // A reply after the deadline but before the sweep is still delivered, and the sweep skips its entry.
    connection.onMessage(R"({"jsonrpc":"2.0","id":")" + answeredId + R"(","result":"late"})");
    EXPECT_EQ("late", answered.mResult.asString());

    // A number with the same digits does not answer a call.
    connection.onMessage(R"({"jsonrpc":"2.0","id":)" + earlyId.substr(4) + R"(,"result":1})");
    EXPECT_EQ(0, early.mCalls);

    connection.sweepTimeouts(now + 0.5);
    EXPECT_EQ(0, early.mCalls);
    const double deadline = total_time_seconds() + 1.0; // later than the call's own deadline
    connection.sweepTimeouts(deadline);
    EXPECT_EQ(1, early.mCalls);
    EXPECT_EQ(1, answered.mCalls);
    EXPECT_EQ(VXJSONRPCConnection::REQUEST_TIMED_OUT_CODE, early.mError["code"].asInteger());

    connection.onClose();
    for (Reply* reply : {&open1, &open2})
    {
        EXPECT_EQ(1, reply->mCalls);
        EXPECT_EQ(VXJSONRPCConnection::CONNECTION_CLOSED_CODE, reply->mError["code"].asInteger());
        EXPECT_EQ("Connection closed", reply->mError["message"].asString());
    }
    connection.sweepTimeouts(now + 2000.0);
    EXPECT_EQ(1, open1.mCalls);
    EXPECT_EQ(1, early.mCalls);
}

TEST(VXJSONRPCConnectionTest, DeadlineEqualToTheSweepClockExpires)
{
    RecordingConnection connection;
    Reply reply;
    // The deadline is read back from the clock the call used, so pass a time-out of 0 and sweep at a time
    // that cannot be earlier than it.
    connection.call("m", VXSD(), recordInto(reply), 0.0);
    connection.sweepTimeouts(total_time_seconds());
    EXPECT_EQ(1, reply.mCalls);
}

TEST(VXJSONRPCConnectionTest, FailedSendDropsTheCall)
{
    vxtest::LogCapture log;
    RecordingConnection connection;
    connection.mSendSucceeds = false;
    Reply reply;
    EXPECT_EQ(VXSD::TypeUndefined, connection.call("m", VXSD(), recordInto(reply), 0.0).type());
    connection.sweepTimeouts(total_time_seconds() + 10.0);
    connection.onClose();
    EXPECT_EQ(0, reply.mCalls);
    EXPECT_TRUE(log.contains("Failed to send request"));
}

TEST(VXJSONRPCConnectionTest, BinaryResultIsNotSent)
{
    RecordingConnection connection;
    connection.registerMethod("bin",
                              [](const std::string&, const VXSD&, const VXSD&) {
                                  return VXSD(VXSD::Binary{1, 2, 3});
                              });
    connection.onMessage(R"({"jsonrpc":"2.0","id":1,"method":"bin"})");
    ASSERT_EQ(1u, connection.mSent.size());
    EXPECT_EQ(
        R"({"error":{"code":-32603,"message":"Internal error: Result cannot be written as JSON"},"id":1,"jsonrpc":"2.0"})",
        connection.mSent[0]);
}

TEST(VXJSONRPCConnectionTest, DeeplyNestedTextIsAParseError)
{
    RecordingConnection connection;
    connection.onMessage(std::string(100000, '['));
    ASSERT_EQ(1u, connection.mSent.size());
    EXPECT_NE(std::string::npos, connection.mSent[0].find("-32700"));
}
