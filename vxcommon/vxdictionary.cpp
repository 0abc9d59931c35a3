// Index-keyed tables of named entries, the base of the asset-type table and the other type tables.
#include "vxdictionary.h"

#include <cctype>

namespace
{
std::string capitalize_words(const std::string& text)
{
    std::string result = text;
    bool startOfWord = true;
    for (char& c : result)
    {
        if (c == '-' || c == '_')
        {
            c = ' ';
        }
        if (startOfWord)
        {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        startOfWord = c == ' ';
    }
    return result;
}
} // namespace

VXDictionaryEntry::VXDictionaryEntry(const std::string& entryName)
    : name(entryName), capitalizedName(capitalize_words(entryName))
{
}
