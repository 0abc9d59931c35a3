// XML form of structured data: the document writer and the reader that builds values from expat's events.
#include "vxsdserialize_xml.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <vector>

#include <apr_base64.h>
#include <expat.h>

#include "vxdate.h"
#include "vxerror.h"
#include "vxuri.h"
#include "vxuuid.h"

namespace
{
// Chunk handed to expat per call; chunks also end after a line end so that the stream is left at the
// line after a document's end tag.
constexpr int XML_CHUNK = 1024;

void writeIndent(std::ostream& ostr, bool pretty, uint32_t level)
{
    if (pretty)
    {
        for (uint32_t i = 0; i < level; ++i)
        {
            ostr.write("    ", 4);
        }
    }
}

void writeEscaped(std::ostream& ostr, std::string_view text)
{
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* replacement = nullptr;
        switch (c)
        {
        case '"':
            replacement = "&quot;";
            break;
        case '&':
            replacement = "&amp;";
            break;
        case '\'':
            replacement = "&apos;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            {
                replacement = "?";
            }
            break;
        }
        if (!replacement)
        {
            continue;
        }
        if (i > run)
        {
            ostr.write(text.data() + run, static_cast<std::streamsize>(i - run));
        }
        ostr << replacement;
        run = i + 1;
    }
    if (text.size() > run)
    {
        ostr.write(text.data() + run, static_cast<std::streamsize>(text.size() - run));
    }
}

int32_t clampToInt(double v)
{
    if (std::isnan(v))
    {
        return 0;
    }
    if (v >= 2147483647.0)
    {
        return INT32_MAX;
    }
    if (v <= -2147483648.0)
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// "%d" reading: leading white space, a sign, digits; false when no digit follows.
bool scanInteger(const std::string& text, int32_t& value)
{
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    {
        ++p;
    }
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
    {
        ++digits;
    }
    if (*digits < '0' || *digits > '9')
    {
        return false;
    }
    errno = 0;
    const long long v = std::strtoll(p, nullptr, 10);
    value = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
    return true;
}
// The content as one decimal number, as vxsd_string_to_real reads it; the plain forms that make up
// nearly all documents are converted here without building a stream for each.
double contentToReal(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
    {
        ++first;
    }
    bool plain = first != last && *first != '+';
    for (const char* p = first; plain && p != last; ++p)
    {
        const char c = *p;
        plain = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    }
    if (plain)
    {
        double v = 0.0;
        const auto res = std::from_chars(first, last, v, std::chars_format::general);
        if (res.ec == std::errc() && res.ptr == last)
        {
            return v;
        }
    }
    return vxsd_string_to_real(text);
}
// The date text the writers make, "YYYY-MM-DDTHH:MM:SS", a fraction and "Z", read without building a
// stream for it; every other text goes to the date's own reader, which gives the same value for these.
VXDate contentToDate(const std::string& text)
{
    const auto number = [&text](size_t at, size_t width, int& value)
    {
        value = 0;
        for (size_t i = at; i < at + width; ++i)
        {
            const char c = text[i];
            if (c < '0' || c > '9')
            {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    const size_t zone = text.size() - 1;
    if (text.size() >= 20 && text[zone] == 'Z' && number(0, 4, year) && text[4] == '-' && number(5, 2, month) &&
        text[7] == '-' && number(8, 2, day) && text[10] == 'T' && number(11, 2, hour) && text[13] == ':' &&
        number(14, 2, minute) && text[16] == ':' && number(17, 2, second))
    {
        double fraction = 0.0;
        bool plain = (zone == 19);
        if (!plain && text[19] == '.' && zone > 20)
        {
            plain = true;
            for (size_t i = 20; i < zone; ++i)
            {
                plain = plain && text[i] >= '0' && text[i] <= '9';
            }
            const auto res = std::from_chars(text.data() + 19, text.data() + zone, fraction);
            plain = plain && res.ec == std::errc() && res.ptr == text.data() + zone;
        }
        VXDate date;
        if (plain && date.fromCalendar(year, month, day, hour, minute, second))
        {
            return zone == 19 ? date : VXDate(date.secondsSinceEpoch() + fraction);
        }
    }
    return VXDate(text);
}

// Reading with the stream's own operations, a stream that throws at its end would lose the last
// chunk: its exceptions are held off while the reader works and put back afterwards.
class ExceptionsOff
{
public:
    explicit ExceptionsOff(std::istream& istr) : mStream(istr), mSaved(istr.exceptions())
    {
        mStream.exceptions(std::ios::goodbit);
    }
    ~ExceptionsOff()
    {
        try
        {
            mStream.exceptions(mSaved);
        }
        catch (...)
        {
            // The mask is back; the stream's failure is already told through its state and the result.
        }
    }
    ExceptionsOff(const ExceptionsOff&) = delete;
    ExceptionsOff& operator=(const ExceptionsOff&) = delete;

private:
    std::istream& mStream;
    std::ios::iostate mSaved;
};
} // namespace

std::string vxsd_xml_escape(std::string_view text)
{
    std::ostringstream out;
    writeEscaped(out, text);
    return out.str();
}

// ---------------------------------------------------------------------------------------------------------------
// Writer

int32_t VXSDXMLFormatter::format(const VXSD& data, std::ostream& ostr, uint32_t options) const
{
    const std::streamsize savedPrecision = ostr.precision(25);
    const std::ios::iostate savedMask = ostr.exceptions();
    const std::ios::iostate wanted = std::ios::failbit | std::ios::badbit;
    const std::ios::iostate missing = wanted & ~savedMask;
    if (missing && (ostr.rdstate() & missing))
    {
        VX_WARNS() << "VXSDXMLFormatter::format: Stream already in error state" << VX_ENDL;
        ostr.precision(savedPrecision);
        return -1;
    }

    int32_t result = -1;
    try
    {
        if (missing)
        {
            ostr.exceptions(savedMask | wanted);
        }
        ostr << "<vxsd>";
        if (options & FORMAT_PRETTY)
        {
            ostr << '\n';
        }
        result = formatValue(data, ostr, options, 1);
        ostr << "</vxsd>\n";
    }
    catch (const std::ios_base::failure& e)
    {
        VX_WARNS() << "VXSDXMLFormatter::format: Stream I/O exception: " << e.what()
                   << " - Stream state: good=" << ostr.good() << " eof=" << ostr.eof() << " fail=" << ostr.fail()
                   << " bad=" << ostr.bad() << VX_ENDL;
        result = -1;
    }
    catch (const std::bad_alloc&)
    {
        VX_WARNS() << "VXSDXMLFormatter::format: Memory allocation failed during formatting" << VX_ENDL;
        result = -1;
    }
    catch (const std::exception& e)
    {
        VX_WARNS() << "VXSDXMLFormatter::format: Standard exception: " << e.what() << VX_ENDL;
        result = -1;
    }
    catch (...)
    {
        VX_WARNS() << "VXSDXMLFormatter::format: Unknown exception during formatting" << VX_ENDL;
        result = -1;
    }

    try
    {
        ostr.exceptions(std::ios::goodbit);
        ostr.exceptions(savedMask);
    }
    catch (...)
    {
        VX_WARNS() << "VXSDXMLFormatter::format: failed to restore exceptions" << VX_ENDL;
    }
    ostr.precision(savedPrecision);
    return result;
}

int32_t VXSDXMLFormatter::formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const
{
    const bool pretty = (options & FORMAT_PRETTY) != 0;
    const char* post = pretty ? "\n" : "";
    int32_t count = 1;
    writeIndent(ostr, pretty, level);
    switch (data.type())
    {
    case VXSD::TypeMap:
        if (data.size() == 0)
        {
            ostr << "<map />" << post;
            break;
        }
        ostr << "<map>" << post;
        for (auto it = data.beginMap(); it != data.endMap(); ++it)
        {
            writeIndent(ostr, pretty, level);
            ostr << "<key>";
            writeEscaped(ostr, it->first);
            ostr << "</key>" << post;
            count += formatValue(it->second, ostr, options, level + 1);
        }
        writeIndent(ostr, pretty, level);
        ostr << "</map>" << post;
        break;
    case VXSD::TypeArray:
        if (data.size() == 0)
        {
            ostr << "<array />" << post;
            break;
        }
        ostr << "<array>" << post;
        for (auto it = data.beginArray(); it != data.endArray(); ++it)
        {
            count += formatValue(*it, ostr, options, level + 1);
        }
        writeIndent(ostr, pretty, level);
        ostr << "</array>" << post;
        break;
    case VXSD::TypeBoolean:
        ostr << "<boolean>";
        if (mBoolAlpha || (ostr.flags() & std::ios::boolalpha))
        {
            ostr << (data.asBoolean() ? "true" : "false");
        }
        else
        {
            ostr << (data.asBoolean() ? "1" : "0");
        }
        ostr << "</boolean>" << post;
        break;
    case VXSD::TypeInteger:
        ostr << "<integer>" << data.asInteger() << "</integer>" << post;
        break;
    case VXSD::TypeReal:
        ostr << "<real>";
        if (mRealFormat.empty())
        {
            ostr << data.asReal();
        }
        else
        {
            formatReal(data.asReal(), ostr);
        }
        ostr << "</real>" << post;
        break;
    case VXSD::TypeString:
    {
        const std::string& text = data.asStringRef();
        if (text.empty())
        {
            ostr << "<string />" << post;
            break;
        }
        ostr << "<string>";
        writeEscaped(ostr, text);
        ostr << "</string>" << post;
        break;
    }
    case VXSD::TypeUUID:
    {
        const VXUUID id = data.asUUID();
        if (id.isNull())
        {
            ostr << "<uuid />" << post;
            break;
        }
        ostr << "<uuid>" << id.asString() << "</uuid>" << post;
        break;
    }
    case VXSD::TypeDate:
        ostr << "<date>" << data.asDate().asString() << "</date>" << post;
        break;
    case VXSD::TypeURI:
        ostr << "<uri>";
        writeEscaped(ostr, data.asURI().asString());
        ostr << "</uri>" << post;
        break;
    case VXSD::TypeBinary:
    {
        const VXSD::Binary& bytes = data.asBinary();
        if (bytes.empty())
        {
            ostr << "<binary />" << post;
            break;
        }
        ostr << "<binary encoding=\"base64\">";
        std::vector<char> encoded(static_cast<size_t>(apr_base64_encode_len(static_cast<int>(bytes.size()))));
        apr_base64_encode_binary(encoded.data(), bytes.data(), static_cast<int>(bytes.size()));
        ostr << encoded.data();
        ostr << "</binary>" << post;
        break;
    }
    default:
        ostr << "<undef />" << post;
        break;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Reader

class VXSDXMLParser::Impl
{
    VX_LOG_CLASS(VXSDXMLParser);

public:
    explicit Impl(bool emitErrors);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    int32_t parse(std::istream& istr, VXSD& data, int32_t maxDepth, bool limitBytes, int64_t& bytesLeft);
    int32_t parseLines(std::istream& istr, VXSD& data, int32_t maxDepth);
    void parsePart(const char* buf, int64_t len);
    void reset();

private:
    enum Element
    {
        ELEMENT_VXSD,
        ELEMENT_UNDEF,
        ELEMENT_BOOL,
        ELEMENT_INTEGER,
        ELEMENT_REAL,
        ELEMENT_STRING,
        ELEMENT_UUID,
        ELEMENT_DATE,
        ELEMENT_URI,
        ELEMENT_BINARY,
        ELEMENT_MAP,
        ELEMENT_ARRAY,
        ELEMENT_KEY,
        ELEMENT_UNKNOWN
    };

    static Element readElement(const XML_Char* name);
    static void XMLCALL startElementHandler(void* userData, const XML_Char* name, const XML_Char** atts);
    static void XMLCALL endElementHandler(void* userData, const XML_Char* name);
    static void XMLCALL characterDataHandler(void* userData, const XML_Char* s, int len);

    void startElement(const XML_Char* name, const XML_Char** atts);
    void endElement(const XML_Char* name);
    void characterData(const XML_Char* s, int len);
    void startSkipping();
    void setValue(VXSD& value, Element kind);
    void installHandlers();
    // Takes the line ends after a document, within the budget.
    static void takeLineEnds(std::istream& istr, bool limitBytes, int64_t& bytesLeft);
    // Up to limit bytes, ending after a line feed; the count taken (0 at the end of the input).
    static int readChunk(std::istream& istr, char* chunk, int limit);
    int32_t succeed(VXSD& data);

    bool mEmitErrors;
    XML_Parser mParser;
    VXSD mResult;
    int32_t mParseCount = 0;
    bool mInVXSD = false;
    bool mGracefulStop = false;
    // Set when the document nests deeper than allowed; the read then fails.
    bool mRefused = false;
    std::deque<VXSD*> mValueStack;
    std::deque<Element> mElementStack;
    int32_t mDepth = 0;
    bool mSkipping = false;
    int32_t mSkipThrough = 0;
    int32_t mMaxDepth = VXSDParser::DEFAULT_MAX_DEPTH;
    std::string mCurrentKey;
    std::string mCurrentContent;
};

VXSDXMLParser::Impl::Impl(bool emitErrors) : mEmitErrors(emitErrors), mParser(XML_ParserCreate(nullptr))
{
    if (!mParser)
    {
        throw std::bad_alloc();
    }
    reset();
}

VXSDXMLParser::Impl::~Impl()
{
    XML_ParserFree(mParser);
}

void VXSDXMLParser::Impl::installHandlers()
{
    XML_SetUserData(mParser, this);
    XML_SetElementHandler(mParser, startElementHandler, endElementHandler);
    XML_SetCharacterDataHandler(mParser, characterDataHandler);
}

void VXSDXMLParser::Impl::reset()
{
    mResult.clear();
    mParseCount = 0;
    mInVXSD = false;
    mGracefulStop = false;
    mRefused = false;
    mDepth = 0;
    mValueStack.clear();
    mElementStack.clear();
    mSkipping = false;
    mSkipThrough = 0;
    mCurrentKey.clear();
    mCurrentContent.clear();
    XML_ParserReset(mParser, "utf-8");
    installHandlers();
}

int32_t VXSDXMLParser::Impl::succeed(VXSD& data)
{
    data = mResult;
    return mParseCount;
}

void VXSDXMLParser::Impl::takeLineEnds(std::istream& istr, bool limitBytes, int64_t& bytesLeft)
{
    while (istr.good() && (!limitBytes || bytesLeft > 0))
    {
        const int c = istr.peek();
        if (c != '\n' && c != '\r')
        {
            return;
        }
        istr.get();
        if (limitBytes)
        {
            --bytesLeft;
        }
    }
}

int VXSDXMLParser::Impl::readChunk(std::istream& istr, char* chunk, int limit)
{
    if (limit <= 1)
    {
        char c = 0;
        return istr.get(c) ? (chunk[0] = c, 1) : 0;
    }
    // The line read scans the stream's buffer in bulk; the line feed ends a chunk and is kept in it.
    istr.getline(chunk, limit);
    const int taken = static_cast<int>(istr.gcount());
    if (taken == 0)
    {
        return 0;
    }
    if (istr.eof())
    {
        istr.clear(istr.rdstate() & ~std::ios::failbit);
    }
    else if (istr.fail())
    {
        // Line longer than the chunk: the rest comes with the next chunk.
        istr.clear(istr.rdstate() & ~std::ios::failbit);
    }
    else
    {
        chunk[taken - 1] = '\n';
    }
    return taken;
}

int32_t VXSDXMLParser::Impl::parse(std::istream& istr, VXSD& data, int32_t maxDepth, bool limitBytes,
                                   int64_t& bytesLeft)
{
    const ExceptionsOff quiet(istr);
    mMaxDepth = maxDepth;
    XML_Status status = XML_STATUS_OK;
    bool nullBuffer = false;
    char* chunk = nullptr;
    int chunkLength = 0;
    try
    {
        while (istr.good())
        {
            int limit = XML_CHUNK;
            if (limitBytes)
            {
                if (bytesLeft <= 0)
                {
                    break;
                }
                limit = static_cast<int>(std::min<int64_t>(limit, bytesLeft));
            }
            chunk = static_cast<char*>(XML_GetBuffer(mParser, XML_CHUNK));
            if (!chunk)
            {
                nullBuffer = true;
                break;
            }
            chunkLength = readChunk(istr, chunk, limit);
            if (chunkLength == 0)
            {
                break;
            }
            if (limitBytes)
            {
                bytesLeft -= chunkLength;
            }
            status = XML_ParseBuffer(mParser, chunkLength, XML_FALSE);
            if (status == XML_STATUS_ERROR)
            {
                break;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (...)
    {
        // A stream that throws on failure ends the input here.
    }

    status = XML_ParseBuffer(mParser, 0, XML_TRUE);
    const bool ok = !mRefused && (status == XML_STATUS_OK || mGracefulStop);
    if (ok)
    {
        try
        {
            takeLineEnds(istr, limitBytes, bytesLeft);
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (...)
        {
        }
        return succeed(data);
    }
    if (mEmitErrors)
    {
        if (nullBuffer || !chunk)
        {
            VX_INFOS() << "VXSDXMLParser::Impl::parse: XML_STATUS_ERROR, null buffer" << VX_ENDL;
        }
        else
        {
            VX_INFOS() << "VXSDXMLParser::Impl::parse: XML_STATUS_ERROR parsing:"
                       << std::string(chunk, chunkLength > 0 ? chunkLength - 1 : 0) << VX_ENDL;
        }
    }
    data.clear();
    return VXSDParser::PARSE_FAILED;
}

int32_t VXSDXMLParser::Impl::parseLines(std::istream& istr, VXSD& data, int32_t maxDepth)
{
    const ExceptionsOff quiet(istr);
    mMaxDepth = maxDepth;
    data.clear();
    int64_t unlimited = 0;
    bool failed = false;
    bool stopped = false;
    try
    {
        takeLineEnds(istr, false, unlimited);
        stopped = mGracefulStop;
        while (!stopped && istr.good())
        {
            char* chunk = static_cast<char*>(XML_GetBuffer(mParser, XML_CHUNK));
            if (!chunk)
            {
                break;
            }
            const int length = readChunk(istr, chunk, XML_CHUNK);
            if (XML_ParseBuffer(mParser, length, XML_FALSE) == XML_STATUS_ERROR)
            {
                failed = true;
                stopped = mGracefulStop;
                break;
            }
            stopped = mGracefulStop;
        }
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (...)
    {
        failed = true;
    }

    bool ok = stopped;
    if (!failed && !stopped)
    {
        ok = XML_ParseBuffer(mParser, 0, XML_TRUE) == XML_STATUS_OK || mGracefulStop;
    }
    ok = ok && !mRefused;
    if (ok)
    {
        try
        {
            takeLineEnds(istr, false, unlimited);
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (...)
        {
        }
        return succeed(data);
    }
    if (mEmitErrors)
    {
        VX_INFOS() << "VXSDXMLParser::Impl::parseLines: XML_STATUS_ERROR" << VX_ENDL;
    }
    data.clear();
    return VXSDParser::PARSE_FAILED;
}

void VXSDXMLParser::Impl::parsePart(const char* buf, int64_t len)
{
    if (buf && len > 0)
    {
        if (XML_Parse(mParser, buf, static_cast<int>(std::min<int64_t>(len, INT32_MAX)), XML_FALSE) == XML_STATUS_ERROR)
        {
            VX_INFOS() << "Unexpected XML parsing error at start" << VX_ENDL;
        }
    }
}

VXSDXMLParser::Impl::Element VXSDXMLParser::Impl::readElement(const XML_Char* name)
{
    switch (name[0])
    {
    case 'a':
        return std::strcmp(name, "array") == 0 ? ELEMENT_ARRAY : ELEMENT_UNKNOWN;
    case 'b':
        if (std::strcmp(name, "binary") == 0)
        {
            return ELEMENT_BINARY;
        }
        return std::strcmp(name, "boolean") == 0 ? ELEMENT_BOOL : ELEMENT_UNKNOWN;
    case 'd':
        return std::strcmp(name, "date") == 0 ? ELEMENT_DATE : ELEMENT_UNKNOWN;
    case 'i':
        return std::strcmp(name, "integer") == 0 ? ELEMENT_INTEGER : ELEMENT_UNKNOWN;
    case 'k':
        return std::strcmp(name, "key") == 0 ? ELEMENT_KEY : ELEMENT_UNKNOWN;
    case 'm':
        return std::strcmp(name, "map") == 0 ? ELEMENT_MAP : ELEMENT_UNKNOWN;
    case 'r':
        return std::strcmp(name, "real") == 0 ? ELEMENT_REAL : ELEMENT_UNKNOWN;
    case 's':
        return std::strcmp(name, "string") == 0 ? ELEMENT_STRING : ELEMENT_UNKNOWN;
    case 'u':
        if (std::strcmp(name, "undef") == 0)
        {
            return ELEMENT_UNDEF;
        }
        if (std::strcmp(name, "uuid") == 0)
        {
            return ELEMENT_UUID;
        }
        return std::strcmp(name, "uri") == 0 ? ELEMENT_URI : ELEMENT_UNKNOWN;
    case 'v':
        return std::strcmp(name, "vxsd") == 0 ? ELEMENT_VXSD : ELEMENT_UNKNOWN;
    default:
        return ELEMENT_UNKNOWN;
    }
}

void XMLCALL VXSDXMLParser::Impl::startElementHandler(void* userData, const XML_Char* name, const XML_Char** atts)
{
    static_cast<Impl*>(userData)->startElement(name, atts);
}

void XMLCALL VXSDXMLParser::Impl::endElementHandler(void* userData, const XML_Char* name)
{
    static_cast<Impl*>(userData)->endElement(name);
}

void XMLCALL VXSDXMLParser::Impl::characterDataHandler(void* userData, const XML_Char* s, int len)
{
    static_cast<Impl*>(userData)->characterData(s, len);
}

void VXSDXMLParser::Impl::startSkipping()
{
    mElementStack.pop_back();
    mSkipping = true;
    mSkipThrough = mDepth;
}

void VXSDXMLParser::Impl::startElement(const XML_Char* name, const XML_Char** atts)
{
    ++mDepth;
    if (mSkipping)
    {
        return;
    }
    const Element kind = readElement(name);
    mElementStack.push_back(kind);
    mCurrentContent.clear();

    switch (kind)
    {
    case ELEMENT_VXSD:
        if (mInVXSD)
        {
            startSkipping();
        }
        else
        {
            mInVXSD = true;
        }
        return;
    case ELEMENT_KEY:
        if (mValueStack.empty() || mValueStack.back()->type() != VXSD::TypeMap)
        {
            startSkipping();
        }
        return;
    case ELEMENT_BINARY:
        for (const XML_Char** att = atts; att && att[0] && att[1]; att += 2)
        {
            if (std::strcmp(att[0], "encoding") == 0 && std::strcmp(att[1], "base64") != 0)
            {
                startSkipping();
                return;
            }
        }
        break;
    default:
        break;
    }

    if (!mInVXSD)
    {
        startSkipping();
        return;
    }

    VXSD* slot = nullptr;
    if (mValueStack.empty())
    {
        slot = &mResult;
    }
    else
    {
        VXSD* top = mValueStack.back();
        if (top->type() == VXSD::TypeMap)
        {
            if (mCurrentKey.empty())
            {
                startSkipping();
                return;
            }
            // The key moves into the new entry; a present key keeps its entry and the text is dropped.
            slot = &(*top)[std::move(mCurrentKey)];
            mCurrentKey.clear();
        }
        else if (top->type() == VXSD::TypeArray)
        {
            slot = &top->append(VXSD());
        }
        else
        {
            startSkipping();
            return;
        }
    }

    if (static_cast<int64_t>(mValueStack.size()) >= mMaxDepth)
    {
        // Deeper trees are refused: later recursive walks of the value would exhaust the stack.
        mRefused = true;
        XML_StopParser(mParser, XML_FALSE);
        return;
    }
    mValueStack.push_back(slot);
    ++mParseCount;
    if (kind == ELEMENT_MAP)
    {
        *slot = VXSD::emptyMap();
    }
    else if (kind == ELEMENT_ARRAY)
    {
        *slot = VXSD::emptyArray();
    }
}

void VXSDXMLParser::Impl::endElement(const XML_Char*)
{
    --mDepth;
    if (mSkipping)
    {
        if (mDepth < mSkipThrough)
        {
            mSkipping = false;
        }
        return;
    }
    if (mElementStack.empty())
    {
        return;
    }
    const Element kind = mElementStack.back();
    mElementStack.pop_back();

    switch (kind)
    {
    case ELEMENT_VXSD:
        if (mInVXSD)
        {
            mInVXSD = false;
            mGracefulStop = true;
            XML_StopParser(mParser, XML_FALSE);
        }
        return;
    case ELEMENT_KEY:
        mCurrentKey = std::move(mCurrentContent);
        mCurrentContent.clear();
        return;
    default:
        break;
    }

    if (!mInVXSD || mValueStack.empty())
    {
        return;
    }
    VXSD* slot = mValueStack.back();
    mValueStack.pop_back();
    setValue(*slot, kind);
    mCurrentContent.clear();
}

void VXSDXMLParser::Impl::setValue(VXSD& value, Element kind)
{
    switch (kind)
    {
    case ELEMENT_BOOL:
        value.assign(mCurrentContent == "true" || mCurrentContent == "1");
        break;
    case ELEMENT_INTEGER:
    {
        int32_t v = 0;
        if (!scanInteger(mCurrentContent, v))
        {
            v = clampToInt(contentToReal(mCurrentContent));
        }
        value.assign(v);
        break;
    }
    case ELEMENT_REAL:
        value.assign(contentToReal(mCurrentContent));
        break;
    case ELEMENT_STRING:
        value.assign(std::move(mCurrentContent));
        break;
    case ELEMENT_UUID:
    {
        // The whole form is read in place; any other text goes through the identifier's own reader.
        VXUUID id;
        if (VXUUID::parseText(mCurrentContent, id.mData) == VXUUID::PARSE_OK)
        {
            value.assign(id);
        }
        else
        {
            value.assign(VXUUID(mCurrentContent));
        }
        break;
    }
    case ELEMENT_DATE:
        value.assign(contentToDate(mCurrentContent));
        break;
    case ELEMENT_URI:
        value.assign(VXURI(mCurrentContent));
        break;
    case ELEMENT_BINARY:
    {
        std::string text;
        text.reserve(mCurrentContent.size());
        for (char c : mCurrentContent)
        {
            if (!(c == ' ' || (c >= '\t' && c <= '\r')))
            {
                text.push_back(c);
            }
        }
        VXSD::Binary bytes;
        if (!text.empty())
        {
            bytes.resize(static_cast<size_t>(apr_base64_decode_len(text.c_str())));
            const int decoded = apr_base64_decode_binary(bytes.data(), text.c_str());
            bytes.resize(decoded > 0 ? std::min(static_cast<size_t>(decoded), bytes.size()) : 0);
        }
        value.assign(std::move(bytes));
        break;
    }
    case ELEMENT_MAP:
    case ELEMENT_ARRAY:
        break;
    default:
        value.clear();
        break;
    }
}

void VXSDXMLParser::Impl::characterData(const XML_Char* s, int len)
{
    mCurrentContent.append(s, static_cast<size_t>(len));
}

// ---------------------------------------------------------------------------------------------------------------

VXSDXMLParser::VXSDXMLParser(bool emitErrors) : mImpl(std::make_unique<Impl>(emitErrors)) {}

VXSDXMLParser::~VXSDXMLParser() = default;

int32_t VXSDXMLParser::doParse(std::istream& istr, VXSD& data, int32_t maxDepth)
{
    if (mLineMode)
    {
        return mImpl->parseLines(istr, data, effectiveDepth(maxDepth));
    }
    return mImpl->parse(istr, data, effectiveDepth(maxDepth), mLimitBytes, mBytesLeft);
}

void VXSDXMLParser::reset()
{
    mImpl->reset();
}

void VXSDXMLParser::parsePart(const char* buf, int64_t len)
{
    mImpl->parsePart(buf, len);
}
