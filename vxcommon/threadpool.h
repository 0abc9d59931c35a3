// Named pools of threads that all serve one work queue, with widths taken from the setting "ThreadPoolSizes".
#pragma once

#include "workqueue.h"

class VXSD;

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace VX
{

class ThreadPoolBase
{
public:
    // How long close lets the threads work through what is still queued before the rest is dropped (with a
    // warning), and how long it then waits for an item that is still running.
    static constexpr std::chrono::milliseconds DEFAULT_DRAIN_TIME{5000};
    static constexpr std::chrono::milliseconds DEFAULT_JOIN_TIME{5000};
    // Widths above this (a negative setting widens to a huge value) are clamped, with a warning.
    static constexpr size_t MAX_WIDTH = 256;

    // Takes ownership of the queue. Starts nothing: the owner calls start().
    ThreadPoolBase(const std::string& name, size_t defaultWidth, WorkQueueBase* queue, bool autoShutdown);
    virtual ~ThreadPoolBase();
    ThreadPoolBase(const ThreadPoolBase&) = delete;
    ThreadPoolBase& operator=(const ThreadPoolBase&) = delete;

    // Starts the threads, named "ThreadPool:" + name + ":" + index + "/" + width, and with autoShutdown the
    // listener that closes the pool when the application status leaves "running".
    void start();
    // Closes the queue and waits for the threads. Queued items still run for at most drainTime; what is
    // left then is dropped. Must not be called from one of the pool's own threads.
    void close(std::chrono::milliseconds drainTime = DEFAULT_DRAIN_TIME,
               std::chrono::milliseconds joinTime = DEFAULT_JOIN_TIME);

    const std::string& getName() const { return mName; }
    size_t getWidth() const { return mThreadCount; }
    WorkQueueBase& getQueue() { return *mQueue; }
    // Names of the started threads, in start order.
    std::vector<std::string> getThreadNames() const;

    // The pool of that name, or none; same holding rule as WorkQueueBase::getInstance.
    static std::shared_ptr<ThreadPoolBase> getInstance(const std::string& name);

    // The width of the pool: its integer entry in "ThreadPoolSizes" of the group "Global", asked of the
    // "VXViewerControl" listener; the default when there is no listener, it reports an error, or the entry
    // is missing or not an integer.
    static size_t getConfiguredWidth(const std::string& name, size_t defaultWidth);

protected:
    // The work of one pool thread; the default serves the queue until it is closed and empty.
    virtual void run();

private:
    struct ThreadSlot;
    void threadBody(ThreadSlot* slot);
    // Closes the pool once the application status leaves "running"; never handles the event.
    bool poolStatusListener(const VXSD& event);

    std::string mName;
    std::unique_ptr<WorkQueueBase> mQueue;
    std::vector<std::unique_ptr<ThreadSlot>> mThreads;
    bool mAutoShutdown;
    std::string mLogName;
    size_t mThreadCount;
    bool mListening = false;
    std::shared_ptr<ThreadPoolBase> mSelf;
    bool mClosed = false;
    // A thread was left stuck in an item: the queue and the slots must outlive the pool.
    bool mAbandoned = false;
};

template <class QUEUE>
class ThreadPoolUsing : public ThreadPoolBase
{
public:
    ThreadPoolUsing(const std::string& name, size_t width = 1, size_t capacity = 1024 * 1024, bool autoShutdown = true)
        : ThreadPoolBase(name, width, new QUEUE(name, capacity, false), autoShutdown)
    {
    }

    QUEUE& getQueue() { return static_cast<QUEUE&>(ThreadPoolBase::getQueue()); }
};

using ThreadPool = ThreadPoolUsing<WorkQueue>;

} // namespace VX
