// Child processes started with optional pipes on their standard streams, polled from the main loop.
#pragma once

#include "vxerror.h"
#include "vxexception.h"
#include "vxinitparam.h"

#include <boost/signals2/connection.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>

class VXEventPump;
class VXSD;

class VXProcess : public std::enable_shared_from_this<VXProcess>
{
    VX_LOG_CLASS(VXProcess);

public:
    // One standard stream of the child: type "pipe" gives the parent a pipe to it, an empty type binds it to
    // the null device.
    struct FileParam : VXInitParam::Block<FileParam>
    {
        Optional<std::string> type{"type"};
        Optional<std::string> name{"name"};
        FileParam(const std::string& tp = std::string(), const std::string& nm = std::string());
    };

    struct Params : VXInitParam::Block<Params>
    {
        Mandatory<std::string> executable{"executable"};
        Repeated<std::string> args{"args"};
        Optional<std::string> cwd{"cwd"};
        // Kill the child when this program ends; with "attached", also when this object goes away.
        Optional<bool> autokill{"autokill", true};
        Optional<bool> attached{"attached", true};
        Repeated<FileParam, VXInitParam::AtMost<3>> files{"files"};
        Optional<std::string> postend{"postend"};
        Optional<std::string> desc{"desc"};
    };

    enum FileSlot
    {
        STDIN = 0,
        STDOUT = 1,
        STDERR = 2,
        NSLOTS = 3
    };

    enum State
    {
        UNSTARTED = 0,
        RUNNING = 1,
        EXITED = 2,
        KILLED = 3
    };

    struct Status
    {
        int32_t mState = UNSTARTED;
        int32_t mData = 0;
    };

    class NoPipe : public VXException
    {
    public:
        explicit NoPipe(const std::string& what) : VXException(what) {}
    };

    static constexpr size_t npos = std::numeric_limits<size_t>::max();

    class BasePipe
    {
    public:
        virtual ~BasePipe() = default;
        virtual size_t size() const = 0;
    };

    // The parent's end of the child's standard output or error: every byte received accumulates until
    // the consumer takes it; each arrival and the end of file are announced on the pipe's pump.
    class ReadPipe : public BasePipe
    {
    public:
        // Extracting from this stream consumes the bytes.
        virtual std::istream& get_istream() = 0;
        // Up to the next line feed, which is consumed; one trailing carriage return is dropped.
        virtual std::string getline() = 0;
        virtual std::string read(size_t len) = 0;
        virtual std::string peek(size_t offset = 0, size_t len = npos) const = 0;
        virtual size_t find(char c, size_t offset = 0) const = 0;
        virtual size_t find(const std::string& text, size_t offset = 0) const = 0;
        virtual VXEventPump& getPump() = 0;
        // How many buffered bytes an event carries in "data".
        virtual void setLimit(size_t limit) = 0;
        virtual size_t getLimit() const = 0;
        virtual bool isEOF() const = 0;
    };

    // The parent's end of the child's standard input: bytes written to the stream leave at the next flush.
    class WritePipe : public BasePipe
    {
    public:
        virtual std::ostream& get_ostream() = 0;
        virtual void flush() = 0;
    };

    // A read pipe fed by the caller instead of a child, for readers that are to be driven without one.
    class MemoryReadPipe : public ReadPipe
    {
    public:
        // Appends and announces the bytes as a child's output would be.
        virtual void feed(const std::string& bytes) = 0;
        virtual void feedEOF() = 0;
    };
    static std::unique_ptr<MemoryReadPipe> createMemoryReadPipe(const std::string& desc);

    // Null when the child cannot be started (the reason is logged and sent to "postend").
    static std::shared_ptr<VXProcess> create(const Params& params);
    // The same keys given as a structured-data map.
    static std::shared_ptr<VXProcess> create(const VXSD& params);

    ~VXProcess();
    VXProcess(const VXProcess&) = delete;
    VXProcess& operator=(const VXProcess&) = delete;

    std::string getStatusString() const;
    static std::string getStatusString(const std::string& desc, const Status& status);
    const Status& getStatus() const { return mStatus; }
    const std::string& getDesc() const { return mDesc; }

    // What the last poll saw: asks nothing of the system.
    bool isRunning() const;
    static bool isRunning(const std::shared_ptr<VXProcess>& process);
    uint32_t getProcessID() const;

    // Ends the child (and what it started in its process group). The state changes at a later poll, so a
    // successful request on a running child returns false.
    bool kill(const std::string& who = std::string());
    static bool kill(const std::shared_ptr<VXProcess>& process, const std::string& who = std::string());

    // Throw NoPipe when the slot has no pipe of that direction.
    ReadPipe& getReadPipe(FileSlot slot);
    WritePipe& getWritePipe(FileSlot slot = STDIN);
    // Null instead of throwing.
    ReadPipe* getOptReadPipe(FileSlot slot);
    WritePipe* getOptWritePipe(FileSlot slot = STDIN);

    static std::string getPipeName(int slot);
    static std::string basename(const std::string& path);

    // Runs once per main-loop event: sends pending input, delivers pipe completions and notices the end.
    void tick();

private:
    struct Impl;

    explicit VXProcess(const Params& params);
    void launch(const Params& params);
    void handleExit(const Status& status);
    void runReadyHandlers();

    std::unique_ptr<Impl> mImpl;
    Status mStatus;
    std::string mDesc;
    std::string mPostend;
    bool mAutokill = true;
    bool mAttached = true;
    bool mKilled = false;
    boost::signals2::scoped_connection mMainloop;
};

// Command lines in log form: "cd <cwd>: " then the executable and its arguments, quoted where needed.
std::ostream& operator<<(std::ostream& out, const VXProcess::Params& params);
