// Written forms of structured data: reader and writer bases, notation and binary forms, the front, compressed blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "vxrefcount.h"
#include "vxsd.h"

// Base of the readers. A reader counts the bytes it takes against a budget and refuses declared
// lengths that the budget cannot hold, and stops nesting at a depth limit.
class VXSDParser : public VXRefCount
{
public:
    // Result of every reader on malformed input, an exceeded limit or a stream failure.
    static constexpr int32_t PARSE_FAILED = -1;
    // A byte limit of this value means no limit.
    static constexpr int64_t BYTES_UNLIMITED = -1;
    // Nesting allowed when the caller gives no depth limit (-1). Deeper trees would let hostile input
    // exhaust the stack, here and in every later recursive walk of the value.
    static constexpr int32_t DEFAULT_MAX_DEPTH = 128;

    VXSDParser() = default;
    ~VXSDParser() override = default;

    // Reads one value. Returns the count of values read (1 per scalar, 1 plus the members for a map or
    // array), 0 when the stream held nothing, PARSE_FAILED with data undefined on failure.
    int32_t parse(std::istream& istr, VXSD& data, int64_t maxBytes, int32_t maxDepth = -1);
    // Reads one value line by line without a budget (only the XML reader reads differently).
    int32_t parseLines(std::istream& istr, VXSD& data);
    // Back to the initial reading state.
    virtual void reset() {}

    // Budget as the front sets it after a header: limited unless maxBytes is BYTES_UNLIMITED.
    void setBudget(int64_t maxBytes)
    {
        mLimitBytes = (maxBytes != BYTES_UNLIMITED);
        mBytesLeft = maxBytes;
    }
    bool limitBytes() const { return mLimitBytes; }
    int64_t bytesLeft() const { return mBytesLeft; }

    // The form's reader under the budget and line mode already set.
    virtual int32_t doParse(std::istream& istr, VXSD& data, int32_t maxDepth) = 0;

protected:
    static int32_t effectiveDepth(int32_t maxDepth) { return maxDepth < 0 ? DEFAULT_MAX_DEPTH : maxDepth; }

    bool mLimitBytes = true;
    int64_t mBytesLeft = 0;
    bool mLineMode = false;
};

// Base of the writers.
class VXSDFormatter : public VXRefCount
{
public:
    enum EFormatterOptions : uint32_t
    {
        FORMAT_NONE = 0,
        FORMAT_PRETTY = 1,
        FORMAT_HEX_BINARY = 2
    };

    VXSDFormatter(bool boolAlpha = false, const std::string& realFormat = std::string(),
                  uint32_t options = FORMAT_HEX_BINARY)
        : mBoolAlpha(boolAlpha), mRealFormat(realFormat), mOptions(options)
    {
    }
    ~VXSDFormatter() override = default;

    // Writes one value; returns the count of values written, or -1 when the writer failed.
    virtual int32_t format(const VXSD& data, std::ostream& ostr, uint32_t options) const;
    int32_t format(const VXSD& data, std::ostream& ostr) const { return format(data, ostr, mOptions); }
    virtual int32_t formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const = 0;

    // The real under the printf-style real format.
    void formatReal(double real, std::ostream& ostr) const;

protected:
    bool mBoolAlpha;
    std::string mRealFormat;
    uint32_t mOptions;
};

class VXSDNotationParser : public VXSDParser
{
public:
    VXSDNotationParser() = default;
    int32_t doParse(std::istream& istr, VXSD& data, int32_t maxDepth) override;
};

class VXSDNotationFormatter : public VXSDFormatter
{
public:
    using VXSDFormatter::format;
    using VXSDFormatter::VXSDFormatter;
    int32_t formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const override;
};

class VXSDBinaryParser : public VXSDParser
{
public:
    VXSDBinaryParser() = default;
    int32_t doParse(std::istream& istr, VXSD& data, int32_t maxDepth) override;
};

class VXSDBinaryFormatter : public VXSDFormatter
{
public:
    using VXSDFormatter::format;
    using VXSDFormatter::VXSDFormatter;
    int32_t formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const override;
};

// Writes a held value in a form through <<: ostr << VXSDNotationStreamer(sd).
template <class Formatter>
class VXSDStreamWriter
{
public:
    explicit VXSDStreamWriter(const VXSD& data, uint32_t options = VXSDFormatter::FORMAT_HEX_BINARY)
        : mSD(data), mOptions(options)
    {
    }

    friend std::ostream& operator<<(std::ostream& ostr, const VXSDStreamWriter& writer)
    {
        const Formatter formatter(false, std::string(), VXSDFormatter::FORMAT_HEX_BINARY);
        formatter.format(writer.mSD, ostr, writer.mOptions);
        return ostr;
    }

private:
    VXSD mSD;
    uint32_t mOptions;
};

typedef VXSDStreamWriter<VXSDNotationFormatter> VXSDNotationStreamer;
typedef VXSDStreamWriter<VXSDBinaryFormatter> VXSDBinaryStreamer;

// Form selector of the front.
enum EVXSD_Serialize
{
    SERIALIZE_BINARY = 0,
    SERIALIZE_XML = 1,
    SERIALIZE_NOTATION = 2
};

// Front of the forms: writes a header line naming the form, and reads a stream after recognising its
// header or guessing its form.
class VXSDSerialize
{
public:
    static void serialize(const VXSD& sd, std::ostream& ostr, EVXSD_Serialize type, uint32_t options);
    static bool deserialize(VXSD& sd, std::istream& istr, int64_t maxBytes);

    // Without header line.
    static int32_t toBinary(const VXSD& sd, std::ostream& ostr);
    static int32_t toXML(const VXSD& sd, std::ostream& ostr);
    static int32_t toPrettyXML(const VXSD& sd, std::ostream& ostr);
    static int32_t toPrettyNotation(const VXSD& sd, std::ostream& ostr);
    static int32_t toNotation(const VXSD& sd, std::ostream& ostr);

    static int32_t fromNotation(VXSD& sd, std::istream& istr, int64_t maxBytes, int32_t maxDepth = -1);
    static int32_t fromBinary(VXSD& sd, std::istream& istr, int64_t maxBytes, int32_t maxDepth = -1);
    static int32_t fromXML(VXSD& sd, std::istream& istr, int64_t maxBytes, int32_t maxDepth = -1);
};

// The value as compact notation with binary in base 16.
std::ostream& operator<<(std::ostream& ostr, const VXSD& sd);

// Reads several stream buffers one after another as one input. The sources are not owned.
class cat_streambuf : public std::streambuf
{
public:
    cat_streambuf(std::streambuf* first, std::streambuf* second);
    ~cat_streambuf() override = default;

protected:
    int_type underflow() override;

private:
    std::deque<std::streambuf*> mSources;
    std::vector<char> mBuffer;
};

// Compressed blocks: the binary form inside a zlib stream.
enum UnzipResult
{
    UNZIP_OK = 0,
    UNZIP_NO_MEMORY = 1,
    UNZIP_BAD_DATA = 3,
    UNZIP_PARSE_ERROR = 4,
    UNZIP_BUFFER_ERROR = 5
};

// Inflated output above this many bytes is refused (UNZIP_NO_MEMORY, or a null result): a small
// hostile block must not be able to claim gigabytes.
constexpr size_t UNZIP_MAX_INFLATED_BYTES = size_t(256) << 20;

// The compressed block; an empty string on failure.
std::string zip_vxsd(const VXSD& data);
UnzipResult unzip_vxsd(VXSD& data, const unsigned char* in, int32_t size);
UnzipResult unzip_vxsd(VXSD& data, std::istream& is, int32_t size);
// Inflates a zlib or gzip stream to bytes that the caller releases with free(); null on failure.
unsigned char* unzip_vxsdNavMesh(bool& valid, size_t& outsize, std::istream& is, int32_t size);
// Steps over an old binary header ("<? VXSD/Binary ?>") in front of binary data.
const char* skipBinaryHeaderLine(const char* data, size_t& size, size_t* headerSize);
