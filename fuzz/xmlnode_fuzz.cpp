// Fuzz target: XML node trees and the read-only tree parsed from arbitrary bytes, written back and read again,
// with typed values, text contents and XML-RPC conversion run over every node.
#include "vxerrorcontrol.h"
#include "vxfuzzcommon.h"
#include "vxsd.h"
#include "vxxmlnode.h"
#include "vxxmltree.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
void visit(VXXMLNode* node, int depth)
{
    if (!node || depth > VXXMLNode::kMaxDepth + 1)
    {
        return;
    }
    int32_t ints[4];
    uint32_t unsigneds[4];
    uint8_t bytes[4];
    float floats[4];
    double doubles[4];
    bool flags[4];
    std::string words[4];
    node->getIntValue(4, ints);
    node->getUnsignedValue(4, unsigneds, VXXMLNode::ENCODING_HEX);
    node->getByteValue(4, bytes, VXXMLNode::ENCODING_HEX);
    node->getFloatValue(4, floats);
    node->getDoubleValue(4, doubles, VXXMLNode::ENCODING_HEX);
    node->getBoolValue(4, flags);
    node->getStringValue(4, words);
    node->getTextContents();
    if (node->hasName("value"))
    {
        VXSD value;
        node->fromXMLRPCValue(value);
    }
    for (VXXMLNodePtr child = node->getFirstChild(); child; child = child->getNextSibling())
    {
        visit(child, depth + 1);
    }
}

// What a value becomes once written and read: control bytes other than tabs and line ends are written as "?".
std::string asReadBack(const std::string& value)
{
    std::string out;
    for (char c : value)
    {
        const bool kept = static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r' || c == '\t';
        out += kept ? c : '?';
    }
    return out;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

bool isDecoration(const std::string& name)
{
    return name == "id" || name == "type" || name == "encoding" || name == "precision" || name == "version" ||
           name == "length";
}

// The tree read back from what was written holds the same elements, ids, attribute values and (where the
// text has no quoting of its own) the same text.
bool sameTree(const VXXMLNode* written, const VXXMLNode* read)
{
    if (written->getName() != read->getName() || asReadBack(written->mID) != read->mID ||
        written->getChildCount() != read->getChildCount())
    {
        return false;
    }
    auto attributesOf = [](const VXXMLNode* node)
    {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& entry : node->getAttributes())
        {
            if (!isDecoration(entry.second->getName()))
            {
                list.emplace_back(entry.second->getName(), entry.second->mValue);
            }
        }
        return list;
    };
    auto mine = attributesOf(written);
    const auto theirs = attributesOf(read);
    for (auto& attribute : mine)
    {
        attribute.second = asReadBack(attribute.second);
    }
    if (mine != theirs)
    {
        return false;
    }
    const std::string text = written->getTextContents();
    if (text.find_first_of("\"\\") == std::string::npos && trimmed(asReadBack(text)) != read->getTextContents())
    {
        return false;
    }
    VXXMLNodePtr other = read->getFirstChild();
    for (VXXMLNodePtr child = written->getFirstChild(); child; child = child->getNextSibling())
    {
        if (!other || !sameTree(child, other))
        {
            return false;
        }
        other = other->getNextSibling();
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const char* text = reinterpret_cast<const char*>(data);
    VXXMLNodePtr defaults;
    VXXMLNodePtr root;
    if (VXXMLNode::parseBuffer(text, static_cast<uint32_t>(size), root, nullptr))
    {
        visit(root, 0);
        std::ostringstream out;
        root->writeToOstream(out, "", true);
        const std::string written = out.str();
        // What the program writes, it (and any XML reader) reads back as the same tree.
        VXXMLNodePtr plain;
        if (!VXXMLNode::parseBuffer(written.data(), static_cast<uint32_t>(written.size()), plain, nullptr) ||
            !sameTree(root, plain))
        {
            std::abort();
        }
        VXXMLNodePtr again;
        // The written text parses, using the first tree as the defaults of the second.
        VXXMLNode::parseBuffer(written.data(), static_cast<uint32_t>(written.size()), again, root);
        VXXMLNodePtr layer = again;
        if (layer)
        {
            VXXMLNode::updateNode(root, layer);
            std::ostringstream second;
            layer->writeToOstream(second, "", true);
        }
    }

    VXXmlTree tree;
    if (tree.parseString(std::string(text, size)) && tree.getRoot())
    {
        VXXmlTreeNode* node = tree.getRoot();
        int32_t i;
        float f;
        node->getAttributeS32("name", i);
        node->getAttributeF32("value", f);
        for (VXXmlTreeNode* child = node->getFirstChild(); child; child = node->getNextChild())
        {
            child->getChildByName("param");
        }
    }
    return 0;
}
