// The browser launch through xdg-open, started with posix_spawnp and an argument vector.
#include "vxbrowserlaunch.h"

#include "vxerror.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace
{
const char* const kWhitelist[] = {"aervale:", "http:", "https:", "ftp:", "data:", "mailto:"};
// A URL longer than this is not something a user clicked; the opener's command line has limits too.
constexpr size_t kMaxUrlBytes = 64 * 1024;
} // namespace

bool vx_url_on_browser_whitelist(const std::string& url)
{
    for (const char* prefix : kWhitelist)
    {
        if (url.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
        {
            return true;
        }
    }
    return false;
}

bool vx_spawn_web_browser(const std::string& url, bool async)
{
    if (!vx_url_on_browser_whitelist(url))
    {
        VX_WARNS("Window") << "spawn_web_browser() called for url with protocol not on whitelist: " << url
                           << VX_ENDL;
        return false;
    }
    // Control characters have no place in a URL and could reach a handler's own command line.
    for (unsigned char c : url)
    {
        if (c < 0x20 || c == 0x7F)
        {
            VX_WARNS("Window") << "Refusing to open a URL with control characters" << VX_ENDL;
            return false;
        }
    }
    if (url.size() > kMaxUrlBytes)
    {
        VX_WARNS("Window") << "Refusing to open a URL of " << url.size() << " bytes" << VX_ENDL;
        return false;
    }
    VX_INFOS("Window") << "Opening URL " << url << VX_ENDL;
    std::string arg = url;
    char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0)
    {
        VX_WARNS("Window") << "Could not start xdg-open: " << rc << VX_ENDL;
        return false;
    }
    if (async)
    {
        // Reaped by a detached waiter so no zombie is left behind.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}
