// The application object's base: the process-wide application status and the common services around it.
#pragma once

#include "vxsd.h"

#include <chrono>
#include <cstdint>
#include <string>

class VXApp
{
public:
    enum Status : int32_t
    {
        STATUS_RUNNING = 0,
        STATUS_QUITTING = 1,
        STATUS_STOPPED = 2,
        STATUS_ERROR = 3
    };

    VXApp();
    virtual ~VXApp();
    VXApp(const VXApp&) = delete;
    VXApp& operator=(const VXApp&) = delete;

    virtual bool init() = 0;
    virtual bool cleanup() = 0;
    // One step of the main loop; true when the loop is to end.
    virtual bool frame() = 0;
    // Asked by the guards of threads, coroutines and tasks about a hardware fault (the signal information):
    // true when the application has reported it itself.
    virtual bool reportCrash(const void* crashInfo);
    virtual void sendOutOfDiskSpaceNotification();

    // Valid only while the application object lives.
    static VXApp* instance() { return sInstance; }

    // Any thread or coroutine. Stores, logs, wakes waiters and announces the status on the pump "VXApp".
    static void setStatus(Status status);
    // No effect once the application is quitting or in error.
    static void setQuitting();
    static bool isRunning();
    static bool isQuitting();
    static bool isStopped();
    static bool isError();
    static bool isExiting();
    static Status getStatus();
    static std::string statusName(int status);

    // True when the whole duration passed with the status still running; false as soon as it is anything else.
    static bool waitWhileRunning(std::chrono::steady_clock::duration duration);

    static int getProcessId();
    static void disableCrashLogger();
    static bool isCrashLoggerDisabled();

    // The first of the option levels that defines the name; undefined when none does.
    VXSD getOption(const std::string& name) const;
    // The folder is glued to the file names as given, so it should end with a separator.
    void setDebugFileNames(const std::string& folder);
    const std::string& getStaticDebugFile() const { return mStaticDebugFileName; }
    const std::string& getDynamicDebugFile() const { return mDynamicDebugFileName; }
    const std::wstring& getCrashReporterPipeName() const { return mCrashReporterPipeName; }

    static constexpr int OPTION_LEVELS = 5;

protected:
    std::wstring mCrashReporterPipeName;
    std::string mStaticDebugFileName;
    std::string mDynamicDebugFileName;
    VXSD mOptions;

private:
    static VXApp* sInstance;
};
