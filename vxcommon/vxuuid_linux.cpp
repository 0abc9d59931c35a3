// Network adapter address and system clock for identifier generation, from /sys, getifaddrs and clock_gettime.
#include "vxuuid_linux.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
bool usable(const uint8_t node[6])
{
    for (int i = 0; i < 6; ++i)
    {
        if (node[i] != 0)
        {
            return true;
        }
    }
    return false;
}

// "aa:bb:cc:dd:ee:ff" into six bytes.
bool parseAddress(const std::string& text, uint8_t node[6])
{
    unsigned int b[6];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) < 6)
    {
        return false;
    }
    if (tail != 0 && tail != '\n')
    {
        return false;
    }
    for (int i = 0; i < 6; ++i)
    {
        node[i] = static_cast<uint8_t>(b[i]);
    }
    return true;
}

// Adapters in name order, so the same machine gives the same address from run to run.
bool fromSysfs(uint8_t node[6])
{
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        if (name == "lo")
        {
            continue;
        }
        FILE* file = std::fopen(("/sys/class/net/" + name + "/address").c_str(), "r");
        if (!file)
        {
            continue;
        }
        char line[64] = {};
        const bool read = std::fgets(line, sizeof(line), file) != nullptr;
        std::fclose(file);
        uint8_t candidate[6];
        if (read && parseAddress(line, candidate) && usable(candidate))
        {
            std::memcpy(node, candidate, 6);
            return true;
        }
    }
    return false;
}

bool fromInterfaces(uint8_t node[6])
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        return false;
    }
    bool found = false;
    for (struct ifaddrs* it = list; it && !found; it = it->ifa_next)
    {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
        {
            continue;
        }
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(it->ifa_addr);
        if (link->sll_halen == 6 && usable(link->sll_addr))
        {
            std::memcpy(node, link->sll_addr, 6);
            found = true;
        }
    }
    freeifaddrs(list);
    return found;
}
} // namespace

bool vx_uuid_node_address(uint8_t node[6])
{
    return fromSysfs(node) || fromInterfaces(node);
}

uint64_t vx_uuid_system_time()
{
    // 100-ns intervals between 1582-10-15 and 1970-01-01.
    constexpr uint64_t GREGORIAN_TO_UNIX = 122192928000000000ull;
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 10000000ull + static_cast<uint64_t>(now.tv_nsec) / 100 +
           GREGORIAN_TO_UNIX;
}

uint32_t vx_uuid_process_id()
{
    return static_cast<uint32_t>(getpid());
}
