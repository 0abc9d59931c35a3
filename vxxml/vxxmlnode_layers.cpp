// Layered UI files (a base file overridden by skin and language copies) and XML-RPC values over node trees.
#include "vxxmlnode.h"

#include "vxbase64.h"

#include "vxdate.h"
#include "vxerror.h"
#include "vxsd.h"
#include "vxstring.h"

#include <cerrno>
#include <stdexcept>

// --- Layered UI files ------------------------------------------------------------------------------------

namespace
{
std::string attributeOf(VXXMLNode* node, const char* name)
{
    std::string value;
    node->getAttributeString(name, value);
    return value;
}

VXXMLNodePtr nextOrFirst(VXXMLNode* parent, VXXMLNode* child)
{
    return child->mNext ? child->mNext : parent->getFirstChild();
}
} // namespace

bool VXXMLNode::getLayeredXMLNode(VXXMLNodePtr& root, const std::vector<std::string>& paths)
{
    if (paths.empty() || paths.front().empty())
    {
        return false;
    }
    const std::string& base = paths.front();
    if (!parseFile(base, root, nullptr))
    {
        VX_WARNS() << "Problem reading UI description file: " << base << " " << errno << VX_ENDL;
        return false;
    }
    for (size_t i = 1; i < paths.size(); ++i)
    {
        const std::string& layer = paths[i];
        if (layer.empty() || layer == base)
        {
            continue;
        }
        VXXMLNodePtr layerRoot;
        if (!parseFile(layer, layerRoot, nullptr))
        {
            VX_WARNS() << "Problem reading localized UI description file: " << layer << VX_ENDL;
            return false;
        }
        if (attributeOf(layerRoot, "name") == attributeOf(root, "name"))
        {
            updateNode(root, layerRoot);
        }
    }
    return true;
}

bool VXXMLNode::updateNode(VXXMLNodePtr& node, VXXMLNodePtr& update)
{
    if (node.isNull() || update.isNull())
    {
        VX_WARNS() << "Node invalid" << VX_ENDL;
        return false;
    }
    node->mValue = update->mValue;
    for (const auto& [name, attribute] : update->mAttributes)
    {
        auto it = node->mAttributes.find(name);
        if (it != node->mAttributes.end() && it->second != attribute)
        {
            it->second->mValue = attribute->mValue;
        }
    }

    // Layers never add nodes: each layer child is matched against the base children by its name (or value)
    // attribute, searching on from the last match and wrapping around once.
    VXXMLNodePtr cursor = node->getFirstChild();
    VXXMLNodePtr lastMatched = cursor;
    for (VXXMLNodePtr updateChild = update->getFirstChild(); updateChild; updateChild = updateChild->mNext)
    {
        if (cursor.isNull())
        {
            break;
        }
        const std::string updateName = attributeOf(updateChild, "name");
        const bool hasName = !updateName.empty();
        const std::string key = hasName ? updateName : attributeOf(updateChild, "value");
        while (true)
        {
            VXXMLNodePtr tested = cursor;
            std::string baseKey = attributeOf(tested, "name");
            if (!hasName && tested->hasAttribute("value"))
            {
                baseKey = attributeOf(tested, "value");
            }
            cursor = nextOrFirst(node, tested);
            if (!baseKey.empty() && baseKey == key)
            {
                updateNode(tested, updateChild);
                lastMatched = tested;
                cursor = nextOrFirst(node, tested);
                break;
            }
            if (cursor == lastMatched)
            {
                break;
            }
        }
    }
    return true;
}

// --- XML-RPC values --------------------------------------------------------------------------------------

bool VXXMLNode::fromXMLRPCValue(VXSD& value)
{
    value = VXSD();
    if (!hasName("value"))
    {
        VX_WARNS() << "Invalid XML element (<value> expected), got: <" << getName() << ">" << VX_ENDL;
        return false;
    }
    VXXMLNodePtr child = getFirstChild();
    if (child.isNull())
    {
        VX_WARNS() << "No inner XML element (value type expected)" << VX_ENDL;
        value = VXStringUtil::xmlDecode(getTextContents());
        return true;
    }
    if (child->mNext)
    {
        VX_WARNS() << "Multiple inner XML elements (single expected)" << VX_ENDL;
        return false;
    }

    if (child->hasName("string"))
    {
        value = VXStringUtil::xmlDecode(child->getTrimmedValue());
        return true;
    }
    const std::string text = child->getTextContents();
    // The standard conversions signal a text without a number, or out of range, by throwing.
    try
    {
        if (child->hasName("int") || child->hasName("i4"))
        {
            value = static_cast<int32_t>(std::stoi(text));
            return true;
        }
        if (child->hasName("double"))
        {
            value = std::stod(text);
            return true;
        }
        if (child->hasName("boolean"))
        {
            value = std::stoi(text) != 0;
            return true;
        }
    }
    catch (const std::exception&)
    {
        VX_WARNS() << "Invalid number in XML-RPC <" << child->getName() << "> element on line "
                   << child->getLineNumber() << ": \"" << text << "\"" << VX_ENDL;
        value = VXSD();
        return false;
    }
    if (child->hasName("dateTime.iso8601"))
    {
        value = VXDate(text);
        return true;
    }
    if (child->hasName("base64"))
    {
        value = VXBase64::decode(text);
        return true;
    }
    if (child->hasName("array"))
    {
        if (!child->parseXmlRpcArrayValue(value))
        {
            value = VXSD();
            return false;
        }
        return true;
    }
    if (child->hasName("struct"))
    {
        if (!child->parseXmlRpcStructValue(value))
        {
            value = VXSD();
            return false;
        }
        return true;
    }
    VX_WARNS() << "Unknown inner XML element (known value type expected)" << VX_ENDL;
    value = VXStringUtil::xmlDecode(text);
    return true;
}

bool VXXMLNode::parseXmlRpcArrayValue(VXSD& array)
{
    VXXMLNodePtr data = getFirstChild();
    if (data.isNull())
    {
        VX_WARNS() << "No inner XML element." << VX_ENDL;
        return false;
    }
    if (!data->hasName("data"))
    {
        VX_WARNS() << "No inner XML element (<data> expected, got: " << data->getName() << ")" << VX_ENDL;
        return false;
    }
    if (data->mNext)
    {
        VX_WARNS() << "Multiple inner XML elements (single <data> expected)" << VX_ENDL;
        return false;
    }
    for (VXXMLNodePtr item = data->getFirstChild(); item; item = item->mNext)
    {
        VXSD element;
        if (!item->fromXMLRPCValue(element))
        {
            return false;
        }
        array.append(std::move(element));
    }
    return true;
}

bool VXXMLNode::parseXmlRpcStructValue(VXSD& map)
{
    for (VXXMLNodePtr member = getFirstChild(); member; member = member->mNext)
    {
        if (!member->hasName("member"))
        {
            VX_WARNS() << "Invalid inner XML element (<member> expected, got: <" << member->getName() << ">" << VX_ENDL;
        }
        std::string name;
        VXSD memberValue;
        for (VXXMLNodePtr part = member->getFirstChild(); part; part = part->mNext)
        {
            if (part->hasName("name"))
            {
                name = VXStringUtil::xmlDecode(part->getTextContents());
            }
            else if (!part->fromXMLRPCValue(memberValue))
            {
                return false;
            }
        }
        if (name.empty())
        {
            VX_WARNS() << "Empty struct member name" << VX_ENDL;
        }
        map.insert(name, std::move(memberValue));
    }
    return true;
}
