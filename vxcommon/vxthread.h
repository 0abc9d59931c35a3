// Base of the program's named worker threads, and the notion of the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class VXMutex;
class VXVolatileAPRPool;

// A derived class supplies the body (run) and may supply a wait predicate (shouldRun). The body calls
// checkPause between units of work and returns once the status is QUITTING. The native thread is detached
// at start; shutdown asks the body to quit and waits a bounded time.
class VXThread
{
public:
    enum Status
    {
        CRASHED = -1, // the body ended abnormally (set by derived threads that watch for it); counts as ended
        STOPPED = 0,
        RUNNING = 1,
        QUITTING = 2
    };

    // How long shutdown waits for a body that does not return: polls of 10 ms.
    static constexpr int SHUTDOWN_POLLS = 600;
    static constexpr uint32_t SHUTDOWN_POLL_MS = 10;

    explicit VXThread(const std::string& name);
    virtual ~VXThread();
    VXThread(const VXThread&) = delete;
    VXThread& operator=(const VXThread&) = delete;

    // A failure to create the thread is logged and leaves the status STOPPED.
    void start();
    virtual void shutdown();

    void pause() { mPaused.store(true); }
    void unpause();
    bool isPaused() const { return mPaused.load(); }
    Status getStatus() const { return mStatus.load(); }
    bool isStopped() const { return getStatus() == STOPPED || getStatus() == CRASHED; }
    bool isQuitting() const { return getStatus() == QUITTING; }
    const std::string& getName() const { return mName; }
    // Id of the running thread's system thread (0 before it began).
    uint32_t getID() const { return mID.load(); }

    // RUNNING becomes QUITTING; a body asleep in checkPause wakes.
    void setQuitting();
    // Wakes the body when it would not sleep any more (for derived classes that fed it new work).
    void wake();
    void wakeAll();

    void setCrashed() { mStatus.store(CRASHED); }

    void lockData();
    void unlockData();

    static void yield();

protected:
    virtual void run() = 0;
    virtual bool shouldRun() { return true; }
    // Returns when the thread may go on: not paused and shouldRun, or no longer RUNNING.
    void checkPause();

    VXMutex* mDataLock = nullptr;
    std::unique_ptr<VXVolatileAPRPool> mLocalAPRFilePoolp;

private:
    static void* threadEntry(void* arg);
    static void threadRun(VXThread* thread);
    void tryRun();
    void signalWake(bool all);

    std::atomic<bool> mPaused{false};
    std::string mName;
    std::atomic<Status> mStatus{STOPPED};
    std::atomic<uint32_t> mID{0};
    // Joinable until shutdown has seen the body end; detached only when a killed body is abandoned.
    unsigned long mNativeThread = 0;
    bool mHasNativeThread = false;

    // The run condition. A wake-up is a bump of the sequence number under the wake lock, and a sleeper
    // compares the number it read before letting go of the data lock, so a wake-up that lands between
    // the body's test and its wait is never lost.
    std::mutex mWakeMutex;
    std::condition_variable mWakeCondition;
    uint64_t mWakeSequence = 0;
};

// True when the calling thread is the main thread: the first thread that asked (the one that builds the
// application object).
bool is_main_thread();
// As is_main_thread, and warns when it is not.
bool assert_main_thread();
// Names the calling thread for debuggers and system tools (at most 15 bytes are kept).
void vx_set_thread_name(const std::string& name);
// A small number for the calling thread, as the logs print it.
uint32_t vx_current_thread_id();
