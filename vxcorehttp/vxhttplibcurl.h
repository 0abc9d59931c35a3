// Curl multi transport of the HTTP service: one multi handle per policy class and a cache of easy handles.
#pragma once

#include "vxhttpservice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

namespace VXCore
{
class HttpOpRequest;

class HttpLibcurl
{
public:
    typedef std::shared_ptr<HttpOpRequest> opReqPtr_t;

    explicit HttpLibcurl(HttpService* service);
    ~HttpLibcurl();
    HttpLibcurl(const HttpLibcurl&) = delete;
    HttpLibcurl& operator=(const HttpLibcurl&) = delete;

    void start(int policy_count);
    void shutdown();
    void addOp(const opReqPtr_t& op);
    HttpService::ELoopSpeed processTransport();
    bool cancel(void* handle);
    int getActiveCount() const { return int(mActiveOps.size()); }
    int getActiveCountInClass(int policy_class) const;
    void applyClassOptions(int policy_class);
    // Ends a wait of waitForActivity early; safe from any thread, also after the transport is gone.
    struct Waker
    {
        void wake();
        std::mutex mMutex;
        CURLM* mWaitingOn = nullptr;
    };
    std::shared_ptr<Waker> getWaker() const { return mWaker; }

    // Waits at most the given time, returning early when a transfer's socket becomes ready; with transfers in
    // more than one class (or none) it simply sleeps.
    void waitForActivity(int milliseconds);

    CURL* getHandle();
    void freeHandle(CURL* handle);

    // Logs a failing multi call; option 0 means it was not a set-option call.
    static void check_curl_multi_code(int code, int curl_setopt_option = 0);

private:
    struct OpLess
    {
        bool operator()(const opReqPtr_t& a, const opReqPtr_t& b) const { return a.get() < b.get(); }
    };
    typedef std::set<opReqPtr_t, OpLess> active_set_t;

    class EasyHandleCache
    {
    public:
        EasyHandleCache();
        ~EasyHandleCache();
        CURL* acquire();
        void release(CURL* handle);

    private:
        CURL* mTemplate = nullptr;
        std::vector<CURL*> mHandles;
    };

    bool completeRequest(CURLM* multi_handle, CURL* handle, int status);
    void cancelRequest(const opReqPtr_t& op);
    // Puts the easy handle back in the cache after taking it out of the multi handle.
    void removeFromMulti(CURLM* multi_handle, const opReqPtr_t& op);

    HttpService* mService;
    std::shared_ptr<Waker> mWaker = std::make_shared<Waker>();
    EasyHandleCache mHandleCache;
    active_set_t mActiveOps;
    uint32_t mPolicyCount = 0;
    std::vector<CURLM*> mMultiHandles;
    std::vector<int> mActiveHandles;
    std::vector<bool> mDirtyPolicy;
};
} // namespace VXCore
