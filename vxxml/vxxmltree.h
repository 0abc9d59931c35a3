// Read-only XML trees for data files read once and walked, with interned attribute and element names.
#pragma once

#include "vxxmlparser.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VXColor4;
class VXColor4U;
class VXQuaternion;
class VXUUID;
class VXVector3;
class VXVector3d;
class VXXmlTree;

// Hands out one stable handle per distinct text: two texts are equal exactly when their handles are.
// Handles stay valid until clear().
class VXInternedStringTable
{
public:
    typedef const std::string* Handle;

    // 0 means 256; other counts are rounded to the nearest power of two.
    explicit VXInternedStringTable(uint32_t requestedBuckets);

    Handle insert(const std::string& text);
    // Never adds; null when the text is absent.
    Handle find(const std::string& text) const;
    void clear();

    uint32_t getBucketCount() const { return static_cast<uint32_t>(mBuckets.size()); }
    size_t size() const;
    static uint32_t hash(const std::string& text);

private:
    std::vector<std::set<std::string>> mBuckets;
};

class VXXmlTreeNode
{
public:
    typedef VXInternedStringTable::Handle Handle;

    VXXmlTreeNode(const std::string& name, VXXmlTreeNode* parent, VXXmlTree* tree);
    virtual ~VXXmlTreeNode();
    VXXmlTreeNode(const VXXmlTreeNode&) = delete;
    VXXmlTreeNode& operator=(const VXXmlTreeNode&) = delete;

    // Each getter leaves value unchanged and returns false for a missing attribute, a failed conversion or
    // a value outside the type's range. Asking by name adds the name to the shared attribute table.
    virtual bool getAttributeBOOL(const std::string& name, bool& value);
    virtual bool getAttributeU8(const std::string& name, uint8_t& value);
    virtual bool getAttributeS8(const std::string& name, int8_t& value);
    virtual bool getAttributeU16(const std::string& name, uint16_t& value);
    virtual bool getAttributeS16(const std::string& name, int16_t& value);
    virtual bool getAttributeU32(const std::string& name, uint32_t& value);
    virtual bool getAttributeS32(const std::string& name, int32_t& value);
    virtual bool getAttributeF32(const std::string& name, float& value);
    virtual bool getAttributeF64(const std::string& name, double& value);
    // A colour name or a list of numbers on either scale.
    virtual bool getAttributeColor(const std::string& name, VXColor4& value);
    virtual bool getAttributeColor4(const std::string& name, VXColor4& value);
    virtual bool getAttributeColor4U(const std::string& name, VXColor4U& value);
    virtual bool getAttributeVector3(const std::string& name, VXVector3& value);
    virtual bool getAttributeVector3d(const std::string& name, VXVector3d& value);
    // Normalised.
    virtual bool getAttributeQuat(const std::string& name, VXQuaternion& value);
    virtual bool getAttributeUUID(const std::string& name, VXUUID& value);
    virtual bool getAttributeString(const std::string& name, std::string& value);

    // Forms taking a handle obtained once from VXXmlTree::sAttributeNameTable.
    bool getAttributeBOOL(Handle name, bool& value);
    bool getAttributeColor4U(Handle name, VXColor4U& value);
    bool getAttributeF32(Handle name, float& value);
    bool getAttributeS32(Handle name, int32_t& value);
    bool getAttributeString(Handle name, std::string& value);
    bool getAttributeU32(Handle name, uint32_t& value);
    bool getAttributeUUID(Handle name, VXUUID& value);
    bool getAttributeVector3(Handle name, VXVector3& value);

    bool hasAttribute(const std::string& name);

    VXXmlTreeNode* getFirstChild();
    VXXmlTreeNode* getNextChild();
    // Children of one name come in document order; an unknown name adds nothing to the tree's table.
    VXXmlTreeNode* getChildByName(const std::string& name);
    VXXmlTreeNode* getNextNamedChild();

    const std::string& getName() const { return mName; }
    const std::string& getContents() const { return mContents; }
    VXXmlTreeNode* getParent() const { return mParent; }
    size_t getChildCount() const { return mChildren.size(); }

private:
    friend class VXXmlTreeParser;
    typedef std::multimap<Handle, VXXmlTreeNode*> child_map_t;

    const std::string* findAttribute(Handle name) const;
    void addAttribute(const std::string& name, const std::string& value);
    void appendContents(const char* text, int length) { mContents.append(text, static_cast<size_t>(length)); }
    void addChild(VXXmlTreeNode* child);

    std::map<Handle, std::unique_ptr<std::string>> mAttributes;
    std::string mName;
    std::string mContents;
    std::vector<std::unique_ptr<VXXmlTreeNode>> mChildren;
    size_t mChildCursor = 0;
    child_map_t mChildrenByName;
    child_map_t::iterator mNamedCursor;
    child_map_t::iterator mNamedEnd;
    VXXmlTreeNode* mParent;
    VXXmlTree* mTree;
};

class VXXmlTree
{
public:
    VXXmlTree();
    virtual ~VXXmlTree();
    VXXmlTree(const VXXmlTree&) = delete;
    VXXmlTree& operator=(const VXXmlTree&) = delete;

    // Each parse replaces the previous root. On failure the root holds what was built before the error
    // (null when nothing was), and a warning gives the line and the parser's message.
    virtual bool parseFile(const std::string& path, bool keepContents = true);
    virtual bool parseString(const std::string& xml, bool keepContents = true);

    VXXmlTreeNode* getRoot() const { return mRoot.get(); }
    VXInternedStringTable& getNodeNameTable() { return mNodeNameTable; }

    // Attribute names of every tree; never cleared, so handles stay valid for the whole program.
    static VXInternedStringTable sAttributeNameTable;

    // Elements nested deeper than this stop the parse (the walk and clean-up of a tree recurse).
    static constexpr int kMaxDepth = 1024;

private:
    friend class VXXmlTreeNode;
    std::unique_ptr<VXXmlTreeNode> mRoot;
    VXInternedStringTable mNodeNameTable;
};

// Builds a VXXmlTree from parser events.
class VXXmlTreeParser : public VXXmlParser
{
public:
    VXXmlTreeParser(VXXmlTree* tree, bool keepContents);
    ~VXXmlTreeParser() override;

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void characterData(const char* text, int length) override;

    virtual VXXmlTreeNode* createXmlTreeNode(const std::string& name, VXXmlTreeNode* parent);

    // Hands over the root built so far (also after a failure).
    std::unique_ptr<VXXmlTreeNode> takeRoot() { return std::move(mRoot); }

private:
    VXXmlTree* mTree;
    std::unique_ptr<VXXmlTreeNode> mRoot;
    VXXmlTreeNode* mCurrent = nullptr;
    bool mKeepContents;
    int mDepth = 0;
};
