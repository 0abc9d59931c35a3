// The worker-thread base: start, pause, quit, bounded shut-down; and the main-thread checks.
#include "vxthread.h"

#include "vxapr.h"
#include "vxerror.h"
#include "vxexception.h"
#include "vxfiberscheduler.h"
#include "vxmainthreadtask.h"
#include "vxmutex.h"
#include "vxtimer.h"
#include "vxtracethreadrecorder.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

namespace
{
struct MainThread
{
    std::thread::id mId;
    uint32_t mSystemId;
};

// Set once, by the first thread that asks.
const MainThread& main_thread()
{
    static const MainThread sMain{std::this_thread::get_id(), vx_current_thread_id()};
    return sMain;
}

// How long a killed body may take to unwind before it is abandoned: polls of 10 ms.
constexpr int KILL_WAIT_POLLS = 100;
} // namespace

uint32_t vx_current_thread_id()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

bool is_main_thread()
{
    return std::this_thread::get_id() == main_thread().mId;
}

bool assert_main_thread()
{
    const MainThread& main = main_thread();
    if (std::this_thread::get_id() == main.mId)
    {
        return true;
    }
    VX_WARNS() << "Illegal execution from thread id " << vx_current_thread_id() << " outside main thread "
               << main.mSystemId << VX_ENDL;
    return false;
}

void vx_set_thread_name(const std::string& name)
{
    // The kernel keeps 15 bytes; cut at a character boundary so tools show valid text.
    size_t length = std::min<size_t>(name.size(), 15);
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
    {
        --length;
    }
    pthread_setname_np(pthread_self(), name.substr(0, length).c_str());
}

static_assert(sizeof(pthread_t) == sizeof(unsigned long));

VXThread::VXThread(const std::string& name) : mDataLock(new VXMutex()), mName(name) {}

VXThread::~VXThread()
{
    VXThread::shutdown();
    mLocalAPRFilePoolp.reset();
}

void VXThread::start()
{
    if (mHasNativeThread || !mDataLock)
    {
        VX_WARNS("THREAD") << "thread " << mName
                           << " cannot start: " << (mHasNativeThread ? "already started" : "shut down") << VX_ENDL;
        return;
    }
    mStatus.store(RUNNING);
    pthread_t handle;
    const int error = pthread_create(&handle, nullptr, &VXThread::threadEntry, this);
    if (error != 0)
    {
        mStatus.store(STOPPED);
        VX_WARNS() << "failed to start thread " << mName << " " << std::strerror(error) << VX_ENDL;
        return;
    }
    mNativeThread = handle;
    mHasNativeThread = true;
}

void* VXThread::threadEntry(void* arg)
{
    threadRun(static_cast<VXThread*>(arg));
    return nullptr;
}

void VXThread::threadRun(VXThread* thread)
{
    VXFiberScheduler::useOnThisThread();
    vx_set_thread_name(thread->mName);
    thread->mID.store(vx_current_thread_id());
    VX_INFOS("THREAD") << "Started thread " << thread->mName << VX_ENDL;
    // No handler here on purpose: an exception the body lets out finds none and ends the process through
    // the standard terminate path, while the cancellation of a timed-out shutdown (a forced unwind) passes
    // through, after which the object must not be touched (shutdown has already set the status).
    {
        // The thread's statistics, offered to the main thread's recorder. Also released by the unwinding of
        // a killed body, before the join that the kill waits for.
        VXTrace::ThreadRecorder* master = VXTrace::get_master_thread_recorder();
        std::unique_ptr<VXTrace::ThreadRecorder> recorder =
            master ? std::make_unique<VXTrace::ThreadRecorder>(*master) : std::make_unique<VXTrace::ThreadRecorder>();
        thread->tryRun();
    }
    // The signal that shutdown waits for; nothing touches the object after it. A crash mark stays.
    Status running = thread->mStatus.load();
    while (running != CRASHED && !thread->mStatus.compare_exchange_weak(running, STOPPED))
    {
    }
}

void VXThread::tryRun()
{
    try
    {
        run();
    }
    catch (const VXContinueError& e)
    {
        VX_WARNS("THREAD") << "ContinueException on thread '" << mName << "'. Error what is: '" << e.what() << "'"
                           << VX_ENDL;
        VXError::VXCallStacks::print();
        VX_LOG_UNHANDLED_EXCEPTION("VXThread");
    }
    catch (const std::bad_alloc&)
    {
        VX_WARNS("THREAD") << "Out of memory in a thread: " << mName << VX_ENDL;
        // The user is told on the main thread, which then ends the program.
        VXMainThreadTask::post(
            []
            {
                VXError::showOutOfMemoryWarning();
                VX_ERRS("THREAD") << "Out of memory in a thread" << VX_ENDL;
            });
    }
}

void VXThread::shutdown()
{
    if (mHasNativeThread)
    {
        const pthread_t handle = static_cast<pthread_t>(mNativeThread);
        if (!isStopped())
        {
            setQuitting();
            if (!isStopped())
            {
                yield();
            }
            for (int i = 0; i < SHUTDOWN_POLLS && !isStopped(); ++i)
            {
                sleep_milliseconds(SHUTDOWN_POLL_MS);
            }
        }

        // A stopped body has returned and the join waits only for the thread's last instructions; a body marked
        // crashed may still be running, so the join is bounded like the wait above.
        bool joined = false;
        if (isStopped())
        {
            timespec deadline{};
            clock_gettime(CLOCK_REALTIME, &deadline);
            deadline.tv_sec += (SHUTDOWN_POLLS * SHUTDOWN_POLL_MS) / 1000;
            joined = pthread_timedjoin_np(handle, nullptr, &deadline) == 0;
        }

        if (!joined)
        {
            VX_WARNS("THREAD") << "Thread " << mName << " did not stop in time; killing it" << VX_ENDL;
            // Deferred cancellation: the body unwinds at its next blocking call and its destructors run.
            pthread_cancel(handle);
            mStatus.store(STOPPED);
            bool gone = false;
            for (int i = 0; i < KILL_WAIT_POLLS && !gone; ++i)
            {
                sleep_milliseconds(SHUTDOWN_POLL_MS);
                gone = pthread_tryjoin_np(handle, nullptr) == 0;
            }
            mHasNativeThread = false;
            if (!gone)
            {
                // A body that blocks nowhere cannot be stopped from outside; leave it, and the lock it may
                // hold, behind rather than free memory under it.
                VX_WARNS("THREAD") << "Thread " << mName << " could not be killed; abandoning it" << VX_ENDL;
                pthread_detach(handle);
                mDataLock = nullptr;
            }
            return;
        }
        mHasNativeThread = false;
    }
    delete mDataLock;
    mDataLock = nullptr;
}

void VXThread::setQuitting()
{
    if (mDataLock)
    {
        mDataLock->lock();
    }
    Status expected = RUNNING;
    mStatus.compare_exchange_strong(expected, QUITTING);
    if (mDataLock)
    {
        mDataLock->unlock();
    }
    wakeAll();
}

void VXThread::checkPause()
{
    if (!mDataLock)
    {
        return;
    }
    mDataLock->lock();
    while (getStatus() == RUNNING && (isPaused() || !shouldRun()))
    {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mWakeMutex);
            seen = mWakeSequence;
        }
        mDataLock->unlock();
        {
            std::unique_lock<std::mutex> lock(mWakeMutex);
            mWakeCondition.wait(lock, [&] { return mWakeSequence != seen; });
        }
        mDataLock->lock();
    }
    mDataLock->unlock();
}

void VXThread::unpause()
{
    mPaused.store(false);
    wake();
}

void VXThread::wake()
{
    if (!mDataLock)
    {
        return;
    }
    mDataLock->lock();
    const bool wouldNotSleep = getStatus() != RUNNING || (!isPaused() && shouldRun());
    mDataLock->unlock();
    if (wouldNotSleep)
    {
        signalWake(false);
    }
}

void VXThread::wakeAll()
{
    signalWake(true);
}

void VXThread::signalWake(bool all)
{
    {
        std::lock_guard<std::mutex> lock(mWakeMutex);
        ++mWakeSequence;
    }
    if (all)
    {
        mWakeCondition.notify_all();
    }
    else
    {
        mWakeCondition.notify_one();
    }
}

void VXThread::lockData()
{
    mDataLock->lock();
}

void VXThread::unlockData()
{
    mDataLock->unlock();
}

void VXThread::yield()
{
    std::this_thread::yield();
}
