// The string table of the user interface.
#include "vxtrans.h"

#include "vxerror.h"
#include "vxxmlnode.h"

#include <mutex>

namespace
{
std::mutex sMutex;
std::map<std::string, std::string> sStrings;

std::string substitute(std::string text, const VXTrans::format_map_t& args)
{
    for (const auto& [key, value] : args)
    {
        if (key.empty())
        {
            continue;
        }
        size_t at = 0;
        while ((at = text.find(key, at)) != std::string::npos)
        {
            text.replace(at, key.size(), value);
            at += value.size();
        }
    }
    return text;
}
} // namespace

bool VXTrans::parseStrings(const std::string& path)
{
    VXXMLNodePtr root;
    if (!VXXMLNode::parseFile(path, root, nullptr) || root.isNull() || !root->hasName("strings"))
    {
        VX_WARNS() << "Cannot read the strings file " << path << VX_ENDL;
        return false;
    }
    std::map<std::string, std::string> strings;
    for (VXXMLNodePtr node = root->getFirstChild(); node.notNull(); node = node->getNextSibling())
    {
        std::string name;
        if (!node->hasName("string") || !node->getAttributeString("name", name) || name.empty())
        {
            continue;
        }
        strings[name] = node->getValue();
    }
    std::lock_guard<std::mutex> lock(sMutex);
    for (auto& [name, text] : strings)
    {
        sStrings[name] = std::move(text);
    }
    return true;
}

bool VXTrans::findString(std::string& result, const std::string& name, const format_map_t& args)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(sMutex);
        auto it = sStrings.find(name);
        if (it == sStrings.end())
        {
            return false;
        }
        text = it->second;
    }
    result = substitute(std::move(text), args);
    return true;
}

std::string VXTrans::getString(const std::string& name, const format_map_t& args)
{
    std::string result;
    if (!findString(result, name, args))
    {
        VX_WARNS_ONCE() << "Missing string: " << name << VX_ENDL;
        return "MissingString(" + name + ")";
    }
    return result;
}

void VXTrans::clear()
{
    std::lock_guard<std::mutex> lock(sMutex);
    sStrings.clear();
}
