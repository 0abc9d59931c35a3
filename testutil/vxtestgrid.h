// Test helper that runs the loopback test grid (testgrid/, Python) as a child process and talks
// to its JSON control channel: the peer that the network tests check the client against.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vxtest
{
class VXTestGrid
{
public:
    struct Options
    {
        // Message template the grid reads; empty: the repository's newview/app_settings file.
        std::string templatePath;
        // Seconds after which the grid stops by itself, whatever happens to the test.
        double timeLimit = 300.0;
        // Further command-line options, e.g. "--ping-interval", "0.2" (python3 -m testgrid --help).
        std::vector<std::string> args;
    };

    // One control-channel answer: HTTP status (0 when the request failed), body, parsed JSON.
    struct Reply
    {
        int status = 0;
        std::string body;
        boost::json::value json;
        bool ok() const { return status == 200; }
    };

    VXTestGrid() = default;
    ~VXTestGrid();
    VXTestGrid(const VXTestGrid&) = delete;
    VXTestGrid& operator=(const VXTestGrid&) = delete;

    // Starts the grid and reads its port line; false with a reason in error when it fails.
    bool start(const Options& options, std::string* error = nullptr);
    bool start(std::string* error = nullptr) { return start(Options{}, error); }
    // Asks the grid to stop and waits for the process to end (killing it after a grace time).
    void stop();
    bool running() const { return mPid > 0; }

    int udpPort() const { return mUdpPort; }
    int capsPort() const { return mCapsPort; }
    int controlPort() const { return mControlPort; }
    const std::string& seedCapability() const { return mSeedCapability; }
    pid_t pid() const { return mPid; }

    // The repository's message template and the grid's own small fixture template.
    static std::string repositoryTemplate();
    static std::string fixtureTemplate();

    // Any control operation: POST of a JSON object to path (see testgrid/README.md).
    Reply call(const std::string& path, const boost::json::object& args = {}) const;

    // The common operations; each returns false (or an empty result) when the grid refused.
    bool addCircuitCode(std::uint32_t code, const std::string& sessionId, const std::string& agentId = {}) const;
    // Sends a message on the one open circuit (or the named "127.0.0.1:port" one).
    bool sendMessage(const std::string& message, const boost::json::value& body, bool reliable = false,
                     const std::string& circuit = {}) const;
    bool queueEvents(const boost::json::array& events) const;
    bool faults(const boost::json::object& options) const;
    bool configure(const boost::json::object& settings) const;
    bool storeAsset(const std::string& id, const std::string& type, const std::string& bytes) const;
    // Decoded records of what the grid received, from index since; with count, waits up to
    // waitSeconds until that many records (of message, when given) are there.
    boost::json::array received(const std::string& message = {}, std::size_t count = 0, double waitSeconds = 0.0,
                                std::size_t since = 0) const;
    // Strict-check violations seen so far; a passing client test expects none.
    boost::json::array violations() const;
    boost::json::object status() const;

private:
    pid_t mPid = -1;
    int mStdout = -1;
    int mUdpPort = 0;
    int mCapsPort = 0;
    int mControlPort = 0;
    std::string mSeedCapability;
};
} // namespace vxtest
