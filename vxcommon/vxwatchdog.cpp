// The watchdog: watched threads ping their entries, a timer thread checks them and acts when one goes quiet.
#include "vxwatchdog.h"

#include "vxerror.h"
#include "vxmutex.h"
#include "vxtimer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
int64_t steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr uint64_t kDelayedCheckMicros = 2000000;
constexpr int kCheckIntervalMs = 1000;
} // namespace

std::atomic<VXWatchdog*> VXWatchdog::sInstance{nullptr};

VXWatchdogEntry::VXWatchdogEntry(const std::string& threadName)
    : mThreadId(vx_current_thread_id()), mThreadName(threadName)
{
}

VXWatchdogEntry::~VXWatchdogEntry()
{
    unregister();
}

void VXWatchdogEntry::start()
{
    if (VXWatchdog* watchdog = VXWatchdog::getInstance())
    {
        watchdog->add(this);
    }
}

void VXWatchdogEntry::stop()
{
    unregister();
}

void VXWatchdogEntry::unregister()
{
    if (VXWatchdog* watchdog = VXWatchdog::getInstance())
    {
        watchdog->remove(this);
    }
}

VXWatchdogTimeout::VXWatchdogTimeout(const std::string& threadName)
    : VXWatchdogEntry(threadName), mExpiryMicros(steadyMicros())
{
}

VXWatchdogTimeout::~VXWatchdogTimeout()
{
    // Before the fields below go, so that the timer thread never sees a half-destroyed entry.
    unregister();
}

bool VXWatchdogTimeout::isAlive() const
{
    return isStarted() && !hasExpired();
}

bool VXWatchdogTimeout::hasExpired() const
{
    return steadyMicros() >= mExpiryMicros.load();
}

void VXWatchdogTimeout::reset()
{
    mExpiryMicros.store(steadyMicros() + static_cast<int64_t>(static_cast<double>(mTimeout.load()) * 1000000.0));
}

void VXWatchdogTimeout::ping(const std::string& state)
{
    if (!state.empty())
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        mPingState = state;
    }
    reset();
}

void VXWatchdogTimeout::start(const std::string& state)
{
    if (mTimeout.load() == 0.0f)
    {
        VX_WARNS() << "Cant' start watchdog entry - no timeout set" << VX_ENDL;
        return;
    }
    // Armed before registration: the timer thread may look at the entry as soon as it is registered.
    ping(state);
    mStarted.store(true);
    reset();
    VXWatchdogEntry::start();
}

void VXWatchdogTimeout::stop()
{
    VXWatchdogEntry::stop();
    mStarted.store(false);
}

std::string VXWatchdogTimeout::getState() const
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mPingState;
}

VXWatchdogTimerThread::VXWatchdogTimerThread() : VXThread("Watchdog") {}

void VXWatchdogTimerThread::setSleepTime(int ms)
{
    std::lock_guard<std::mutex> lock(mSleepMutex);
    mSleepMs = ms;
}

void VXWatchdogTimerThread::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(mSleepMutex);
        mStopping = true;
        mSleepMs = 1;
    }
    mSleepCondition.notify_all();
}

void VXWatchdogTimerThread::shutdown()
{
    requestStop();
    VXThread::shutdown();
}

void VXWatchdogTimerThread::run()
{
    std::unique_lock<std::mutex> lock(mSleepMutex);
    while (!mStopping)
    {
        lock.unlock();
        if (VXWatchdog* watchdog = VXWatchdog::getInstance())
        {
            watchdog->run();
        }
        lock.lock();
        const auto sleep = std::chrono::milliseconds(mSleepMs);
        mSleepCondition.wait_for(lock, sleep, [this] { return mStopping; });
    }
}

VXWatchdog::VXWatchdog()
{
    sInstance.store(this);
}

VXWatchdog::~VXWatchdog()
{
    cleanup();
    VXWatchdog* self = this;
    sInstance.compare_exchange_strong(self, nullptr);
}

void VXWatchdog::lock() const
{
    if (VXMutex* mutex = mLock.load())
    {
        mutex->lock();
    }
}

void VXWatchdog::unlock() const
{
    if (VXMutex* mutex = mLock.load())
    {
        mutex->unlock();
    }
}

void VXWatchdog::init(mark_callback_t markCallback, restarted_callback_t restartedCallback,
                      continue_callback_t continueCallback, before_crash_callback_t beforeCrashCallback,
                      bool crashOnExpiry)
{
    const bool first = !mLock.load() && !mTimerThread;
    if (first)
    {
        mLock.store(new VXMutex());
        mTimerThread = std::make_unique<VXWatchdogTimerThread>();
        mTimerThread->setSleepTime(kCheckIntervalMs);
        mLastClockMicros = total_time_micros();
    }
    lock();
    mMarkCallback = std::move(markCallback);
    mRestartedCallback = std::move(restartedCallback);
    mContinueCallback = std::move(continueCallback);
    mBeforeCrashCallback = std::move(beforeCrashCallback);
    mCrashOnExpiry = crashOnExpiry;
    unlock();
    if (first)
    {
        mTimerThread->start();
    }
}

std::string VXWatchdog::expiryMessage(const std::string& threadName, uint32_t threadId, const std::string& state)
{
    char id[32];
    std::snprintf(id, sizeof(id), ": %d", static_cast<int>(threadId));
    std::string message = "Watchdog timer for thread " + threadName + id + " expired";
    if (!state.empty())
    {
        message += " with state: " + state;
    }
    message += "; assuming viewer is hung and crashing";
    return message;
}

void VXWatchdog::run()
{
    lock();
    const uint64_t now = total_time_micros();
    const uint64_t elapsed = now - mLastClockMicros;
    mLastClockMicros = now;

    if (elapsed > kDelayedCheckMicros)
    {
        // The watchdog itself was held up (the machine slept, say): nobody can be judged on this check.
        VX_INFOS() << "Watchdog thread delayed: resetting entries." << VX_ENDL;
        for (VXWatchdogEntry* entry : mEntries)
        {
            entry->reset();
        }
        unlock();
        return;
    }

    VXWatchdogEntry* expired = nullptr;
    for (VXWatchdogEntry* entry : mEntries)
    {
        if (!entry->isAlive())
        {
            expired = entry;
            break;
        }
    }
    if (!expired)
    {
        unlock();
        return;
    }

    // Whatever follows, this is the last check.
    if (mTimerThread)
    {
        mTimerThread->requestStop();
    }

    const std::string message = expiryMessage(expired->getThreadName(), expired->getThreadId(), expired->getState());
    if (mCrashOnExpiry)
    {
        if (mContinueCallback && mContinueCallback(message))
        {
            if (mMarkCallback)
            {
                mMarkCallback(false);
            }
            mEntries.erase(expired);
            mExpiredEntries.insert(expired);
        }
        else
        {
            if (mMarkCallback)
            {
                mMarkCallback(true);
            }
            if (mBeforeCrashCallback)
            {
                mBeforeCrashCallback();
            }
            VX_ERRS() << message << VX_ENDL;
            // Reached only when the fatal statement was disabled by configuration.
            std::abort();
        }
    }
    else
    {
        if (mMarkCallback)
        {
            mMarkCallback(false);
        }
        mEntries.erase(expired);
        mExpiredEntries.insert(expired);
        VX_WARNS() << message << VX_ENDL;
    }
    unlock();
}

void VXWatchdog::stop()
{
    if (mTimerThread)
    {
        mTimerThread->requestStop();
    }
}

void VXWatchdog::cleanup()
{
    if (mTimerThread)
    {
        mTimerThread->requestStop();
        mTimerThread->shutdown();
        mTimerThread.reset();
    }
    delete mLock.exchange(nullptr);
    mLastClockMicros = 0;
}

void VXWatchdog::add(VXWatchdogEntry* entry)
{
    lock();
    mEntries.insert(entry);
    if (!mExpiredEntries.empty() && mExpiredEntries.erase(entry) && mExpiredEntries.empty() && mRestartedCallback)
    {
        mRestartedCallback();
    }
    unlock();
}

void VXWatchdog::remove(VXWatchdogEntry* entry)
{
    lock();
    mEntries.erase(entry);
    mExpiredEntries.erase(entry);
    unlock();
}

bool VXWatchdog::isWatching(const VXWatchdogEntry* entry) const
{
    lock();
    const bool found = mEntries.count(const_cast<VXWatchdogEntry*>(entry)) != 0;
    unlock();
    return found;
}

bool VXWatchdog::isSetAside(const VXWatchdogEntry* entry) const
{
    lock();
    const bool found = mExpiredEntries.count(const_cast<VXWatchdogEntry*>(entry)) != 0;
    unlock();
    return found;
}

bool VXWatchdog::isTimerThreadStopped() const
{
    return !mTimerThread || mTimerThread->isStopped();
}
