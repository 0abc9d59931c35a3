// nginx started for the HTTP benchmarks: as the current user, on a free loopback port, with its configuration,
// files and logs in a temporary folder removed afterwards.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

class BenchNginx
{
public:
    BenchNginx()
    {
        char pattern[] = "/tmp/vxhttpbench.XXXXXX";
        mDir = mkdtemp(pattern);
        std::filesystem::create_directories(mDir + "/root");
        mPort = freePort();
        const passwd* user = getpwuid(getuid());
        std::ofstream conf(mDir + "/nginx.conf");
        conf << "user " << (user ? user->pw_name : "nobody") << ";\nworker_processes 2;\npid " << mDir
             << "/nginx.pid;\nerror_log " << mDir << "/error.log;\nevents { worker_connections 4096; }\n"
             << "http {\n  access_log off;\n  keepalive_requests 1000000;\n  keepalive_timeout 300;\n"
             << "  client_body_temp_path " << mDir << "/b;\n  proxy_temp_path " << mDir << "/p;\n"
             << "  fastcgi_temp_path " << mDir << "/f;\n  uwsgi_temp_path " << mDir << "/u;\n  scgi_temp_path "
             << mDir << "/s;\n  server {\n    listen 127.0.0.1:" << mPort << ";\n    root " << mDir
             << "/root;\n  }\n}\n";
        conf.close();
        const std::string confPath = mDir + "/nginx.conf";
        const char* argv[] = {"/usr/sbin/nginx", "-p", mDir.c_str(), "-c", confPath.c_str(), "-g", "daemon off;",
                              nullptr};
        if (posix_spawn(&mPid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        {
            throw std::runtime_error("cannot start nginx");
        }
        for (int i = 0; i < 500 && !listening(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~BenchNginx()
    {
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        std::filesystem::remove_all(mDir);
    }

    void addFile(const std::string& name, size_t size)
    {
        std::ofstream out(mDir + "/root/" + name, std::ios::binary);
        const std::string bytes(size, 'b');
        out << bytes;
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    static int freePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        return ntohs(addr.sin_port);
    }
    bool listening() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(mPort));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        return ok;
    }

    std::string mDir;
    int mPort = 0;
    pid_t mPid = -1;
};
