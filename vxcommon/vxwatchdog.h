// The watchdog: watched threads ping their entries, a timer thread checks them and acts when one goes quiet.
#pragma once

#include "vxthread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class VXMutex;

class VXWatchdogEntry
{
public:
    explicit VXWatchdogEntry(const std::string& threadName);
    virtual ~VXWatchdogEntry();
    VXWatchdogEntry(const VXWatchdogEntry&) = delete;
    VXWatchdogEntry& operator=(const VXWatchdogEntry&) = delete;

    virtual bool isAlive() const = 0;
    virtual bool hasExpired() const = 0;
    virtual bool isStarted() const = 0;
    virtual void reset() = 0;
    // Registers the entry with the watchdog.
    virtual void start();
    virtual void stop();
    virtual std::string getState() const { return {}; }

    uint32_t getThreadId() const { return mThreadId; }
    const std::string& getThreadName() const { return mThreadName; }

protected:
    // Leaves the watchdog's sets; a destructor calls it before the entry's own fields go.
    void unregister();

    uint32_t mThreadId;
    std::string mThreadName;
};

class VXWatchdogTimeout : public VXWatchdogEntry
{
public:
    explicit VXWatchdogTimeout(const std::string& threadName);
    ~VXWatchdogTimeout() override;

    bool isAlive() const override;
    bool hasExpired() const override;
    bool isStarted() const override { return mStarted.load(); }
    void reset() override;
    void start() override { start(std::string()); }
    void start(const std::string& state);
    void stop() override;
    std::string getState() const override;

    void setTimeout(float seconds) { mTimeout.store(seconds); }
    float getTimeout() const { return mTimeout.load(); }
    // An empty state keeps the previous one.
    void ping(const std::string& state);

private:
    // Read by the timer thread while the watched thread pings: atomics and a lock of the entry's own.
    std::atomic<int64_t> mExpiryMicros;
    std::atomic<bool> mStarted{true};
    std::atomic<float> mTimeout{0.0f};
    mutable std::mutex mStateMutex;
    std::string mPingState{"uninitialized"};
};

class VXWatchdogTimerThread : public VXThread
{
public:
    VXWatchdogTimerThread();
    void setSleepTime(int ms);
    // Ends the loop after the current check and cuts the present sleep short.
    void requestStop();
    void shutdown() override;

protected:
    void run() override;

private:
    std::mutex mSleepMutex;
    std::condition_variable mSleepCondition;
    int mSleepMs = 0;
    bool mStopping = false;
};

class VXWatchdog
{
public:
    using mark_callback_t = std::function<void(bool crashing)>;
    using restarted_callback_t = std::function<void()>;
    using continue_callback_t = std::function<bool(const std::string& message)>;
    using before_crash_callback_t = std::function<void()>;

    // Nothing watched and no thread until init; the process has one, reached through getInstance.
    VXWatchdog();
    ~VXWatchdog();
    VXWatchdog(const VXWatchdog&) = delete;
    VXWatchdog& operator=(const VXWatchdog&) = delete;

    static VXWatchdog* getInstance() { return sInstance.load(); }

    // The first call creates the lock and starts the timer thread; every call replaces the callbacks and flag.
    // Empty callbacks are skipped; without an excuse test an enforced expiry ends the program.
    void init(mark_callback_t markCallback, restarted_callback_t restartedCallback,
              continue_callback_t continueCallback, before_crash_callback_t beforeCrashCallback, bool crashOnExpiry);
    void launch(mark_callback_t markCallback, restarted_callback_t restartedCallback,
                continue_callback_t continueCallback, before_crash_callback_t beforeCrashCallback, bool crashOnExpiry)
    {
        init(std::move(markCallback), std::move(restartedCallback), std::move(continueCallback),
             std::move(beforeCrashCallback), crashOnExpiry);
    }
    // One check of the started entries; the timer thread's work, once a second.
    void run();
    void stop();
    // Stops the timer thread within a bounded time, then frees it and the lock.
    void cleanup();

    void add(VXWatchdogEntry* entry);
    void remove(VXWatchdogEntry* entry);

    bool isWatching(const VXWatchdogEntry* entry) const;
    bool isSetAside(const VXWatchdogEntry* entry) const;
    bool hasTimerThread() const { return mTimerThread != nullptr; }
    bool isTimerThreadStopped() const;

    // How an expiry reads in the log.
    static std::string expiryMessage(const std::string& threadName, uint32_t threadId, const std::string& state);

private:
    void lock() const;
    void unlock() const;

    static std::atomic<VXWatchdog*> sInstance;

    std::set<VXWatchdogEntry*> mEntries;
    std::set<VXWatchdogEntry*> mExpiredEntries;
    std::atomic<VXMutex*> mLock{nullptr};
    std::unique_ptr<VXWatchdogTimerThread> mTimerThread;
    uint64_t mLastClockMicros = 0;
    bool mCrashOnExpiry = false;
    mark_callback_t mMarkCallback;
    restarted_callback_t mRestartedCallback;
    continue_callback_t mContinueCallback;
    before_crash_callback_t mBeforeCrashCallback;
};
