// Detection of the user's system locale (language, location, variant) from the process environment.
#include "vxlocale.h"

#include "vxstring.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
const char kDefaultLocale[] = "en_US.ISO_8859-1";

char* duplicate(const std::string& text)
{
    return text.empty() ? nullptr : ::strdup(text.c_str());
}

bool isAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// "ll_CC.variant": a run of letters and digits, one separator, another run, one separator, the rest up to ":".
bool splitLocaleName(const std::string& name, VXSystemLocale& record)
{
    size_t pos = 0;
    std::string language;
    while (pos < name.size() && isAlnum(name[pos]))
    {
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(name[pos++])));
    }
    if (language.empty())
    {
        return false;
    }
    if (pos < name.size() && name[pos] != ':')
    {
        ++pos;
    }
    std::string location;
    while (pos < name.size() && isAlnum(name[pos]))
    {
        location += static_cast<char>(std::toupper(static_cast<unsigned char>(name[pos++])));
    }
    if (pos < name.size() && name[pos] != ':')
    {
        ++pos;
    }
    std::string variant =
        name.substr(pos, name.find(':', pos) == std::string::npos ? std::string::npos : name.find(':', pos) - pos);
    // Long-standing misnamings of two regions.
    if (language == "en" && location == "UK")
    {
        location = "GB";
    }
    else if (language == "ja" && location == "JA")
    {
        location = "JP";
    }
    record.language = duplicate(language);
    record.location = duplicate(location);
    record.variant = duplicate(variant);
    return true;
}

bool isPortableLocale(const std::string& name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.compare(0, 2, "C.") == 0;
}
} // namespace

int vx_system_locale_from_name(const std::string& name, VXSystemLocale** out)
{
    if (!out)
    {
        return 0;
    }
    VXSystemLocale* record = new VXSystemLocale;
    *out = record;
    if (!isPortableLocale(name) && splitLocaleName(name, *record))
    {
        return 2;
    }
    // The environment's name was unusable: fall back to the default rather than an empty record.
    splitLocaleName(kDefaultLocale, *record);
    return 1;
}

int vx_detect_system_locale(VXSystemLocale** out)
{
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (std::optional<std::string> value = vxstring_getoptenv(variable))
        {
            name = *value;
            break;
        }
    }
    return vx_system_locale_from_name(name, out);
}

void vx_free_system_locale(VXSystemLocale** locale)
{
    if (!locale || !*locale)
    {
        return;
    }
    std::free((*locale)->language);
    std::free((*locale)->location);
    std::free((*locale)->variant);
    delete *locale;
    *locale = nullptr;
}
