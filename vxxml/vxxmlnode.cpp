// Reference-counted XML element trees with interned names, type decorations, defaults and one writing layout.
#include "vxxmlnode.h"

#include "vxxmlnode_private.h"

#include "vxerror.h"
#include "vxfile.h"
#include "vxstring.h"
#include "vxstringtable.h"

#include <expat.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <system_error>

bool VXXMLNode::sStripEscapedStrings = true;

// What one parse needs besides the node being built: the expat handle, the current node and the limits.
struct VXXMLParseContext
{
    XML_Parser mExpat = nullptr;
    VXXMLNode* mCurrent = nullptr;
    int mDepth = 0;
    uint32_t mNodes = 0;
    std::string mAbortReason;
};

bool VXXMLNode::NameLess::operator()(const VXStringTableEntry* lhs, const VXStringTableEntry* rhs) const
{
    return std::strcmp(lhs ? lhs->mString : "", rhs ? rhs->mString : "") < 0;
}

VXXMLNode::VXXMLNode() = default;

VXXMLNode::VXXMLNode(const char* name, bool isAttribute)
    : mIsAttribute(isAttribute), mName(name ? gStringTable.addEntry(name) : nullptr)
{
}

// Children are detached first so that their sibling links cannot keep one another alive.
VXXMLNode::~VXXMLNode()
{
    if (mChildren)
    {
        for (auto& entry : mChildren->mMap)
        {
            VXXMLNode* child = entry.second.get();
            child->mParent = nullptr;
            child->mPrev = nullptr;
            child->mNext = nullptr;
        }
        mChildren->mHead = nullptr;
        mChildren->mTail = nullptr;
    }
    for (auto& entry : mAttributes)
    {
        entry.second->mParent = nullptr;
    }
    mChildren = nullptr;
    mAttributes.clear();
    mDefault = nullptr;
    mNext = nullptr;
    mPrev = nullptr;
}

// --- Structure -------------------------------------------------------------------------------------------

VXXMLNodePtr VXXMLNode::createChild(VXStringTableEntry* name, bool isAttribute)
{
    VXXMLNodePtr child = new VXXMLNode(name ? name->mString : nullptr, isAttribute);
    addChild(child);
    return child;
}

VXXMLNodePtr VXXMLNode::createChild(const char* name, bool isAttribute)
{
    return createChild(gStringTable.addEntry(name), isAttribute);
}

void VXXMLNode::addChild(VXXMLNodePtr child)
{
    if (child.isNull() || child->mParent == this)
    {
        return;
    }
    if (child->mParent)
    {
        child->mParent->removeChild(child);
    }
    child->mParent = this;
    if (child->mIsAttribute)
    {
        auto it = mAttributes.find(child->mName);
        if (it != mAttributes.end())
        {
            removeChild(it->second);
        }
        mAttributes[child->mName] = child;
    }
    else
    {
        if (mChildren.isNull())
        {
            mChildren = new VXXMLChildren;
            mChildren->mHead = child;
            mChildren->mTail = child;
        }
        mChildren->mMap.emplace(child->mName, child);
        if (mChildren->mTail != child)
        {
            mChildren->mTail->mNext = child;
            child->mPrev = mChildren->mTail;
            mChildren->mTail = child;
        }
    }
    child->updateDefault();
}

bool VXXMLNode::removeChild(VXXMLNode* child)
{
    if (!child)
    {
        return false;
    }
    // The caller's pointer may be the last one besides ours.
    VXXMLNodePtr keep = child;
    if (child->mIsAttribute)
    {
        auto it = mAttributes.find(child->mName);
        if (it == mAttributes.end())
        {
            return false;
        }
        mAttributes.erase(it);
        child->mParent = nullptr;
        return true;
    }
    if (mChildren.isNull())
    {
        return false;
    }
    auto range = mChildren->mMap.equal_range(child->mName);
    auto found = mChildren->mMap.end();
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second.get() == child)
        {
            found = it;
            break;
        }
    }
    if (found == mChildren->mMap.end())
    {
        return false;
    }
    if (mChildren->mHead.get() == child)
    {
        mChildren->mHead = child->mNext;
    }
    if (mChildren->mTail.get() == child)
    {
        mChildren->mTail = child->mPrev;
    }
    VXXMLNodePtr prev = child->mPrev;
    VXXMLNodePtr next = child->mNext;
    if (prev)
    {
        prev->mNext = next;
    }
    if (next)
    {
        next->mPrev = prev;
    }
    child->mPrev = nullptr;
    child->mNext = nullptr;
    child->mParent = nullptr;
    mChildren->mMap.erase(found);
    if (mChildren->mMap.empty())
    {
        mChildren = nullptr;
    }
    return true;
}

void VXXMLNode::setName(const std::string& name)
{
    VXStringTableEntry* entry = gStringTable.addEntry(name);
    if (!mParent)
    {
        mName = entry;
        return;
    }
    VXXMLNodePtr self = this;
    VXXMLNode* parent = mParent;
    parent->removeChild(this);
    mName = entry;
    parent->addChild(self);
}

// --- Lookups ---------------------------------------------------------------------------------------------

std::string VXXMLNode::getName() const
{
    return mName ? std::string(mName->mString) : std::string();
}

bool VXXMLNode::hasName(const char* name) const
{
    return mName && mName == gStringTable.findEntry(name);
}

size_t VXXMLNode::getChildCount() const
{
    return mChildren ? mChildren->mMap.size() : 0;
}

VXXMLNodePtr VXXMLNode::getFirstChild() const
{
    return mChildren ? mChildren->mHead : VXXMLNodePtr();
}

bool VXXMLNode::getChild(const char* name, VXXMLNodePtr& node, bool useDefaultIfMissing)
{
    const VXStringTableEntry* entry = gStringTable.findEntry(name);
    if (entry && mChildren)
    {
        auto it = mChildren->mMap.find(entry);
        if (it != mChildren->mMap.end())
        {
            node = it->second;
            return true;
        }
    }
    if (useDefaultIfMissing && mDefault)
    {
        return mDefault->getChild(name, node, false);
    }
    node = nullptr;
    return false;
}

void VXXMLNode::getChildren(const char* name, VXXMLNodeList& children, bool useDefaultIfMissing) const
{
    const VXStringTableEntry* entry = gStringTable.findEntry(name);
    if (entry && mChildren)
    {
        auto range = mChildren->mMap.equal_range(entry);
        for (auto it = range.first; it != range.second; ++it)
        {
            children.emplace(entry->mString, it->second);
        }
    }
    if (children.empty() && useDefaultIfMissing && mDefault)
    {
        mDefault->getChildren(name, children, false);
    }
}

bool VXXMLNode::getAttribute(const char* name, VXXMLNodePtr& node, bool useDefaultIfMissing)
{
    const VXStringTableEntry* entry = gStringTable.findEntry(name);
    if (entry)
    {
        auto it = mAttributes.find(entry);
        if (it != mAttributes.end())
        {
            node = it->second;
            return true;
        }
    }
    if (useDefaultIfMissing && mDefault)
    {
        return mDefault->getAttribute(name, node, false);
    }
    return false;
}

bool VXXMLNode::hasAttribute(const char* name)
{
    VXXMLNodePtr node;
    return getAttribute(name, node, true);
}

bool VXXMLNode::getAttributeString(const char* name, std::string& value)
{
    VXXMLNodePtr node;
    if (!getAttribute(name, node, true))
    {
        return false;
    }
    value = node->mValue;
    return true;
}

// --- Text ------------------------------------------------------------------------------------------------

namespace
{
using vxxmlnode::isLineSpace;

std::string trimmedWithoutReturns(const std::string& value)
{
    size_t begin = 0;
    size_t end = value.size();
    while (begin < end && isLineSpace(value[begin]))
    {
        ++begin;
    }
    while (end > begin && isLineSpace(value[end - 1]))
    {
        --end;
    }
    return vx_remove_carriage_returns(value.substr(begin, end - begin));
}
} // namespace

std::string VXXMLNode::getTextContents() const
{
    size_t pos = 0;
    while (pos < mValue.size() && isLineSpace(mValue[pos]))
    {
        ++pos;
    }
    if (pos >= mValue.size() || mValue[pos] != '"')
    {
        return trimmedWithoutReturns(mValue);
    }

    // A sequence of quoted strings, one per line of the result.
    std::string result;
    int strings = 0;
    while (pos < mValue.size())
    {
        std::string piece;
        size_t i = pos + 1;
        bool closed = false;
        while (i < mValue.size())
        {
            const char c = mValue[i];
            if (c == '\\')
            {
                if (i + 1 < mValue.size())
                {
                    piece += mValue[i + 1];
                }
                i += 2;
                continue;
            }
            if (c == '"')
            {
                closed = true;
                break;
            }
            piece += c;
            ++i;
        }
        if (!closed)
        {
            return result;
        }
        result += piece;
        result += '\n';
        ++strings;
        pos = mValue.find('"', i + 1);
        if (pos == std::string::npos)
        {
            break;
        }
    }
    if (strings == 1)
    {
        result.pop_back();
    }
    return result;
}

std::string VXXMLNode::getSanitizedValue() const
{
    return mIsAttribute ? mValue : getTextContents();
}

std::string VXXMLNode::getTrimmedValue() const
{
    return trimmedWithoutReturns(mValue);
}

// --- Defaults --------------------------------------------------------------------------------------------

void VXXMLNode::setDefault(const VXXMLNodePtr& defaultNode)
{
    mDefault = defaultNode;
}

void VXXMLNode::findDefault(VXXMLNode* defaultsNode)
{
    mDefault = nullptr;
    if (!defaultsNode)
    {
        return;
    }
    auto search = [this](const VXXMLNode* parent, bool& anyNamed) -> VXXMLNode*
    {
        for (VXXMLNode* child = parent->mChildren ? parent->mChildren->mHead.get() : nullptr; child;
             child = child->mNext.get())
        {
            if (child->mName == mName)
            {
                anyNamed = true;
                if (child->mVersionMajor == mVersionMajor && child->mVersionMinor == mVersionMinor)
                {
                    return child;
                }
            }
        }
        return nullptr;
    };
    bool anyNamed = false;
    VXXMLNode* found = search(defaultsNode, anyNamed);
    if (!anyNamed && defaultsNode->mDefault)
    {
        found = search(defaultsNode->mDefault.get(), anyNamed);
    }
    mDefault = found;
}

void VXXMLNode::updateDefault()
{
    if (mParent && mParent->mDefault)
    {
        mDefault = nullptr;
        findDefault(mParent->mDefault.get());
    }
    for (VXXMLNode* child = mChildren ? mChildren->mHead.get() : nullptr; child; child = child->mNext.get())
    {
        child->updateDefault();
    }
}

bool VXXMLNode::isFullyDefault() const
{
    if (mDefault.isNull() || mValue != mDefault->mValue || mIsAttribute != mDefault->mIsAttribute)
    {
        return false;
    }
    if (!mIsAttribute)
    {
        if (mType != mDefault->mType || mEncoding != mDefault->mEncoding || mPrecision != mDefault->mPrecision ||
            mLength != mDefault->mLength)
        {
            return false;
        }
        for (VXXMLNode* child = mChildren ? mChildren->mHead.get() : nullptr; child; child = child->mNext.get())
        {
            if (!child->isFullyDefault())
            {
                return false;
            }
        }
    }
    return true;
}

// --- Parsing ---------------------------------------------------------------------------------------------

struct VXXMLNodeParse
{
    static void abort(VXXMLParseContext* context, const std::string& reason)
    {
        if (context->mAbortReason.empty())
        {
            context->mAbortReason = reason;
            XML_StopParser(context->mExpat, XML_FALSE);
        }
    }

    static void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        VXXMLParseContext* context = static_cast<VXXMLParseContext*>(userData);
        if (!context->mAbortReason.empty())
        {
            return;
        }
        if (++context->mDepth > VXXMLNode::kMaxDepth)
        {
            abort(context, vx_format("elements nested deeper than %d levels", VXXMLNode::kMaxDepth));
            return;
        }
        VXXMLNode* current = context->mCurrent;
        const int32_t line = static_cast<int32_t>(XML_GetCurrentLineNumber(context->mExpat));
        VXXMLNodePtr node = new VXXMLNode(name, false);
        node->mParser = context;
        node->mLineNumber = line;
        ++context->mNodes;

        for (int i = 0; attributes[i]; i += 2)
        {
            const char* attrName = attributes[i];
            const char* attrValue = attributes[i + 1];
            decorate(*node, attrName, attrValue);

            if (++context->mNodes > VXXMLNode::kMaxNodes)
            {
                abort(context, vx_format("more than %u nodes", VXXMLNode::kMaxNodes));
                return;
            }
            VXXMLNodePtr attribute;
            auto existing = node->mAttributes.find(gStringTable.findEntry(attrName));
            if (existing != node->mAttributes.end())
            {
                attribute = existing->second;
            }
            else
            {
                attribute = new VXXMLNode(attrName, true);
                attribute->mLineNumber = line;
            }
            if (attribute->mType == VXXMLNode::TYPE_CONTAINER)
            {
                attribute->mType = VXXMLNode::TYPE_UNTYPED;
            }
            attribute->mValue = attrValue;
            node->addChild(attribute);
        }
        if (context->mNodes > VXXMLNode::kMaxNodes)
        {
            abort(context, vx_format("more than %u nodes", VXXMLNode::kMaxNodes));
            return;
        }
        current->addChild(node);
        context->mCurrent = node.get();
    }

    static void decorate(VXXMLNode& node, const char* name, const char* value)
    {
        if (!std::strcmp(name, "id"))
        {
            node.mID = value;
        }
        else if (!std::strcmp(name, "version"))
        {
            int major = 0;
            int minor = 0;
            if (std::sscanf(value, "%d.%d", &major, &minor) > 0)
            {
                node.mVersionMajor = static_cast<uint32_t>(major);
                node.mVersionMinor = static_cast<uint32_t>(minor);
            }
        }
        else if (!std::strcmp(name, "size") || !std::strcmp(name, "length"))
        {
            int length = 0;
            if (std::sscanf(value, "%d", &length) == 1)
            {
                node.mLength = static_cast<uint32_t>(length);
            }
        }
        else if (!std::strcmp(name, "precision"))
        {
            int precision = 0;
            if (std::sscanf(value, "%d", &precision) == 1)
            {
                node.mPrecision = static_cast<uint32_t>(precision);
            }
        }
        else if (!std::strcmp(name, "type"))
        {
            static const std::pair<const char*, VXXMLNode::ValueType> kTypes[] = {
                {"boolean", VXXMLNode::TYPE_BOOLEAN}, {"integer", VXXMLNode::TYPE_INTEGER},
                {"float", VXXMLNode::TYPE_FLOAT},     {"string", VXXMLNode::TYPE_STRING},
                {"uuid", VXXMLNode::TYPE_UUID},       {"noderef", VXXMLNode::TYPE_NODEREF},
            };
            for (const auto& [word, type] : kTypes)
            {
                if (!std::strcmp(value, word))
                {
                    node.mType = type;
                }
            }
        }
        else if (!std::strcmp(name, "encoding"))
        {
            if (!std::strcmp(value, "decimal"))
            {
                node.mEncoding = VXXMLNode::ENCODING_DECIMAL;
            }
            else if (!std::strcmp(value, "hex"))
            {
                node.mEncoding = VXXMLNode::ENCODING_HEX;
            }
        }
    }

    static void XMLCALL endElement(void* userData, const XML_Char*)
    {
        VXXMLParseContext* context = static_cast<VXXMLParseContext*>(userData);
        if (!context->mAbortReason.empty())
        {
            return;
        }
        --context->mDepth;
        context->mCurrent = context->mCurrent->mParent;
    }

    static void XMLCALL characterData(void* userData, const XML_Char* text, int length)
    {
        VXXMLParseContext* context = static_cast<VXXMLParseContext*>(userData);
        if (!context->mAbortReason.empty() || length <= 0)
        {
            return;
        }
        VXXMLNode* node = context->mCurrent;
        // A lone double quote is left alone: expat hands each "&quot;" over as such a piece, and unescaping it
        // would drop every quote of a text this tree wrote itself.
        if (VXXMLNode::sStripEscapedStrings && length >= 2 && text[0] == '"' && text[length - 1] == '"')
        {
            for (int i = 1; i < length - 1; ++i)
            {
                const char c = text[i];
                if (c == '\\' && (text[i + 1] == '\\' || text[i + 1] == '"'))
                {
                    node->mValue += text[i + 1];
                    ++i;
                }
                else
                {
                    node->mValue += c;
                }
            }
        }
        else
        {
            node->mValue.append(text, static_cast<size_t>(length));
        }
        if (node->mType == VXXMLNode::TYPE_CONTAINER)
        {
            node->mType = VXXMLNode::TYPE_UNTYPED;
        }
    }
};

bool VXXMLNode::parseBuffer(const char* buffer, uint32_t length, VXXMLNodePtr& node, VXXMLNode* defaultsTree)
{
    return parseBufferFrom(buffer, length, node, defaultsTree, std::string());
}

bool VXXMLNode::parseBufferFrom(const char* buffer, uint32_t length, VXXMLNodePtr& node, VXXMLNode* defaultsTree,
                                const std::string& source)
{
    const std::string where = source.empty() ? std::string() : " in " + source;
    if (length > 0x7fffffffu)
    {
        VX_WARNS() << "Error parsing xml error code: buffer of " << length << " bytes is too large" << where << VX_ENDL;
        return false;
    }
    VXXMLParseContext context;
    context.mExpat = XML_ParserCreate(nullptr);
    if (!context.mExpat)
    {
        VX_WARNS() << "Error parsing xml: no parser could be created" << where << VX_ENDL;
        return false;
    }
    XML_SetElementHandler(context.mExpat, VXXMLNodeParse::startElement, VXXMLNodeParse::endElement);
    XML_SetCharacterDataHandler(context.mExpat, VXXMLNodeParse::characterData);

    VXXMLNodePtr pseudoRoot = new VXXMLNode("XML", false);
    pseudoRoot->mParser = &context;
    context.mCurrent = pseudoRoot.get();
    XML_SetUserData(context.mExpat, &context);

    const XML_Status status = XML_Parse(context.mExpat, buffer, static_cast<int>(length), true);
    if (status != XML_STATUS_OK)
    {
        const std::string message = context.mAbortReason.empty()
                                        ? std::string(XML_ErrorString(XML_GetErrorCode(context.mExpat)))
                                        : context.mAbortReason;
        VX_WARNS() << "Error parsing xml error code: " << message << " on line "
                   << XML_GetCurrentLineNumber(context.mExpat) << ", column "
                   << XML_GetCurrentColumnNumber(context.mExpat) << where << VX_ENDL;
        XML_ParserFree(context.mExpat);
        return false;
    }
    XML_ParserFree(context.mExpat);

    if (pseudoRoot->getChildCount() != 1)
    {
        VX_WARNS() << "Parse failure - wrong number of top-level nodes xml." << where << VX_ENDL;
        node = nullptr;
        return false;
    }
    VXXMLNodePtr root = pseudoRoot->getFirstChild();
    root->setDefault(defaultsTree);
    root->updateDefault();
    node = root;
    pseudoRoot = nullptr;
    return true;
}

bool VXXMLNode::parseFile(const std::string& filename, VXXMLNodePtr& node, VXXMLNode* defaultsTree)
{
    std::error_code ec;
    const std::string contents = VXFile::readAll(filename, ec);
    if (contents.empty())
    {
        VX_WARNS("XMLNode") << "no XML file: " << filename << VX_ENDL;
        node = nullptr;
        return false;
    }
    if (!parseBufferFrom(contents.data(), static_cast<uint32_t>(std::min<size_t>(contents.size(), 0xffffffffu)), node,
                         defaultsTree, filename))
    {
        node = nullptr;
        return false;
    }
    return true;
}

// --- Writing ---------------------------------------------------------------------------------------------

namespace
{
// An attribute value as written: escaped, and with its tabs and line ends as character references, which an XML
// reader keeps (it turns literal ones into blanks), so the value reads back as it was.
std::string attributeValueText(const std::string& value)
{
    const std::string escaped = VXXMLNode::escapeXML(value);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped)
    {
        switch (c)
        {
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

std::string VXXMLNode::escapeXML(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
            {
                out += '?';
            }
            else
            {
                out += c;
            }
        }
    }
    return out;
}

void VXXMLNode::writeHeaderToFile(FILE* file)
{
    std::fputs("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n", file);
}

void VXXMLNode::writeToOstream(std::ostream& out, const std::string& indent, bool useTypeDecorations) const
{
    if (isFullyDefault())
    {
        return;
    }
    // The start tag is built first so that its last line feed can give way to ">" or " />".
    std::string tag = indent + "<" + getName() + "\n";
    auto attributeLine = [&](const std::string& name, const std::string& value)
    { tag += indent + " " + name + "=\"" + value + "\"\n"; };
    const bool isTyped = mType >= TYPE_BOOLEAN && mType <= TYPE_NODEREF;

    if (useTypeDecorations)
    {
        if (!mID.empty())
        {
            attributeLine("id", attributeValueText(mID));
        }
        static const char* const kTypeWords[] = {"", "", "boolean", "integer", "float", "string", "uuid", "noderef"};
        if (isTyped && !(mDefault && mDefault->mType == mType))
        {
            attributeLine("type", kTypeWords[mType]);
        }
        if ((mEncoding == ENCODING_DECIMAL || mEncoding == ENCODING_HEX) &&
            !(mDefault && mDefault->mEncoding == mEncoding))
        {
            attributeLine("encoding", mEncoding == ENCODING_DECIMAL ? "decimal" : "hex");
        }
        if ((mType == TYPE_INTEGER || mType == TYPE_FLOAT) && !(mDefault && mDefault->mPrecision == mPrecision))
        {
            attributeLine("precision", std::to_string(mPrecision));
        }
        if (mVersionMajor > 0 || mVersionMinor > 0)
        {
            attributeLine("version", std::to_string(mVersionMajor) + "." + std::to_string(mVersionMinor));
        }
        if (mLength > 0 && !(mDefault && mDefault->mLength == mLength))
        {
            attributeLine("length", std::to_string(mLength));
        }
    }

    for (const auto& [name, attribute] : mAttributes)
    {
        if (attribute->mDefault && attribute->mDefault->mValue == attribute->mValue)
        {
            continue;
        }
        const std::string attrName = attribute->getName();
        if (useTypeDecorations && (attrName == "id" || attrName == "type" || attrName == "encoding" ||
                                   attrName == "precision" || attrName == "version" || attrName == "length"))
        {
            continue;
        }
        attributeLine(attrName, attributeValueText(attribute->mValue));
    }
    tag.pop_back();
    out << tag;

    if (mChildren || !mValue.empty())
    {
        out << ">\n";
        const std::string childIndent = indent + "    ";
        for (VXXMLNode* child = mChildren ? mChildren->mHead.get() : nullptr; child; child = child->mNext.get())
        {
            child->writeToOstream(out, childIndent, useTypeDecorations);
        }
        if (!mValue.empty())
        {
            out << childIndent << escapeXML(getTextContents()) << "\n";
        }
        out << indent << "</" << getName() << ">\n";
    }
    else
    {
        out << " />\n";
    }
}

void VXXMLNode::writeToFile(FILE* file, const std::string& indent, bool useTypeDecorations) const
{
    if (isFullyDefault())
    {
        return;
    }
    std::ostringstream out;
    writeToOstream(out, indent, useTypeDecorations);
    const std::string text = out.str();
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size())
    {
        VX_WARNS() << "Short write" << VX_ENDL;
    }
}

bool VXXMLNode::saveToFile(const std::string& path) const
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n";
    writeToOstream(out, std::string(), true);
    std::error_code ec;
    if (!VXFile::writeAll(path, out.str(), ec))
    {
        VX_WARNS("XMLNode") << "Could not write XML file " << path << ": " << ec.message() << VX_ENDL;
        return false;
    }
    return true;
}
