// The process-wide HTTP service: its thread "HttpService", states, loop, and validated policy-option calls.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttppolicyglobal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace VXCore
{
class HttpRequestQueue;
class HttpPolicy;
class HttpLibcurl;
} // namespace VXCore

namespace VXCoreInt
{
// Runs the thread function on a new thread, which is detached at once: nothing joins it.
class HttpThread
{
public:
    typedef std::function<void(HttpThread*)> function_t;
    explicit HttpThread(function_t func);
    ~HttpThread() = default;

private:
    std::thread mThread;
};
} // namespace VXCoreInt

namespace VXCore
{
class HttpService
{
public:
    enum EState
    {
        NOT_INITIALIZED = -1,
        INITIALIZED = 0,
        RUNNING = 1,
        STOPPED = 2,
    };

    enum ELoopSpeed
    {
        REQUEST_SLEEP = 0, // work in progress: poll again soon
        NORMAL = 1,        // idle: the next pass may block on the request queue
    };

    static void init(HttpRequestQueue* queue);
    static void term();
    static HttpService* instanceOf() { return sInstance; }
    static EState getState() { return sState.load(); }
    static bool isStopped();

    void startThread();
    void stopRequested() { mExitRequested.store(1); }
    bool cancel(void* handle);
    int32_t createPolicyClass();

    HttpStatus setPolicyOption(EPolicyOption opt, int32_t pclass, long value, long* ret_value);
    HttpStatus setPolicyOption(EPolicyOption opt, int32_t pclass, const std::string& value, std::string* ret_value);
    HttpStatus setPolicyOption(EPolicyOption opt, int32_t pclass, policyCallback_t value, policyCallback_t* ret_value);
    HttpStatus getPolicyOption(EPolicyOption opt, int32_t pclass, long* ret_value);
    HttpStatus getPolicyOption(EPolicyOption opt, int32_t pclass, std::string* ret_value);

    HttpPolicy& getPolicy() { return *mPolicy; }
    HttpLibcurl& getTransport() { return *mTransport; }
    int32_t getLastPolicy() const { return mLastPolicy; }

protected:
    explicit HttpService(HttpRequestQueue* queue);
    virtual ~HttpService();

private:
    void threadRun(VXCoreInt::HttpThread* thread);
    ELoopSpeed processRequestQueue(ELoopSpeed loop);
    void shutdown();
    // Checks id, kind, class and state of an option call.
    bool optionCallAllowed(EPolicyOption opt, int32_t pclass, bool numeric, bool setting) const;

    static HttpService* sInstance;
    static std::atomic<EState> sState;

    HttpRequestQueue* mRequestQueue;
    std::atomic<int32_t> mExitRequested{0};
    std::unique_ptr<VXCoreInt::HttpThread> mThread;
    std::unique_ptr<HttpPolicy> mPolicy;
    std::unique_ptr<HttpLibcurl> mTransport;
    int32_t mLastPolicy = 0;
};
} // namespace VXCore
