// Child processes on Boost.Process and the asio pipes to their standard streams.
#include "vxprocess.h"

#include "vxevents.h"
#include "vxprocess_linux.h"
#include "vxsd.h"
#include "vxsdparam.h"
#include "vxsdserialize.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/readable_pipe.hpp>
#include <boost/asio/writable_pipe.hpp>
#include <boost/asio/write.hpp>
#include <boost/process/v2/default_launcher.hpp>
#include <boost/process/v2/environment.hpp>
#include <boost/process/v2/process.hpp>

#include <array>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace asio = boost::asio;
namespace bp = boost::process::v2;

namespace
{
// Bytes received and not yet consumed; the get area is the readable part, consumed space is reclaimed as more
// arrives so a long-lived child does not grow the buffer by what was already read.
class ByteBuffer : public std::streambuf
{
public:
    ByteBuffer() { setg(nullptr, nullptr, nullptr); }

    void append(const char* data, size_t len)
    {
        if (!len)
        {
            return;
        }
        size_t start = gptr() ? size_t(gptr() - eback()) : 0;
        const size_t end = mData.size();
        if (start > 0 && start >= end - start)
        {
            mData.erase(mData.begin(), mData.begin() + ptrdiff_t(start));
            start = 0;
        }
        mData.insert(mData.end(), data, data + len);
        setg(mData.data(), mData.data() + start, mData.data() + mData.size());
    }

    size_t size() const { return gptr() ? size_t(egptr() - gptr()) : 0; }
    std::string_view view() const { return gptr() ? std::string_view(gptr(), size()) : std::string_view(); }

protected:
    int_type underflow() override { return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof(); }

private:
    std::vector<char> mData;
};

// Appends everything written to a string.
class AppendBuffer : public std::streambuf
{
public:
    std::string& data() { return mData; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            mData.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        mData.append(s, size_t(n));
        return n;
    }

private:
    std::string mData;
};

class BufferedReadPipe : public VXProcess::MemoryReadPipe
{
public:
    BufferedReadPipe(const std::string& desc, int index)
        : mDesc(desc), mIndex(index), mStream(&mBuffer), mPump("ReadPipe", true)
    {
    }

    size_t size() const override { return mBuffer.size(); }
    std::istream& get_istream() override
    {
        // A reader that hit the end of the bytes earlier must see the bytes that arrived since.
        mStream.clear();
        return mStream;
    }

    std::string getline() override
    {
        std::string line;
        std::getline(get_istream(), line);
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        return line;
    }

    std::string read(size_t len) override
    {
        len = std::min(len, size());
        if (!len)
        {
            return std::string();
        }
        std::string result(len, '\0');
        get_istream().read(result.data(), std::streamsize(len));
        return result;
    }

    std::string peek(size_t offset, size_t len) const override
    {
        const std::string_view bytes = mBuffer.view();
        const size_t start = std::min(offset, bytes.size());
        const size_t end =
            (len == VXProcess::npos) ? bytes.size() : std::min(start + std::min(len, bytes.size()), bytes.size());
        return std::string(bytes.substr(start, end - start));
    }

    size_t find(char c, size_t offset) const override
    {
        const std::string_view bytes = mBuffer.view();
        if (bytes.size() < offset)
        {
            return VXProcess::npos;
        }
        const size_t found = bytes.find(c, offset);
        return found == std::string_view::npos ? VXProcess::npos : found;
    }

    size_t find(const std::string& text, size_t offset) const override
    {
        if (text.size() == 1)
        {
            return find(text[0], offset);
        }
        const std::string_view bytes = mBuffer.view();
        if (bytes.size() < offset)
        {
            return VXProcess::npos;
        }
        if (text.empty())
        {
            return offset < bytes.size() ? offset : VXProcess::npos;
        }
        const size_t found = bytes.find(text, offset);
        return found == std::string_view::npos ? VXProcess::npos : found;
    }

    VXEventPump& getPump() override { return mPump; }
    void setLimit(size_t limit) override { mLimit = limit; }
    size_t getLimit() const override { return mLimit; }
    bool isEOF() const override { return mEOF; }

    void feed(const std::string& bytes) override
    {
        mBuffer.append(bytes.data(), bytes.size());
        mPump.post(makeEvent(false));
    }

    void feedEOF() override
    {
        mEOF = true;
        mPump.post(makeEvent(true));
    }

protected:
    VXSD makeEvent(bool eof) const
    {
        VXSD event;
        event["data"] = peek(0, mLimit);
        event["len"] = VXSD(int32_t(size()));
        event["slot"] = VXSD(int32_t(mIndex));
        event["name"] = VXProcess::getPipeName(mIndex);
        event["desc"] = mDesc;
        event["eof"] = eof;
        event["exhst"] = !eof;
        return event;
    }

    std::string mDesc;
    int mIndex;
    ByteBuffer mBuffer;
    std::istream mStream;
    VXEventStream mPump;
    size_t mLimit = 0;
    bool mEOF = false;
};

class ReadPipeImpl : public BufferedReadPipe
{
    VX_LOG_CLASS(ReadPipeImpl);

public:
    ReadPipeImpl(const std::string& desc, const std::shared_ptr<asio::readable_pipe>& pipe, int index)
        : BufferedReadPipe(desc, index), mPipe(pipe)
    {
        startAsyncRead();
    }

    ~ReadPipeImpl() override
    {
        boost::system::error_code ec;
        if (mPipe)
        {
            mPipe->close(ec);
        }
    }

private:
    void startAsyncRead()
    {
        if (!mPipe || !mPipe->is_open() || mEOF)
        {
            return;
        }
        mPipe->async_read_some(asio::buffer(mChunk),
                               [this](const boost::system::error_code& ec, size_t bytes) { onRead(ec, bytes); });
    }

    void onRead(const boost::system::error_code& ec, size_t bytes)
    {
        if (!ec)
        {
            mBuffer.append(mChunk.data(), bytes);
            VX_DEBUGS("VXProcess") << "Read " << bytes << " bytes from " << mDesc << VX_ENDL;
            const VXSD event = makeEvent(false);
            startAsyncRead();
            mPump.post(event);
            return;
        }
        if (ec == asio::error::eof || ec == asio::error::broken_pipe)
        {
            mBuffer.append(mChunk.data(), bytes);
            mEOF = true;
            VX_DEBUGS("VXProcess") << "EOF on " << mDesc << VX_ENDL;
            mPump.post(makeEvent(true));
            return;
        }
        if (ec == asio::error::operation_aborted)
        {
            return;
        }
        VX_WARNS("VXProcess") << "Read error on " << mDesc << ": " << ec.message() << VX_ENDL;
    }

    std::shared_ptr<asio::readable_pipe> mPipe;
    std::array<char, 4096> mChunk{};
};

class WritePipeImpl : public VXProcess::WritePipe
{
    VX_LOG_CLASS(WritePipeImpl);

public:
    WritePipeImpl(const std::string& desc, const std::shared_ptr<asio::writable_pipe>& pipe)
        : mDesc(desc), mPipe(pipe), mStream(&mBuffer)
    {
    }

    size_t size() const override { return const_cast<AppendBuffer&>(mBuffer).data().size(); }
    std::ostream& get_ostream() override { return mStream; }
    void flush() override { startAsyncWrite(); }

private:
    void startAsyncWrite()
    {
        if (mInFlight || !mPipe || !mPipe->is_open() || mBuffer.data().empty())
        {
            return;
        }
        mInFlight = true;
        auto pending = std::make_shared<std::string>(mBuffer.data());
        asio::async_write(*mPipe, asio::buffer(*pending),
                          [this, pending](const boost::system::error_code& ec, size_t bytes) { onWrite(ec, bytes); });
    }

    void onWrite(const boost::system::error_code& ec, size_t bytes)
    {
        mInFlight = false;
        if (!ec)
        {
            mBuffer.data().erase(0, bytes);
            VX_DEBUGS("VXProcess") << "Wrote " << bytes << " bytes to " << mDesc << VX_ENDL;
            return;
        }
        if (ec == asio::error::operation_aborted)
        {
            return;
        }
        if (ec == asio::error::broken_pipe)
        {
            // The child closed its input: nothing will ever be read, so sending again would only repeat the
            // failure at every poll.
            VX_WARNS("VXProcess") << "Write error on " << mDesc << ": " << ec.message() << "; discarding "
                                  << mBuffer.data().size() << " bytes" << VX_ENDL;
            mBuffer.data().clear();
            boost::system::error_code ignored;
            mPipe->close(ignored);
            return;
        }
        VX_WARNS("VXProcess") << "Write error on " << mDesc << ": " << ec.message() << VX_ENDL;
    }

    std::string mDesc;
    std::shared_ptr<asio::writable_pipe> mPipe;
    AppendBuffer mBuffer;
    std::ostream mStream;
    bool mInFlight = false;
};

// The child's side of the launch: process group, parent-death signal, start directory and streams.
struct ChildSetup
{
    bool dieWithParent;
    int parentPid;
    const char* cwd;
    int fds[3];

    bp::error_code on_exec_setup(bp::posix::default_launcher&, const bp::filesystem::path&, const char* const*)
    {
        const int err = vxprocess_os::childExecSetup(dieWithParent, parentPid, cwd, fds);
        return err ? bp::error_code(err, bp::system_category()) : bp::error_code();
    }
};

// Child-side descriptors still held by the parent: closed once the child has its copies, whatever happens.
struct ChildFds
{
    int fds[3] = {-1, -1, -1};
    ~ChildFds()
    {
        for (int& fd : fds)
        {
            vxprocess_os::closeFd(fd);
            fd = -1;
        }
    }
};

std::string quoteArg(const std::string& text)
{
    if (text.size() > 1 && text.front() == '"' && text.back() == '"')
    {
        return text;
    }
    if (text.find_first_of(" \"") == std::string::npos)
    {
        return text;
    }
    std::string result("\"");
    for (char c : text)
    {
        if (c == '"')
        {
            result += '\\';
        }
        result += c;
    }
    result += '"';
    return result;
}

VXSD paramsAsSD(const VXProcess::Params& params)
{
    VXSD value;
    VXParamSDParser parser;
    parser.writeSD(value, params);
    return value;
}
} // namespace

struct VXProcess::Impl
{
    asio::io_context mIOContext;
    int mPid = 0;
    std::shared_ptr<asio::writable_pipe> mStdin;
    std::shared_ptr<asio::readable_pipe> mStdout;
    std::shared_ptr<asio::readable_pipe> mStderr;
    std::unique_ptr<WritePipeImpl> mWriteStdin;
    std::unique_ptr<ReadPipeImpl> mReadStdout;
    std::unique_ptr<ReadPipeImpl> mReadStderr;
};

VXProcess::FileParam::FileParam(const std::string& tp, const std::string& nm)
{
    if (!tp.empty())
    {
        type = tp;
    }
    if (!nm.empty())
    {
        name = nm;
    }
}

std::unique_ptr<VXProcess::MemoryReadPipe> VXProcess::createMemoryReadPipe(const std::string& desc)
{
    return std::make_unique<BufferedReadPipe>(desc, STDOUT);
}

std::shared_ptr<VXProcess> VXProcess::create(const VXSD& params)
{
    return create(static_cast<const Params&>(VXSDParamAdapter<Params>(params)));
}

std::shared_ptr<VXProcess> VXProcess::create(const Params& params)
{
    vxprocess_os::ignoreBrokenPipeSignal();
    vxprocess_os::reapDetached();
    std::shared_ptr<VXProcess> process;
    try
    {
        process.reset(new VXProcess(params));
    }
    catch (const std::exception& err)
    {
        VX_WARNS("VXProcess") << "Failed to create process: " << err.what() << VX_ENDL;
        if (params.postend.isProvided() && !params.postend().empty())
        {
            VXSD notice;
            notice["desc"] = params.desc.isProvided()
                                 ? params.desc()
                                 : (params.executable.isProvided() ? basename(params.executable()) : std::string());
            notice["state"] = VXSD(int32_t(UNSTARTED));
            notice["string"] = std::string(err.what());
            VXEventPumps::getInstance()->getOrCreate(params.postend()).post(notice);
        }
        return process;
    }

    std::weak_ptr<VXProcess> weak(process);
    process->mMainloop = VXEventPumps::getInstance()
                             ->getOrCreate("mainloop")
                             .listen(VXEventPump::uniqueNameFor("VXProcess"),
                                     [weak](const VXSD&)
                                     {
                                         // Keeps the object alive while it polls, even when a listener of its exit
                                         // notice lets go of it.
                                         if (std::shared_ptr<VXProcess> self = weak.lock())
                                         {
                                             self->tick();
                                         }
                                         return false;
                                     });
    return process;
}

VXProcess::VXProcess(const Params& params) : mImpl(std::make_unique<Impl>())
{
    mDesc = params.desc.isProvided() ? params.desc() : basename(params.executable());
    mPostend = params.postend.isProvided() ? params.postend() : std::string();
    mAutokill = params.autokill();
    mAttached = params.attached.isProvided() ? params.attached() : mAutokill;
    launch(params);
}

void VXProcess::launch(const Params& params)
{
    if (!params.validateBlock(false))
    {
        VX_WARNS("VXProcess") << "Failed parameter validation " << paramsAsSD(params) << VX_ENDL;
        throw std::runtime_error("not launched: failed parameter validation\n");
    }

    std::string types[NSLOTS];
    for (size_t i = 0; i < params.files.size() && i < NSLOTS; ++i)
    {
        const FileParam& file = params.files[i];
        const std::string type = file.type.isProvided() ? file.type() : std::string();
        const std::string name = file.name.isProvided() ? file.name() : std::string();
        if (!type.empty() && type != "pipe")
        {
            std::ostringstream warning;
            warning << "For " << params.executable() << ": unsupported FileParam for " << getPipeName(int(i))
                    << ": type='" << type << "'";
            if (file.name.isProvided())
            {
                warning << ", name='" << name << "'";
            }
            VX_WARNS("VXProcess") << warning.str() << VX_ENDL;
            throw std::runtime_error("unsupported FileParam type '" + type + "' for " + getPipeName(int(i)));
        }
        if (!name.empty())
        {
            VX_WARNS("VXProcess") << "Internal pipe name '" << name << "' not yet supported; ignoring" << VX_ENDL;
        }
        types[i] = type;
    }

    std::vector<std::string> args;
    for (size_t i = 0; i < params.args.size(); ++i)
    {
        args.push_back(params.args[i]);
    }

    try
    {
        ChildFds child;
        for (int slot = 0; slot < NSLOTS; ++slot)
        {
            if (types[slot] == "pipe")
            {
                int fds[2] = {-1, -1};
                if (const int err = vxprocess_os::makePipe(fds))
                {
                    throw std::runtime_error("cannot create " + getPipeName(slot) +
                                             " pipe: " + vxprocess_os::errorText(err));
                }
                // The child reads its input from fds[0] and writes its output to fds[1].
                const int childEnd = slot == STDIN ? fds[0] : fds[1];
                const int parentEnd = slot == STDIN ? fds[1] : fds[0];
                child.fds[slot] = childEnd;
                if (slot == STDIN)
                {
                    mImpl->mStdin = std::make_shared<asio::writable_pipe>(mImpl->mIOContext, parentEnd);
                }
                else
                {
                    auto& pipe = slot == STDOUT ? mImpl->mStdout : mImpl->mStderr;
                    pipe = std::make_shared<asio::readable_pipe>(mImpl->mIOContext, parentEnd);
                }
                VX_DEBUGS("VXProcess") << "Created " << getPipeName(slot) << " pipe for " << mDesc << VX_ENDL;
            }
            else
            {
                // Never the program's own streams: a child's chatter or reads must not reach our terminal.
                child.fds[slot] = vxprocess_os::openNullDevice(slot == STDIN);
                if (child.fds[slot] < 0)
                {
                    throw std::runtime_error("cannot open the null device for " + getPipeName(slot));
                }
            }
        }

        const std::string& executable = params.executable();
        bp::filesystem::path exePath(executable);
        if (executable.find('/') == std::string::npos)
        {
            exePath = bp::environment::find_executable(executable);
            if (exePath.empty())
            {
                VX_WARNS("VXProcess") << "Could not locate '" << executable << "' on PATH -- launch will likely fail"
                                      << VX_ENDL;
                exePath = executable;
            }
        }

        const std::string cwd = params.cwd.isProvided() ? params.cwd() : std::string();
        ChildSetup setup{mAutokill,
                         vxprocess_os::currentPid(),
                         params.cwd.isProvided() ? cwd.c_str() : nullptr,
                         {child.fds[0], child.fds[1], child.fds[2]}};
        bp::error_code ec;
        bp::process proc = bp::posix::default_launcher()(mImpl->mIOContext.get_executor(), ec, exePath, args, setup);
        if (ec)
        {
            throw std::runtime_error("failed to launch " + executable + ": " + ec.message());
        }
        mImpl->mPid = int(proc.id());
        // The object is polled by pid from here on; its own destructor would block to end the child.
        proc.detach();

        mStatus.mState = RUNNING;

        if (mImpl->mStdin)
        {
            mImpl->mWriteStdin = std::make_unique<WritePipeImpl>(mDesc + " stdin", mImpl->mStdin);
        }
        if (mImpl->mStdout)
        {
            mImpl->mReadStdout = std::make_unique<ReadPipeImpl>(mDesc + " stdout", mImpl->mStdout, STDOUT);
        }
        if (mImpl->mStderr)
        {
            mImpl->mReadStderr = std::make_unique<ReadPipeImpl>(mDesc + " stderr", mImpl->mStderr, STDERR);
        }
        VX_INFOS("VXProcess") << "Launched " << mDesc << " (PID: " << mImpl->mPid << ")" << VX_ENDL;
    }
    catch (const std::exception& err)
    {
        throw std::runtime_error(std::string("failed to create process: ") + err.what());
    }
}

VXProcess::~VXProcess()
{
    const int pid = mImpl->mPid;
    if (pid && mStatus.mState == RUNNING)
    {
        if (mAttached && mAutokill && !mKilled)
        {
            VX_INFOS("VXProcess") << "Terminating child process " << mDesc << VX_ENDL;
            if (const int err = vxprocess_os::killChild(pid))
            {
                VX_WARNS("VXProcess") << "Process " << mDesc << " terminate failed with error " << err << " ("
                                      << vxprocess_os::errorText(err) << "), skipping wait" << VX_ENDL;
                vxprocess_os::reapLater(pid);
            }
            else if (!vxprocess_os::waitChild(pid, 2000))
            {
                // A child stuck in the kernel: do not hold up our own shut-down for it.
                vxprocess_os::reapLater(pid);
            }
        }
        else
        {
            if (!mKilled)
            {
                VX_INFOS("VXProcess") << "Not terminating " << mDesc << " (attached=" << int(mAttached)
                                      << ", autokill=" << int(mAutokill) << ")" << VX_ENDL;
            }
            vxprocess_os::reapLater(pid);
        }
    }
    mMainloop.disconnect();
    mImpl->mReadStderr.reset();
    mImpl->mReadStdout.reset();
    mImpl->mWriteStdin.reset();
    mImpl->mStderr.reset();
    mImpl->mStdout.reset();
    mImpl->mStdin.reset();
    mImpl.reset();
    vxprocess_os::reapDetached();
}

std::string VXProcess::getStatusString() const
{
    return getStatusString(mDesc, mStatus);
}

std::string VXProcess::getStatusString(const std::string& desc, const Status& status)
{
    std::ostringstream out;
    out << desc << ": ";
    switch (status.mState)
    {
    case UNSTARTED:
        out << "not started";
        break;
    case RUNNING:
        out << "running";
        break;
    case EXITED:
        out << "exited with code " << status.mData;
        break;
    case KILLED:
        out << "killed by signal " << status.mData;
        break;
    default:
        out << "unknown state";
        break;
    }
    return out.str();
}

bool VXProcess::isRunning() const
{
    return mStatus.mState == RUNNING;
}

bool VXProcess::isRunning(const std::shared_ptr<VXProcess>& process)
{
    return process && process->isRunning();
}

uint32_t VXProcess::getProcessID() const
{
    return mImpl ? uint32_t(mImpl->mPid) : 0;
}

bool VXProcess::kill(const std::shared_ptr<VXProcess>& process, const std::string& who)
{
    return !process || process->kill(who);
}

bool VXProcess::kill(const std::string& who)
{
    if (!mImpl->mPid || mStatus.mState != RUNNING)
    {
        return true;
    }
    VX_INFOS("VXProcess") << who << " killing " << mDesc << VX_ENDL;
    if (const int err = vxprocess_os::killChild(mImpl->mPid))
    {
        VX_WARNS("VXProcess") << "Failed to terminate " << mDesc << ": error " << err << VX_ENDL;
        return false;
    }
    mKilled = true;
    return !isRunning();
}

VXProcess::ReadPipe* VXProcess::getOptReadPipe(FileSlot slot)
{
    switch (slot)
    {
    case STDOUT:
        return mImpl->mReadStdout.get();
    case STDERR:
        return mImpl->mReadStderr.get();
    default:
        return nullptr;
    }
}

VXProcess::WritePipe* VXProcess::getOptWritePipe(FileSlot slot)
{
    return slot == STDIN ? mImpl->mWriteStdin.get() : nullptr;
}

VXProcess::ReadPipe& VXProcess::getReadPipe(FileSlot slot)
{
    if (unsigned(slot) >= NSLOTS)
    {
        throw NoPipe(mDesc + ": no slot " + std::to_string(int(slot)));
    }
    if (slot == STDIN)
    {
        throw NoPipe(mDesc + ": ReadPipe is invalid for stdin");
    }
    ReadPipe* pipe = getOptReadPipe(slot);
    if (!pipe)
    {
        throw NoPipe(mDesc + ": " + getPipeName(slot) + " is not a monitored pipe");
    }
    return *pipe;
}

VXProcess::WritePipe& VXProcess::getWritePipe(FileSlot slot)
{
    if (unsigned(slot) >= NSLOTS)
    {
        throw NoPipe(mDesc + ": no slot " + std::to_string(int(slot)));
    }
    if (slot != STDIN)
    {
        if (getOptReadPipe(slot))
        {
            throw NoPipe(mDesc + ": " + getPipeName(slot) + " is a ReadPipe, not a WritePipe");
        }
        throw NoPipe(mDesc + ": " + getPipeName(slot) + " is not a monitored pipe");
    }
    if (!mImpl->mWriteStdin)
    {
        throw NoPipe(mDesc + ": stdin is not a monitored pipe");
    }
    return *mImpl->mWriteStdin;
}

std::string VXProcess::getPipeName(int slot)
{
    static const char* const names[] = {"stdin", "stdout", "stderr"};
    if (unsigned(slot) < NSLOTS)
    {
        return names[slot];
    }
    return "file slot " + std::to_string(slot);
}

std::string VXProcess::basename(const std::string& path)
{
    const size_t delim = path.find_last_of("/\\");
    return delim == std::string::npos ? path : path.substr(delim + 1);
}

void VXProcess::runReadyHandlers()
{
    mImpl->mIOContext.restart();
    while (mImpl->mIOContext.poll_one())
    {
    }
}

void VXProcess::tick()
{
    if (mImpl->mWriteStdin)
    {
        mImpl->mWriteStdin->flush();
    }
    runReadyHandlers();

    if (mImpl->mPid && mStatus.mState == RUNNING)
    {
        int data = 0;
        switch (vxprocess_os::pollChild(mImpl->mPid, data))
        {
        case vxprocess_os::PollResult::Running:
            return;
        case vxprocess_os::PollResult::Exited:
            handleExit(Status{EXITED, data});
            break;
        case vxprocess_os::PollResult::Signalled:
            handleExit(Status{KILLED, data});
            break;
        case vxprocess_os::PollResult::Failed:
            VX_WARNS("VXProcess") << "Cannot read the exit status of " << mDesc << ": error " << data << " ("
                                  << vxprocess_os::errorText(data) << ")" << VX_ENDL;
            handleExit(Status{EXITED, -1});
            break;
        }
    }

    if (mStatus.mState != RUNNING && mMainloop.connected())
    {
        const bool outDone = !mImpl->mReadStdout || mImpl->mReadStdout->isEOF();
        const bool errDone = !mImpl->mReadStderr || mImpl->mReadStderr->isEOF();
        if (outDone && errDone)
        {
            mMainloop.disconnect();
        }
    }
}

void VXProcess::handleExit(const Status& status)
{
    if (mStatus.mState != RUNNING)
    {
        return;
    }
    mStatus = status;
    if (mImpl->mIOContext.stopped())
    {
        VX_INFOS("VXProcess") << "mIOContext was stopped on exit, restarting" << VX_ENDL;
    }
    runReadyHandlers();
    const std::string text = getStatusString();
    VX_INFOS("VXProcess") << text << VX_ENDL;
    if (!mPostend.empty())
    {
        VXSD notice;
        notice["id"] = VXSD(int32_t(mImpl->mPid));
        notice["desc"] = mDesc;
        notice["state"] = VXSD(int32_t(mStatus.mState));
        notice["data"] = VXSD(int32_t(mStatus.mData));
        notice["string"] = text;
        VXEventPumps::getInstance()->getOrCreate(mPostend).post(notice);
    }
}

std::ostream& operator<<(std::ostream& out, const VXProcess::Params& params)
{
    if (params.cwd.isProvided())
    {
        out << "cd " << quoteArg(params.cwd()) << ": ";
    }
    out << quoteArg(params.executable());
    for (size_t i = 0; i < params.args.size(); ++i)
    {
        out << ' ' << quoteArg(params.args[i]);
    }
    return out;
}
