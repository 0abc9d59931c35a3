// The coroutine manager: named coroutines on fibers, their records and status texts, and stopping at shut-down.
#pragma once

#include "vxerror.h"
#include "vxexception.h"
#include "vxsingleton.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// Coroutines are cooperative fibers of the thread that launches them. Every coroutine (and the implicit main
// coroutine of each thread that asks) has a record with its name, status text and consuming flag.
class VXCoros : public VXSingleton<VXCoros>
{
    VX_SINGLETON(VXCoros);
    VX_LOG_CLASS(VXCoros);

public:
    // Stop exceptions end a coroutine quietly (logged at INFO) when the program stops.
    class Stop : public VXContinueError
    {
    public:
        using VXContinueError::VXContinueError;
    };
    // The application is quitting or in error.
    class Stopping : public Stop
    {
    public:
        using Stop::Stop;
    };
    // The application has stopped.
    class Stopped : public Stop
    {
    public:
        using Stop::Stop;
    };
    // The manager is being or has been deleted.
    class Shutdown : public Stop
    {
    public:
        using Stop::Stop;
    };

    typedef std::function<void()> callable_t;

    // Starts a coroutine named after the prefix (made distinct) and runs it up to its first wait before
    // returning the name.
    std::string launch(const std::string& prefix, const callable_t& callable);
    // A name that no live coroutine holds: the prefix, or the prefix with a counter suffix.
    std::string generateDistinctName(const std::string& prefix);
    // Stack size in bytes of coroutines launched from now on.
    void setStackSize(int32_t bytes);
    int32_t getStackSize() const { return mStackSize; }
    // Logs the number of live records and, when any, one line per record with its status and age.
    void printActiveCoroutines(const std::string& when = std::string());
    // Rethrows the oldest exception a coroutine left behind, if any (called once per frame).
    void rethrow();
    // Number of live records, main records included.
    static size_t liveCount();

    // The caller's record: a named coroutine's own, else its thread's main record.
    static std::string getName();
    static std::string getStatus();
    static void setStatus(const std::string& status);
    // Sets the status and returns the previous one, under one lock and without copying either text.
    static std::string exchangeStatus(std::string status);
    static bool get_consuming();
    // Fatal on a main coroutine.
    static void set_consuming(bool consuming);
    // Throws Shutdown once the manager is going away, and on named coroutines Stopped or Stopping when the
    // application no longer runs.
    static void checkStop();
    // False only on a named coroutine while the manager is fully built.
    static bool callerIsMain();

    // The application status text ("running", "quitting", "stopped", "error"). By default the last status
    // posted on the "VXApp" pump (running until one is posted); the application object may install its own.
    static std::string applicationStatus();
    static void setApplicationStatusSource(std::function<std::string()> source);

    // A wait that shut-down must be able to end. Registered by the suspension helpers for the time of one wait,
    // or for a coroutine's life; wake() gets a stop exception and must only hand it over (it may run on any
    // thread), returning whether a wait was in progress to take it.
    class Waiter
    {
    public:
        typedef std::function<bool(const std::exception_ptr&)> wake_t;
        Waiter(const std::string& name, wake_t wake);
        ~Waiter();
        Waiter(const Waiter&) = delete;
        Waiter& operator=(const Waiter&) = delete;

    private:
        friend class VXCoros;
        std::string mName;
        wake_t mWake;
        // Links of the registry's list of waits: joining and leaving it allocates nothing.
        Waiter* mPrev = nullptr;
        Waiter* mNext = nullptr;
    };

    // What the suspension helpers keep in a named coroutine's record from one wait to the next, so that a
    // wait need not build and tear down its listeners each time. It goes before the record frees its name.
    class WaitCache
    {
    public:
        virtual ~WaitCache() = default;
    };
    typedef std::unique_ptr<WaitCache> (*make_wait_cache_t)();
    // The caller's cache, made by make() on first use; null on a main coroutine, which keeps none.
    static WaitCache* waitCache(make_wait_cache_t make);

    // To be called where a wait resumes: tells the address sanitizer which stack is running, so that an
    // exception thrown on a coroutine's stack is unwound cleanly. Does nothing in other builds.
    static void noteResumed();

    // Record of one coroutine; defined in the .cpp.
    struct CoroData;

protected:
    void initSingleton() override;
    void cleanupSingleton() override;

private:
    VXCoros();
    ~VXCoros() override;

    static CoroData& currentCoroData();
    static std::string distinctName(const std::string& prefix, bool reserve);
    static void runCoroutineBody(const std::string& name, const callable_t& callable);
    // Runs the body; a stop exception or another continuable error ends only the coroutine, with a log line.
    static void cpphandle(const std::string& name, const callable_t& body);
    static void structuredExceptionGuard(const std::string& name, const callable_t& body);
    void stash(const std::string& name, std::exception_ptr error);
    // Wakes every registered wait with the exception.
    static void wakeWaiters(const std::string& why, const std::exception_ptr& error);

    struct Impl;
    std::unique_ptr<Impl> mImpl;
    int32_t mStackSize;
};
