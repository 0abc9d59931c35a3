// Policy layer: ready queues per class, retry heap, limits and throttle windows, retry or finish.
#include "vxhttppolicy.h"

#include "vxhttplibcurl.h"
#include "vxhttpoprequest.h"
#include "vxhttpstats.h"

#include "vxerror.h"
#include "vxtimer.h"

#include <algorithm>

namespace VXCore
{
namespace
{
// Earliest retry time at the heap's top.
struct RetryLater
{
    bool operator()(const HttpPolicy::opReqPtr_t& a, const HttpPolicy::opReqPtr_t& b) const
    {
        return a->mPolicyRetryAt > b->mPolicyRetryAt;
    }
};
} // namespace

struct HttpPolicy::PolicyClassState
{
    std::deque<opReqPtr_t> mReadyQueue;
    std::vector<opReqPtr_t> mRetryQueue; // a heap ordered by RetryLater
    HttpPolicyClassOptions mOptions;
    uint64_t mThrottleEnd = 0;
    int32_t mThrottleLeft = 0;
    int32_t mRequestCount = 0;
    bool mStallStaging = false;
};

HttpPolicy::HttpPolicy(HttpService* service) : mService(service)
{
    mClasses.push_back(std::make_unique<PolicyClassState>());
}

HttpPolicy::~HttpPolicy()
{
    shutdown();
}

int32_t HttpPolicy::addPolicyClass()
{
    if (mClasses.size() >= size_t(HTTP_POLICY_CLASS_LIMIT))
    {
        return -1;
    }
    mClasses.push_back(std::make_unique<PolicyClassState>());
    return int32_t(mClasses.size() - 1);
}

HttpPolicyClassOptions& HttpPolicy::getClassOptions(int32_t pclass)
{
    if (pclass < 0 || size_t(pclass) >= mClasses.size())
    {
        VX_ERRS("CoreHttp") << "ASSERT (pclass >= 0 && pclass < mClasses.size())" << VX_ENDL;
    }
    return mClasses[pclass]->mOptions;
}

void HttpPolicy::queueOp(const opReqPtr_t& op)
{
    op->mPolicyRetries = 0;
    op->mPolicy503Retries = 0;
    mClasses[op->mReqPolicy]->mReadyQueue.push_back(op);
}

HttpService::ELoopSpeed HttpPolicy::processReadyQueue()
{
    const uint64_t now = total_time_micros();
    HttpService::ELoopSpeed result = HttpService::NORMAL;
    HttpLibcurl& transport = mService->getTransport();
    for (size_t pclass = 0; pclass < mClasses.size(); ++pclass)
    {
        PolicyClassState& state = *mClasses[pclass];
        if (state.mStallStaging)
        {
            result = HttpService::REQUEST_SLEEP;
            continue;
        }
        if (state.mReadyQueue.empty() && state.mRetryQueue.empty())
        {
            continue;
        }
        const long rate = state.mOptions.mThrottleRate;
        const bool throttled = rate > 0;
        if (throttled && now < state.mThrottleEnd && state.mThrottleLeft <= 0)
        {
            result = HttpService::REQUEST_SLEEP;
            continue;
        }
        const int active = transport.getActiveCountInClass(int(pclass));
        const long limit = state.mOptions.mPipelining > 1
                               ? state.mOptions.mPerHostConnectionLimit * state.mOptions.mPipelining
                               : state.mOptions.mConnectionLimit;
        long needed = limit - active;

        // Starts one request; false when the throttle window is used up.
        auto issue = [&](const opReqPtr_t& op)
        {
            op->stageFromReady(mService);
            ++state.mRequestCount;
            --needed;
            if (throttled)
            {
                if (now >= state.mThrottleEnd)
                {
                    VX_DEBUGS("CoreHttp") << "Throttle expired with " << state.mThrottleLeft
                                          << " requests to go and " << state.mRequestCount << " requests issued."
                                          << VX_ENDL;
                    state.mThrottleLeft = int32_t(rate);
                    state.mThrottleEnd = now + 1000000;
                }
                if (--state.mThrottleLeft <= 0)
                {
                    return false;
                }
            }
            return true;
        };

        bool open = needed > 0;
        while (open && needed > 0 && !state.mRetryQueue.empty())
        {
            if (state.mRetryQueue.front()->mPolicyRetryAt > now)
            {
                break;
            }
            std::pop_heap(state.mRetryQueue.begin(), state.mRetryQueue.end(), RetryLater());
            opReqPtr_t op = std::move(state.mRetryQueue.back());
            state.mRetryQueue.pop_back();
            open = issue(op);
        }
        while (open && needed > 0 && !state.mReadyQueue.empty())
        {
            opReqPtr_t op = std::move(state.mReadyQueue.front());
            state.mReadyQueue.pop_front();
            open = issue(op);
        }
        if (!state.mReadyQueue.empty() || !state.mRetryQueue.empty())
        {
            result = HttpService::REQUEST_SLEEP;
        }
    }
    return result;
}

bool HttpPolicy::stageAfterCompletion(const opReqPtr_t& op)
{
    if (!op->mStatus && op->mPolicyRetries < op->mPolicyRetryLimit && op->mStatus.isRetryable())
    {
        retryOp(op);
        return true;
    }
    if (!op->mStatus)
    {
        VX_WARNS("CoreHttp") << "HTTP request " << op->getHandle() << " failed after " << op->mPolicyRetries
                             << " retries.  Reason:  " << op->mStatus.toString() << " ("
                             << op->mStatus.toShortCode() << ")" << VX_ENDL;
    }
    else if (op->mPolicyRetries > 0)
    {
        VX_DEBUGS("CoreHttp") << "HTTP request " << op->getHandle() << " succeeded on retry "
                              << op->mPolicyRetries << "." << VX_ENDL;
    }
    op->stageFromActive(mService);
    if (HTTPStats* stats = HTTPStats::instance())
    {
        stats->recordResultCode(op->mStatus.getType());
    }
    return false;
}

void HttpPolicy::retryOp(const opReqPtr_t& op)
{
    const uint64_t now = total_time_micros();
    const int n = op->mPolicyRetries;
    const uint64_t factor = n > 10 ? 1024 : (uint64_t(1) << n);
    uint64_t delta = std::min(factor * op->mPolicyMinRetryBackoff, op->mPolicyMaxRetryBackoff);
    bool external = false;
    if (op->mReplyRetryAfter > 0 && op->mReplyRetryAfter < 30)
    {
        delta = uint64_t(op->mReplyRetryAfter) * 1000000;
        external = true;
    }
    op->mPolicyRetryAt = now + delta;
    ++op->mPolicyRetries;
    if (op->mStatus == HttpStatus(503))
    {
        ++op->mPolicy503Retries;
    }
    VX_DEBUGS("CoreHttp") << "HTTP request " << op->getHandle() << " retry " << op->mPolicyRetries
                          << " scheduled in " << (delta / 1000) << " mS (" << (external ? "external" : "internal")
                          << ").  Status:  " << op->mStatus.toShortCode() << VX_ENDL;
    if (op->mTracing > 0)
    {
        VX_INFOS("CoreHttp") << "TRACE, ToRetryQueue, Handle:  " << op->getHandle() << ", Delta:  " << (delta / 1000)
                             << ", Retries:  " << op->mPolicyRetries << VX_ENDL;
    }
    auto& heap = mClasses[op->mReqPolicy]->mRetryQueue;
    heap.push_back(op);
    std::push_heap(heap.begin(), heap.end(), RetryLater());
}

bool HttpPolicy::cancel(void* handle)
{
    for (auto& state : mClasses)
    {
        auto& heap = state->mRetryQueue;
        for (auto it = heap.begin(); it != heap.end(); ++it)
        {
            if ((*it)->getHandle() == handle)
            {
                opReqPtr_t op = *it;
                heap.erase(it);
                std::make_heap(heap.begin(), heap.end(), RetryLater());
                op->cancel();
                return true;
            }
        }
        auto& ready = state->mReadyQueue;
        for (auto it = ready.begin(); it != ready.end(); ++it)
        {
            if ((*it)->getHandle() == handle)
            {
                opReqPtr_t op = *it;
                ready.erase(it);
                op->cancel();
                return true;
            }
        }
    }
    return false;
}

void HttpPolicy::shutdown()
{
    for (auto& state : mClasses)
    {
        auto& heap = state->mRetryQueue;
        while (!heap.empty())
        {
            std::pop_heap(heap.begin(), heap.end(), RetryLater());
            opReqPtr_t op = std::move(heap.back());
            heap.pop_back();
            op->cancel();
        }
        while (!state->mReadyQueue.empty())
        {
            opReqPtr_t op = std::move(state->mReadyQueue.front());
            state->mReadyQueue.pop_front();
            op->cancel();
        }
    }
}

bool HttpPolicy::setClassStalled(int32_t pclass, bool stalled)
{
    if (pclass < 0 || size_t(pclass) >= mClasses.size())
    {
        return false;
    }
    const bool previous = mClasses[pclass]->mStallStaging;
    mClasses[pclass]->mStallStaging = stalled;
    return previous;
}

int HttpPolicy::countPending(int32_t pclass) const
{
    if (pclass < 0 || size_t(pclass) >= mClasses.size())
    {
        return 0;
    }
    return int(mClasses[pclass]->mReadyQueue.size() + mClasses[pclass]->mRetryQueue.size());
}
} // namespace VXCore
