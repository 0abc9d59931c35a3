// JSON-RPC "system.ping" round trips to our local server on loopback, against a raw echo pair of the
// WebSocket library in the same run (the same client for both).
#include "vxcorehttp_wspeer.h"

#include "vxjsonrpcserver.h"

#include "vxerror.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace
{
const std::string PING = R"({"id":1,"jsonrpc":"2.0","method":"system.ping"})";

class BenchServer : public VXJSONRPCServer
{
public:
    BenchServer() : VXJSONRPCServer("bench-rpc", 0, true) {}
    VXSD handleGetVersion(const VXJSONRPCConnection::ptr_t&, const VXSD&) override { return VXSD("bench"); }
    void setupConnectionMethods(const VXJSONRPCConnection::ptr_t& connection) override
    {
        VXJSONRPCServer::setupConnectionMethods(connection);
        connection->setAuthenticated(true);
    }
};

void BM_RawEchoRoundTrip(benchmark::State& state)
{
    WsEchoServer server;
    WsClient client("ws://127.0.0.1:" + std::to_string(server.port()));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(client.roundTrip(PING));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawEchoRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_JsonRpcPingRoundTrip(benchmark::State& state)
{
    VXError::setDefaultLevel(VXError::LEVEL_WARN);
    auto server = std::make_shared<BenchServer>();
    server->start();
    {
        WsClient client("ws://127.0.0.1:" + std::to_string(server->getListeningPort()));
        if (client.roundTrip(PING) != R"({"id":1,"jsonrpc":"2.0","result":"pong"})")
        {
            state.SkipWithError("unexpected reply");
        }
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(client.roundTrip(PING));
        }
    }
    server->stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonRpcPingRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
