// The process-wide queue of operations from the issuing threads to the HTTP service thread.
#pragma once

#include "vxhttpcommon.h"
#include "vxrefcounted.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VXCore
{
class HttpOperation;

class HttpRequestQueue : public VXCoreInt::RefCounted
{
public:
    typedef std::shared_ptr<HttpOperation> opPtr_t;
    typedef std::vector<opPtr_t> OpContainer;

    static void init();
    static void term();
    static HttpRequestQueue* instanceOf() { return sInstance; }

    // CORE_SHUTTING_DOWN once the queue is stopped.
    HttpStatus addOp(const opPtr_t& op);
    // Moves every queued operation into ops (which must be empty); with wait, blocks until there is one or
    // the queue stops.
    void fetchAll(bool wait, OpContainer& ops);
    // True when this call stopped the queue.
    bool stopQueue();
    // Called, outside the lock, whenever an operation arrives in an empty queue: the service uses it to end a
    // wait on the network early.
    void setWakeHook(std::function<void()> hook);

protected:
    HttpRequestQueue() = default;
    ~HttpRequestQueue() override = default;

private:
    static HttpRequestQueue* sInstance;

    OpContainer mQueue;
    std::mutex mQueueMutex;
    std::condition_variable mQueueCV;
    bool mQueueStopped = false;
    std::function<void()> mWakeHook;
};
} // namespace VXCore
