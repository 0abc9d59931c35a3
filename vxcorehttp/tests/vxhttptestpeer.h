// Test peers of the HTTP layer: child processes (the Python HTTP peer, nginx, openssl) started on 127.0.0.1 with
// an ephemeral port and stopped with the test, and certificates made at test time.
#pragma once

#include "vxtestutil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vxhttptest
{
// A child process with its standard input and output on pipes; closing its input asks it to end, and the
// destructor ends it for good.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& argv)
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
        {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
        {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        const int rc = posix_spawnp(&mPid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        mIn = in[1];
        mOut = out[0];
        fcntl(mIn, F_SETFD, FD_CLOEXEC);
        fcntl(mOut, F_SETFD, FD_CLOEXEC);
        if (rc != 0)
        {
            mPid = -1;
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the child's output, waiting for it at most the given time; empty on end or time-out.
    std::string readLine(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd fd{mOut, POLLIN, 0};
            if (poll(&fd, 1, 200) <= 0)
            {
                continue;
            }
            char c;
            if (read(mOut, &c, 1) != 1)
            {
                break;
            }
            if (c == '\n')
            {
                return line;
            }
            line.push_back(c);
        }
        return line;
    }

    void stop()
    {
        if (mIn >= 0)
        {
            close(mIn);
            mIn = -1;
        }
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100; ++i)
            {
                if (waitpid(mPid, &status, WNOHANG) == mPid)
                {
                    mPid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (mPid > 0)
            {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
                mPid = -1;
            }
        }
        if (mOut >= 0)
        {
            close(mOut);
            mOut = -1;
        }
    }

    pid_t pid() const { return mPid; }

private:
    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
};

inline std::string peerScript()
{
    return std::string(VXHTTP_PEER_DIR) + "/httppeer.py";
}

// The Python HTTP peer with its request log.
class HttpPeer
{
public:
    explicit HttpPeer(const std::string& cert = std::string(), const std::string& key = std::string())
    {
        mLog = mDir.file("requests.jsonl");
        std::vector<std::string> argv = {"/usr/bin/python3", peerScript(), "--log", mLog};
        if (!cert.empty())
        {
            argv.insert(argv.end(), {"--cert", cert, "--key", key});
        }
        mProcess = std::make_unique<ChildProcess>(argv);
        mPort = std::stoi(mProcess->readLine());
    }

    int port() const { return mPort; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1",
                     const std::string& scheme = "http") const
    {
        return scheme + "://" + host + ":" + std::to_string(mPort) + path;
    }
    // The log's lines so far, one JSON text per request.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(mLog);
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }

private:
    vxtest::TempDir mDir;
    std::string mLog;
    std::unique_ptr<ChildProcess> mProcess;
    int mPort = 0;
};

// A port that was free a moment ago, for servers that cannot report the one they bound.
inline int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Waits until something accepts connections on the port; false after the limit.
inline bool waitForListener(int port, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (ok)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// nginx as the current user, with its configuration, logs and temporary files in a folder of its own.
class Nginx
{
public:
    // extraHttp goes into the http block; the server block serves root with its own extra lines.
    explicit Nginx(const std::string& extraServer = std::string(), const std::string& extraHttp = std::string())
    {
        const std::string dir = mDir.path().string();
        std::filesystem::create_directories(mDir.path() / "root");
        std::filesystem::create_directories(mDir.path() / "logs");
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            mPort = freePort();
            std::ostringstream conf;
            // Workers run as the current user, so they read the files of this folder.
            const passwd* user = getpwuid(getuid());
            conf << "user " << (user ? user->pw_name : "nobody") << ";\n";
            conf << "worker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir << "/logs/error.log;\n"
                 << "events { worker_connections 1024; }\n"
                 << "http {\n  log_format combined_conn '$connection $connection_requests $request';\n"
                 << "  access_log " << dir << "/logs/access.log combined_conn;\n"
                 << "  client_body_temp_path " << dir << "/tmp_body;\n  proxy_temp_path " << dir << "/tmp_proxy;\n"
                 << "  fastcgi_temp_path " << dir << "/tmp_fcgi;\n  uwsgi_temp_path " << dir << "/tmp_uwsgi;\n"
                 << "  scgi_temp_path " << dir << "/tmp_scgi;\n  keepalive_requests 100000;\n"
                 << extraHttp << "\n"
                 << "  server {\n    listen 127.0.0.1:" << mPort << ";\n    root " << dir << "/root;\n"
                 << extraServer << "\n  }\n}\n";
            vxtest::writeFile(mDir.path() / "nginx.conf", conf.str());
            mProcess = std::make_unique<ChildProcess>(std::vector<std::string>{
                "/usr/sbin/nginx", "-p", dir, "-c", dir + "/nginx.conf", "-g", "daemon off;"});
            if (waitForListener(mPort, std::chrono::seconds(10)))
            {
                return;
            }
            mProcess.reset();
        }
        throw std::runtime_error("nginx did not start");
    }

    // Puts a file under the server's root.
    void addFile(const std::string& name, const std::string& bytes)
    {
        vxtest::writeFile(mDir.path() / "root" / name, bytes);
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    std::string accessLog() const { return vxtest::readFile(mDir.path() / "logs" / "access.log"); }
    int port() const { return mPort; }

private:
    vxtest::TempDir mDir;
    std::unique_ptr<ChildProcess> mProcess;
    int mPort = 0;
};

// A CA, a certificate for 127.0.0.1 and one for another name, made with openssl.
class TestCertificates
{
public:
    TestCertificates()
    {
        const std::string d = mDir.path().string();
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA -keyout " + d + "/ca.key -out " + d +
            "/ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
        makeLeaf("good", "/CN=127.0.0.1", "IP:127.0.0.1");
        makeLeaf("other", "/CN=other.example", "DNS:other.example");
        // A second, untrusted CA signing a certificate for the right address.
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=RogueCA -keyout " + d +
            "/rogue.key -out " + d + "/rogue.pem -addext basicConstraints=critical,CA:TRUE");
        makeLeaf("untrusted", "/CN=127.0.0.1", "IP:127.0.0.1", "rogue");
    }

    std::string caFile() const { return mDir.file("ca.pem"); }
    std::string cert(const std::string& name) const { return mDir.file(name + ".pem"); }
    std::string key(const std::string& name) const { return mDir.file(name + ".key"); }

private:
    void run(const std::string& command)
    {
        int status = 0;
        vxtest::runCommand(command + " 2>/dev/null", &status);
        if (status != 0)
        {
            throw std::runtime_error("failed: " + command);
        }
    }
    void makeLeaf(const std::string& name, const std::string& subject, const std::string& san,
                  const std::string& ca = "ca")
    {
        const std::string d = mDir.path().string();
        vxtest::writeFile(mDir.path() / (name + ".ext"), "subjectAltName=" + san + "\n");
        run("openssl req -newkey rsa:2048 -nodes -subj " + subject + " -keyout " + d + "/" + name + ".key -out " + d +
            "/" + name + ".csr");
        run("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/" + ca + ".pem -CAkey " + d + "/" + ca +
            ".key -CAcreateserial -days 2 -out " + d + "/" + name + ".pem -extfile " + d + "/" + name + ".ext");
    }

    vxtest::TempDir mDir;
};
} // namespace vxhttptest
