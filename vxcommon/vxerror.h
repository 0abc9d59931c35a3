// Log statements: call sites, levels and the statement macros.
#pragma once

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

// One static record per log statement; caches whether the statement is enabled.
class CallSite
{
public:
    CallSite(ELevel level, const char* file, int line, const std::type_info& classType, const char* function,
             bool printOnce, const char* const* tags, size_t tagCount);
    ~CallSite();
    CallSite(const CallSite&) = delete;
    CallSite& operator=(const CallSite&) = delete;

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
    bool mCached;
    bool mShouldLog;
};

struct End
{
};
inline std::ostream& operator<<(std::ostream& out, End) { return out; }

class Log
{
public:
    static bool shouldLog(CallSite& site);
    static void flush(const std::ostringstream& out, const CallSite& site);
};
} // namespace VXError

// Class of the statements in a scope: the global default, replaced inside a class by VX_LOG_CLASS.
typedef VXError::NoClassInfo vx_log_class_t;
#define VX_LOG_CLASS(name) typedef name vx_log_class_t

#define VX_LOG_STATEMENT_(level, once, ...)                                                                       \
    do                                                                                                            \
    {                                                                                                             \
        static const char* const vx_log_tags_[] = {"" __VA_OPT__(, ) __VA_ARGS__};                                \
        static VXError::CallSite vx_log_site_(level, __FILE__, __LINE__, typeid(vx_log_class_t), __FUNCTION__,     \
                                              once, vx_log_tags_ + 1,                                              \
                                              sizeof(vx_log_tags_) / sizeof(vx_log_tags_[0]) - 1);                 \
        if (vx_log_site_.mCached ? vx_log_site_.mShouldLog : VXError::Log::shouldLog(vx_log_site_))               \
        {                                                                                                         \
            std::ostringstream vx_log_out_;                                                                       \
            vx_log_out_

// Ends a statement: VX_WARNS("Tag") << "text" << VX_ENDL;
#define VX_ENDL                                                                                                   \
    VXError::End();                                                                                               \
    VXError::Log::flush(vx_log_out_, vx_log_site_);                                                               \
    }                                                                                                             \
    }                                                                                                             \
    while (0)

#define VX_DEBUGS(...) VX_LOG_STATEMENT_(VXError::LEVEL_DEBUG, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_INFOS(...) VX_LOG_STATEMENT_(VXError::LEVEL_INFO, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_WARNS(...) VX_LOG_STATEMENT_(VXError::LEVEL_WARN, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_ERRS(...) VX_LOG_STATEMENT_(VXError::LEVEL_ERROR, false __VA_OPT__(, ) __VA_ARGS__)
#define VX_DEBUGS_ONCE(...) VX_LOG_STATEMENT_(VXError::LEVEL_DEBUG, true __VA_OPT__(, ) __VA_ARGS__)
#define VX_INFOS_ONCE(...) VX_LOG_STATEMENT_(VXError::LEVEL_INFO, true __VA_OPT__(, ) __VA_ARGS__)
#define VX_WARNS_ONCE(...) VX_LOG_STATEMENT_(VXError::LEVEL_WARN, true __VA_OPT__(, ) __VA_ARGS__)
