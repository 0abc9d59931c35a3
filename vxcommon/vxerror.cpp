// Log call sites, the enable decision, recorders and the log line, fatal errors, user warnings, call-stack markers.
#include "vxerror.h"
#include "vxerrorcontrol.h"

#include "vxerror_settings.h"
#include "vxlinebuffer.h"
#include "vxtsan.h"

#include <boost/fiber/recursive_mutex.hpp>

#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace VXError
{
namespace
{
const char* levelText(ELevel level)
{
    switch (level)
    {
    case LEVEL_DEBUG:
        return "DEBUG";
    case LEVEL_INFO:
        return "INFO";
    case LEVEL_WARN:
        return "WARNING";
    case LEVEL_ERROR:
        return "ERROR";
    default:
        return "XXX";
    }
}

// Reduces "void Foo<T>::bar(int) const [with T = int]" to "Foo<T>::bar"; a text without a parameter list
// (a plain name given by hand) stays as it is.
std::string reduceFunctionName(const char* function)
{
    std::string text = function ? function : "";
    const size_t with = text.find(" [with ");
    if (with != std::string::npos)
    {
        text.erase(with);
    }
    const size_t close = text.rfind(')');
    // A lambda reads "outer()::<lambda(int)>": no parameter list of its own to cut.
    if (close == std::string::npos || text.back() == '>')
    {
        return text;
    }
    // Matching "(" of the parameter list, counted backwards.
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = close + 1; i-- > 0;)
    {
        if (text[i] == ')')
        {
            ++depth;
        }
        else if (text[i] == '(')
        {
            if (--depth == 0)
            {
                open = i;
                break;
            }
        }
    }
    if (open == std::string::npos || open == 0)
    {
        return text;
    }
    // The name starts after the last space outside template brackets; "operator()" and friends keep theirs.
    size_t end = open;
    size_t start = 0;
    int angle = 0;
    for (size_t i = end; i-- > 0;)
    {
        const char c = text[i];
        if (c == '>')
        {
            ++angle;
        }
        else if (c == '<')
        {
            --angle;
        }
        else if (c == ' ' && angle <= 0)
        {
            // "operator new", "operator delete" and conversion operators carry a space of their own.
            if (text.compare(i > 8 ? i - 8 : 0, i > 8 ? 8 : i, "operator") == 0)
            {
                continue;
            }
            start = i + 1;
            break;
        }
    }
    while (start < end && (text[start] == '*' || text[start] == '&'))
    {
        ++start;
    }
    return text.substr(start, end - start);
}

// Recursive lock whose waits are bounded, built on a plain mutex and a condition variable so that thread
// checkers see every hand-over.
class BoundedRecursiveMutex
{
public:
    bool tryLockFor(std::chrono::milliseconds wait)
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mMutex);
        if (mOwner == self)
        {
            ++mCount;
            return true;
        }
        if (!mCondition.wait_for(lock, wait, [this] { return mCount == 0; }))
        {
            return false;
        }
        mOwner = self;
        mCount = 1;
        return true;
    }
    void lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mMutex);
        if (mOwner == self)
        {
            ++mCount;
            return;
        }
        mCondition.wait(lock, [this] { return mCount == 0; });
        mOwner = self;
        mCount = 1;
    }
    void unlock()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (--mCount == 0)
        {
            mOwner = std::thread::id();
            mCondition.notify_one();
        }
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::thread::id mOwner;
    uint32_t mCount = 0;
};

// Recursive lock of decisions and sends. Leaked so that statements in static destructors still find it.
BoundedRecursiveMutex& logMutex()
{
    static BoundedRecursiveMutex* mutex = new BoundedRecursiveMutex;
    return *mutex;
}

std::atomic<long long> gLogLockWaitMs{1000};

bool lockLog()
{
    return logMutex().tryLockFor(std::chrono::milliseconds(gLogLockWaitMs.load(std::memory_order_relaxed)));
}

struct UserWarningState
{
    std::mutex mMutex;
    UserWarningHandler mHandler;
    std::string mOutOfMemoryTitle;
    std::string mOutOfMemoryMessage;
};

UserWarningState& userWarnings()
{
    static UserWarningState* state = new UserWarningState;
    return *state;
}
} // namespace

SettingsConfig::SettingsConfig()
    : mDefaultLevel(LEVEL_DEBUG), mAlwaysFlush(true), mEnabledLogTypesMask(255), mTimeFunction(nullptr)
{
}

void SettingsConfig::reset()
{
    mDefaultLevel = LEVEL_DEBUG;
    mFunctionLevels.clear();
    mClassLevels.clear();
    mFileLevels.clear();
    mTagLevels.clear();
    mUniqueLogMessages.clear();
    mCrashFunction = nullptr;
    mAlwaysFlush.store(true, std::memory_order_relaxed);
    mEnabledLogTypesMask.store(255, std::memory_order_relaxed);
    mTimeFunction.store(nullptr, std::memory_order_relaxed);
    mRecorders.clear();
}

// The registry, the settings object and the recorder lock live as long as the process: call sites of
// static objects may still log while other statics are being destroyed.
struct Globals
{
    std::vector<CallSite*> mCallSites;
    // One object for the whole run, reset in place: readers need no reference counting.
    SettingsConfig mSettings;
    VXTsanVisibleMutex<boost::fibers::recursive_mutex> mRecorderMutex;
    std::mutex mFatalMessageMutex;
    std::string mFatalMessage;
};

namespace
{
Globals& globals()
{
    static Globals* g = []
    {
        // Until the application configures logging, INFO and above go to standard error, so that nothing
        // logged early is lost.
        Globals* created = new Globals;
        SettingsConfig* settings = &created->mSettings;
        settings->mDefaultLevel = LEVEL_INFO;
        settings->mTimeFunction = &utcTime;
        settings->mRecorders.push_back(std::make_shared<RecordToStderr>(false));
        return created;
    }();
    return *g;
}

// Caller holds the log lock.
void clearCallSiteCache()
{
    Globals& g = globals();
    for (CallSite* site : g.mCallSites)
    {
        site->mCached.store(false, std::memory_order_release);
    }
    g.mCallSites.clear();
}

// Recorder-list lock; coroutine aware, so a coroutine waiting for it lets the others of its thread run.
class RecorderLock
{
public:
    RecorderLock() { globals().mRecorderMutex.lock(); }
    ~RecorderLock() { globals().mRecorderMutex.unlock(); }
    RecorderLock(const RecorderLock&) = delete;
    RecorderLock& operator=(const RecorderLock&) = delete;
};

class LogLock
{
public:
    LogLock() : mLocked(lockLog()) {}
    ~LogLock()
    {
        if (mLocked)
        {
            logMutex().unlock();
        }
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    bool locked() const { return mLocked; }

private:
    bool mLocked;
};

// Settings changes wait for the log lock without a limit: they must not be lost.
class LogLockBlocking
{
public:
    LogLockBlocking() { logMutex().lock(); }
    ~LogLockBlocking() { logMutex().unlock(); }
    LogLockBlocking(const LogLockBlocking&) = delete;
    LogLockBlocking& operator=(const LogLockBlocking&) = delete;
};
} // namespace

SettingsConfig* currentSettings()
{
    return &globals().mSettings;
}

void clearCachedDecisionsLocked()
{
    clearCallSiteCache();
}

void withLogLock(const std::function<void()>& work)
{
    LogLockBlocking lock;
    work();
}

// ---------------------------------------------------------------------------------------------------------
// Call sites and decisions

CallSite::CallSite(ELevel level, const char* file, int line, const std::type_info& classType, const char* function,
                   bool printOnce, const char* const* tags, size_t tagCount)
    : mLevel(level), mFile(file), mLine(line), mClassInfo(classType), mFunction(function), mTags(nullptr),
      mTagCount(tagCount), mPrintOnce(printOnce), mLevelString(levelText(level)), mCached(false), mShouldLog(false)
{
    mLocationString = vx_abbreviate_file(file ? file : "") + "(" + std::to_string(line) + ")";
    mFunctionString = reduceFunctionName(function);
    mTags = new const char*[tagCount ? tagCount : 1];
    for (size_t i = 0; i < tagCount; ++i)
    {
        if (tags[i] && std::strchr(tags[i], ' '))
        {
            VX_ERRS() << "Space is not allowed in a log tag at " << mLocationString << VX_ENDL;
        }
        mTags[i] = tags[i];
    }
    mTagString = "#";
    for (size_t i = 0; i < tagCount; ++i)
    {
        mTagString += mTags[i] ? mTags[i] : "<NULL>";
        mTagString += "#";
    }
}

CallSite::~CallSite()
{
    // A decided site is in the registry; take it out so that a later clearing does not touch it.
    if (mCached.load(std::memory_order_acquire))
    {
        LogLockBlocking lock;
        auto& sites = globals().mCallSites;
        sites.erase(std::remove(sites.begin(), sites.end(), this), sites.end());
    }
    delete[] mTags;
}

bool CallSite::decide()
{
    return Log::shouldLog(*this);
}

bool Log::shouldLog(CallSite& site)
{
    LogLock lock;
    if (!lock.locked())
    {
        return false;
    }
    if (site.mCached.load(std::memory_order_acquire))
    {
        return site.mShouldLog.load(std::memory_order_relaxed);
    }
    SettingsConfig* settings = currentSettings();
    const std::string className = demangle(site.mClassInfo.name());
    std::string functionKey = site.mFunctionString;
    const size_t colon = functionKey.rfind(':');
    if (colon != std::string::npos)
    {
        functionKey.erase(0, colon + 1);
    }
    if (site.mClassInfo != typeid(NoClassInfo))
    {
        functionKey = className + "::" + functionKey;
    }

    ELevel threshold = settings->mDefaultLevel;
    if (auto it = settings->mFunctionLevels.find(functionKey); it != settings->mFunctionLevels.end())
    {
        threshold = it->second;
    }
    else if (auto cit = settings->mClassLevels.find(className); cit != settings->mClassLevels.end())
    {
        threshold = cit->second;
    }
    else if (auto fit = settings->mFileLevels.find(vx_abbreviate_file(site.mFile ? site.mFile : ""));
             fit != settings->mFileLevels.end())
    {
        threshold = fit->second;
    }
    else
    {
        bool found = false;
        ELevel lowest = LEVEL_NONE;
        for (size_t i = 0; i < site.mTagCount; ++i)
        {
            if (!site.mTags[i])
            {
                continue;
            }
            auto tit = settings->mTagLevels.find(site.mTags[i]);
            if (tit != settings->mTagLevels.end())
            {
                lowest = found ? std::min(lowest, tit->second) : tit->second;
                found = true;
            }
        }
        if (found)
        {
            threshold = lowest;
        }
    }

    const bool decision = static_cast<int>(site.mLevel) >= static_cast<int>(threshold);
    site.mShouldLog.store(decision, std::memory_order_relaxed);
    site.mCached.store(true, std::memory_order_release);
    globals().mCallSites.push_back(&site);
    return decision;
}

std::string Log::demangle(const char* typeName)
{
    const std::string text = typeName ? typeName : "";
    for (const char* prefix : {"class ", "struct "})
    {
        const size_t length = std::strlen(prefix);
        if (text.compare(0, length, prefix) == 0)
        {
            return text.substr(length);
        }
    }
    // This platform's type names are mangled: ask the runtime.
    int status = 0;
    char* demangled = abi::__cxa_demangle(text.c_str(), nullptr, nullptr, &status);
    if (status == 0 && demangled)
    {
        std::string result(demangled);
        std::free(demangled);
        return result;
    }
    std::free(demangled);
    VX_DEBUGS() << "Did not see 'class' or 'struct' prefix on '" << text << "'" << VX_ENDL;
    return text;
}

ELevel decodeLevel(std::string name)
{
    static const std::map<std::string, ELevel> levels = {{"ALL", LEVEL_DEBUG},   {"DEBUG", LEVEL_DEBUG},
                                                         {"INFO", LEVEL_INFO},   {"WARN", LEVEL_WARN},
                                                         {"ERROR", LEVEL_ERROR}, {"NONE", LEVEL_NONE}};
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto it = levels.find(name);
    if (it != levels.end())
    {
        return it->second;
    }
    VX_WARNS() << "unrecognized logging level: '" << name << "'" << VX_ENDL;
    return LEVEL_INFO;
}

void setDefaultLevel(ELevel level)
{
    LogLockBlocking lock;
    clearCallSiteCache();
    currentSettings()->mDefaultLevel = level;
}

ELevel getDefaultLevel()
{
    LogLockBlocking lock;
    return currentSettings()->mDefaultLevel;
}

void resetSettings()
{
    LogLockBlocking lock;
    RecorderLock recorders;
    clearCallSiteCache();
    globals().mSettings.reset();
}

namespace
{
void setNamedLevel(std::unordered_map<std::string, ELevel> SettingsConfig::*table, const std::string& name,
                   ELevel level)
{
    LogLockBlocking lock;
    clearCallSiteCache();
    (currentSettings()->*table)[name] = level;
}
} // namespace

void setFunctionLevel(const std::string& function, ELevel level)
{
    setNamedLevel(&SettingsConfig::mFunctionLevels, function, level);
}

void setClassLevel(const std::string& className, ELevel level)
{
    setNamedLevel(&SettingsConfig::mClassLevels, className, level);
}

void setFileLevel(const std::string& file, ELevel level)
{
    setNamedLevel(&SettingsConfig::mFileLevels, file, level);
}

void setTagLevel(const std::string& tag, ELevel level)
{
    setNamedLevel(&SettingsConfig::mTagLevels, tag, level);
}

void setLogLockWait(std::chrono::milliseconds wait)
{
    gLogLockWaitMs.store(wait.count(), std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------------
// Sending and the log line

std::string utcTime()
{
    const time_t now = std::time(nullptr);
    struct tm parts;
    char buffer[64];
    if (!gmtime_r(&now, &parts) || std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
    {
        return "time error";
    }
    return buffer;
}

namespace
{
// Caller holds the log lock. Returns false when the repetition is not to be written.
bool applyPrintOnce(SettingsConfig& settings, std::string& message)
{
    auto it = settings.mUniqueLogMessages.find(message);
    if (it == settings.mUniqueLogMessages.end())
    {
        settings.mUniqueLogMessages.emplace(message, 1);
        message = "ONCE: " + message;
        return true;
    }
    // Counted in 32 bits; past the top the count stays put rather than wrapping into negative numbers.
    if (it->second < INT32_MAX)
    {
        ++it->second;
    }
    const int32_t count = it->second;
    if (count == 10 || count == 50 || count % 100 == 0)
    {
        message = "ONCE (" + std::to_string(count) + "th time seen): " + message;
        return true;
    }
    return false;
}
} // namespace

void Log::flush(const std::ostringstream& out, const CallSite& site)
{
    std::string message = out.str();
    {
        LogLock lock;
        if (lock.locked())
        {
            SettingsConfig* settings = currentSettings();
            const bool write = !site.mPrintOnce || applyPrintOnce(*settings, message);
            if (write)
            {
                writeToRecorders(site, message);
                if (site.mLevel == LEVEL_ERROR)
                {
                    {
                        std::lock_guard<std::mutex> guard(globals().mFatalMessageMutex);
                        globals().mFatalMessage = message;
                    }
                    if (settings->mCrashFunction)
                    {
                        settings->mCrashFunction(message);
                    }
                }
            }
        }
    }
    if (site.mLevel == LEVEL_ERROR)
    {
        fatalEnd(message);
    }
}

void writeToRecorders(const CallSite& site, const std::string& message)
{
    RecorderLock lock;
    SettingsConfig* settings = currentSettings();
    const TimeFunction timeFunction = settings->mTimeFunction.load(std::memory_order_relaxed);
    std::string escaped;
    bool haveEscaped = false;
    // By index, re-reading the list: a recorder that logs or adds a recorder while recording stays safe.
    for (size_t i = 0; i < settings->mRecorders.size(); ++i)
    {
        const RecorderPtr recorder = settings->mRecorders[i];
        if (!recorder || !recorder->enabled())
        {
            continue;
        }
        std::string line;
        if (recorder->wantsTime() && timeFunction)
        {
            line = timeFunction();
        }
        line += ' ';
        if (recorder->wantsLevel())
        {
            line += site.mLevelString;
        }
        line += ' ';
        if (recorder->wantsTags())
        {
            line += site.mTagString;
        }
        line += ' ';
        if (recorder->wantsLocation() || site.mLevel == LEVEL_ERROR)
        {
            line += site.mLocationString;
        }
        line += ' ';
        if (recorder->wantsFunctionName())
        {
            line += site.mFunctionString;
        }
        line += " : ";
        if (recorder->wantsMultiline())
        {
            line += message;
        }
        else
        {
            if (!haveEscaped)
            {
                escaped = vx_escape_log_text(message);
                haveEscaped = true;
            }
            line += escaped;
        }
        recorder->recordMessage(site.mLevel, line);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Recorders

Recorder::Recorder()
    : mWantsTime(true), mWantsTags(true), mWantsLevel(true), mWantsLocation(true), mWantsFunctionName(true),
      mWantsMultiline(false)
{
}

Recorder::~Recorder() = default;

GenericRecorder::GenericRecorder(Callback callback) : mCallback(std::move(callback)) {}

void GenericRecorder::recordMessage(ELevel level, const std::string& line)
{
    if (mCallback)
    {
        mCallback(level, line);
    }
}

RecordToFile::RecordToFile(const std::string& filename) : mFilename(filename)
{
    VX_LOG_CLASS(RecordToFile);
    mWantsMultiline = true;
    mFile.open(filename, std::ios_base::out | std::ios_base::app);
    if (!mFile.is_open())
    {
        VX_INFOS() << "Error setting log file to " << filename << VX_ENDL;
    }
    else if (!getAlwaysFlush())
    {
        std::ios_base::sync_with_stdio(false);
    }
}

RecordToFile::~RecordToFile() = default;

void RecordToFile::recordMessage(ELevel, const std::string& line)
{
    mFile << line << '\n';
    if (getAlwaysFlush())
    {
        mFile.flush();
    }
}

RecordToStderr::RecordToStderr(bool useANSI) : mUseANSI(useANSI)
{
    mWantsMultiline = true;
}

bool RecordToStderr::enabled()
{
    return (getEnabledLogTypesMask() & 0x04) != 0;
}

namespace
{
struct AnsiColors
{
    std::string mError;
    std::string mWarn;
    std::string mDebug;
};

const AnsiColors& ansiColors()
{
    static const AnsiColors colors = []
    {
        auto color = [](const char* variable, const char* fallback)
        {
            const char* code = std::getenv(variable);
            return std::string("\033[38;5;") + (code && *code ? code : fallback) + "m";
        };
        return AnsiColors{color("VX_ANSI_ERROR_COLOR_CODE", "160"), color("VX_ANSI_WARN_COLOR_CODE", "33"),
                          color("VX_ANSI_DEBUG_COLOR_CODE", "177")};
    }();
    return colors;
}
} // namespace

void RecordToStderr::recordMessage(ELevel level, const std::string& line)
{
    if (mUseANSI)
    {
        const AnsiColors& colors = ansiColors();
        const std::string& color =
            level >= LEVEL_ERROR ? colors.mError : (level == LEVEL_WARN ? colors.mWarn : colors.mDebug);
        std::fprintf(stderr, "%s%s\n%s", color.c_str(), line.c_str(), "\033[0m");
    }
    else
    {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

RecordToWinDebug::RecordToWinDebug()
{
    mWantsMultiline = true;
    mWantsTags = false;
    mWantsLocation = false;
}

bool RecordToWinDebug::enabled()
{
    return (getEnabledLogTypesMask() & 0x10) != 0;
}

namespace
{
// Whether a tracer (a debugger) is attached, from /proc/self/status; looked up at most once a second.
bool debuggerAttached()
{
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point lastCheck;
    static bool attached = false;
    static bool checked = false;
    std::lock_guard<std::mutex> guard(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (checked && now - lastCheck < std::chrono::seconds(1))
    {
        return attached;
    }
    checked = true;
    lastCheck = now;
    attached = false;
    if (FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char text[256];
        while (std::fgets(text, sizeof(text), status))
        {
            if (std::strncmp(text, "TracerPid:", 10) == 0)
            {
                attached = std::atol(text + 10) != 0;
                break;
            }
        }
        std::fclose(status);
    }
    return attached;
}
} // namespace

void RecordToWinDebug::recordMessage(ELevel, const std::string& line)
{
    if (line.empty() || !debuggerAttached())
    {
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

RecordToFixedBuffer::RecordToFixedBuffer(VXLineBuffer* buffer) : mBuffer(buffer)
{
    mWantsMultiline = true;
    mWantsTags = false;
    mWantsLocation = false;
}

bool RecordToFixedBuffer::enabled()
{
    return (getEnabledLogTypesMask() & 0x08) != 0;
}

void RecordToFixedBuffer::recordMessage(ELevel, const std::string& line)
{
    if (mBuffer)
    {
        mBuffer->addLine(line);
    }
}

void addRecorder(RecorderPtr recorder)
{
    if (!recorder)
    {
        return;
    }
    RecorderLock lock;
    currentSettings()->mRecorders.push_back(std::move(recorder));
}

void removeRecorder(RecorderPtr recorder)
{
    if (!recorder)
    {
        return;
    }
    RecorderLock lock;
    auto& recorders = currentSettings()->mRecorders;
    recorders.erase(std::remove(recorders.begin(), recorders.end(), recorder), recorders.end());
}

size_t recorderCount()
{
    RecorderLock lock;
    return currentSettings()->mRecorders.size();
}

namespace detail
{
void forEachRecorder(const std::function<bool(const RecorderPtr&)>& visit)
{
    RecorderLock lock;
    const auto recorders = currentSettings()->mRecorders;
    for (const RecorderPtr& recorder : recorders)
    {
        if (recorder && !visit(recorder))
        {
            return;
        }
    }
}

bool removeFirstRecorder(const std::function<bool(const RecorderPtr&)>& match)
{
    RecorderLock lock;
    auto& recorders = currentSettings()->mRecorders;
    for (auto it = recorders.begin(); it != recorders.end(); ++it)
    {
        if (*it && match(*it))
        {
            recorders.erase(it);
            return true;
        }
    }
    return false;
}
} // namespace detail

void logToFile(const std::string& filename)
{
    removeRecorder<RecordToFile>();
    if (filename.empty())
    {
        return;
    }
    auto recorder = std::make_shared<RecordToFile>(filename);
    if (recorder->okay())
    {
        addRecorder(recorder);
    }
}

std::string logFileName()
{
    auto recorder = findRecorder<RecordToFile>();
    return recorder ? recorder->getFilename() : std::string();
}

void logToStderr()
{
    RecorderLock lock;
    if (!findRecorder<RecordToStderr>())
    {
        const char* noColor = std::getenv("VX_NO_ANSI_COLOR");
        const bool useANSI = isatty(STDERR_FILENO) && !noColor;
        addRecorder(std::make_shared<RecordToStderr>(useANSI));
    }
}

void logToFixedBuffer(VXLineBuffer* buffer)
{
    removeRecorder<RecordToFixedBuffer>();
    if (buffer)
    {
        addRecorder(std::make_shared<RecordToFixedBuffer>(buffer));
    }
}

void setAlwaysFlush(bool flush)
{
    currentSettings()->mAlwaysFlush.store(flush, std::memory_order_relaxed);
}

bool getAlwaysFlush()
{
    return currentSettings()->mAlwaysFlush.load(std::memory_order_relaxed);
}

void setEnabledLogTypesMask(int mask)
{
    currentSettings()->mEnabledLogTypesMask.store(mask, std::memory_order_relaxed);
}

int getEnabledLogTypesMask()
{
    return currentSettings()->mEnabledLogTypesMask.load(std::memory_order_relaxed);
}

void setTimeFunction(TimeFunction function)
{
    currentSettings()->mTimeFunction.store(function, std::memory_order_relaxed);
}

void setFatalFunction(const FatalFunction& function)
{
    LogLockBlocking lock;
    currentSettings()->mCrashFunction = function;
}

FatalFunction getFatalFunction()
{
    LogLockBlocking lock;
    return currentSettings()->mCrashFunction;
}

// ---------------------------------------------------------------------------------------------------------
// Fatal end and user warnings

std::string getFatalMessage()
{
    std::lock_guard<std::mutex> guard(globals().mFatalMessageMutex);
    return globals().mFatalMessage;
}

namespace
{
// Copy of the fatal message that a signal handler may read without locks or allocation.
char gFatalMessageForCrash[4096];
} // namespace

const char* fatalMessageForCrash()
{
    return gFatalMessageForCrash;
}

void fatalEnd(const std::string& message)
{
    {
        std::lock_guard<std::mutex> guard(globals().mFatalMessageMutex);
        if (globals().mFatalMessage.empty())
        {
            globals().mFatalMessage = message;
        }
        const std::string& stored = globals().mFatalMessage;
        const size_t length = std::min(stored.size(), sizeof(gFatalMessageForCrash) - 1);
        std::memcpy(gFatalMessageForCrash, stored.data(), length);
        gFatalMessageForCrash[length] = '\0';
    }
    // SIGABRT reaches the crash handler, which records the crash with this frame on the stack.
    std::abort();
}

void setUserWarningHandler(const UserWarningHandler& handler)
{
    std::lock_guard<std::mutex> guard(userWarnings().mMutex);
    userWarnings().mHandler = handler;
}

void showUserWarning(const std::string& message, int code)
{
    UserWarningHandler handler;
    {
        std::lock_guard<std::mutex> guard(userWarnings().mMutex);
        handler = userWarnings().mHandler;
    }
    if (handler)
    {
        handler("", message, code);
    }
}

void showMissingFilesWarning()
{
    UserWarningHandler handler;
    {
        std::lock_guard<std::mutex> guard(userWarnings().mMutex);
        handler = userWarnings().mHandler;
    }
    if (!handler)
    {
        return;
    }
    handler("Missing Files",
            "Orrelis couldn't access some of the files it needs and will be closed.\n\n"
            "Please reinstall viewer from https://orrelis.example/download and contact "
            "https://orrelis.example/support if issue persists after reinstall.",
            USER_WARNING_MISSING_FILES);
}

void setOutOfMemoryStrings(const std::string& title, const std::string& message)
{
    std::lock_guard<std::mutex> guard(userWarnings().mMutex);
    userWarnings().mOutOfMemoryTitle = title;
    userWarnings().mOutOfMemoryMessage = message;
}

void showOutOfMemoryWarning()
{
    UserWarningHandler handler;
    std::string title;
    std::string message;
    {
        std::lock_guard<std::mutex> guard(userWarnings().mMutex);
        handler = userWarnings().mHandler;
        title = userWarnings().mOutOfMemoryTitle;
        message = userWarnings().mOutOfMemoryMessage;
    }
    if (handler && !title.empty())
    {
        handler(title, message, USER_WARNING_OUT_OF_MEMORY);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Call-stack markers

namespace
{
struct CallStackBuffer
{
    std::recursive_mutex mMutex;
    std::deque<std::string> mLines;
};

CallStackBuffer& callStacks()
{
    static CallStackBuffer* buffer = new CallStackBuffer;
    return *buffer;
}

const size_t kMaxCallStackLines = 512;
} // namespace

void VXCallStacks::push(const char* function, int line)
{
    CallStackBuffer& buffer = callStacks();
    std::unique_lock<std::recursive_mutex> lock(buffer.mMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        return;
    }
    if (buffer.mLines.size() >= kMaxCallStackLines)
    {
        buffer.mLines.clear();
    }
    buffer.mLines.push_back(std::string(function ? function : "") + " line " + std::to_string(line) + " ");
}

void VXCallStacks::print()
{
    CallStackBuffer& buffer = callStacks();
    std::unique_lock<std::recursive_mutex> lock(buffer.mMutex, std::try_to_lock);
    if (!lock.owns_lock() || buffer.mLines.empty())
    {
        return;
    }
    VX_INFOS() << " ************* PRINT OUT VX CALL STACKS ************* " << VX_ENDL;
    for (auto it = buffer.mLines.rbegin(); it != buffer.mLines.rend(); ++it)
    {
        VX_INFOS() << *it << VX_ENDL;
    }
    VX_INFOS() << " *************** END OF VX CALL STACKS *************** " << VX_ENDL;
    buffer.mLines.clear();
}

void VXCallStacks::clear()
{
    callStacks().mLines.clear();
}
} // namespace VXError

// -------------------------------------------------------------------------------------------------------------
// Text helpers

std::string vx_abbreviate_file(const std::string& path)
{
    std::string converted = path;
    std::replace(converted.begin(), converted.end(), '\\', '/');
#ifdef VX_SOURCE_ROOT_NAME
    std::string marker = VX_SOURCE_ROOT_NAME;
    std::replace(marker.begin(), marker.end(), '\\', '/');
    if (!marker.empty() && marker.back() != '/')
    {
        marker += '/';
    }
    const size_t found = converted.find(marker);
    if (found != std::string::npos)
    {
        return converted.substr(found + marker.size());
    }
#endif
    return converted;
}

std::string vx_escape_log_text(const std::string& message)
{
    std::string result;
    result.reserve(message.size() + 8);
    for (char c : message)
    {
        switch (c)
        {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}
