// The coroutine scheduling of the program's own threads: round robin, woken safely across threads.
#include "vxfiberscheduler.h"

#include <boost/fiber/algo/algorithm.hpp>
#include <boost/fiber/context.hpp>
#include <boost/fiber/operations.hpp>
#include <boost/fiber/scheduler.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
// Round robin over the thread's ready coroutines. When none is ready the thread sleeps on a condition that a
// hand-over from another thread signals. The signal is given with the lock held: the sleeper cannot get past
// its wait before the signaller is done with the condition, so a thread that wakes only to finish and end
// never destroys its scheduler under a signaller's feet.
class RoundRobinWoken final : public boost::fibers::algo::algorithm
{
public:
    void awakened(boost::fibers::context* ctx) noexcept override { ctx->ready_link(mReady); }

    boost::fibers::context* pick_next() noexcept override
    {
        if (mReady.empty())
        {
            return nullptr;
        }
        boost::fibers::context* ctx = &mReady.front();
        mReady.pop_front();
        return ctx;
    }

    bool has_ready_fibers() const noexcept override { return !mReady.empty(); }

    void suspend_until(const std::chrono::steady_clock::time_point& until) noexcept override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (until == std::chrono::steady_clock::time_point::max())
        {
            mWake.wait(lock, [this] { return mNotified; });
        }
        else
        {
            mWake.wait_until(lock, until, [this] { return mNotified; });
        }
        mNotified = false;
    }

    void notify() noexcept override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNotified = true;
        mWake.notify_all();
    }

private:
    boost::fibers::scheduler::ready_queue_type mReady;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mNotified = false;
};
} // namespace

void VXFiberScheduler::useOnThisThread()
{
    boost::fibers::use_scheduling_algorithm<RoundRobinWoken>();
}
