// Log statements: levels, call sites, the statement macros, fatal errors, user warnings and call-stack markers.
#pragma once

#include <atomic>
#include <cstddef>
#include <sstream>
#include <string>
#include <typeinfo>

namespace VXError
{
enum ELevel
{
    LEVEL_DEBUG = 0,
    LEVEL_INFO = 1,
    LEVEL_WARN = 2,
    LEVEL_ERROR = 3,
    LEVEL_NONE = 4
};

// Marker class of statements outside any class.
class NoClassInfo
{
};

// One static record per log statement; caches whether the statement is enabled so that a filtered-out
// statement costs one flag test.
class CallSite
{
public:
    // function: the compiler's text for the enclosing function (a full signature is reduced to its
    // qualified name); tags: string literals without spaces, tagCount of them.
    CallSite(ELevel level, const char* file, int line, const std::type_info& classType, const char* function,
             bool printOnce, const char* const* tags, size_t tagCount);
    ~CallSite();
    CallSite(const CallSite&) = delete;
    CallSite& operator=(const CallSite&) = delete;

    bool enabled()
    {
        return mCached.load(std::memory_order_acquire) ? mShouldLog.load(std::memory_order_relaxed) : decide();
    }

    ELevel mLevel;
    const char* mFile;
    int mLine;
    const std::type_info& mClassInfo;
    const char* mFunction;
    const char** mTags;
    size_t mTagCount;
    bool mPrintOnce;
    const char* mLevelString;
    std::string mLocationString;
    std::string mFunctionString;
    std::string mTagString;
    std::atomic<bool> mCached;
    std::atomic<bool> mShouldLog;

private:
    bool decide();
};

// Streamed last into a statement; writes nothing.
struct End
{
};
inline std::ostream& operator<<(std::ostream& out, End)
{
    return out;
}

class Log
{
public:
    static bool shouldLog(CallSite& site);
    // Sends the composed message to every recorder; at ERROR also runs the fatal step and ends the process.
    static void flush(const std::ostringstream& out, const CallSite& site);
    // The class name of a type-name text as log classes use it.
    static std::string demangle(const char* typeName);
};

// Level by name ("ALL", "DEBUG", "INFO", "WARN", "ERROR", "NONE", any case); other names warn and give INFO.
ELevel decodeLevel(std::string name);
void setDefaultLevel(ELevel level);
ELevel getDefaultLevel();
// Clears every cached decision and replaces the whole logging configuration by a fresh one.
void resetSettings();
// Current UTC time as "%Y-%m-%dT%H:%M:%SZ", or "time error".
std::string utcTime();

// Message of the last fatal statement (empty before one).
std::string getFatalMessage();

// User-visible warnings, forwarded to the handler that the application installs (vxerrorcontrol.h).
enum EUserWarning
{
    USER_WARNING_OTHER = -1,
    USER_WARNING_OUT_OF_MEMORY = 1,
    USER_WARNING_MISSING_FILES = 2,
    USER_WARNING_GRAPHICS = 3
};
void showUserWarning(const std::string& message, int code);
void showMissingFilesWarning();
void setOutOfMemoryStrings(const std::string& title, const std::string& message);
void showOutOfMemoryWarning();

// A short trail of (function, line) markers that hot paths drop, printed into the log when something fails.
class VXCallStacks
{
public:
    static void push(const char* function, int line);
    static void print();
    static void clear();
};
} // namespace VXError

// Path below the source root, with "/" separators; the whole path when it is outside the source tree.
std::string vx_abbreviate_file(const std::string& path);
// The message on one line: "\" doubled, line feed and carriage return written as \n and \r.
std::string vx_escape_log_text(const std::string& message);

// Class of the statements in a scope: the global default, replaced inside a class by VX_LOG_CLASS.
typedef VXError::NoClassInfo vx_log_class_t;
#define VX_LOG_CLASS(name) typedef name vx_log_class_t

#define VX_LOG_STATEMENT_(level, once, ...)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        static const char* const vx_log_tags_[] = {"" __VA_OPT__(, ) __VA_ARGS__};                                     \
        static VXError::CallSite vx_log_site_(level, __FILE__, __LINE__, typeid(vx_log_class_t), __PRETTY_FUNCTION__,  \
                                              once, vx_log_tags_ + 1,                                                  \
                                              sizeof(vx_log_tags_) / sizeof(vx_log_tags_[0]) - 1);                     \
        if (vx_log_site_.enabled())                                                                                    \
        {                                                                                                              \
            std::ostringstream vx_log_out_;                                                                            \
            vx_log_out_

// Ends a statement: VX_WARNS("Tag") << "text" << VX_ENDL;
#define VX_ENDL                                                                                                        \
    VXError::End();                                                                                                    \
    VXError::Log::flush(vx_log_out_, vx_log_site_);                                                                    \
    }                                                                                                                  \
    }                                                                                                                  \
    while (0)

#define VX_DEBUGS(...) VX_LOG_STATEMENT_(VXError::LEVEL_DEBUG, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_INFOS(...) VX_LOG_STATEMENT_(VXError::LEVEL_INFO, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_WARNS(...) VX_LOG_STATEMENT_(VXError::LEVEL_WARN, false __VA_OPT__(, ) __VA_ARGS__)
// ERROR is fatal: the statement writes its line and ends the process.
#define VX_ERRS(...) VX_LOG_STATEMENT_(VXError::LEVEL_ERROR, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_DEBUGS_ONCE(...) VX_LOG_STATEMENT_(VXError::LEVEL_DEBUG, true __VA_OPT__(, ) __VA_ARGS__)
#define VX_INFOS_ONCE(...) VX_LOG_STATEMENT_(VXError::LEVEL_INFO, true __VA_OPT__(, ) __VA_ARGS__)
#define VX_WARNS_ONCE(...) VX_LOG_STATEMENT_(VXError::LEVEL_WARN, true __VA_OPT__(, ) __VA_ARGS__)

// A failed assertion is a fatal ERROR statement reading "ASSERT (expression)".
#define vx_assert(expr)                                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(expr))                                                                                                   \
        {                                                                                                              \
            VX_ERRS() << "ASSERT (" #expr ")" << VX_ENDL;                                                              \
        }                                                                                                              \
    } while (0)

// Drops a call-stack marker for the enclosing function.
#define VX_PUSH_CALLSTACKS() VXError::VXCallStacks::push(__FUNCTION__, __LINE__)
