// PCI chipsets with unreliable timers, found through the kernel's PCI device folders.
#include "vxtimer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace
{
const char* const kUnreliableChipsets[] = {"1039:0530", "1039:0620", "10B9:0533", "10B9:1533", "1106:0596",
                                           "1106:0686", "1166:004F", "1166:0050", "8086:7110"};

// "0x8086\n" -> "8086"; empty when the file does not hold a 16-bit hexadecimal id.
std::string read_pci_id(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
    {
        return {};
    }
    if (text.size() == 6 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text.erase(0, 2);
    }
    if (text.size() != 4 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); }))
    {
        return {};
    }
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
} // namespace

bool has_unreliable_timer_chipset_in(const std::string& pciDevicesFolder)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(pciDevicesFolder, ec);
    if (ec)
    {
        return false;
    }
    bool found = false;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec))
    {
        if (ec)
        {
            break;
        }
        const std::string vendor = read_pci_id(it->path() / "vendor");
        const std::string device = read_pci_id(it->path() / "device");
        if (vendor.empty() || device.empty())
        {
            continue;
        }
        const std::string id = vendor + ":" + device;
        found |= std::find(std::begin(kUnreliableChipsets), std::end(kUnreliableChipsets), id) !=
                 std::end(kUnreliableChipsets);
    }
    return found;
}

bool has_unreliable_timer_chipset()
{
    return has_unreliable_timer_chipset_in("/sys/bus/pci/devices");
}
