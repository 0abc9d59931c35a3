// The queue of tasks for the main thread.
#include "vxmainthreadtask.h"

#include "vxerror.h"
#include "vxthread.h"

#include <deque>
#include <exception>
#include <mutex>

namespace
{
struct TaskQueue
{
    std::mutex mMutex;
    std::deque<std::function<void()>> mTasks;
};

TaskQueue& queue()
{
    // Never destroyed: threads may still post while static objects go away at exit.
    static TaskQueue* sQueue = new TaskQueue();
    return *sQueue;
}
} // namespace

void VXMainThreadTask::post(std::function<void()> callable)
{
    if (!callable)
    {
        return;
    }
    TaskQueue& q = queue();
    std::lock_guard<std::mutex> lock(q.mMutex);
    q.mTasks.push_back(std::move(callable));
}

size_t VXMainThreadTask::runPending()
{
    if (!assert_main_thread())
    {
        return 0;
    }
    std::deque<std::function<void()>> batch;
    {
        TaskQueue& q = queue();
        std::lock_guard<std::mutex> lock(q.mMutex);
        batch.swap(q.mTasks);
    }
    for (auto& task : batch)
    {
        // A waiting requester gets its exception through its future; a posted task has nobody to tell.
        try
        {
            task();
        }
        catch (const std::exception& e)
        {
            VX_WARNS() << "Exception in main-thread task: " << e.what() << VX_ENDL;
        }
        catch (...)
        {
            VX_WARNS() << "Unknown exception in main-thread task" << VX_ENDL;
        }
    }
    return batch.size();
}

size_t VXMainThreadTask::pendingCount()
{
    TaskQueue& q = queue();
    std::lock_guard<std::mutex> lock(q.mMutex);
    return q.mTasks.size();
}
