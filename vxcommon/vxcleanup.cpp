// The clean-up announcement of class-wide clean-ups at shut-down, and the optional event-tracing hooks.
#include "vxcleanup.h"

#include "vxerror.h"
#include "vxtimer.h"

#include <dlfcn.h>

#include <sstream>

namespace
{
struct CleanupSites
{
    static constexpr const char* kTags[] = {"Cleanup"};
    VXError::CallSite mSites[4] = {{VXError::LEVEL_DEBUG, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_subsystem_cleanup", false, kTags, 1},
                                   {VXError::LEVEL_INFO, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_subsystem_cleanup", false, kTags, 1},
                                   {VXError::LEVEL_WARN, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_subsystem_cleanup", false, kTags, 1},
                                   {VXError::LEVEL_ERROR, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_subsystem_cleanup", false, kTags, 1}};
};

VXTimer& hookClock()
{
    static VXTimer clock;
    return clock;
}
} // namespace

void log_subsystem_cleanup(int level, const char* file, int line, const char* function, const char* className)
{
    static CleanupSites sites;
    VXError::CallSite& site = sites.mSites[(level < 0 || level > 3) ? 3 : level];
    if (!site.enabled())
    {
        return;
    }
    std::ostringstream out;
    out << vx_abbreviate_file(file ? file : "") << "(" << line << "): calling " << (className ? className : "")
        << "::cleanupClass() in " << (function ? function : "");
    VXError::Log::flush(out, site);
}

vx_trace_begin_frame_t log_beginFrame = nullptr;
vx_trace_task_t log_startTask = nullptr;
vx_trace_task_t log_endTask = nullptr;
vx_trace_tick_task_t log_tickTask = nullptr;

// A fixed, administrator-owned place: the library runs inside the viewer, so it must not come from a folder
// that ordinary users or downloads can write.
const char* const VX_TRACE_LIBRARY_PATH = "/opt/xperf/hy_etw.so";

bool initTraceHooks()
{
    return initTraceHooks(VX_TRACE_LIBRARY_PATH);
}

bool initTraceHooks(const std::string& libraryPath)
{
    log_beginFrame = nullptr;
    log_startTask = nullptr;
    log_endTask = nullptr;
    log_tickTask = nullptr;
    // Kept loaded for the rest of the run, whether or not it accepts.
    void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        return false;
    }
    typedef bool (*initialize_t)();
    auto initialize = reinterpret_cast<initialize_t>(::dlsym(library, "initialize"));
    if (!initialize || !initialize())
    {
        return false;
    }
    log_beginFrame = reinterpret_cast<vx_trace_begin_frame_t>(::dlsym(library, "log_beginFrame"));
    log_startTask = reinterpret_cast<vx_trace_task_t>(::dlsym(library, "log_startTask"));
    log_endTask = reinterpret_cast<vx_trace_task_t>(::dlsym(library, "log_endTask"));
    log_tickTask = reinterpret_cast<vx_trace_tick_task_t>(::dlsym(library, "log_tickTask"));
    hookClock().reset();
    return true;
}

double traceHookElapsedSeconds()
{
    return hookClock().getElapsedSecondsF64();
}
