// Read-only XML trees for data files read once and walked, with interned attribute and element names.
#include "vxxmltree.h"

#include "v3dmath.h"
#include "v3math.h"
#include "v4color.h"
#include "v4coloru.h"
#include "vxerror.h"
#include "vxquaternion.h"
#include "vxstring.h"
#include "vxstringtable.h"
#include "vxuuid.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

// --- VXInternedStringTable -------------------------------------------------------------------------------

VXInternedStringTable::VXInternedStringTable(uint32_t requestedBuckets)
    : mBuckets(static_cast<size_t>(
          VXStringTable::roundBucketCount(requestedBuckets == 0 ? 256 : static_cast<int32_t>(requestedBuckets))))
{
}

uint32_t VXInternedStringTable::hash(const std::string& text)
{
    uint32_t h = 0;
    for (char c : text)
    {
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h;
}

VXInternedStringTable::Handle VXInternedStringTable::insert(const std::string& text)
{
    auto& bucket = mBuckets[hash(text) & (mBuckets.size() - 1)];
    return &*bucket.insert(text).first;
}

VXInternedStringTable::Handle VXInternedStringTable::find(const std::string& text) const
{
    const auto& bucket = mBuckets[hash(text) & (mBuckets.size() - 1)];
    auto it = bucket.find(text);
    return it == bucket.end() ? nullptr : &*it;
}

void VXInternedStringTable::clear()
{
    for (auto& bucket : mBuckets)
    {
        bucket.clear();
    }
}

size_t VXInternedStringTable::size() const
{
    size_t count = 0;
    for (const auto& bucket : mBuckets)
    {
        count += bucket.size();
    }
    return count;
}

// --- Conversions -----------------------------------------------------------------------------------------

namespace
{
// Through a wider type, so a minus sign or a value past 32 bits is refused instead of wrapping.
bool convertToU32(std::string text, uint32_t& value)
{
    VXStringUtil::trim(text);
    if (text.empty())
    {
        return false;
    }
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int64_t wide = 0;
    stream >> wide;
    if (stream.fail() || wide < 0 || wide > std::numeric_limits<uint32_t>::max())
    {
        return false;
    }
    value = static_cast<uint32_t>(wide);
    return true;
}

template <typename T>
bool convertInRange(const std::string* text, T& value)
{
    int32_t wide = 0;
    if (!text || !VXStringUtil::convertToNumber(*text, wide) || wide < std::numeric_limits<T>::min() ||
        wide > std::numeric_limits<T>::max())
    {
        return false;
    }
    value = static_cast<T>(wide);
    return true;
}
} // namespace

// --- VXXmlTreeNode ---------------------------------------------------------------------------------------

VXXmlTreeNode::VXXmlTreeNode(const std::string& name, VXXmlTreeNode* parent, VXXmlTree* tree)
    : mName(name), mParent(parent), mTree(tree)
{
    mNamedCursor = mChildrenByName.end();
    mNamedEnd = mChildrenByName.end();
}

VXXmlTreeNode::~VXXmlTreeNode() = default;

const std::string* VXXmlTreeNode::findAttribute(Handle name) const
{
    auto it = mAttributes.find(name);
    return it == mAttributes.end() ? nullptr : it->second.get();
}

void VXXmlTreeNode::addAttribute(const std::string& name, const std::string& value)
{
    mAttributes[VXXmlTree::sAttributeNameTable.insert(name)] = std::make_unique<std::string>(value);
}

void VXXmlTreeNode::addChild(VXXmlTreeNode* child)
{
    mChildren.emplace_back(child);
    mChildrenByName.emplace(mTree->mNodeNameTable.insert(child->mName), child);
    child->mParent = this;
}

bool VXXmlTreeNode::getAttributeBOOL(const std::string& name, bool& value)
{
    return getAttributeBOOL(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeU8(const std::string& name, uint8_t& value)
{
    return convertInRange(findAttribute(VXXmlTree::sAttributeNameTable.insert(name)), value);
}

bool VXXmlTreeNode::getAttributeS8(const std::string& name, int8_t& value)
{
    return convertInRange(findAttribute(VXXmlTree::sAttributeNameTable.insert(name)), value);
}

bool VXXmlTreeNode::getAttributeU16(const std::string& name, uint16_t& value)
{
    return convertInRange(findAttribute(VXXmlTree::sAttributeNameTable.insert(name)), value);
}

bool VXXmlTreeNode::getAttributeS16(const std::string& name, int16_t& value)
{
    return convertInRange(findAttribute(VXXmlTree::sAttributeNameTable.insert(name)), value);
}

bool VXXmlTreeNode::getAttributeU32(const std::string& name, uint32_t& value)
{
    return getAttributeU32(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeS32(const std::string& name, int32_t& value)
{
    return getAttributeS32(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeF32(const std::string& name, float& value)
{
    return getAttributeF32(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeF64(const std::string& name, double& value)
{
    const std::string* text = findAttribute(VXXmlTree::sAttributeNameTable.insert(name));
    return text && VXStringUtil::convertToNumber(*text, value);
}

bool VXXmlTreeNode::getAttributeColor(const std::string& name, VXColor4& value)
{
    const std::string* text = findAttribute(VXXmlTree::sAttributeNameTable.insert(name));
    return text && VXColor4::parseColor(*text, &value);
}

bool VXXmlTreeNode::getAttributeColor4(const std::string& name, VXColor4& value)
{
    const std::string* text = findAttribute(VXXmlTree::sAttributeNameTable.insert(name));
    return text && VXColor4::parseColor4(*text, &value);
}

bool VXXmlTreeNode::getAttributeColor4U(const std::string& name, VXColor4U& value)
{
    return getAttributeColor4U(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeVector3(const std::string& name, VXVector3& value)
{
    return getAttributeVector3(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeVector3d(const std::string& name, VXVector3d& value)
{
    const std::string* text = findAttribute(VXXmlTree::sAttributeNameTable.insert(name));
    return text && VXVector3d::parseVector3d(*text, &value);
}

bool VXXmlTreeNode::getAttributeQuat(const std::string& name, VXQuaternion& value)
{
    const std::string* text = findAttribute(VXXmlTree::sAttributeNameTable.insert(name));
    return text && VXQuaternion::parseQuat(*text, &value);
}

bool VXXmlTreeNode::getAttributeUUID(const std::string& name, VXUUID& value)
{
    return getAttributeUUID(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeString(const std::string& name, std::string& value)
{
    return getAttributeString(VXXmlTree::sAttributeNameTable.insert(name), value);
}

bool VXXmlTreeNode::getAttributeBOOL(Handle name, bool& value)
{
    const std::string* text = findAttribute(name);
    return text && VXStringUtil::convertToBOOL(*text, value);
}

bool VXXmlTreeNode::getAttributeColor4U(Handle name, VXColor4U& value)
{
    const std::string* text = findAttribute(name);
    return text && VXColor4U::parseColor4U(*text, &value);
}

bool VXXmlTreeNode::getAttributeF32(Handle name, float& value)
{
    const std::string* text = findAttribute(name);
    double wide = 0.0;
    constexpr double kLimit = std::numeric_limits<float>::max();
    // Written as a positive test so that NaN fails it.
    if (!text || !VXStringUtil::convertToNumber(*text, wide) || !(wide >= -kLimit && wide <= kLimit))
    {
        return false;
    }
    value = static_cast<float>(wide);
    return true;
}

bool VXXmlTreeNode::getAttributeS32(Handle name, int32_t& value)
{
    const std::string* text = findAttribute(name);
    return text && VXStringUtil::convertToNumber(*text, value);
}

bool VXXmlTreeNode::getAttributeString(Handle name, std::string& value)
{
    const std::string* text = findAttribute(name);
    if (!text)
    {
        return false;
    }
    value = *text;
    return true;
}

bool VXXmlTreeNode::getAttributeU32(Handle name, uint32_t& value)
{
    const std::string* text = findAttribute(name);
    return text && convertToU32(*text, value);
}

bool VXXmlTreeNode::getAttributeUUID(Handle name, VXUUID& value)
{
    const std::string* text = findAttribute(name);
    return text && VXUUID::parseUUID(*text, &value);
}

bool VXXmlTreeNode::getAttributeVector3(Handle name, VXVector3& value)
{
    const std::string* text = findAttribute(name);
    return text && VXVector3::parseVector3(*text, &value);
}

bool VXXmlTreeNode::hasAttribute(const std::string& name)
{
    return findAttribute(VXXmlTree::sAttributeNameTable.insert(name)) != nullptr;
}

VXXmlTreeNode* VXXmlTreeNode::getFirstChild()
{
    mChildCursor = 0;
    return getNextChild();
}

VXXmlTreeNode* VXXmlTreeNode::getNextChild()
{
    if (mChildCursor >= mChildren.size())
    {
        return nullptr;
    }
    return mChildren[mChildCursor++].get();
}

VXXmlTreeNode* VXXmlTreeNode::getChildByName(const std::string& name)
{
    Handle handle = mTree ? mTree->mNodeNameTable.find(name) : nullptr;
    if (handle)
    {
        auto range = mChildrenByName.equal_range(handle);
        mNamedCursor = range.first;
        mNamedEnd = range.second;
    }
    else
    {
        mNamedCursor = mNamedEnd = mChildrenByName.end();
    }
    return getNextNamedChild();
}

VXXmlTreeNode* VXXmlTreeNode::getNextNamedChild()
{
    if (mNamedCursor == mNamedEnd)
    {
        return nullptr;
    }
    return (mNamedCursor++)->second;
}

// --- VXXmlTree -------------------------------------------------------------------------------------------

VXInternedStringTable VXXmlTree::sAttributeNameTable(1024);

VXXmlTree::VXXmlTree() : mNodeNameTable(512) {}

// The nodes go first: their name maps hold handles of the tree's table.
VXXmlTree::~VXXmlTree()
{
    mRoot.reset();
    mNodeNameTable.clear();
}

bool VXXmlTree::parseFile(const std::string& path, bool keepContents)
{
    mRoot.reset();
    VXXmlTreeParser parser(this, keepContents);
    const bool success = parser.parseFile(path);
    mRoot = parser.takeRoot();
    if (!success)
    {
        VX_WARNS("XML") << "VXXmlTree parse failed.  Line " << parser.getCurrentLineNumber() << ": "
                        << parser.getErrorString() << " (" << path << ")" << VX_ENDL;
    }
    return success;
}

bool VXXmlTree::parseString(const std::string& xml, bool keepContents)
{
    mRoot.reset();
    VXXmlTreeParser parser(this, keepContents);
    bool success = false;
    if (xml.size() >= static_cast<size_t>(VXXmlParser::kMaxFileSize))
    {
        VX_WARNS("XML") << "VXXmlTree parse failed: text of " << xml.size() << " bytes is too large" << VX_ENDL;
        return false;
    }
    success = parser.parse(xml.data(), static_cast<int>(xml.size()), true) != 0;
    mRoot = parser.takeRoot();
    if (!success)
    {
        VX_WARNS("XML") << "VXXmlTree parse failed.  Line " << parser.getCurrentLineNumber() << ": "
                        << parser.getErrorString() << VX_ENDL;
    }
    return success;
}

// --- VXXmlTreeParser -------------------------------------------------------------------------------------

VXXmlTreeParser::VXXmlTreeParser(VXXmlTree* tree, bool keepContents) : mTree(tree), mKeepContents(keepContents) {}

VXXmlTreeParser::~VXXmlTreeParser() = default;

VXXmlTreeNode* VXXmlTreeParser::createXmlTreeNode(const std::string& name, VXXmlTreeNode* parent)
{
    return new VXXmlTreeNode(name, parent, mTree);
}

void VXXmlTreeParser::startElement(const char* name, const char** attributes)
{
    if (++mDepth > VXXmlTree::kMaxDepth)
    {
        abortParse(vx_format("Elements nested deeper than %d levels", VXXmlTree::kMaxDepth));
        return;
    }
    std::unique_ptr<VXXmlTreeNode> node(createXmlTreeNode(name, mCurrent));
    for (int i = 0; attributes && attributes[i]; i += 2)
    {
        node->addAttribute(attributes[i], attributes[i + 1]);
    }
    VXXmlTreeNode* raw = node.get();
    if (mCurrent)
    {
        mCurrent->addChild(node.release());
    }
    else
    {
        mRoot = std::move(node);
    }
    mCurrent = raw;
}

void VXXmlTreeParser::endElement(const char*)
{
    --mDepth;
    if (!mCurrent)
    {
        return;
    }
    std::string& contents = mCurrent->mContents;
    if (!contents.empty())
    {
        VXStringUtil::trim(contents);
        contents = vx_remove_carriage_returns(contents);
    }
    mCurrent = mCurrent->mParent;
}

void VXXmlTreeParser::characterData(const char* text, int length)
{
    if (mKeepContents && mCurrent)
    {
        mCurrent->appendContents(text, length);
    }
}
