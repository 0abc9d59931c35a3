// Typed values of XML nodes: node text read as arrays of numbers, flags and words, and written back.
#include "vxxmlnode.h"

#include "vxxmlnode_private.h"

#include "vxerror.h"
#include "vxstring.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
using vxxmlnode::isLineSpace;

const char* skipLineSpace(const char* s)
{
    while (isLineSpace(*s))
    {
        ++s;
    }
    return s;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads digits/4 hexadecimal digits, skipping line space before each; null on any other character.
const char* readHexBits(const char* s, uint32_t digits, uint64_t& bits)
{
    bits = 0;
    for (uint32_t i = 0; i < digits; ++i)
    {
        s = skipLineSpace(s);
        if (!vx_is_hex_digit(*s))
        {
            return nullptr;
        }
        bits = (bits << 4) | static_cast<uint64_t>(vx_hex_digit_value(*s));
        ++s;
    }
    return s;
}

// 5^0 .. 5^25, for the exact long division of a decimal fraction into base 2.
constexpr uint64_t kPow5[26] = {1ull,
                                5ull,
                                25ull,
                                125ull,
                                625ull,
                                3125ull,
                                15625ull,
                                78125ull,
                                390625ull,
                                1953125ull,
                                9765625ull,
                                48828125ull,
                                244140625ull,
                                1220703125ull,
                                6103515625ull,
                                30517578125ull,
                                152587890625ull,
                                762939453125ull,
                                3814697265625ull,
                                19073486328125ull,
                                95367431640625ull,
                                476837158203125ull,
                                2384185791015625ull,
                                11920928955078125ull,
                                59604644775390625ull,
                                298023223876953125ull};

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
        {
            out += ' ';
        }
        out += parts[i];
    }
    return out;
}

// Fixed-width hexadecimal words back to back, with a space before every perGroup-th one.
template <typename Word>
std::string hexWords(uint32_t length, const Word* words, uint32_t perGroup)
{
    std::string out;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (i > 0 && i % perGroup == 0)
        {
            out += ' ';
        }
        const uint64_t value = static_cast<uint64_t>(words[i]);
        if (sizeof(Word) == 8)
        {
            out += vx_format("%08X%08X", static_cast<unsigned>(value >> 32), static_cast<unsigned>(value));
        }
        else
        {
            out += vx_format("%08X", static_cast<unsigned>(value));
        }
    }
    return out;
}

// The format comes from floatFormat only: one %g conversion of a double.
std::string formatReal(const std::string& format, double value)
{
    char buffer[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof(buffer), format.c_str(), value);
#pragma GCC diagnostic pop
    return buffer;
}

std::string floatFormat(uint32_t precision)
{
    if (precision == 0)
    {
        return "%g";
    }
    return vx_format("%%.%dg", static_cast<int>(std::min<uint32_t>(precision, 25)));
}
} // namespace

// --- Scanners --------------------------------------------------------------------------------------------

const char* VXXMLNode::parseInteger(const char* text, uint64_t* value, bool* isNegative, uint32_t precision,
                                    Encoding encoding)
{
    *value = 0;
    *isNegative = false;
    const char* s = skipLineSpace(text);
    if (*s == '\0')
    {
        return nullptr;
    }
    if (encoding == ENCODING_HEX)
    {
        if (precision < 4)
        {
            return s;
        }
        uint64_t bits = 0;
        s = readHexBits(s, precision / 4, bits);
        if (s)
        {
            *value = bits;
        }
        return s;
    }
    if (encoding > ENCODING_HEX)
    {
        return nullptr;
    }
    if (*s == '+')
    {
        ++s;
    }
    if (*s == '-')
    {
        *isNegative = true;
        ++s;
    }
    s = skipLineSpace(s);
    uint64_t accumulated = 0;
    while (isDigit(*s))
    {
        accumulated = accumulated * 10 + static_cast<uint64_t>(*s - '0');
        ++s;
    }
    if (*s == '.')
    {
        while (*s != '\0' && !isLineSpace(*s))
        {
            ++s;
        }
    }
    *value = accumulated;
    return s;
}

const char* VXXMLNode::parseFloat(const char* text, double* value, uint32_t precision, Encoding encoding)
{
    const char* s = skipLineSpace(text);
    if (*s == '\0')
    {
        return nullptr;
    }
    if (encoding == ENCODING_HEX)
    {
        uint64_t bits = 0;
        const char* end = readHexBits(s, precision / 4, bits);
        if (!end)
        {
            if (precision == 32 || precision == 64)
            {
                *value = 0.0;
            }
            return nullptr;
        }
        if (precision == 32)
        {
            const uint32_t narrow = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &narrow, sizeof(f));
            *value = f;
            return end;
        }
        if (precision == 64)
        {
            double d;
            std::memcpy(&d, &bits, sizeof(d));
            *value = d;
            return end;
        }
        return nullptr;
    }
    if (encoding > ENCODING_HEX)
    {
        return nullptr;
    }

    static const struct
    {
        const char* word;
        double value;
    } kSpecial[] = {{"inf", std::numeric_limits<double>::infinity()},
                    {"-inf", -std::numeric_limits<double>::infinity()},
                    {"1.#INF", std::numeric_limits<double>::infinity()},
                    {"-1.#INF", -std::numeric_limits<double>::infinity()}};
    for (const auto& special : kSpecial)
    {
        const size_t length = std::strlen(special.word);
        if (std::strncmp(s, special.word, length) == 0)
        {
            *value = special.value;
            return s + length;
        }
    }

    bool negative = false;
    if (*s == '+')
    {
        ++s;
    }
    if (*s == '-')
    {
        negative = true;
        ++s;
    }
    const char* afterSign = s;
    s = skipLineSpace(s);

    uint64_t integerPart = 0;
    while (isDigit(*s))
    {
        integerPart = integerPart * 10 + static_cast<uint64_t>(*s - '0');
        ++s;
    }

    // The fraction as its first 61 binary digits (truncated), by exact long division.
    uint64_t fraction = 0;
    if (*s == '.')
    {
        ++s;
        uint64_t remainder = 0;
        for (int i = 1; i <= 25; ++i)
        {
            uint64_t digit = 0;
            if (isDigit(*s))
            {
                digit = static_cast<uint64_t>(*s - '0');
                ++s;
            }
            const uint64_t t = 10 * remainder + digit;
            uint64_t bit = 0;
            if (t >= kPow5[i])
            {
                bit = 1;
                remainder = t - kPow5[i];
            }
            else
            {
                remainder = t;
            }
            fraction = (fraction << 1) | bit;
        }
        while (isDigit(*s))
        {
            ++s;
        }
        for (int m = 1; m <= 36; ++m)
        {
            const uint64_t step = kPow5[25] >> m;
            uint64_t bit = 0;
            if (remainder >= step)
            {
                bit = 1;
                remainder -= step;
            }
            fraction = (fraction << 1) | bit;
        }
    }

    double multiplier = 1.0;
    if (*s == 'e')
    {
        ++s;
        s = skipLineSpace(s);
        if (*s == '\0')
        {
            return nullptr;
        }
        bool negativeExponent = false;
        if (*s == '+')
        {
            ++s;
        }
        else if (*s == '-')
        {
            negativeExponent = true;
            ++s;
        }
        s = skipLineSpace(s);
        uint64_t exponent = 0;
        while (isDigit(*s))
        {
            exponent = exponent * 10 + static_cast<uint64_t>(*s - '0');
            ++s;
        }
        if (*s == '.')
        {
            while (*s != '\0' && !isLineSpace(*s))
            {
                ++s;
            }
        }
        const double power = static_cast<double>(exponent);
        multiplier = std::pow(10.0, negativeExponent ? -power : power);
    }

    if (s == afterSign)
    {
        return nullptr;
    }
    const double magnitude = std::ldexp(static_cast<double>(fraction), -61) + static_cast<double>(integerPart);
    *value = magnitude * (negative ? -1.0 : 1.0) * multiplier;
    return s;
}

// --- Readers ---------------------------------------------------------------------------------------------

template <typename T>
uint32_t VXXMLNode::readIntegers(const char* caller, uint32_t expectedLength, T* array, Encoding encoding,
                                 uint32_t precision, int64_t minimum, int64_t maximum)
{
    if (mType != TYPE_INTEGER && mType != TYPE_UNTYPED)
    {
        return 0;
    }
    if (mLength > 0 && mLength != expectedLength)
    {
        VX_WARNS() << "XMLNode::" << caller << " asked for " << expectedLength << " elements, while node has "
                   << mLength << VX_ENDL;
        return 0;
    }
    if (encoding == ENCODING_DEFAULT)
    {
        encoding = mEncoding;
    }
    const char* s = mValue.c_str();
    uint32_t count = 0;
    while (count < expectedLength)
    {
        uint64_t magnitude = 0;
        bool negative = false;
        s = parseInteger(s, &magnitude, &negative, precision, encoding);
        if (!s)
        {
            break;
        }
        // Compared as magnitudes, so a huge 64-bit value cannot pass by wrapping to a small one.
        const bool tooLarge = negative ? (minimum == 0 ? magnitude > 0 : magnitude > static_cast<uint64_t>(-minimum))
                                       : magnitude > static_cast<uint64_t>(maximum);
        if (tooLarge)
        {
            VX_WARNS() << caller << ": Value outside of valid range." << VX_ENDL;
            break;
        }
        const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        array[count++] = static_cast<T>(signedValue);
    }
    return count;
}

uint32_t VXXMLNode::getByteValue(uint32_t expectedLength, uint8_t* array, Encoding encoding)
{
    return readIntegers("getByteValue", expectedLength, array, encoding, 8, 0, 255);
}

uint32_t VXXMLNode::getIntValue(uint32_t expectedLength, int32_t* array, Encoding encoding)
{
    // Symmetric range: the magnitude of -2147483648 is refused like the spelling of any larger one.
    return readIntegers("getIntValue", expectedLength, array, encoding, 32, -2147483647, 2147483647);
}

uint32_t VXXMLNode::getUnsignedValue(uint32_t expectedLength, uint32_t* array, Encoding encoding)
{
    return readIntegers("getUnsignedValue", expectedLength, array, encoding, 32, 0, 4294967295LL);
}

uint32_t VXXMLNode::getFloatValue(uint32_t expectedLength, float* array, Encoding encoding)
{
    if (mType != TYPE_FLOAT && mType != TYPE_UNTYPED)
    {
        return 0;
    }
    if (mLength > 0 && mLength != expectedLength)
    {
        VX_WARNS() << "XMLNode::getFloatValue asked for " << expectedLength << " elements, while node has " << mLength
                   << VX_ENDL;
        return 0;
    }
    if (encoding == ENCODING_DEFAULT)
    {
        encoding = mEncoding;
    }
    const char* s = mValue.c_str();
    uint32_t count = 0;
    while (count < expectedLength)
    {
        double value = 0.0;
        s = parseFloat(s, &value, 32, encoding);
        if (!s)
        {
            break;
        }
        array[count++] = static_cast<float>(value);
    }
    return count;
}

uint32_t VXXMLNode::getDoubleValue(uint32_t expectedLength, double* array, Encoding encoding)
{
    if (mType != TYPE_FLOAT && mType != TYPE_UNTYPED)
    {
        return 0;
    }
    if (mLength > 0 && mLength != expectedLength)
    {
        VX_WARNS() << "XMLNode::getDoubleValue asked for " << expectedLength << " elements, while node has " << mLength
                   << VX_ENDL;
        return 0;
    }
    if (encoding == ENCODING_DEFAULT)
    {
        encoding = mEncoding;
    }
    const char* s = mValue.c_str();
    uint32_t count = 0;
    while (count < expectedLength)
    {
        double value = 0.0;
        s = parseFloat(s, &value, 64, encoding);
        if (!s)
        {
            break;
        }
        array[count++] = value;
    }
    return count;
}

uint32_t VXXMLNode::readWords(uint32_t expectedLength, std::vector<std::string>& words, const char* caller) const
{
    if (mLength > 0 && mLength != expectedLength)
    {
        VX_WARNS() << "XMLNode::" << caller << " asked for " << expectedLength << " elements, while node has "
                   << mLength << VX_ENDL;
        return 0;
    }
    size_t pos = 0;
    while (words.size() < expectedLength)
    {
        while (pos < mValue.size() && isLineSpace(mValue[pos]))
        {
            ++pos;
        }
        if (pos >= mValue.size())
        {
            break;
        }
        const size_t start = pos;
        while (pos < mValue.size() && !isLineSpace(mValue[pos]))
        {
            ++pos;
        }
        words.push_back(mValue.substr(start, pos - start));
    }
    return static_cast<uint32_t>(words.size());
}

uint32_t VXXMLNode::getStringValue(uint32_t expectedLength, std::string* array)
{
    std::vector<std::string> words;
    const uint32_t count = readWords(expectedLength, words, "getStringValue");
    for (uint32_t i = 0; i < count; ++i)
    {
        array[i] = std::move(words[i]);
    }
    return count;
}

uint32_t VXXMLNode::getBoolValue(uint32_t expectedLength, bool* array)
{
    if (mType != TYPE_BOOLEAN && mType != TYPE_UNTYPED && mType != TYPE_STRING)
    {
        return 0;
    }
    std::vector<std::string> words;
    readWords(expectedLength, words, "getStringValue");
    uint32_t count = 0;
    for (std::string& word : words)
    {
        VXStringUtil::toLower(word);
        if (word == "true")
        {
            array[count++] = true;
        }
        else if (word == "false")
        {
            array[count++] = false;
        }
    }
    return count;
}

bool VXXMLNode::getAttributeBOOL(const char* name, bool& value)
{
    VXXMLNodePtr node;
    return getAttribute(name, node, true) && node->getBoolValue(1, &value) == 1;
}

bool VXXMLNode::getAttributeF32(const char* name, float& value)
{
    VXXMLNodePtr node;
    return getAttribute(name, node, true) && node->getFloatValue(1, &value) == 1;
}

bool VXXMLNode::getAttributeS32(const char* name, int32_t& value)
{
    VXXMLNodePtr node;
    return getAttribute(name, node, true) && node->getIntValue(1, &value) == 1;
}

// --- Writers ---------------------------------------------------------------------------------------------

void VXXMLNode::setBoolValue(uint32_t length, const bool* array)
{
    if (length == 0)
    {
        return;
    }
    std::vector<std::string> parts;
    for (uint32_t i = 0; i < length; ++i)
    {
        parts.push_back(array[i] ? "true" : "false");
    }
    mValue = joined(parts);
    mType = TYPE_BOOLEAN;
    mEncoding = ENCODING_DEFAULT;
    mLength = length;
}

void VXXMLNode::setIntValue(uint32_t length, const int32_t* array, Encoding encoding)
{
    if (length == 0)
    {
        return;
    }
    if (encoding == ENCODING_DEFAULT || encoding == ENCODING_DECIMAL)
    {
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < length; ++i)
        {
            parts.push_back(vx_format("%d", array[i]));
        }
        mValue = joined(parts);
    }
    else if (encoding == ENCODING_HEX)
    {
        std::vector<uint32_t> bits(array, array + length);
        mValue = hexWords(length, bits.data(), 16);
    }
    else
    {
        mValue.clear();
    }
    mEncoding = encoding;
    mLength = length;
    mType = TYPE_INTEGER;
    mPrecision = 32;
}

void VXXMLNode::setUnsignedValue(uint32_t length, const uint32_t* array, Encoding encoding)
{
    if (length == 0)
    {
        return;
    }
    if (encoding == ENCODING_DEFAULT || encoding == ENCODING_DECIMAL)
    {
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < length; ++i)
        {
            parts.push_back(vx_format("%u", array[i]));
        }
        mValue = joined(parts);
    }
    else if (encoding == ENCODING_HEX)
    {
        mValue = hexWords(length, array, 16);
    }
    else
    {
        mValue.clear();
    }
    mEncoding = encoding;
    mLength = length;
    mType = TYPE_INTEGER;
    mPrecision = 32;
}

void VXXMLNode::setUnsignedValue(uint32_t length, const uint64_t* array, Encoding encoding)
{
    if (length == 0)
    {
        return;
    }
    if (encoding == ENCODING_DEFAULT || encoding == ENCODING_DECIMAL)
    {
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < length; ++i)
        {
            parts.push_back(std::to_string(array[i]));
        }
        mValue = joined(parts);
    }
    else if (encoding == ENCODING_HEX)
    {
        mValue = hexWords(length, array, 8);
    }
    else
    {
        mValue.clear();
    }
    mEncoding = encoding;
    mLength = length;
    mType = TYPE_INTEGER;
    mPrecision = 64;
}

void VXXMLNode::setFloatValue(uint32_t length, const float* array, Encoding encoding, uint32_t precision)
{
    if (length == 0)
    {
        return;
    }
    if (encoding == ENCODING_DEFAULT || encoding == ENCODING_DECIMAL)
    {
        const std::string format = floatFormat(precision);
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < length; ++i)
        {
            parts.push_back(formatReal(format, static_cast<double>(array[i])));
        }
        mValue = joined(parts);
    }
    else if (encoding == ENCODING_HEX)
    {
        std::vector<uint32_t> bits(length);
        std::memcpy(bits.data(), array, length * sizeof(float));
        mValue = hexWords(length, bits.data(), 16);
    }
    else
    {
        mValue.clear();
    }
    mEncoding = encoding;
    mLength = length;
    mType = TYPE_FLOAT;
    mPrecision = 32;
}

void VXXMLNode::setDoubleValue(uint32_t length, const double* array, Encoding encoding, uint32_t precision)
{
    if (length == 0)
    {
        return;
    }
    if (encoding == ENCODING_DEFAULT || encoding == ENCODING_DECIMAL)
    {
        const std::string format = floatFormat(precision);
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < length; ++i)
        {
            parts.push_back(formatReal(format, array[i]));
        }
        mValue = joined(parts);
    }
    else if (encoding == ENCODING_HEX)
    {
        std::vector<uint64_t> bits(length);
        std::memcpy(bits.data(), array, length * sizeof(double));
        mValue = hexWords(length, bits.data(), 8);
    }
    else
    {
        mValue.clear();
    }
    mEncoding = encoding;
    mLength = length;
    mType = TYPE_FLOAT;
    mPrecision = 64;
}

void VXXMLNode::setStringValue(uint32_t length, const std::string* array)
{
    if (length == 0)
    {
        return;
    }
    mValue = joined(std::vector<std::string>(array, array + length));
    mType = TYPE_STRING;
    mEncoding = ENCODING_DEFAULT;
    mLength = length;
}
