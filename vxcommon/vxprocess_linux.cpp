// The system calls behind child processes on Linux: process groups, parent-death signal, waitpid and kill.
#include "vxprocess_linux.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vxprocess_os
{
int childExecSetup(bool dieWithParent, int parentPid, const char* cwd, const int fds[3])
{
    ::signal(SIGPIPE, SIG_DFL);
    if (::setpgid(0, 0) != 0)
    {
        return errno;
    }
    if (dieWithParent)
    {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        {
            return errno;
        }
        // The parent may have gone before the request took effect.
        if (::getppid() != parentPid)
        {
            ::_exit(127);
        }
    }
    if (cwd && ::chdir(cwd) != 0)
    {
        return errno;
    }
    for (int target = 0; target < 3; ++target)
    {
        if (fds[target] == target)
        {
            // Already in place: only the close-on-exec flag must go.
            if (::fcntl(target, F_SETFD, 0) == -1)
            {
                return errno;
            }
        }
        else if (::dup2(fds[target], target) == -1)
        {
            return errno;
        }
    }
    return 0;
}

void ignoreBrokenPipeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

int currentPid()
{
    return int(::getpid());
}

PollResult pollChild(int pid, int& data)
{
    int status = 0;
    pid_t res;
    do
    {
        res = ::waitpid(pid, &status, WNOHANG);
    } while (res == -1 && errno == EINTR);
    if (res == 0)
    {
        return PollResult::Running;
    }
    if (res == -1)
    {
        data = errno;
        return PollResult::Failed;
    }
    if (WIFSIGNALED(status))
    {
        data = WTERMSIG(status);
        return PollResult::Signalled;
    }
    data = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return PollResult::Exited;
}

int killChild(int pid)
{
    if (pid <= 0)
    {
        return EINVAL;
    }
    const int groupRes = ::kill(-pid, SIGKILL);
    const int groupErr = errno;
    const int res = ::kill(pid, SIGKILL);
    if (groupRes == 0 || res == 0)
    {
        return 0;
    }
    return groupErr ? groupErr : errno;
}

bool waitChild(int pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int data = 0;
        const PollResult res = pollChild(pid, data);
        if (res != PollResult::Running)
        {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace
{
std::mutex& detachedMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<int>& detachedPids()
{
    static std::vector<int> pids;
    return pids;
}
} // namespace

void reapLater(int pid)
{
    if (pid <= 0)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(detachedMutex());
    detachedPids().push_back(pid);
}

void reapDetached()
{
    std::lock_guard<std::mutex> lock(detachedMutex());
    std::vector<int>& pids = detachedPids();
    for (auto it = pids.begin(); it != pids.end();)
    {
        int data = 0;
        if (pollChild(*it, data) == PollResult::Running)
        {
            ++it;
        }
        else
        {
            it = pids.erase(it);
        }
    }
}

int openNullDevice(bool forInput)
{
    return ::open("/dev/null", (forInput ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
}

int makePipe(int fds[2])
{
    return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

void closeFd(int fd)
{
    if (fd >= 0)
    {
        ::close(fd);
    }
}

std::string errorText(int err)
{
    return std::generic_category().message(err);
}
} // namespace vxprocess_os
