// The localised texts of the user interface, read from a strings file and looked up by name.
#pragma once

#include <map>
#include <string>

class VXTrans
{
public:
    // Substitutions: "[KEY]" in a text becomes the value given for "[KEY]".
    typedef std::map<std::string, std::string> format_map_t;

    // Reads <strings><string name="...">text</string>...</strings>; false (and the table unchanged) when the
    // file cannot be read or is no strings file.
    static bool parseStrings(const std::string& path);
    // The text of the name with its substitutions made; a missing name gives "MissingString(<name>)", so the
    // gap shows without stopping anyone.
    static std::string getString(const std::string& name, const format_map_t& args = format_map_t());
    static bool findString(std::string& result, const std::string& name, const format_map_t& args = format_map_t());
    static void clear();
};
