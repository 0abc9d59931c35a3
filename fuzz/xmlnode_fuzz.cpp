// Fuzz target: XML node trees and the read-only tree parsed from arbitrary bytes, written back and read again,
// with typed values, text contents and XML-RPC conversion run over every node.
#include "vxerrorcontrol.h"
#include "vxsd.h"
#include "vxxmlnode.h"
#include "vxxmltree.h"

#include <cstdint>
#include <sstream>
#include <string>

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
        return true;
    }();
    (void)quiet;

    const char* text = reinterpret_cast<const char*>(data);
    VXXMLNodePtr defaults;
    VXXMLNodePtr root;
    if (VXXMLNode::parseBuffer(text, static_cast<uint32_t>(size), root, nullptr))
    {
        visit(root, 0);
        std::ostringstream out;
        root->writeToOstream(out, "", true);
        const std::string written = out.str();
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
