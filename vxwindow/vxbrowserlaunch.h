// Opening URLs in the desktop's browser: a fixed list of schemes, then the desktop's opener with an
// argument vector (never a shell).
#pragma once

#include <string>

// Whether the URL starts with one of the allowed scheme prefixes (byte-exact, case-sensitive).
bool vx_url_on_browser_whitelist(const std::string& url);
// Opens the URL after the whitelist; with async false, returns once the opener has handed it over.
// Returns false when the URL was refused or the opener could not be started.
bool vx_spawn_web_browser(const std::string& url, bool async);
