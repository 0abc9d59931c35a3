// The message template model (messages, blocks, typed variables), the checked wire copy and one variable's value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class VXMessageSystem;

// Types of template variables; codes 21 to 23 have no template token but are checked by htolememcpy.
enum EMsgVariableType
{
    MVT_NULL = 0,
    MVT_FIXED = 1,
    MVT_VARIABLE = 2,
    MVT_U8 = 3,
    MVT_U16 = 4,
    MVT_U32 = 5,
    MVT_U64 = 6,
    MVT_S8 = 7,
    MVT_S16 = 8,
    MVT_S32 = 9,
    MVT_S64 = 10,
    MVT_F32 = 11,
    MVT_F64 = 12,
    MVT_VXVector3 = 13,
    MVT_VXVector3d = 14,
    MVT_VXVector4 = 15,
    MVT_VXQuaternion = 16,
    MVT_VXUUID = 17,
    MVT_BOOL = 18,
    MVT_IP_ADDR = 19,
    MVT_IP_PORT = 20,
    MVT_U16Vec3 = 21,
    MVT_U16Quat = 22,
    MVT_S16Array = 23,
    MVT_EOL
};

// Repeat rules of template blocks.
enum EMsgBlockType
{
    MBT_NULL = 0,
    MBT_SINGLE = 1,
    MBT_MULTIPLE = 2,
    MBT_VARIABLE = 3,
    MBT_EOF
};

// How a message number travels: the code is the number of bytes it takes on the wire.
enum EMsgFrequency
{
    MFT_NULL = 0,
    MFT_HIGH = 1,
    MFT_MEDIUM = 2,
    MFT_LOW = 4
};

enum EMsgTrust
{
    MT_TRUST = 0,
    MT_NOTRUST = 1
};

enum EMsgEncoding
{
    ME_UNENCODED = 0,
    ME_ZEROCODED = 1
};

// Ordered by severity.
enum EMsgDeprecation
{
    MD_NOTDEPRECATED = 0,
    MD_UDPDEPRECATED = 1,
    MD_UDPBLACKLISTED = 2,
    MD_DEPRECATED = 3
};

// Called when a message of its template has been decoded.
typedef void (*VXMessageHandlerFunc)(VXMessageSystem* msgsystem, void* userData);

// Owned entries in insertion order, found by interned name (compared as pointers).
template <class T> class VXIndexedVector
{
public:
    using Vector = std::vector<std::unique_ptr<T>>;

    VXIndexedVector() { mVector.reserve(8); }

    // Appends the entry; false (and the entry dropped) when the name is already present.
    bool add(const char* name, std::unique_ptr<T> entry)
    {
        if (!mIndex.emplace(name, mVector.size()).second)
        {
            return false;
        }
        mVector.push_back(std::move(entry));
        return true;
    }
    T* find(const char* name) const
    {
        auto found = mIndex.find(name);
        return found == mIndex.end() ? nullptr : mVector[found->second].get();
    }
    size_t size() const { return mVector.size(); }
    typename Vector::const_iterator begin() const { return mVector.begin(); }
    typename Vector::const_iterator end() const { return mVector.end(); }

private:
    Vector mVector;
    std::map<const char*, size_t> mIndex;
};

class VXTemplateVariable
{
public:
    // Interns the name.
    VXTemplateVariable(const char* name, EMsgVariableType type, int32_t size);

    const char* getName() const { return mName; }
    EMsgVariableType getType() const { return mType; }
    // The byte size of a fixed-size type; the width of the length prefix of a Variable.
    int32_t getSize() const { return mSize; }

private:
    const char* mName;
    EMsgVariableType mType;
    int32_t mSize;
};

class VXMessageBlock
{
public:
    // Interns the name. number is the repeat count of a Multiple block, 1 otherwise.
    VXMessageBlock(const char* name, EMsgBlockType type, int32_t number = 1);

    // A name already used in this block is fatal.
    void addVariable(const char* name, EMsgVariableType type, int32_t size);
    const VXTemplateVariable* findVariable(const char* name) const { return mMemberVariables.find(name); }
    const VXIndexedVector<VXTemplateVariable>& getVariables() const { return mMemberVariables; }
    // Sum of the variables' template sizes (prefix widths for Variable ones).
    int64_t getTotalSize() const { return mTotalSize; }

    const char* getName() const { return mName; }
    EMsgBlockType getType() const { return mType; }
    int32_t getNumber() const { return mNumber; }

private:
    VXIndexedVector<VXTemplateVariable> mMemberVariables;
    const char* mName;
    EMsgBlockType mType;
    int32_t mNumber;
    int64_t mTotalSize = 0;
};

class VXMessageTemplate
{
public:
    // Interns the name; number carries its frequency bits already.
    VXMessageTemplate(const char* name, uint32_t messageNumber, EMsgFrequency frequency);

    // Takes the block; a name already used in this message is fatal.
    void addBlock(std::unique_ptr<VXMessageBlock> block);
    const VXMessageBlock* findBlock(const char* name) const { return mMemberBlocks.find(name); }
    const VXIndexedVector<VXMessageBlock>& getBlocks() const { return mMemberBlocks; }

    const char* getName() const { return mName; }
    EMsgFrequency getFrequency() const { return mFrequency; }
    uint32_t getMessageNumber() const { return mMessageNumber; }
    EMsgTrust getTrust() const { return mTrust; }
    void setTrust(EMsgTrust trust) { mTrust = trust; }
    EMsgEncoding getEncoding() const { return mEncoding; }
    void setEncoding(EMsgEncoding encoding) { mEncoding = encoding; }
    EMsgDeprecation getDeprecation() const { return mDeprecation; }
    void setDeprecation(EMsgDeprecation deprecation) { mDeprecation = deprecation; }
    // Refuses the message over UDP from now on, unless it is deprecated altogether.
    void banUdp();

    bool isBanned(bool trustedSource) const { return trustedSource ? mBanFromTrusted : mBanFromUntrusted; }
    bool isUdpBanned() const { return mDeprecation == MD_UDPBLACKLISTED; }
    void setBanFromTrusted(bool ban) { mBanFromTrusted = ban; }
    void setBanFromUntrusted(bool ban) { mBanFromUntrusted = ban; }
    bool getBanFromTrusted() const { return mBanFromTrusted; }
    bool getBanFromUntrusted() const { return mBanFromUntrusted; }

    void setHandlerFunc(VXMessageHandlerFunc handler, void* userData)
    {
        mHandlerFunc = handler;
        mUserData = userData;
    }
    bool hasHandler() const { return mHandlerFunc != nullptr; }
    // Calls the handler, if there is one, with its user data.
    bool callHandlerFunc(VXMessageSystem* msgsystem) const;

    // Traffic of the current counting period.
    uint32_t mReceiveCount = 0;
    uint32_t mReceiveBytes = 0;
    uint32_t mReceiveInvalid = 0;
    // Decode timing.
    float mDecodeTimeThisFrame = 0.f;
    uint32_t mTotalDecoded = 0;
    float mTotalDecodeTime = 0.f;
    float mMaxDecodeTimePerMsg = 0.f;

private:
    VXIndexedVector<VXMessageBlock> mMemberBlocks;
    const char* mName;
    EMsgFrequency mFrequency;
    EMsgTrust mTrust = MT_NOTRUST;
    EMsgEncoding mEncoding = ME_ZEROCODED;
    EMsgDeprecation mDeprecation = MD_NOTDEPRECATED;
    uint32_t mMessageNumber;
    bool mBanFromTrusted = false;
    bool mBanFromUntrusted = false;
    VXMessageHandlerFunc mHandlerFunc = nullptr;
    void* mUserData = nullptr;
};

// The template file's words for the codes above.
const char* vx_deprecation_name(EMsgDeprecation deprecation);

// Copies a value into its wire form (little-endian, as the host). A size that does not match a checked type is a
// programming error.
void htolememcpy(void* dest, const void* src, EMsgVariableType type, size_t size);

// One variable's value in a message being built or read. Records are reused from message to message, so the
// value's storage is kept: small values live in the record itself, larger ones in a buffer that only grows.
class VXMsgVarData
{
public:
    VXMsgVarData() = default;
    VXMsgVarData(const char* name, EMsgVariableType type) : mName(name), mType(type) {}

    // Stores size bytes through htolememcpy with this record's type; a size of 0 keeps any earlier value.
    void addData(const void* data, int32_t size, EMsgVariableType type, int32_t dataSize = -1);
    // Makes the record as new for another field, keeping its storage.
    void reset(const char* name, EMsgVariableType type);

    const char* getName() const { return mName; }
    int32_t getSize() const { return mSize; }
    int32_t getDataSize() const { return mDataSize; }
    const uint8_t* getData() const { return mHasData ? storage() : nullptr; }
    EMsgVariableType getType() const { return mType; }

private:
    // Holds every fixed-size type and the short texts most messages carry.
    static constexpr int32_t INLINE_SIZE = 32;

    const uint8_t* storage() const { return mHeap ? mHeap.get() : mInline; }

    const char* mName = nullptr;
    int32_t mSize = -1;
    int32_t mDataSize = -1;
    int32_t mHeapCapacity = 0;
    bool mHasData = false;
    EMsgVariableType mType = MVT_U8;
    std::unique_ptr<uint8_t[]> mHeap;
    uint8_t mInline[INLINE_SIZE];
};
