// GET throughput and single-request latency through the request API and the service thread, against a raw
// libcurl multi loop and curl_easy_perform on the same local nginx in the same run.
#include "vxhttpbench_nginx.h"

#include "bufferarray.h"
#include "vxhttprequest.h"
#include "vxhttpresponse.h"
#include "vxhttpservice.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int IN_FLIGHT = 32;
constexpr int REQUESTS_PER_ITERATION = 256;

BenchNginx& server()
{
    static BenchNginx* nginx = []
    {
        auto* n = new BenchNginx();
        n->addFile("1k", 1024);
        n->addFile("1m", 1024 * 1024);
        return n;
    }();
    return *nginx;
}

const char* fileFor(int64_t size)
{
    return size == 1024 ? "/1k" : "/1m";
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The HTTP service with one class of 32 connections, started once for the program.
struct Service
{
    Service()
    {
        VXCore::VXHttp::initialize();
        VXCore::HttpRequest::createService();
        mClass = VXCore::HttpRequest::createPolicyClass();
        VXCore::HttpRequest::setStaticPolicyOption(VXCore::POLICY_OPT_CONNECTION_LIMIT, mClass, long(IN_FLIGHT),
                                                   nullptr);
        VXCore::HttpRequest::setStaticPolicyOption(VXCore::POLICY_OPT_PER_HOST_LIMIT, mClass, long(IN_FLIGHT), nullptr);
        VXCore::HttpRequest::startThread();
        mRequest = std::make_unique<VXCore::HttpRequest>();
    }
    int32_t mClass;
    std::unique_ptr<VXCore::HttpRequest> mRequest;
};

Service& service()
{
    static Service* s = new Service();
    return *s;
}

class CountingHandler : public VXCore::HttpHandler
{
public:
    void onCompleted(VXCore::HttpHandle, VXCore::HttpResponse* response) override
    {
        ++mDone;
        if (!response->getStatus())
        {
            ++mFailed;
        }
        mBytes += response->getBodySize();
    }
    int mDone = 0;
    int mFailed = 0;
    size_t mBytes = 0;
};

void BM_RawCurlMulti(benchmark::State& state)
{
    const std::string url = server().url(fileFor(state.range(0)));
    curl_global_init(CURL_GLOBAL_ALL);
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(IN_FLIGHT));
    std::vector<CURL*> handles;
    for (int i = 0; i < IN_FLIGHT; ++i)
    {
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        handles.push_back(h);
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        int started = 0;
        int finished = 0;
        for (int i = 0; i < IN_FLIGHT && started < REQUESTS_PER_ITERATION; ++i, ++started)
        {
            curl_multi_add_handle(multi, handles[i]);
        }
        while (finished < REQUESTS_PER_ITERATION)
        {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            {
                if (msg->msg != CURLMSG_DONE)
                {
                    continue;
                }
                CURL* h = msg->easy_handle;
                curl_off_t size = 0;
                curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &size);
                bytes += size_t(size);
                curl_multi_remove_handle(multi, h);
                ++finished;
                if (started < REQUESTS_PER_ITERATION)
                {
                    curl_multi_add_handle(multi, h);
                    ++started;
                }
            }
            if (finished < REQUESTS_PER_ITERATION)
            {
                curl_multi_poll(multi, nullptr, 0, 100, nullptr);
            }
        }
    }
    for (CURL* h : handles)
    {
        curl_easy_cleanup(h);
    }
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * REQUESTS_PER_ITERATION);
    state.SetBytesProcessed(int64_t(bytes));
}

void BM_HttpRequestGet(benchmark::State& state)
{
    Service& s = service();
    const std::string url = server().url(fileFor(state.range(0)));
    auto handler = std::make_shared<CountingHandler>();
    for (auto _ : state)
    {
        handler->mDone = 0;
        int started = 0;
        for (; started < IN_FLIGHT; ++started)
        {
            s.mRequest->requestGet(s.mClass, url, nullptr, nullptr, handler);
        }
        while (handler->mDone < REQUESTS_PER_ITERATION)
        {
            const int before = handler->mDone;
            s.mRequest->update(0);
            for (int i = before; i < handler->mDone && started < REQUESTS_PER_ITERATION; ++i, ++started)
            {
                s.mRequest->requestGet(s.mClass, url, nullptr, nullptr, handler);
            }
            if (handler->mDone == before)
            {
                std::this_thread::yield();
            }
        }
    }
    if (handler->mFailed)
    {
        state.SkipWithError("requests failed");
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS_PER_ITERATION);
    state.SetBytesProcessed(int64_t(handler->mBytes));
}

void BM_RawCurlEasyLatency(benchmark::State& state)
{
    const std::string url = server().url("/1k");
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    for (auto _ : state)
    {
        curl_easy_perform(h);
    }
    curl_easy_cleanup(h);
}

void BM_HttpRequestLatency(benchmark::State& state)
{
    Service& s = service();
    const std::string url = server().url("/1k");
    auto handler = std::make_shared<CountingHandler>();
    for (auto _ : state)
    {
        const int target = handler->mDone + 1;
        s.mRequest->requestGet(s.mClass, url, nullptr, nullptr, handler);
        while (handler->mDone < target)
        {
            s.mRequest->update(0);
            std::this_thread::yield();
        }
    }
}
} // namespace

BENCHMARK(BM_RawCurlMulti)->Arg(1024)->Arg(1024 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpRequestGet)->Arg(1024)->Arg(1024 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCurlEasyLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpRequestLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);
