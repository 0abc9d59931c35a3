// Description of the operating system the program runs on: names, version text and bitness.
#include "vxosinfo.h"

#include "vxerror.h"
#include "vxfile.h"

#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <ostream>

namespace
{
// The file is the system's, but its text ends up in requests and reports: keep it to one sane line.
constexpr size_t MAX_OS_RELEASE_BYTES = 64 * 1024;
constexpr size_t MAX_NAME_BYTES = 200;

std::string trim(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
    {
        ++first;
    }
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
    {
        --last;
    }
    return text.substr(first, last - first);
}

std::string printable_line(const std::string& text)
{
    std::string result;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        result += (byte < 0x20 || byte == 0x7F) ? ' ' : c;
    }
    if (result.size() > MAX_NAME_BYTES)
    {
        size_t cut = MAX_NAME_BYTES;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
        {
            --cut;
        }
        result.resize(cut);
    }
    return trim(result);
}

// One value of an os-release line; false when a quote is left open.
bool unquote(const std::string& raw, std::string& value)
{
    value.clear();
    char quote = 0;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const char c = raw[i];
        if (quote == '\'')
        {
            if (c == '\'')
            {
                quote = 0;
            }
            else
            {
                value += c;
            }
        }
        else if (c == '\\' && i + 1 < raw.size())
        {
            const char next = raw[i + 1];
            // Inside double quotes only these characters are escaped; elsewhere every one is.
            if (quote != '"' || next == '"' || next == '\\' || next == '$' || next == '`')
            {
                value += next;
                ++i;
            }
            else
            {
                value += c;
            }
        }
        else if (c == '"')
        {
            quote = quote == '"' ? 0 : '"';
        }
        else if (c == '\'' && quote == 0)
        {
            quote = '\'';
        }
        else
        {
            value += c;
        }
    }
    return quote == 0;
}

std::string architecture_word(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
    {
        return "64-bit ";
    }
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
    {
        return "32-bit ";
    }
    return "";
}

// Leading decimal number at pos, moving pos past it; 0 when there is none or it is too large.
int32_t read_number(const std::string& text, size_t& pos)
{
    int64_t value = 0;
    bool any = false;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
    {
        value = value * 10 + (text[pos] - '0');
        if (value > INT32_MAX)
        {
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            {
                ++pos;
            }
            return 0;
        }
        any = true;
        ++pos;
    }
    return any ? static_cast<int32_t>(value) : 0;
}

} // namespace

std::map<std::string, std::string> vx_parse_os_release(const std::string& text)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
        {
            continue;
        }
        const std::string key = line.substr(0, equals);
        bool validKey = true;
        for (const char c : key)
        {
            validKey = validKey && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        }
        std::string value;
        if (validKey && unquote(line.substr(equals + 1), value))
        {
            fields[key] = value;
        }
    }
    return fields;
}

VXOSDescription VXOSDescription::describe(const VXOSFacts& facts)
{
    VXOSDescription result;

    const auto osRelease = vx_parse_os_release(facts.osRelease);
    const auto field = [&osRelease](const char* key)
    {
        const auto found = osRelease.find(key);
        return found == osRelease.end() ? std::string() : printable_line(found->second);
    };
    std::string distribution = field("PRETTY_NAME");
    if (distribution.empty())
    {
        distribution = field("NAME");
        const std::string version = field("VERSION");
        if (!distribution.empty() && !version.empty())
        {
            distribution += " " + version;
        }
    }
    if (distribution.empty())
    {
        distribution = printable_line(facts.sysname);
    }
    if (distribution.empty())
    {
        distribution = "Unknown operating system";
    }

    result.mShortName = distribution + " " + architecture_word(facts.machine);
    result.mFullName = result.mShortName;
    const std::string release = printable_line(facts.release);
    if (!release.empty())
    {
        result.mFullName += "(Kernel " + release + ")";
    }
    result.mShortName = trim(result.mShortName);
    result.mFullName = trim(result.mFullName);

    // "6.1.0-18-amd64": major, minor and patch level; missing parts stay 0.
    size_t pos = 0;
    result.mMajorVersion = read_number(release, pos);
    if (pos < release.size() && release[pos] == '.')
    {
        ++pos;
        result.mMinorVersion = read_number(release, pos);
        if (pos < release.size() && release[pos] == '.')
        {
            ++pos;
            result.mBuildNumber = read_number(release, pos) & 0xFFFF;
        }
    }
    result.mVersionText = std::to_string(result.mMajorVersion) + "." + std::to_string(result.mMinorVersion) + "." +
                          std::to_string(result.mBuildNumber);
    result.mBitness = 64;
    return result;
}

VXOSFacts VXOSDescription::readFacts()
{
    VXOSFacts facts;
    utsname names{};
    if (uname(&names) == 0)
    {
        facts.sysname = names.sysname;
        facts.release = names.release;
        facts.machine = names.machine;
    }
    // The second place is where the file lives on systems whose /etc holds only a link, or none.
    facts.osRelease = VXFile::readPrefix("/etc/os-release", MAX_OS_RELEASE_BYTES);
    if (facts.osRelease.empty())
    {
        facts.osRelease = VXFile::readPrefix("/usr/lib/os-release", MAX_OS_RELEASE_BYTES);
    }
    return facts;
}

VXOSInfo::VXOSInfo()
{
    const VXOSDescription description = VXOSDescription::describe(VXOSDescription::readFacts());
    mMajorVersion = description.mMajorVersion;
    mMinorVersion = description.mMinorVersion;
    mBuildNumber = description.mBuildNumber;
    mFullName = description.mFullName;
    mShortName = description.mShortName;
    mVersionText = description.mVersionText;
    mBitness = description.mBitness;
    VX_INFOS("VXOSInfo") << "OS bitness: " << mBitness << VX_ENDL;
}

std::ostream& operator<<(std::ostream& out, const VXOSInfo& info)
{
    return out << info.mFullName;
}
