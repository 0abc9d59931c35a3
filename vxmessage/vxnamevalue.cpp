// Name-value pairs: the text form's words, typed value parsing and printing.
#include "vxnamevalue.h"

#include "u64.h"
#include "vxerror.h"
#include "vxstringtable.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* skipBlanks(const char* p)
{
    while (*p && isBlank(*p))
    {
        ++p;
    }
    return p;
}

// The word at p, cut to the longest word kept; the rest of an over-long word is passed over all the same.
const char* readWord(const char* p, std::string& word)
{
    word.clear();
    while (*p && !isBlank(*p))
    {
        if (word.size() < VXNameValue::MAX_WORD)
        {
            word.push_back(*p);
        }
        ++p;
    }
    return p;
}

// A leading signed decimal number as atoi reads it, clamped to the signed 32-bit range instead of overflowing.
int32_t parseS32(const char* text)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        return INT32_MIN;
    }
    return int32_t(value);
}

std::string format(const char* fmt, double a)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), fmt, a);
    return buffer;
}
} // namespace

VXStringTable& vx_name_value_table()
{
    static VXStringTable table(256);
    return table;
}

VXNameValue::VXNameValue(const char* line)
    : mNameTable(&vx_name_value_table())
{
    std::string name;
    std::string type;
    std::string nvclass = "READ_WRITE";
    std::string sendto = "SIM";
    std::string word;
    const char* p = line ? line : "";

    p = readWord(skipBlanks(p), name);
    p = readWord(skipBlanks(p), type);
    p = skipBlanks(p);
    if (*p == 'R')
    {
        p = skipBlanks(readWord(p, nvclass));
    }
    if (*p == 'S' || (p[0] == 'D' && p[1] == 'S'))
    {
        p = skipBlanks(readWord(p, sendto));
    }
    const std::string value(p, std::min(std::strlen(p), MAX_WORD));
    init(name.c_str(), value.c_str(), type.c_str(), nvclass.c_str(), sendto.c_str());
}

VXNameValue::~VXNameValue()
{
    release();
}

void VXNameValue::release()
{
    // Every word a pair interned is handed back, not the name alone: type and class words come from the
    // peer unchecked, and counting them up forever would let a peer grow the table without bound.
    for (const char* text : {mName, mStringType, mStringClass, mStringSendto})
    {
        mNameTable->removeString(text);
    }
    mName = mStringType = mStringClass = mStringSendto = nullptr;
}

void VXNameValue::init(const char* name, const char* value, const char* type, const char* nvclass,
                       const char* nvsendto)
{
    // Copies first: the words may be this pair's own interned texts, which releasing can free.
    const std::string nameWord = name ? name : "";
    const std::string typeWord = type ? type : "";
    const std::string classWord = nvclass ? nvclass : "";
    const std::string sendtoWord = nvsendto ? nvsendto : "";
    const std::string valueText = value ? value : "";
    value = valueText.c_str();
    release();
    mName = mNameTable->addString(nameWord);
    mStringType = mNameTable->addString(typeWord);

    mType = NVT_NULL;
    mText.clear();
    mF32 = 0.f;
    mS32 = 0;
    mU32 = 0;
    mU64 = 0;
    mVec3 = VXVector3();
    if (typeWord == "STRING" || typeWord == "ASSET")
    {
        mType = typeWord == "STRING" ? NVT_STRING : NVT_ASSET;
        mText = value;
    }
    else if (typeWord == "F32")
    {
        mType = NVT_F32;
        mF32 = float(std::atof(value));
    }
    else if (typeWord == "S32")
    {
        mType = NVT_S32;
        mS32 = parseS32(value);
    }
    else if (typeWord == "U32")
    {
        mType = NVT_U32;
        mU32 = uint32_t(parseS32(value));
    }
    else if (typeWord == "VEC3")
    {
        mType = NVT_VEC3;
        float x = 0.f;
        float y = 0.f;
        float z = 0.f;
        if (std::strchr(value, '<'))
        {
            std::sscanf(value, "<%f, %f, %f>", &x, &y, &z);
        }
        else
        {
            std::sscanf(value, "%f, %f, %f", &x, &y, &z);
        }
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        {
            mVec3 = VXVector3(x, y, z);
        }
    }
    else if (typeWord == "U64")
    {
        mType = NVT_U64;
        mU64 = str_to_U64(value);
    }
    else
    {
        VX_WARNS() << "Unknown name value type string " << typeWord << " for " << mName << VX_ENDL;
    }

    if (classWord == "R" || classWord == "READ_ONLY")
    {
        mClass = NVC_READ_ONLY;
        mStringClass = mNameTable->addString("R");
    }
    else if (classWord == "RW" || classWord == "READ_WRITE")
    {
        mClass = NVC_READ_WRITE;
        mStringClass = mNameTable->addString("RW");
    }
    else
    {
        mClass = NVC_NULL;
        mStringClass = mNameTable->addString(classWord);
    }

    const char* stored = "S";
    if (sendtoWord == "S" || sendtoWord == "SIM")
    {
        mSendto = NVS_SIM;
    }
    else if (sendtoWord == "DS" || sendtoWord == "SIM_SPACE")
    {
        mSendto = NVS_DATA_SIM;
        stored = "DS";
    }
    else if (sendtoWord == "SV" || sendtoWord == "SIM_VIEWER")
    {
        mSendto = NVS_SIM_VIEWER;
        stored = "SV";
    }
    else if (sendtoWord == "DSV" || sendtoWord == "SIM_SPACE_VIEWER")
    {
        mSendto = NVS_DATA_SIM_VIEWER;
        stored = "DSV";
    }
    else
    {
        mSendto = NVS_NULL;
        VX_WARNS() << "VXNameValue::init() - unknown sendto field " << sendtoWord << " for NV " << mName
                   << VX_ENDL;
    }
    mStringSendto = mNameTable->addString(stored);
}

const char* VXNameValue::getString() const
{
    if (mType == NVT_STRING)
    {
        return mText.c_str();
    }
    VX_WARNS() << mName << " not a string!" << VX_ENDL;
    return nullptr;
}

std::string VXNameValue::printData() const
{
    switch (mType)
    {
    case NVT_STRING:
    case NVT_ASSET:
        return mText;
    case NVT_F32:
        return format("%f", mF32);
    case NVT_S32:
    {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%d", mS32);
        return buffer;
    }
    case NVT_U32:
    {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%u", mU32);
        return buffer;
    }
    case NVT_VEC3:
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "%f, %f, %f", double(mVec3.x), double(mVec3.y), double(mVec3.z));
        return buffer;
    }
    case NVT_U64:
        return U64_to_str(mU64);
    default:
        VX_WARNS() << "Trying to print unknown NameValue type " << mStringType << VX_ENDL;
        return std::string();
    }
}

std::string VXNameValue::printNameValue() const
{
    // Each word is at most 255 characters (the name table keeps no more).
    char buffer[4 * 256 + 8];
    std::snprintf(buffer, sizeof(buffer), "%s %s %s %s ", mName, mStringType, mStringClass, mStringSendto);
    return buffer + printData();
}
