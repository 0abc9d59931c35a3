// Per-request cost of the coroutine HTTP adapter above the HTTP layer: sequential getAndSuspend of a small reply
// against the same requests issued and delivered directly, on the same local nginx in the same run.
#include "vxhttpbench_nginx.h"

#include "vxhttpcoroutineadapter.h"
#include "vxhttprequest.h"
#include "vxhttpresponse.h"
#include "vxhttpservice.h"

#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxthread.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace
{
constexpr int REQUESTS = 10000;

struct Setup
{
    Setup()
    {
        mNginx.addFile("small", 64);
        VXCore::VXHttp::initialize();
        VXCore::HttpRequest::createService();
        VXCore::HttpRequest::startThread();
        mRequest = std::make_shared<VXCore::HttpRequest>();
        is_main_thread();
        VXCoros::getInstance();
        VXSD status;
        status["status"] = "running";
        VXEventPumps::getInstance()->getOrCreate("VXApp").post(status);
    }
    BenchNginx mNginx;
    std::shared_ptr<VXCore::HttpRequest> mRequest;
};

Setup& setup()
{
    static Setup* s = new Setup();
    return *s;
}

class DoneHandler : public VXCore::HttpHandler
{
public:
    void onCompleted(VXCore::HttpHandle, VXCore::HttpResponse*) override { ++mDone; }
    int mDone = 0;
};

// The main loop as the viewer runs it: post "mainloop", let the coroutines run.
void tickUntil(const bool& done)
{
    VXEventPump& mainloop = VXEventPumps::getInstance()->getOrCreate("mainloop");
    while (!done)
    {
        mainloop.post(VXSD());
        vxcoro::waitOneTick();
    }
}

void BM_DirectRequests(benchmark::State& state)
{
    Setup& s = setup();
    const std::string url = s.mNginx.url("/small");
    auto handler = std::make_shared<DoneHandler>();
    for (auto _ : state)
    {
        for (int i = 0; i < REQUESTS; ++i)
        {
            const int target = handler->mDone + 1;
            s.mRequest->requestGet(0, url, nullptr, nullptr, handler);
            while (handler->mDone < target)
            {
                s.mRequest->update(0);
                vxcoro::waitOneTick();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}

void BM_CoroutineAdapter(benchmark::State& state)
{
    Setup& s = setup();
    const std::string url = s.mNginx.url("/small");
    for (auto _ : state)
    {
        bool done = false;
        VXCoros::getInstance()->launch("adapterBench",
                                       [&]
                                       {
                                           VXCoreHttpUtil::HttpCoroutineAdapter adapter("bench", 0);
                                           for (int i = 0; i < REQUESTS; ++i)
                                           {
                                               adapter.getRawAndSuspend(s.mRequest, url);
                                           }
                                           done = true;
                                       });
        tickUntil(done);
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
} // namespace

BENCHMARK(BM_DirectRequests)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CoroutineAdapter)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
