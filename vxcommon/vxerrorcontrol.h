// Logging configuration: recorders (log destinations), levels by name, start-up and the log-control file.
#pragma once

#include "vxerror.h"
#include "vxlivefile.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>

class VXSD;
class VXLineBuffer;

namespace VXError
{
// A log destination. The flags say which fields of the line it wants; ERROR lines always carry the location.
class Recorder
{
public:
    Recorder();
    virtual ~Recorder();

    // line: the finished log line, without a line feed.
    virtual void recordMessage(ELevel level, const std::string& line) = 0;
    virtual bool enabled() { return true; }

    bool wantsTime() const { return mWantsTime; }
    bool wantsTags() const { return mWantsTags; }
    bool wantsLevel() const { return mWantsLevel; }
    bool wantsLocation() const { return mWantsLocation; }
    bool wantsFunctionName() const { return mWantsFunctionName; }
    bool wantsMultiline() const { return mWantsMultiline; }

    void setWantsTime(bool wants) { mWantsTime = wants; }
    void setWantsTags(bool wants) { mWantsTags = wants; }
    void setWantsLevel(bool wants) { mWantsLevel = wants; }
    void setWantsLocation(bool wants) { mWantsLocation = wants; }
    void setWantsFunctionName(bool wants) { mWantsFunctionName = wants; }
    void setWantsMultiline(bool wants) { mWantsMultiline = wants; }

protected:
    bool mWantsTime;
    bool mWantsTags;
    bool mWantsLevel;
    bool mWantsLocation;
    bool mWantsFunctionName;
    bool mWantsMultiline;
};

typedef std::shared_ptr<Recorder> RecorderPtr;

// Hands each line to a callable; the message is escaped onto one line unless the owner asks for multiline.
class GenericRecorder : public Recorder
{
public:
    typedef std::function<void(ELevel, const std::string&)> Callback;
    explicit GenericRecorder(Callback callback);
    void recordMessage(ELevel level, const std::string& line) override;

private:
    Callback mCallback;
};

// Appends to a log file.
class RecordToFile : public Recorder
{
public:
    explicit RecordToFile(const std::string& filename);
    ~RecordToFile() override;
    bool okay() const { return mFile.is_open(); }
    const std::string& getFilename() const { return mFilename; }
    void recordMessage(ELevel level, const std::string& line) override;

private:
    std::string mFilename;
    std::ofstream mFile;
};

// Writes to standard error, in colour on a terminal; enabled by bit 2 (value 4) of the log types mask.
class RecordToStderr : public Recorder
{
public:
    explicit RecordToStderr(bool useANSI);
    bool enabled() override;
    void recordMessage(ELevel level, const std::string& line) override;

private:
    bool mUseANSI;
};

// The debugger's output: on this platform, standard error while a tracer (debugger) is attached to the
// process, nothing otherwise. Enabled by bit 4 (value 16) of the log types mask.
class RecordToWinDebug : public Recorder
{
public:
    RecordToWinDebug();
    bool enabled() override;
    void recordMessage(ELevel level, const std::string& line) override;
};

// Feeds a line buffer shown by a debug console; enabled by bit 3 (value 8) of the log types mask.
class RecordToFixedBuffer : public Recorder
{
public:
    explicit RecordToFixedBuffer(VXLineBuffer* buffer);
    bool enabled() override;
    void recordMessage(ELevel level, const std::string& line) override;
    VXLineBuffer* buffer() const { return mBuffer; }

private:
    VXLineBuffer* mBuffer;
};

void addRecorder(RecorderPtr recorder);
// Removes every entry holding the recorder; the others keep their order.
void removeRecorder(RecorderPtr recorder);
size_t recorderCount();
// First recorder of the given dynamic class, or null.
template <class RECORDER>
std::shared_ptr<RECORDER> findRecorder();
template <class RECORDER>
bool removeRecorder();

// Replaces the file recorder; an empty name only removes it. A file that cannot be opened is reported.
void logToFile(const std::string& filename);
std::string logFileName();
void logToStderr();
// Replaces the fixed-buffer recorder; null only removes it.
void logToFixedBuffer(VXLineBuffer* buffer);

// Sends one message to the recorders as the site's line (no print-once rule, no fatal step).
void writeToRecorders(const CallSite& site, const std::string& message);

void setAlwaysFlush(bool flush);
bool getAlwaysFlush();
void setEnabledLogTypesMask(int mask);
int getEnabledLogTypesMask();

typedef std::string (*TimeFunction)();
// The source of the time field; null leaves it empty.
void setTimeFunction(TimeFunction function);

// Called with the message of a fatal statement after its line was written, before the process ends.
typedef std::function<void(const std::string&)> FatalFunction;
void setFatalFunction(const FatalFunction& function);
FatalFunction getFatalFunction();

typedef std::function<void(const std::string& title, const std::string& message, int code)> UserWarningHandler;
void setUserWarningHandler(const UserWarningHandler& handler);

// Levels by name; each clears every cached decision. Keys: "Class::function" (or a free function's bare
// name), a class name, a path below the source root, a tag.
void setFunctionLevel(const std::string& function, ELevel level);
void setClassLevel(const std::string& className, ELevel level);
void setFileLevel(const std::string& file, ELevel level);
void setTagLevel(const std::string& tag, ELevel level);

// Sets the levels by name from a structured-data map (the log-control file's content); clears every cached
// decision and the print-once counts.
void configure(const VXSD& config);

// The application's logging start-up: commonInit with its folders.
void initForApplication(const std::string& userDir, const std::string& appDir, bool logToStderr);
// Fresh settings at INFO, stderr (when asked) and debugger recorders, UTC time stamps, then the log-control
// file: "logcontrol-dev.xml" in the user folder when it is a regular file, else "logcontrol.xml" in the
// application folder, applied now and watched for changes.
void commonInit(const std::string& userDir, const std::string& appDir, bool logToStderr);

// How long a statement waits for the log lock held by another thread before it gives up on its message.
void setLogLockWait(std::chrono::milliseconds wait);
} // namespace VXError

// The log-control file: reloaded whenever it is created, changed or removed.
class LogControlFile : public VXLiveFile
{
    VX_LOG_CLASS(LogControlFile);

public:
    // The main loop's watcher looks at the file every refresh period once registered with addToEventTimer;
    // checkAndReload looks at once (the first time always).
    explicit LogControlFile(const std::string& filename, double refreshSeconds = 5.0);
    ~LogControlFile() override;

    // Reads and applies the file; true when the configuration changed. Failures are logged and leave the
    // configuration as it was.
    bool loadFile() override;
    enum EApplyResult
    {
        APPLIED,
        PARSE_ERROR,
        NO_CONTENT
    };
    // The parsing and applying half of loadFile, on a stream holding the file's bytes; logs nothing itself.
    static EApplyResult applyStream(std::istream& stream);

    // Checks the file chosen by initForApplication at once, outside the main loop's periodic look.
    static void checkActive();
};

namespace VXError
{
namespace detail
{
void forEachRecorder(const std::function<bool(const RecorderPtr&)>& visit);
bool removeFirstRecorder(const std::function<bool(const RecorderPtr&)>& match);
} // namespace detail

template <class RECORDER>
std::shared_ptr<RECORDER> findRecorder()
{
    std::shared_ptr<RECORDER> found;
    detail::forEachRecorder(
        [&found](const RecorderPtr& recorder)
        {
            found = std::dynamic_pointer_cast<RECORDER>(recorder);
            return !found;
        });
    return found;
}

template <class RECORDER>
bool removeRecorder()
{
    return detail::removeFirstRecorder([](const RecorderPtr& recorder)
                                       { return dynamic_cast<RECORDER*>(recorder.get()) != nullptr; });
}
} // namespace VXError
