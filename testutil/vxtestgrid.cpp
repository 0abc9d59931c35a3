// Runs the loopback test grid as a child process and speaks HTTP/1.1 to its control channel
// over a plain loopback socket.
#include "vxtestgrid.h"

#include <boost/json.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest
{
namespace
{
constexpr const char* kPython = "/usr/bin/python3";
constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 10000;
// A control request may wait on the grid's side; the socket waits this much longer.
constexpr int kRequestSlackSeconds = 60;

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads from fd until a line feed, end of file or the deadline; false unless a line came.
bool readLine(int fd, std::string& line, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    line.clear();
    for (;;)
    {
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        char c = 0;
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            return false;
        }
        if (c == '\n')
        {
            return true;
        }
        line.push_back(c);
    }
}

bool sendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size())
    {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One HTTP/1.1 request with "Connection: close"; the answer is read to the end of the stream.
VXTestGrid::Reply httpRequest(int port, const std::string& path, const std::string& body, int waitSeconds)
{
    VXTestGrid::Reply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        return reply;
    }
    timeval tv{};
    tv.tv_sec = waitSeconds + kRequestSlackSeconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && sendAll(fd, request))
    {
        char buf[8192];
        for (;;)
        {
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            if (n <= 0)
            {
                break;
            }
            raw.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    std::size_t headEnd = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || headEnd == std::string::npos)
    {
        return reply;
    }
    reply.status = std::atoi(raw.c_str() + 9);
    reply.body = raw.substr(headEnd + 4);
    boost::system::error_code ec;
    reply.json = boost::json::parse(reply.body, ec);
    if (ec)
    {
        reply.json = nullptr;
    }
    return reply;
}

double waitOf(const boost::json::object& args)
{
    const boost::json::value* wait = args.if_contains("wait");
    if (!wait)
    {
        return 0.0;
    }
    return wait->is_number() ? wait->to_number<double>() : 0.0;
}
} // namespace

VXTestGrid::~VXTestGrid()
{
    stop();
}

std::string VXTestGrid::repositoryTemplate()
{
    return std::string(VX_SOURCE_ROOT) + "/newview/app_settings/message_template.msg";
}

std::string VXTestGrid::fixtureTemplate()
{
    return std::string(VX_SOURCE_ROOT) + "/testgrid/tests/data/fixture_template.msg";
}

bool VXTestGrid::start(const Options& options, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
        {
            *error = why;
        }
        stop();
        return false;
    };
    if (running())
    {
        return fail("the grid is already running");
    }
    std::vector<std::string> args = {kPython, "-m", "testgrid", "--template",
                                     options.templatePath.empty() ? repositoryTemplate() : options.templatePath,
                                     "--time-limit", std::to_string(options.timeLimit)};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
    {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
    {
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close(out[0]);
        ::close(out[1]);
        return fail(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(out[1], STDOUT_FILENO);
        if (::chdir(VX_SOURCE_ROOT) != 0)
        {
            ::_exit(127);
        }
        char noBytecode[] = "PYTHONDONTWRITEBYTECODE=1";
        ::putenv(noBytecode);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    mPid = pid;
    mStdout = out[0];

    std::string line;
    if (!readLine(mStdout, line, kStartTimeoutMs))
    {
        return fail("the grid printed no port line (see its error output above)");
    }
    boost::system::error_code ec;
    boost::json::value ports = boost::json::parse(line, ec);
    if (ec || !ports.is_object())
    {
        return fail("the grid's port line is not JSON: " + line);
    }
    const boost::json::object& o = ports.as_object();
    const boost::json::value* udp = o.if_contains("udp_port");
    const boost::json::value* caps = o.if_contains("caps_port");
    const boost::json::value* control = o.if_contains("control_port");
    const boost::json::value* seed = o.if_contains("seed_capability");
    if (!udp || !caps || !control || !seed || !udp->is_int64() || !caps->is_int64() || !control->is_int64() ||
        !seed->is_string())
    {
        return fail("the grid's port line lacks a port: " + line);
    }
    mUdpPort = static_cast<int>(udp->as_int64());
    mCapsPort = static_cast<int>(caps->as_int64());
    mControlPort = static_cast<int>(control->as_int64());
    mSeedCapability = std::string(seed->as_string());
    return true;
}

void VXTestGrid::stop()
{
    if (mPid <= 0)
    {
        return;
    }
    if (mControlPort > 0)
    {
        httpRequest(mControlPort, "/stop", "{}", 0);
    }
    // The pipe reaches its end when the process is gone: wait for that, not for a clock.
    bool ended = false;
    if (mStdout >= 0)
    {
        std::string rest;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
        while (!ended)
        {
            int left = remainingMs(deadline);
            if (left == 0)
            {
                break;
            }
            if (!readLine(mStdout, rest, left))
            {
                pollfd p{mStdout, POLLIN, 0};
                ended = ::poll(&p, 1, 0) >= 0 && (p.revents & (POLLHUP | POLLIN)) != 0;
                if (!ended)
                {
                    break;
                }
            }
        }
    }
    if (!ended)
    {
        ::kill(mPid, SIGKILL);
    }
    int statusCode = 0;
    while (::waitpid(mPid, &statusCode, 0) < 0 && errno == EINTR)
    {
    }
    if (mStdout >= 0)
    {
        ::close(mStdout);
    }
    mPid = -1;
    mStdout = -1;
    mUdpPort = mCapsPort = mControlPort = 0;
    mSeedCapability.clear();
}

VXTestGrid::Reply VXTestGrid::call(const std::string& path, const boost::json::object& args) const
{
    if (mControlPort <= 0)
    {
        return {};
    }
    return httpRequest(mControlPort, path, boost::json::serialize(args), static_cast<int>(waitOf(args)));
}

bool VXTestGrid::addCircuitCode(std::uint32_t code, const std::string& sessionId, const std::string& agentId) const
{
    boost::json::object args{{"code", code}, {"session_id", sessionId}};
    if (!agentId.empty())
    {
        args["agent_id"] = agentId;
    }
    return call("/circuit-code", args).ok();
}

bool VXTestGrid::sendMessage(const std::string& message, const boost::json::value& body, bool reliable,
                             const std::string& circuit) const
{
    boost::json::object args{{"message", message}, {"body", body}, {"reliable", reliable}};
    if (!circuit.empty())
    {
        args["circuit"] = circuit;
    }
    return call("/send", args).ok();
}

bool VXTestGrid::queueEvents(const boost::json::array& events) const
{
    return call("/events", {{"events", events}}).ok();
}

bool VXTestGrid::faults(const boost::json::object& options) const
{
    return call("/faults", options).ok();
}

bool VXTestGrid::configure(const boost::json::object& settings) const
{
    return call("/config", settings).ok();
}

bool VXTestGrid::storeAsset(const std::string& id, const std::string& type, const std::string& bytes) const
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return call("/assets", {{"id", id}, {"type", type}, {"hex", hex}}).ok();
}

boost::json::array VXTestGrid::received(const std::string& message, std::size_t count, double waitSeconds,
                                        std::size_t since) const
{
    boost::json::object args{{"since", since}};
    if (!message.empty())
    {
        args["message"] = message;
    }
    if (count > 0)
    {
        args["count"] = count;
        args["wait"] = waitSeconds;
    }
    Reply r = call("/received", args);
    if (!r.ok() || !r.json.is_object() || !r.json.as_object().contains("records"))
    {
        return {};
    }
    return r.json.as_object().at("records").as_array();
}

boost::json::array VXTestGrid::violations() const
{
    Reply r = call("/violations");
    if (!r.ok() || !r.json.is_object() || !r.json.as_object().contains("violations"))
    {
        return {};
    }
    return r.json.as_object().at("violations").as_array();
}

boost::json::object VXTestGrid::status() const
{
    Reply r = call("/status");
    return r.ok() && r.json.is_object() ? r.json.as_object() : boost::json::object{};
}
} // namespace vxtest
