// VXNameValue: one typed, named value that a simulator attaches to an object, parsed from and printed to its
// one-line text form.
#pragma once

#include "v3math.h"

#include <cstdint>
#include <string>

class VXStringTable;

enum VXNameValueType
{
    NVT_NULL = 0,
    NVT_STRING = 1,
    NVT_F32 = 2,
    NVT_S32 = 3,
    NVT_VEC3 = 4,
    NVT_U32 = 5,
    NVT_CAMERA = 6,
    NVT_ASSET = 7,
    NVT_U64 = 8,
};

enum VXNameValueClass
{
    NVC_NULL = 0,
    NVC_READ_ONLY = 1,
    NVC_READ_WRITE = 2,
};

enum VXNameValueSendto
{
    NVS_NULL = 0,
    NVS_SIM = 1,
    NVS_DATA_SIM = 2,
    NVS_SIM_VIEWER = 3,
    NVS_DATA_SIM_VIEWER = 4,
};

// The process-wide table of 256 buckets in which names and words of pairs are interned (counted).
VXStringTable& vx_name_value_table();

class VXNameValue
{
public:
    // Words and the value are cut at this many characters.
    static constexpr size_t MAX_WORD = 2047;

    // One line: name, type word, optional class word (begins with "R"), optional destination word (begins
    // with "S" or "DS"), then the value as the rest of the line.
    explicit VXNameValue(const char* line);
    ~VXNameValue();
    VXNameValue(const VXNameValue&) = delete;
    VXNameValue& operator=(const VXNameValue&) = delete;

    void init(const char* name, const char* value, const char* type, const char* nvclass, const char* nvsendto);

    // The characters of a "STRING" pair, owned by the pair; null (with a warning) for any other type.
    const char* getString() const;
    std::string printData() const;
    std::string printNameValue() const;

    VXNameValueType getType() const { return mType; }
    VXNameValueClass getClass() const { return mClass; }
    VXNameValueSendto getSendto() const { return mSendto; }
    float getF32() const { return mF32; }
    int32_t getS32() const { return mS32; }
    uint32_t getU32() const { return mU32; }
    uint64_t getU64() const { return mU64; }
    const VXVector3& getVec3() const { return mVec3; }
    const std::string& getAsset() const { return mText; }

    // Interned texts.
    const char* mName = nullptr;
    const char* mStringType = nullptr;
    const char* mStringClass = nullptr;
    const char* mStringSendto = nullptr;

private:
    void release();

    VXNameValueType mType = NVT_NULL;
    VXNameValueClass mClass = NVC_NULL;
    VXNameValueSendto mSendto = NVS_NULL;
    std::string mText;
    float mF32 = 0.f;
    int32_t mS32 = 0;
    uint32_t mU32 = 0;
    uint64_t mU64 = 0;
    VXVector3 mVec3;
    VXStringTable* mNameTable;
};
