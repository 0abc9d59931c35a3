// Detection of the user's system locale (language, location, variant) from the process environment.
#pragma once

#include <string>

// Owned by the caller; free with vx_free_system_locale. Each field may be null.
struct VXSystemLocale
{
    char* language = nullptr; // lower case, e.g. "en"
    char* location = nullptr; // upper case, e.g. "US"
    char* variant = nullptr;  // what follows the location up to a ":", e.g. "UTF-8"
};

// Reads the messages locale of the environment (LC_ALL, then LC_MESSAGES, then LANG; the first that is set
// and not empty). Returns 2 when the environment named a locale, 1 when the default "en_US.ISO_8859-1" was
// used (nothing set, the C/POSIX locale, or a name without a language).
int vx_detect_system_locale(VXSystemLocale** out);
// The same from a given locale name; an empty name, "C", "POSIX" or "C.<codeset>" give the default.
int vx_system_locale_from_name(const std::string& name, VXSystemLocale** out);
// Frees the record and its strings and nulls the caller's pointer; null is ignored.
void vx_free_system_locale(VXSystemLocale** locale);
