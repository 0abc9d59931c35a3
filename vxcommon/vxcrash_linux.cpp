// Crash handling through POSIX signal handlers, with the stack listed by Boost.Stacktrace.
#define BOOST_STACKTRACE_LINK
#include "vxcrash.h"

#include "vxerror_settings.h"

#include <boost/stacktrace.hpp>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

struct sigaction gPrevious[kSignalCount];
bool gInstalled = false;
char gMarkerPath[4096];
std::atomic<bool> gHandling{false};
// Own stack for the handler, so that a stack overflow can still be reported.
char gAlternateStack[64 * 1024];

const char* signalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void writeText(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0)
    {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
        {
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// "0x" and the address in hexadecimal, then a line feed, without allocating.
void writeAddress(int fd, const void* address)
{
    char text[2 + 2 * sizeof(uintptr_t) + 2];
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    size_t at = sizeof(text) - 1;
    text[at] = '\0';
    text[--at] = '\n';
    do
    {
        text[--at] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0 && at > 2);
    text[--at] = 'x';
    text[--at] = '0';
    writeText(fd, text + at);
}

void writeReport(int fd, int signal)
{
    writeText(fd, "\n*** crash: ");
    writeText(fd, signalName(signal));
    writeText(fd, " ***\n");
    const char* fatal = VXError::fatalMessageForCrash();
    if (fatal && *fatal)
    {
        writeText(fd, "fatal message: ");
        writeText(fd, fatal);
        writeText(fd, "\n");
    }
}

void crashHandler(int signal, siginfo_t*, void*)
{
    // A second crash inside the handler goes straight to the default action.
    if (gHandling.exchange(true))
    {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    writeReport(STDERR_FILENO, signal);
    if (gMarkerPath[0])
    {
        const int fd = ::open(gMarkerPath, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            writeReport(fd, signal);
            ::close(fd);
        }
    }
    // Symbol lookup is not async-signal-safe; the process is ending anyway, so the readable stack is worth
    // the risk. The raw addresses go out first, which is safe.
    writeText(STDERR_FILENO, "stack:\n");
    void* frames[64];
    const size_t count = boost::stacktrace::safe_dump_to(frames, sizeof(frames)) / sizeof(frames[0]);
    for (size_t i = 0; i < count && frames[i]; ++i)
    {
        writeAddress(STDERR_FILENO, frames[i]);
    }
    const std::string stack = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    writeText(STDERR_FILENO, stack.c_str());

    // Default action again, so that the process ends with this signal (and a core, where enabled).
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
}
} // namespace

namespace VXCrash
{
void install(const std::string& markerPath)
{
    const size_t length = std::min(markerPath.size(), sizeof(gMarkerPath) - 1);
    std::memcpy(gMarkerPath, markerPath.data(), length);
    gMarkerPath[length] = '\0';
    if (gInstalled)
    {
        return;
    }
    stack_t alternate;
    std::memset(&alternate, 0, sizeof(alternate));
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = sizeof(gAlternateStack);
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &crashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
    {
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    }
    gInstalled = true;
}

void uninstall()
{
    if (!gInstalled)
    {
        return;
    }
    for (size_t i = 0; i < kSignalCount; ++i)
    {
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    gInstalled = false;
}

bool installed()
{
    return gInstalled;
}
} // namespace VXCrash
