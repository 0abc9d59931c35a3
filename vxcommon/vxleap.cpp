// Child programs driving the event pumps through length-prefixed structured data on their standard streams.
#include "vxleap.h"

#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxevents.h"
#include "vxleaplistener.h"
#include "vxsd.h"
#include "vxsdparam.h"
#include "vxsdserialize.h"
#include "vxthread.h"
#include "vxtokenize.h"
#include "vxuuid.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <istream>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

namespace
{
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}
} // namespace

VXLeap::VXLeap() = default;

VXLeap::~VXLeap() = default;

std::vector<VXLeap*> VXLeap::instances()
{
    std::vector<VXLeap*> result;
    const snapshot live;
    live.forEach([&](VXLeap& leap) { result.push_back(&leap); });
    return result;
}

void VXLeap::deleteAll()
{
    // Each is looked at when reached: an earlier deletion in this loop may have taken others with it.
    const snapshot live;
    live.forEach([](VXLeap& leap) { delete &leap; });
}

VXLeapFrameReader::Result VXLeapFrameReader::next(VXProcess::ReadPipe& pipe, VXSD& message, std::string& error)
{
    while (pipe.size())
    {
        if (mAwaitingPrefix)
        {
            const size_t colon = pipe.find(':');
            if (colon == VXProcess::npos)
            {
                if (pipe.find('\n') != VXProcess::npos)
                {
                    error = pipe.getline();
                    return BAD;
                }
                if (pipe.size() > MAX_PREFIX_SCAN)
                {
                    error = "no length prefix in " + std::to_string(pipe.size()) + " bytes: " + pipe.read(80);
                    return BAD;
                }
                return NEED_MORE;
            }
            std::istream& in = pipe.get_istream();
            in >> std::ws;
            const int first = in.peek();
            uint64_t length = 0;
            if (first == std::char_traits<char>::eof() || !std::isdigit(first) || !(in >> length))
            {
                // No number, a sign or one too large for 64 bits.
                in.clear();
                error = "bad length prefix: " + pipe.read(80);
                return BAD;
            }
            char c = 0;
            in.get(c);
            if (c != ':')
            {
                in.clear();
                error = std::to_string(length) + std::string(1, c) + pipe.read(80);
                return BAD;
            }
            if (length > mMaxBody)
            {
                error = "message length " + std::to_string(length) + " exceeds " + std::to_string(mMaxBody);
                return BAD;
            }
            VX_DEBUGS("VXLeap") << "got length, waiting for " << length << " bytes of data" << VX_ENDL;
            mExpected = length;
            mAwaitingPrefix = false;
            continue;
        }

        if (pipe.size() < mExpected)
        {
            return NEED_MORE;
        }
        VX_DEBUGS("VXLeap") << "needed " << mExpected << " bytes, got " << pipe.size() << ", parsing VXSD" << VX_ENDL;
        VXSD value;
        VXSDNotationParser parser;
        const int32_t parsed = parser.parse(pipe.get_istream(), value, int64_t(mExpected), -1);
        pipe.get_istream().clear();
        if (parsed <= 0)
        {
            error = "unparseable VXSD data";
            return BAD;
        }
        if (value.type() != VXSD::TypeMap || value["pump"].type() != VXSD::TypeString || !value.has("data"))
        {
            error = "missing 'pump' or 'data'";
            return BAD;
        }
        mAwaitingPrefix = true;
        message = value;
        return MESSAGE;
    }
    return NEED_MORE;
}

class VXLeapImpl : public VXLeap
{
    VX_LOG_CLASS(VXLeapImpl);

public:
    explicit VXLeapImpl(const VXProcess::Params& params);
    ~VXLeapImpl() override;

private:
    boost::signals2::connection relay(VXEventPump& pump, const std::string& listener);
    bool wstdin(const std::string& pump, const VXSD& data);
    bool rstdout();
    bool rstderr(const VXSD& event);
    bool bad_launch(const VXSD& notice);
    bool done(const VXSD& notice);
    void bad_protocol(const std::string& text);
    void on_fatal(VXError::ELevel level, const std::string& message);
    void deliver(const VXSD& message);

    std::string mDesc;
    std::unique_ptr<VXEventStream> mDonePump;
    std::unique_ptr<VXEventStream> mReplyPump;
    std::shared_ptr<VXProcess> mChild;
    boost::signals2::scoped_connection mStdinConnection;
    boost::signals2::scoped_connection mStdoutConnection;
    boost::signals2::scoped_connection mStderrConnection;
    boost::signals2::scoped_connection mDoneConnection;
    VXLeapFrameReader mReader;
    std::shared_ptr<VXError::GenericRecorder> mRecorder;
    std::unique_ptr<VXLeapListener> mListener;
};

VXLeapImpl::VXLeapImpl(const VXProcess::Params& cparams)
    : mDesc(cparams.desc.isProvided() ? cparams.desc() : std::string()),
      mDonePump(std::make_unique<VXEventStream>("VXLeap", true)),
      mReplyPump(std::make_unique<VXEventStream>(VXUUID::makeNew().asString())),
      mListener(std::make_unique<VXLeapListener>([this](VXEventPump& pump, const std::string& listener)
                                                 { return relay(pump, listener); }))
{
    if (!cparams.executable.isProvided())
    {
        throw Error("no plugin command");
    }
    const std::string exeBase = VXProcess::basename(cparams.executable());
    if (mDesc.empty())
    {
        mDesc = exeBase;
        const std::string lowered = lower(exeBase);
        if (cparams.args.size() && (lowered == "python" || lowered == "python3" || lowered == "python.exe"))
        {
            mDesc = VXProcess::basename(cparams.args[0]);
        }
    }

    mDoneConnection = mDonePump->listen("VXLeap", [this](const VXSD& notice) { return bad_launch(notice); });

    VXProcess::Params params(cparams);
    params.desc = mDesc;
    params.files.clear();
    for (int i = 0; i < 3; ++i)
    {
        params.files.add(VXProcess::FileParam("pipe"));
    }
    params.postend = mDonePump->getName();
    mChild = VXProcess::create(params);
    if (!mChild)
    {
        throw Error("failed to run " + mDesc);
    }

    mDoneConnection.disconnect();
    mDoneConnection = mDonePump->listen("VXLeap", [this](const VXSD& notice) { return done(notice); });

    mChild->getReadPipe(VXProcess::STDOUT).setLimit(20);
    mChild->getReadPipe(VXProcess::STDERR).setLimit(20);

    mStdinConnection = relay(*mReplyPump, "VXLeap");
    mStdoutConnection =
        mChild->getReadPipe(VXProcess::STDOUT).getPump().listen("VXLeap", [this](const VXSD&) { return rstdout(); });
    mStderrConnection = mChild->getReadPipe(VXProcess::STDERR)
                            .getPump()
                            .listen("VXLeap", [this](const VXSD& event) { return rstderr(event); });

    mRecorder = std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel level, const std::string& message)
                                                           { on_fatal(level, message); });
    VXError::addRecorder(mRecorder);

    VXSD first;
    first["command"] = mListener->getName();
    first["features"] = VXLeapListener::getFeatures();
    wstdin(mReplyPump->getName(), first);
}

VXLeapImpl::~VXLeapImpl()
{
    VX_DEBUGS("VXLeap") << "destroying VXLeap(\"" << mDesc << "\")" << VX_ENDL;
    if (mRecorder)
    {
        VXError::removeRecorder(mRecorder);
    }
    mListener.reset();
    mRecorder.reset();
    mStderrConnection.disconnect();
    mStdoutConnection.disconnect();
    mStdinConnection.disconnect();
    mDoneConnection.disconnect();
    mChild.reset();
    mReplyPump.reset();
    mDonePump.reset();
}

boost::signals2::connection VXLeapImpl::relay(VXEventPump& pump, const std::string& listener)
{
    const std::string name = pump.getName();
    return pump.listen(listener, [this, name](const VXSD& event) { return wstdin(name, event); });
}

bool VXLeapImpl::wstdin(const std::string& pump, const VXSD& data)
{
    VXSD packet;
    packet["pump"] = pump;
    packet["data"] = data;
    std::ostringstream buffer;
    VXSDSerialize::serialize(packet, buffer, SERIALIZE_BINARY, VXSDFormatter::FORMAT_NONE);
    const std::string body = buffer.str();
    VX_DEBUGS("EventHost") << "Sending: " << body.size() << ':'
                           << (body.size() <= 80 ? body : body.substr(0, 80) + "...") << VX_ENDL;
    if (VXProcess::WritePipe* in = mChild ? mChild->getOptWritePipe() : nullptr)
    {
        in->get_ostream() << body.size() << ':' << body << std::flush;
    }
    return false;
}

bool VXLeapImpl::rstdout()
{
    VXProcess::ReadPipe& out = mChild->getReadPipe(VXProcess::STDOUT);
    for (;;)
    {
        VXSD message;
        std::string error;
        switch (mReader.next(out, message, error))
        {
        case VXLeapFrameReader::NEED_MORE:
            return false;
        case VXLeapFrameReader::BAD:
            bad_protocol(error);
            return false;
        case VXLeapFrameReader::MESSAGE:
            deliver(message);
            break;
        }
    }
}

void VXLeapImpl::deliver(const VXSD& message)
{
    try
    {
        VXEventPumps::getInstance()->getOrCreate(message["pump"].asString()).post(message["data"]);
    }
    catch (const std::exception& err)
    {
        std::ostringstream context;
        context << "handling request " << message;
        VX_LOG_UNHANDLED_EXCEPTION(context.str());
        VXSD request(message);
        request["reply"] = mReplyPump->getName();
        VXSD reply;
        reply["error"] = VXError::Log::demangle(typeid(err).name()) + ": " + err.what();
        postReply(reply, request, "reply");
    }
}

bool VXLeapImpl::rstderr(const VXSD& event)
{
    VXProcess::ReadPipe& err = mChild->getReadPipe(VXProcess::STDERR);
    while (err.find('\n') != VXProcess::npos)
    {
        VX_INFOS("VXLeap") << mDesc << ": " << err.getline() << VX_ENDL;
    }
    if (event["eof"].asBoolean() && err.size())
    {
        VX_INFOS("VXLeap") << mDesc << ": " << err.read(err.size()) << VX_ENDL;
    }
    else if (event["eof"].asBoolean())
    {
        VX_DEBUGS("VXLeap") << mDesc << " ended, no partial line" << VX_ENDL;
    }
    else
    {
        VX_DEBUGS("VXLeap") << mDesc << " (still running, " << err.size() << " bytes pending)" << VX_ENDL;
    }
    return false;
}

void VXLeapImpl::bad_protocol(const std::string& text)
{
    VX_WARNS("VXLeap") << mDesc << ": invalid protocol: " << text << VX_ENDL;
    // Nothing after a broken frame can be trusted to start a new one.
    mStdoutConnection.disconnect();
    mChild->kill(std::string());
}

bool VXLeapImpl::bad_launch(const VXSD& notice)
{
    VX_WARNS("VXLeap") << notice["string"].asString() << VX_ENDL;
    return false;
}

bool VXLeapImpl::done(const VXSD& notice)
{
    VX_INFOS("VXLeap") << notice["string"].asString() << VX_ENDL;
    if (VXProcess::ReadPipe* out = mChild->getOptReadPipe(VXProcess::STDOUT))
    {
        if (const size_t n = out->size())
        {
            VX_WARNS("VXLeap") << "Discarding final " << n << " bytes: " << out->peek(0, 50) << "..." << VX_ENDL;
        }
    }
    if (VXProcess::ReadPipe* err = mChild->getOptReadPipe(VXProcess::STDERR))
    {
        if (const size_t n = err->size())
        {
            VX_WARNS("VXLeap") << "Final stderr " << n << " bytes: " << err->peek(0, 50) << "..." << VX_ENDL;
        }
    }
    delete this;
    return false;
}

void VXLeapImpl::on_fatal(VXError::ELevel level, const std::string& message)
{
    // Off the main thread the pipes must not be serviced: the notice would race the main loop.
    if (level != VXError::LEVEL_ERROR || !is_main_thread())
    {
        return;
    }
    VXSD notice;
    notice["type"] = "error";
    notice["error"] = message;
    mReplyPump->post(notice);
    VXProcess::WritePipe* in = mChild ? mChild->getOptWritePipe() : nullptr;
    VXEventPump& mainloop = VXEventPumps::getInstance()->getOrCreate("mainloop");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (in && in->size() && std::chrono::steady_clock::now() < deadline)
    {
        mainloop.post(VXSD());
    }
}

VXLeap* VXLeap::create(const VXProcess::Params& params, bool throwOnError)
{
    try
    {
        return new VXLeapImpl(params);
    }
    catch (const Error&)
    {
        if (throwOnError)
        {
            throw;
        }
        return nullptr;
    }
}

VXLeap* VXLeap::create(const std::string& desc, const std::vector<std::string>& plugin, bool throwOnError)
{
    VXProcess::Params params;
    params.desc = desc;
    if (!plugin.empty())
    {
        params.executable = plugin[0];
        for (size_t i = 1; i < plugin.size(); ++i)
        {
            params.args.add(plugin[i]);
        }
    }
    return create(params, throwOnError);
}

VXLeap* VXLeap::create(const std::string& desc, const std::string& plugin, bool throwOnError)
{
    return create(desc, vx_tokenize(plugin, " \t\r\n", "", "\"'", "\\"), throwOnError);
}
