// Named, bounded, closable queues of work items, found by name, run by the threads that serve them.
#pragma once

#include "vxhandle.h"
#include "vxthreadsafequeue.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class VXEventPumps;

namespace VX
{

class WorkQueueBase
{
public:
    using Work = std::function<void()>;
    using TimePoint = std::chrono::steady_clock::time_point;
    using weak_t = std::weak_ptr<WorkQueueBase>;

    // An empty name becomes "WorkQueue" plus a process-wide counter. A name already in use is fatal. With
    // autoShutdown the queue closes as soon as the application status leaves "running".
    WorkQueueBase(const std::string& name, bool autoShutdown);
    virtual ~WorkQueueBase();
    WorkQueueBase(const WorkQueueBase&) = delete;
    WorkQueueBase& operator=(const WorkQueueBase&) = delete;

    const std::string& getKey() const { return mName; }

    // Closing is final: posts fail from then on, items already queued are still handed out.
    virtual void close() = 0;
    virtual size_t size() = 0;
    virtual bool isClosed() = 0;
    // Closed and empty.
    virtual bool done() = 0;
    // Waits while the queue is full; false when it is or becomes closed.
    virtual bool post(const Work& item) = 0;
    virtual bool post(Work&& item) = 0;
    // Never waits: false when the lock is busy, the queue is closed or full.
    virtual bool tryPost(const Work& item) = 0;
    virtual bool tryPost(Work&& item) = 0;
    // The next item, waiting while the queue is empty; throws VXThreadSafeQueueInterrupt once it is closed
    // and empty.
    virtual Work pop() = 0;
    virtual bool tryPop(Work& item) = 0;
    // As pop, and when many items wait, up to `most` of them at once (in order) so that several threads
    // serving one queue contend less for its lock; throws like pop.
    virtual void popSome(std::vector<Work>& items, size_t most);
    // Drops every queued item without running it and returns how many there were.
    virtual size_t discardQueued() = 0;

    // The registered queue of that name, or none. The reference does not own the queue: hold it only for
    // the call at hand (a queue being destroyed waits a bounded time for such holders to let go).
    static std::shared_ptr<WorkQueueBase> getInstance(const std::string& name);
    // A handle that expires when the queue is destroyed.
    weak_t getWeak() const { return mSelf; }

    // Runs `callable` on the target queue and then `reply` with its result on this queue. False when the
    // target is gone or refuses the post. When the callable throws, the exception is rethrown on this
    // queue's thread; when this queue is gone by then, the result is dropped.
    template <class Callable, class Reply>
    bool postTo(const weak_t& target, Callable&& callable, Reply&& reply);

    // Run operations: items run one at a time with no queue lock held.
    void runUntilClosed();
    // True unless the queue is done.
    bool runAvailable();
    // The clock is read before each item, so one item may end past the deadline; a busy lock or an empty
    // queue ends the run at once.
    bool runUntilDeadline(const TimePoint& until);
    template <class Rep, class Period>
    bool runForDuration(const std::chrono::duration<Rep, Period>& duration)
    {
        return runUntilDeadline(std::chrono::steady_clock::now() +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration));
    }

protected:
    // Derived destructors call this first, so no one finds or posts to a half-destroyed queue.
    void retire();
    void invokeWork(Work& item);

private:
    bool appShutdownListener(const std::string& status);

    std::string mName;
    std::string mListenerName;
    VXHandle<VXEventPumps> mPumpsHandle;
    std::shared_ptr<WorkQueueBase> mSelf;
    bool mRetired = false;
};

class WorkQueue : public WorkQueueBase
{
public:
    explicit WorkQueue(const std::string& name = std::string(), size_t capacity = 1024 * 1024,
                       bool autoShutdown = true);
    ~WorkQueue() override;

    static std::shared_ptr<WorkQueue> getInstance(const std::string& name);

    // Tries to hand the item to the queue "mainloop"; false when there is none or it refuses.
    static bool tryPostToMainloop(const Work& item);

    void close() override;
    size_t size() override;
    bool isClosed() override;
    bool done() override;
    bool post(const Work& item) override { return postImpl(Work(item), true); }
    bool post(Work&& item) override { return postImpl(std::move(item), true); }
    bool tryPost(const Work& item) override { return postImpl(Work(item), false); }
    bool tryPost(Work&& item) override { return postImpl(std::move(item), false); }
    Work pop() override;
    bool tryPop(Work& item) override;
    void popSome(std::vector<Work>& items, size_t most) override;
    size_t discardQueued() override;

    size_t capacity() const { return mItems.capacity(); }

private:
    // The item queue, with what the work queue does beyond the plain queue: posts that fail instead of
    // throwing once it is closed, a warning for every refused post, batches and discarding.
    class ItemQueue : public VXThreadSafeQueue<Work>
    {
    public:
        using VXThreadSafeQueue<Work>::VXThreadSafeQueue;
        // Waits while full; false when closed.
        bool post(Work&& item);
        void popSome(std::vector<Work>& items, size_t most);
        size_t discard();

    protected:
        void warnFull(size_t count) override;
    };

    // Waits while the queue is full when asked to; false when the queue refuses or memory runs out.
    bool postImpl(Work&& item, bool wait);

    ItemQueue mItems;
};

namespace detail
{
void log_rethrow_from_postto();
}

template <class Callable, class Reply>
bool WorkQueueBase::postTo(const weak_t& target, Callable&& callable, Reply&& reply)
{
    std::shared_ptr<WorkQueueBase> targetQueue = target.lock();
    if (!targetQueue)
    {
        return false;
    }
    weak_t origin = getWeak();
    return targetQueue->post(
        [origin, callable = std::forward<Callable>(callable), reply = std::forward<Reply>(reply)]() mutable
        {
            using Result = std::invoke_result_t<decltype(callable)&>;
            try
            {
                if constexpr (std::is_void_v<Result>)
                {
                    callable();
                    if (auto back = origin.lock())
                    {
                        back->post([reply = std::move(reply)]() mutable { reply(); });
                    }
                }
                else
                {
                    Result result = callable();
                    if (auto back = origin.lock())
                    {
                        back->post([reply = std::move(reply), result = std::move(result)]() mutable
                                   { reply(std::move(result)); });
                    }
                }
            }
            catch (...)
            {
                std::exception_ptr error = std::current_exception();
                if (auto back = origin.lock())
                {
                    back->post(
                        [error]
                        {
                            detail::log_rethrow_from_postto();
                            std::rethrow_exception(error);
                        });
                }
            }
        });
}

} // namespace VX
