// The logging configuration object shared by the logging sources (private to the logging code).
#pragma once

#include "vxerrorcontrol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VXError
{
struct SettingsConfig
{
    SettingsConfig();
    SettingsConfig(const SettingsConfig&) = delete;
    SettingsConfig& operator=(const SettingsConfig&) = delete;
    // Back to the values of a fresh object; caller holds the log lock and the recorder lock.
    void reset();

    // Read and written under the log lock.
    ELevel mDefaultLevel;
    std::unordered_map<std::string, ELevel> mFunctionLevels;
    std::unordered_map<std::string, ELevel> mClassLevels;
    std::unordered_map<std::string, ELevel> mFileLevels;
    std::unordered_map<std::string, ELevel> mTagLevels;
    std::unordered_map<std::string, int32_t> mUniqueLogMessages;
    FatalFunction mCrashFunction;

    // Read by recorders under the recorder lock only, so kept atomic.
    std::atomic<bool> mAlwaysFlush;
    std::atomic<int> mEnabledLogTypesMask;
    std::atomic<TimeFunction> mTimeFunction;

    // Under the recorder lock.
    std::vector<RecorderPtr> mRecorders;
};

// The one configuration object of the process.
SettingsConfig* currentSettings();
// Runs the work holding the log lock, so that no decision sees a half-changed configuration.
void withLogLock(const std::function<void()>& work);
// Caller holds the log lock (inside withLogLock).
void clearCachedDecisionsLocked();
[[noreturn]] void fatalEnd(const std::string& message);
// The last fatal message as a NUL-terminated text in static storage (empty before one), for signal handlers.
const char* fatalMessageForCrash();
} // namespace VXError
