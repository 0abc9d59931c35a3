// The clean-up announcement of class-wide clean-ups at shut-down, and the optional event-tracing hooks.
#pragma once

#include <string>

// Logs "<file>(<line>): calling <className>::cleanupClass() in <function>" with the tag "Cleanup" at the level
// (a level outside 0..3 counts as ERROR, which ends the program). The caller then does the clean-up.
void log_subsystem_cleanup(int level, const char* file, int line, const char* function, const char* className);

#define VX_LOG_SUBSYSTEM_CLEANUP(className)                                                                            \
    log_subsystem_cleanup(1, __FILE__, __LINE__, __PRETTY_FUNCTION__, #className)

// Hooks of an optional event-tracing library; all null unless the library loaded and accepted.
typedef void (*vx_trace_begin_frame_t)(double seconds);
typedef void (*vx_trace_task_t)();
typedef void (*vx_trace_tick_task_t)(const wchar_t* eventName);
extern vx_trace_begin_frame_t log_beginFrame;
extern vx_trace_task_t log_startTask;
extern vx_trace_task_t log_endTask;
extern vx_trace_tick_task_t log_tickTask;

// Where the tracing library is looked for.
extern const char* const VX_TRACE_LIBRARY_PATH;

// Loads the tracing library and fills the hooks when its "initialize" accepts. Nothing is logged when the
// library is absent or refuses. Returns whether the hooks were set.
bool initTraceHooks();
bool initTraceHooks(const std::string& libraryPath);
// Seconds on the hook clock, restarted when the hooks were set up; what log_beginFrame receives.
double traceHookElapsedSeconds();
