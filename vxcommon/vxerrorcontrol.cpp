// Logging start-up, levels by name from structured data, and the watched log-control file.
#include "vxerrorcontrol.h"

#include "vxerror_settings.h"
#include "vxsd.h"
#include "vxsdserialize.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace VXError
{
namespace
{
typedef std::unordered_map<std::string, ELevel> LevelTable;

void addNames(const VXSD& list, ELevel level, LevelTable& table)
{
    if (list.type() != VXSD::TypeArray)
    {
        return;
    }
    for (auto it = list.beginArray(); it != list.endArray(); ++it)
    {
        table[it->asString()] = level;
    }
}

std::unique_ptr<LogControlFile>& activeControlFile()
{
    static std::unique_ptr<LogControlFile>* file = new std::unique_ptr<LogControlFile>;
    return *file;
}
} // namespace

void configure(const VXSD& config)
{
    // Level names are decoded (and their warnings written) before anything changes, then the new tables
    // replace the old ones in one step under the log lock.
    LevelTable functions, classes, files, tags;
    const ELevel defaultLevel = decodeLevel(config["default-level"].asString());
    const VXSD& settings = config["settings"];
    if (settings.type() == VXSD::TypeArray)
    {
        for (auto it = settings.beginArray(); it != settings.endArray(); ++it)
        {
            const VXSD& entry = *it;
            if (entry.type() != VXSD::TypeMap || entry.size() == 0)
            {
                continue;
            }
            const ELevel level = decodeLevel(entry["level"].asString());
            addNames(entry["functions"], level, functions);
            addNames(entry["classes"], level, classes);
            addNames(entry["files"], level, files);
            addNames(entry["tags"], level, tags);
        }
    }
    withLogLock(
        [&]
        {
            clearCachedDecisionsLocked();
            SettingsConfig* current = currentSettings();
            current->mFunctionLevels.swap(functions);
            current->mClassLevels.swap(classes);
            current->mFileLevels.swap(files);
            current->mTagLevels.swap(tags);
            current->mUniqueLogMessages.clear();
            current->mDefaultLevel = defaultLevel;
            if (config.has("log-always-flush"))
            {
                current->mAlwaysFlush.store(config["log-always-flush"].asBoolean(), std::memory_order_relaxed);
            }
            if (config.has("enabled-log-types-mask"))
            {
                current->mEnabledLogTypesMask.store(config["enabled-log-types-mask"].asInteger(),
                                                    std::memory_order_relaxed);
            }
        });
}

void initForApplication(const std::string& userDir, const std::string& appDir, bool toStderr)
{
    commonInit(userDir, appDir, toStderr);
}

void commonInit(const std::string& userDir, const std::string& appDir, bool toStderr)
{
    resetSettings();
    setDefaultLevel(LEVEL_INFO);
    setAlwaysFlush(true);
    setEnabledLogTypesMask(-1);
    setTimeFunction(&utcTime);
    if (toStderr)
    {
        logToStderr();
    }
    addRecorder(std::make_shared<RecordToWinDebug>());

    // A development file wins, but only a regular file: a folder of that name falls back to the application's.
    std::string path = userDir + "/logcontrol-dev.xml";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        path = appDir + "/logcontrol.xml";
    }
    activeControlFile() = std::make_unique<LogControlFile>(path, 5.0);
    activeControlFile()->checkAndReload();
    activeControlFile()->addToEventTimer();
}
} // namespace VXError

namespace
{
// Bound of a log-control file; a larger one is refused as ill-formed rather than read into memory.
const int64_t kMaxControlFileBytes = 4 * 1024 * 1024;
} // namespace

LogControlFile::LogControlFile(const std::string& filename, double refreshSeconds)
    : VXLiveFile(filename, static_cast<float>(refreshSeconds))
{
}

LogControlFile::~LogControlFile() = default;

bool LogControlFile::loadFile()
{
    const std::string path = filename();
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
    {
        VX_WARNS() << path << " failed to open file; not changing configuration" << VX_ENDL;
        return false;
    }
    switch (applyStream(stream))
    {
    case APPLIED:
        VX_INFOS("LogControlFile") << "logging reconfigured from " << path << VX_ENDL;
        return true;
    case PARSE_ERROR:
        VX_WARNS() << path << " parcing error; not changing configuration" << VX_ENDL;
        return false;
    case NO_CONTENT:
    default:
        VX_WARNS() << path << " missing, ill-formed, or simply undefined content; not changing configuration"
                   << VX_ENDL;
        return false;
    }
}

LogControlFile::EApplyResult LogControlFile::applyStream(std::istream& stream)
{
    VXSD configuration;
    if (VXSDSerialize::fromXML(configuration, stream, kMaxControlFileBytes) == VXSDParser::PARSE_FAILED)
    {
        return PARSE_ERROR;
    }
    if (configuration.type() != VXSD::TypeMap || configuration.size() == 0)
    {
        return NO_CONTENT;
    }
    VXError::configure(configuration);
    return APPLIED;
}

void LogControlFile::checkActive()
{
    if (auto& file = VXError::activeControlFile())
    {
        file->checkAndReload();
    }
}
