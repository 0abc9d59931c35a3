// Reference-counted XML element trees with interned names, type decorations, defaults and one writing layout.
#pragma once

#include "vxpointer.h"
#include "vxrefcount.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class VXSD;
class VXStringTableEntry;
struct VXXMLParseContext;
class VXXMLNode;
typedef VXPointer<VXXMLNode> VXXMLNodePtr;
// Element children by name text (byte-wise order); equal names keep insertion order.
typedef std::multimap<std::string, VXXMLNodePtr> VXXMLNodeList;

// Element children of one node: by name entry for lookups, and as a linked list for document order.
class VXXMLChildren : public VXThreadSafeRefCount
{
public:
    typedef std::multimap<const VXStringTableEntry*, VXXMLNodePtr> child_map_t;
    child_map_t mMap;
    VXXMLNodePtr mHead;
    VXXMLNodePtr mTail;
};
typedef VXPointer<VXXMLChildren> VXXMLChildrenPtr;

class VXXMLNode : public VXThreadSafeRefCount
{
public:
    enum ValueType
    {
        TYPE_CONTAINER = 0,
        TYPE_UNTYPED = 1,
        TYPE_BOOLEAN = 2,
        TYPE_INTEGER = 3,
        TYPE_FLOAT = 4,
        TYPE_STRING = 5,
        TYPE_UUID = 6,
        TYPE_NODEREF = 7,
    };

    enum Encoding
    {
        ENCODING_DEFAULT = 0,
        ENCODING_DECIMAL = 1,
        ENCODING_HEX = 2,
    };

    struct NameLess
    {
        bool operator()(const VXStringTableEntry* lhs, const VXStringTableEntry* rhs) const;
    };
    typedef std::map<const VXStringTableEntry*, VXXMLNodePtr, NameLess> attribute_map_t;

    VXXMLNode();
    VXXMLNode(const char* name, bool isAttribute);
    VXXMLNode(const std::string& name, bool isAttribute) : VXXMLNode(name.c_str(), isAttribute) {}
    ~VXXMLNode() override;
    VXXMLNode(const VXXMLNode&) = delete;
    VXXMLNode& operator=(const VXXMLNode&) = delete;

    // --- Structure ---
    virtual VXXMLNodePtr createChild(VXStringTableEntry* name, bool isAttribute);
    virtual VXXMLNodePtr createChild(const char* name, bool isAttribute);
    void addChild(VXXMLNodePtr child);
    bool removeChild(VXXMLNode* child);
    // Interns the name; a node with a parent moves to the end of the parent's children.
    void setName(const std::string& name);
    void setValue(const std::string& value) { mValue = value; }

    // --- Lookups (none adds a name to the string table) ---
    bool getChild(const char* name, VXXMLNodePtr& node, bool useDefaultIfMissing = true);
    void getChildren(const char* name, VXXMLNodeList& children, bool useDefaultIfMissing = true) const;
    bool getAttribute(const char* name, VXXMLNodePtr& node, bool useDefaultIfMissing = true);
    bool hasAttribute(const char* name);
    bool getAttributeString(const char* name, std::string& value);

    VXXMLNodePtr getFirstChild() const;
    VXXMLNodePtr getNextSibling() const { return mNext; }
    VXXMLNodePtr getPrevSibling() const { return mPrev; }
    VXXMLNode* getParent() const { return mParent; }
    int32_t getLineNumber() const { return mLineNumber; }
    bool isNull() const { return mName == nullptr; }
    const std::string& getValue() const { return mValue; }
    // Empty for a node without name.
    std::string getName() const;
    bool hasName(const char* name) const;
    const attribute_map_t& getAttributes() const { return mAttributes; }
    size_t getChildCount() const;

    // --- Text ---
    std::string getTextContents() const;
    std::string getSanitizedValue() const;
    std::string getTrimmedValue() const;

    // --- Defaults ---
    void setDefault(const VXXMLNodePtr& defaultNode);
    void findDefault(VXXMLNode* defaultsNode);
    void updateDefault();
    bool isFullyDefault() const;

    // --- Files and text ---
    // Failures are logged with the file name and line; the output is cleared on any failure.
    static bool parseFile(const std::string& filename, VXXMLNodePtr& node, VXXMLNode* defaultsTree);
    // On malformed XML the output is left as it was.
    static bool parseBuffer(const char* buffer, uint32_t length, VXXMLNodePtr& node, VXXMLNode* defaultsTree);
    static void writeHeaderToFile(FILE* file);
    void writeToFile(FILE* file, const std::string& indent = std::string(), bool useTypeDecorations = true) const;
    void writeToOstream(std::ostream& out, const std::string& indent = std::string(),
                        bool useTypeDecorations = true) const;
    // The header line and this tree as a whole file, written to a temporary file beside the target and
    // renamed over it, so readers never see a half-written file.
    bool saveToFile(const std::string& path) const;
    static std::string escapeXML(const std::string& text);

    // --- Typed values: each reader stores at most expectedLength values and returns the count stored ---
    uint32_t getBoolValue(uint32_t expectedLength, bool* array);
    uint32_t getByteValue(uint32_t expectedLength, uint8_t* array, Encoding encoding = ENCODING_DEFAULT);
    uint32_t getIntValue(uint32_t expectedLength, int32_t* array, Encoding encoding = ENCODING_DEFAULT);
    uint32_t getUnsignedValue(uint32_t expectedLength, uint32_t* array, Encoding encoding = ENCODING_DEFAULT);
    uint32_t getFloatValue(uint32_t expectedLength, float* array, Encoding encoding = ENCODING_DEFAULT);
    uint32_t getDoubleValue(uint32_t expectedLength, double* array, Encoding encoding = ENCODING_DEFAULT);
    uint32_t getStringValue(uint32_t expectedLength, std::string* array);

    bool getAttributeBOOL(const char* name, bool& value);
    bool getAttributeF32(const char* name, float& value);
    bool getAttributeS32(const char* name, int32_t& value);

    void setBoolValue(uint32_t length, const bool* array);
    void setIntValue(uint32_t length, const int32_t* array, Encoding encoding = ENCODING_DEFAULT);
    void setUnsignedValue(uint32_t length, const uint32_t* array, Encoding encoding = ENCODING_DEFAULT);
    void setUnsignedValue(uint32_t length, const uint64_t* array, Encoding encoding = ENCODING_DEFAULT);
    void setFloatValue(uint32_t length, const float* array, Encoding encoding = ENCODING_DEFAULT,
                       uint32_t precision = 0);
    void setDoubleValue(uint32_t length, const double* array, Encoding encoding = ENCODING_DEFAULT,
                        uint32_t precision = 0);
    void setStringValue(uint32_t length, const std::string* array);

    // Return the position after the value read, or null when none could be read.
    static const char* parseInteger(const char* text, uint64_t* value, bool* isNegative, uint32_t precision,
                                    Encoding encoding);
    static const char* parseFloat(const char* text, double* value, uint32_t precision, Encoding encoding);

    // --- Layered UI files and XML-RPC values ---
    // The first path is the base file, the others layers that override texts and attribute values.
    static bool getLayeredXMLNode(VXXMLNodePtr& root, const std::vector<std::string>& paths);
    static bool updateNode(VXXMLNodePtr& node, VXXMLNodePtr& updateNode);
    // Called on a <value> element; value is undefined after a false result.
    bool fromXMLRPCValue(VXSD& value);
    bool parseXmlRpcArrayValue(VXSD& array);
    bool parseXmlRpcStructValue(VXSD& map);

    // Whether quoted text pieces are unescaped while parsing (the XML-RPC reader turns it off).
    static bool sStripEscapedStrings;
    // Limits on what one parse may build, so hostile input cannot exhaust the stack or memory.
    static constexpr int kMaxDepth = 512;
    static constexpr uint32_t kMaxNodes = 4u * 1024 * 1024;

    std::string mID;
    VXXMLParseContext* mParser = nullptr;
    bool mIsAttribute = false;
    uint32_t mVersionMajor = 0;
    uint32_t mVersionMinor = 0;
    uint32_t mLength = 0;
    uint32_t mPrecision = 64;
    ValueType mType = TYPE_CONTAINER;
    Encoding mEncoding = ENCODING_DEFAULT;
    int32_t mLineNumber = -1;
    VXXMLNode* mParent = nullptr;
    VXXMLChildrenPtr mChildren;
    attribute_map_t mAttributes;
    VXXMLNodePtr mPrev;
    VXXMLNodePtr mNext;
    VXStringTableEntry* mName = nullptr;
    std::string mValue;
    VXXMLNodePtr mDefault;

private:
    friend struct VXXMLNodeParse;
    static bool parseBufferFrom(const char* buffer, uint32_t length, VXXMLNodePtr& node, VXXMLNode* defaultsTree,
                                const std::string& source);
    template <typename T>
    uint32_t readIntegers(const char* caller, uint32_t expectedLength, T* array, Encoding encoding, uint32_t precision,
                          int64_t minimum, int64_t maximum);
    uint32_t readWords(uint32_t expectedLength, std::vector<std::string>& words, const char* caller) const;
};
