// Reader and writer bases, the notation and binary forms, the front and compressed blocks of structured data.
#include "vxsdserialize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <sstream>

#include <apr_base64.h>
#include <zlib.h>

#include "vxdate.h"
#include "vxerror.h"
#include "vxmemorystream.h"
#include "vxpointer.h"
#include "vxsdserialize_xml.h"
#include "vxstring.h"
#include "vxuri.h"
#include "vxuuid.h"

namespace
{
const char NOTATION_TRUE[] = "true";
const char NOTATION_FALSE[] = "false";

const char HEADER_BINARY[] = "VXSD/Binary";
const char HEADER_XML[] = "VXSD/XML";
const char HEADER_NOTATION[] = "vxsd/notation";

// The old binary header without its line feed, accepted at the head of compressed content.
const char BINARY_HEADER_BYTES[] = "<? VXSD/Binary ?>";
constexpr size_t BINARY_HEADER_SIZE = sizeof(BINARY_HEADER_BYTES) - 1;

bool isSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isAlpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The get area of any stream buffer, reached through the protected members every buffer has. The
// readers take bytes straight from it while it holds them, which is what the buffer's own inline
// operations do one byte at a time.
class GetArea : public std::streambuf
{
public:
    static char* cur(std::streambuf* buf) { return (buf->*&GetArea::gptr)(); }
    static char* end(std::streambuf* buf) { return (buf->*&GetArea::egptr)(); }
    static void advance(std::streambuf* buf, size_t n)
    {
        while (n > 0)
        {
            const int step = static_cast<int>(std::min<size_t>(n, INT32_MAX));
            (buf->*&GetArea::gbump)(step);
            n -= static_cast<size_t>(step);
        }
    }
};

// Input of the notation and binary readers. While the stream buffer's get area holds bytes they are
// taken from it directly (mCur..mEnd mirror it, and the buffer's own position is brought up to date
// before anything else touches the buffer); past its end the buffer's operations take over. The
// stream's state is gathered here the way the stream's own operations would set it, and handed back
// to the stream when the reading ends. It also keeps the byte budget.
class SDInput
{
public:
    SDInput(std::istream& istr, bool limitBytes, int64_t bytesLeft)
        : mStream(istr), mBuf(istr.rdbuf()), mState(istr.rdstate()), mLimitBytes(limitBytes), mBytesLeft(bytesLeft)
    {
        if (!mBuf)
        {
            mState |= std::ios::badbit;
        }
        load();
    }

    ~SDInput()
    {
        store();
        try
        {
            mStream.setstate(mState);
        }
        catch (...)
        {
            // A stream that throws on failure has been told through its state; the reader reports by result.
        }
    }

    SDInput(const SDInput&) = delete;
    SDInput& operator=(const SDInput&) = delete;

    bool good() const { return mState == std::ios::goodbit; }
    bool failed() const { return (mState & (std::ios::failbit | std::ios::badbit)) != 0; }
    void setFail() { setState(std::ios::failbit); }
    void setBad() { setState(std::ios::badbit); }

    bool limitBytes() const { return mLimitBytes; }
    int64_t bytesLeft() const { return mBytesLeft; }
    // Whether a declared length is more than the budget can hold.
    bool overBudget(int64_t length) const { return mLimitBytes && length > mBytesLeft; }
    void count(int64_t n)
    {
        if (mLimitBytes)
        {
            mBytesLeft -= n;
        }
    }

    // The next byte, left in the stream.
    int peek()
    {
        if (mCur < mEnd) [[likely]]
        {
            return static_cast<unsigned char>(*mCur);
        }
        return peekSlow();
    }

    // Takes one byte, counted in the budget.
    int take()
    {
        count(1);
        return takeUncounted();
    }

    int takeUncounted()
    {
        if (mCur < mEnd) [[likely]]
        {
            return static_cast<unsigned char>(*mCur++);
        }
        return takeSlow();
    }

    // The bytes the get area holds now, without taking them: they stay valid until the next call that
    // takes or peeks past them.
    std::string_view available() const { return std::string_view(mCur, static_cast<size_t>(mEnd - mCur)); }
    // Takes n of the available bytes, uncounted.
    void skip(size_t n) { mCur += n; }

    // Reads up to n bytes, counted by the number that arrived; a short read fails the stream.
    size_t read(char* dst, size_t n)
    {
        if (n == 0)
        {
            return 0;
        }
        if (static_cast<size_t>(mEnd - mCur) >= n) [[likely]]
        {
            std::memcpy(dst, mCur, n);
            mCur += n;
            count(static_cast<int64_t>(n));
            return n;
        }
        return readSlow(dst, n);
    }

    // Fixed-width field; missing bytes stay zero.
    template <size_t N>
    bool readFixed(unsigned char (&out)[N])
    {
        if (static_cast<size_t>(mEnd - mCur) >= N) [[likely]]
        {
            std::memcpy(out, mCur, N);
            mCur += N;
            count(N);
            return true;
        }
        return readFixedSlow(out, N);
    }

private:
    // The buffer's own operations, past the end of its get area.
    [[gnu::noinline]] int peekSlow()
    {
        store();
        if (mState != std::ios::goodbit)
        {
            mState |= std::ios::failbit;
            return EOF;
        }
        const int c = mBuf->sgetc();
        if (c == EOF)
        {
            mState |= std::ios::eofbit;
        }
        load();
        return c;
    }

    [[gnu::noinline]] int takeSlow()
    {
        store();
        if (mState != std::ios::goodbit)
        {
            mState |= std::ios::failbit;
            return EOF;
        }
        const int c = mBuf->sbumpc();
        if (c == EOF)
        {
            mState |= std::ios::eofbit | std::ios::failbit;
        }
        load();
        return c;
    }

    [[gnu::noinline]] size_t readSlow(char* dst, size_t n)
    {
        store();
        if (mState != std::ios::goodbit)
        {
            mState |= std::ios::failbit;
            return 0;
        }
        size_t got = 0;
        while (got < n)
        {
            const std::streamsize r = mBuf->sgetn(dst + got, static_cast<std::streamsize>(n - got));
            if (r <= 0)
            {
                break;
            }
            got += static_cast<size_t>(r);
        }
        if (got < n)
        {
            mState |= std::ios::eofbit | std::ios::failbit;
        }
        count(static_cast<int64_t>(got));
        load();
        return got;
    }

    [[gnu::noinline]] bool readFixedSlow(unsigned char* out, size_t width)
    {
        std::memset(out, 0, width);
        store();
        if (mState != std::ios::goodbit)
        {
            mState |= std::ios::failbit;
            return false;
        }
        for (size_t i = 0; i < width; ++i)
        {
            const int c = mBuf->sbumpc();
            if (c == EOF)
            {
                mState |= std::ios::eofbit | std::ios::failbit;
                count(static_cast<int64_t>(i));
                load();
                return false;
            }
            out[i] = static_cast<unsigned char>(c);
        }
        count(static_cast<int64_t>(width));
        load();
        return true;
    }

    // Takes the buffer's get area as the fast path's, while the stream is good.
    void load()
    {
        if (mState == std::ios::goodbit)
        {
            mBase = mCur = GetArea::cur(mBuf);
            mEnd = GetArea::end(mBuf);
            if (!mCur)
            {
                mEnd = nullptr;
            }
        }
    }

    // Moves the buffer's position up to the bytes taken on the fast path and leaves the fast path;
    // nothing is done when the fast path is not in use (also after a buffer operation that threw).
    void store()
    {
        if (mBase)
        {
            GetArea::advance(mBuf, static_cast<size_t>(mCur - mBase));
        }
        mBase = mCur = mEnd = nullptr;
    }

    void setState(std::ios::iostate bits)
    {
        store();
        mState |= bits;
    }

    std::istream& mStream;
    std::streambuf* mBuf;
    std::ios::iostate mState;
    bool mLimitBytes;
    int64_t mBytesLeft;
    const char* mBase = nullptr;
    const char* mCur = nullptr;
    const char* mEnd = nullptr;
};

// Reads a payload of a declared length. The storage grows as the bytes arrive, so a huge declared
// length costs memory only once its bytes are really there.
template <class Container>
size_t readPayload(SDInput& in, Container& out, uint64_t length)
{
    constexpr uint64_t STEP = uint64_t(1) << 20;
    if (length <= STEP)
    {
        out.resize(static_cast<size_t>(length));
        const size_t got = in.read(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
        out.resize(got);
        return got;
    }
    size_t got = 0;
    out.clear();
    while (got < length)
    {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(length - got, std::max<uint64_t>(STEP, got)));
        out.resize(got + step);
        const size_t r = in.read(reinterpret_cast<char*>(out.data()) + got, step);
        got += r;
        if (r < step)
        {
            break;
        }
    }
    out.resize(got);
    return got;
}

uint32_t readBigEndian32(const unsigned char* b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

void writeBigEndian32(std::ostream& ostr, uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    ostr.write(b, 4);
}

// Delimited string after its opening delimiter: backslash escapes, the delimiter ends it. Returns the
// bytes taken, closing delimiter included, or -1 when the stream ends first (out then holds the text
// gathered so far). Bytes are taken uncounted; the caller counts the result.
int64_t readDelimitedString(SDInput& in, char delimiter, std::string& out)
{
    out.clear();
    int64_t taken = 0;
    while (true)
    {
        // The plain bytes the buffer holds, up to the delimiter or an escape, go in one piece.
        const std::string_view avail = in.available();
        size_t plain = 0;
        while (plain < avail.size() && avail[plain] != delimiter && avail[plain] != '\\')
        {
            ++plain;
        }
        if (plain > 0)
        {
            out.append(avail.data(), plain);
            in.skip(plain);
            taken += static_cast<int64_t>(plain);
        }
        const int c = in.takeUncounted();
        if (c == EOF)
        {
            return -1;
        }
        ++taken;
        if (c == static_cast<unsigned char>(delimiter))
        {
            return taken;
        }
        if (c != '\\')
        {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const int e = in.takeUncounted();
        if (e == EOF)
        {
            return -1;
        }
        ++taken;
        switch (e)
        {
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'v':
            out.push_back('\v');
            break;
        case 'x':
        {
            const int hi = in.takeUncounted();
            const int lo = in.takeUncounted();
            if (lo == EOF)
            {
                return -1;
            }
            taken += 2;
            out.push_back(static_cast<char>((vx_hex_digit_value(static_cast<char>(hi)) << 4) |
                                            vx_hex_digit_value(static_cast<char>(lo))));
            break;
        }
        default:
            out.push_back(static_cast<char>(e));
            break;
        }
    }
}

// Up to maxChars bytes before the delimiter (which stays in the stream), as the stream's delimited get
// reads them: taking nothing fails the stream. Taken uncounted.
bool readUntil(SDInput& in, char delimiter, size_t maxChars, std::string& out)
{
    out.clear();
    while (out.size() < maxChars)
    {
        const int c = in.peek();
        if (c == EOF || c == static_cast<unsigned char>(delimiter))
        {
            break;
        }
        out.push_back(static_cast<char>(in.takeUncounted()));
    }
    if (out.empty())
    {
        in.setFail();
        return false;
    }
    return true;
}

// The declared length of a raw string or binary: the number after the opening parenthesis as strtol
// reads it with base 0.
bool readRawLength(const std::string& text, size_t start, int64_t& length)
{
    if (text.size() <= start)
    {
        length = 0;
        return true;
    }
    const std::string digits = text.substr(start);
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(digits.c_str(), &end, 0);
    if (errno == ERANGE)
    {
        return false;
    }
    length = n;
    return true;
}

// Quoted (first byte a quote) or raw ("s(N)") string, used for string values and map keys.
int32_t readQuotedOrRawString(SDInput& in, std::string& out)
{
    const int first = in.peek();
    if (first == '\'' || first == '"')
    {
        in.takeUncounted();
        const int64_t taken = readDelimitedString(in, static_cast<char>(first), out);
        if (taken < 0)
        {
            return -1;
        }
        in.count(taken + 1);
        return 1;
    }
    // Raw string: s(N)"<N bytes>"
    in.takeUncounted();
    int64_t taken = 1;
    std::string head;
    readUntil(in, ')', 18, head);
    taken += static_cast<int64_t>(head.size());
    in.takeUncounted(); // the closing parenthesis
    const int open = in.takeUncounted();
    taken += 2;
    if (open != '\'' && open != '"')
    {
        return -1;
    }
    if (head.empty() || head[0] != '(')
    {
        return -1;
    }
    int64_t length = 0;
    if (!readRawLength(head, 1, length) || length < 0)
    {
        return -1;
    }
    // The budget may also have been spent already: a length it cannot hold (with the closing quote) is
    // refused either way.
    if (in.limitBytes() && length + 1 > in.bytesLeft() - taken)
    {
        return -1;
    }
    in.count(taken);
    if (length > 0)
    {
        readPayload(in, out, static_cast<uint64_t>(length));
    }
    else
    {
        out.clear();
    }
    const int close = in.take();
    if (close != '\'' && close != '"')
    {
        return -1;
    }
    return 1;
}

// Formatted extraction of a signed 32-bit integer: leading white space, a sign, decimal digits.
bool readFormattedInt(SDInput& in, int32_t& value)
{
    int c = in.peek();
    while (c != EOF && isSpace(c))
    {
        in.takeUncounted();
        c = in.peek();
    }
    if (c == EOF)
    {
        in.setFail();
        return false;
    }
    bool negative = false;
    if (c == '+' || c == '-')
    {
        negative = (c == '-');
        in.takeUncounted();
        c = in.peek();
    }
    int64_t magnitude = 0;
    bool digits = false;
    bool overflow = false;
    while (c != EOF && isDigit(c))
    {
        digits = true;
        if (!overflow)
        {
            magnitude = magnitude * 10 + (c - '0');
            overflow = magnitude > int64_t(INT32_MAX) + 1;
        }
        in.takeUncounted();
        c = in.peek();
    }
    const int64_t v = negative ? -magnitude : magnitude;
    if (!digits || overflow || v > INT32_MAX || v < INT32_MIN)
    {
        in.setFail();
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Formatted extraction of a double: the text of a decimal number (sign, digits, point, exponent),
// which must convert wholly; infinities and NaN words are not numbers here.
bool readFormattedReal(SDInput& in, double& value)
{
    constexpr size_t MAX_TEXT = 1024;
    int c = in.peek();
    while (c != EOF && isSpace(c))
    {
        in.takeUncounted();
        c = in.peek();
    }
    if (c == EOF)
    {
        in.setFail();
        return false;
    }
    std::string text;
    bool mantissa = false;
    bool point = false;
    bool exponent = false;
    if (c == '+' || c == '-')
    {
        text.push_back(static_cast<char>(in.takeUncounted()));
        c = in.peek();
    }
    while (c != EOF && text.size() < MAX_TEXT)
    {
        if (isDigit(c))
        {
            mantissa = true;
        }
        else if (c == '.' && !point && !exponent)
        {
            point = true;
        }
        else if ((c == 'e' || c == 'E') && !exponent && mantissa)
        {
            exponent = true;
            text.push_back(static_cast<char>(in.takeUncounted()));
            c = in.peek();
            if (c == '+' || c == '-')
            {
                text.push_back(static_cast<char>(in.takeUncounted()));
                c = in.peek();
            }
            continue;
        }
        else
        {
            break;
        }
        text.push_back(static_cast<char>(in.takeUncounted()));
        c = in.peek();
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
    {
        ++first;
    }
    double v = 0.0;
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last)
    {
        // Overflow fails as the stream's extraction does; underflow gives the nearest small value.
        v = std::strtod(text.c_str(), nullptr);
        if (std::isinf(v))
        {
            in.setFail();
            return false;
        }
    }
    else if (res.ec != std::errc() || res.ptr != last)
    {
        in.setFail();
        return false;
    }
    value = v;
    return true;
}

bool decodeBase64(const std::string& text, VXSD::Binary& out)
{
    out.clear();
    if (text.empty())
    {
        return true;
    }
    const int len = apr_base64_decode_len(text.c_str());
    if (len <= 0)
    {
        return true;
    }
    out.resize(static_cast<size_t>(len));
    const int decoded = apr_base64_decode(reinterpret_cast<char*>(out.data()), text.c_str());
    out.resize(decoded > 0 ? std::min(static_cast<size_t>(decoded), out.size()) : 0);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Notation reader

class NotationReader
{
    VX_LOG_CLASS(VXSDNotationParser);

public:
    explicit NotationReader(SDInput& in) : mIn(in) {}

    int32_t readValue(VXSD& data, int32_t depth);

private:
    int32_t readArray(VXSD& data, int32_t depth);
    int32_t readMap(VXSD& data, int32_t depth);
    int32_t readBinary(VXSD& data);
    bool readWord(const char* word);
    int32_t readDelimitedValue(std::string& text);

    SDInput& mIn;
};

bool NotationReader::readWord(const char* word)
{
    mIn.take(); // the first letter, already known
    if (!isAlpha(mIn.peek()))
    {
        return true;
    }
    for (const char* p = word + 1; *p; ++p)
    {
        const int c = mIn.peek();
        if (c == EOF || std::tolower(c) != *p)
        {
            return false;
        }
        mIn.take();
    }
    return true;
}

// A delimiter byte, then a delimited string with it (dates and URIs).
int32_t NotationReader::readDelimitedValue(std::string& text)
{
    mIn.take(); // the marker
    const int delimiter = mIn.take();
    if (delimiter == EOF)
    {
        return -1;
    }
    const int64_t taken = readDelimitedString(mIn, static_cast<char>(delimiter), text);
    if (taken < 0)
    {
        return -1;
    }
    mIn.count(taken);
    return 1;
}

int32_t NotationReader::readValue(VXSD& data, int32_t depth)
{
    if (depth == 0)
    {
        return -1;
    }
    int c = mIn.peek();
    while (c != EOF && isSpace(c))
    {
        mIn.take();
        c = mIn.peek();
    }
    if (!mIn.good())
    {
        return 0;
    }

    int32_t result = -1;
    const char* failure = nullptr;
    switch (c)
    {
    case '!':
        mIn.take();
        data.clear();
        return 1;
    case '0':
    case '1':
        mIn.take();
        data.assign(c == '1');
        return 1;
    case 't':
    case 'T':
    case 'f':
    case 'F':
    {
        const bool truth = (c == 't' || c == 'T');
        if (readWord(truth ? NOTATION_TRUE : NOTATION_FALSE))
        {
            data.assign(truth);
            result = 1;
        }
        failure = "STREAM FAILURE reading boolean.";
        break;
    }
    case 'i':
    {
        mIn.take();
        int32_t v = 0;
        if (readFormattedInt(mIn, v))
        {
            data.assign(v);
            result = 1;
        }
        failure = "STREAM FAILURE reading integer.";
        break;
    }
    case 'r':
    {
        mIn.take();
        double v = 0.0;
        if (readFormattedReal(mIn, v))
        {
            data.assign(v);
            result = 1;
        }
        failure = "STREAM FAILURE reading real.";
        break;
    }
    case 'u':
    {
        mIn.take();
        // The whole form without white space inside is read in place; the white space the reader
        // allows between the characters sends it the long way.
        const std::string_view avail = mIn.available();
        if (avail.size() >= VXUUID::UUID_STR_LENGTH &&
            std::none_of(avail.begin(), avail.begin() + VXUUID::UUID_STR_LENGTH, [](char ch) { return isSpace(ch); }))
        {
            VXUUID id;
            if (VXUUID::parseText(avail.substr(0, VXUUID::UUID_STR_LENGTH), id.mData) == VXUUID::PARSE_OK)
            {
                mIn.skip(VXUUID::UUID_STR_LENGTH);
                data.assign(id);
                return 1;
            }
        }
        std::string text;
        text.reserve(VXUUID::UUID_STR_LENGTH);
        for (size_t i = 0; i < VXUUID::UUID_STR_LENGTH; ++i)
        {
            int ch = mIn.peek();
            while (ch != EOF && isSpace(ch))
            {
                mIn.takeUncounted();
                ch = mIn.peek();
            }
            ch = mIn.takeUncounted();
            if (ch == EOF)
            {
                break;
            }
            text.push_back(static_cast<char>(ch));
        }
        VXUUID id;
        if (!mIn.failed())
        {
            id.set(text, true);
        }
        data.assign(id);
        result = 1;
        failure = "STREAM FAILURE reading uuid.";
        break;
    }
    case '\'':
    case '"':
    case 's':
    {
        std::string text;
        result = readQuotedOrRawString(mIn, text);
        if (result > 0)
        {
            data.assign(std::move(text));
        }
        failure = "STREAM FAILURE reading string.";
        break;
    }
    case 'd':
    {
        std::string text;
        result = readDelimitedValue(text);
        if (result > 0)
        {
            data.assign(VXDate(text));
        }
        failure = "STREAM FAILURE reading date.";
        break;
    }
    case 'l':
    {
        std::string text;
        result = readDelimitedValue(text);
        if (result > 0)
        {
            data.assign(VXURI(text));
        }
        failure = "STREAM FAILURE reading link.";
        break;
    }
    case 'b':
        result = readBinary(data);
        failure = "STREAM FAILURE reading data.";
        break;
    case '[':
    {
        const int32_t members = readArray(data, depth - 1);
        result = members < 0 ? -1 : members + 1;
        failure = "STREAM FAILURE reading array.";
        break;
    }
    case '{':
    {
        const int32_t members = readMap(data, depth - 1);
        result = members < 0 ? -1 : members + 1;
        failure = "STREAM FAILURE reading map.";
        break;
    }
    default:
        VX_INFOS() << "Unrecognized character while parsing: int(" << int(static_cast<signed char>(c)) << ")"
                   << VX_ENDL;
        data.clear();
        return -1;
    }

    if (result < 0)
    {
        data.clear();
    }
    if (mIn.failed())
    {
        VX_INFOS() << failure << VX_ENDL;
        data.clear();
        return -1;
    }
    return result;
}

int32_t NotationReader::readArray(VXSD& data, int32_t depth)
{
    data = VXSD::emptyArray();
    mIn.take(); // [
    int32_t total = 0;
    while (true)
    {
        const int c = mIn.peek();
        if (c == EOF)
        {
            mIn.setFail();
            return -1;
        }
        if (c == ']')
        {
            mIn.take();
            return total;
        }
        if (isSpace(c) || c == ',')
        {
            mIn.take();
            continue;
        }
        VXSD member;
        const int32_t count = readValue(member, depth);
        if (count < 0)
        {
            return -1;
        }
        data.append(std::move(member));
        total += count;
    }
}

int32_t NotationReader::readMap(VXSD& data, int32_t depth)
{
    data = VXSD::emptyMap();
    mIn.take(); // {
    int32_t total = 0;
    bool keyPending = false;
    std::string key;
    while (true)
    {
        const int c = mIn.peek();
        if (c == EOF)
        {
            mIn.setFail();
            return -1;
        }
        if (c == '}')
        {
            mIn.take();
            return total;
        }
        if (!keyPending)
        {
            if (c == '\'' || c == '"' || c == 's')
            {
                if (readQuotedOrRawString(mIn, key) < 0)
                {
                    return -1;
                }
                keyPending = true;
            }
            else
            {
                mIn.take(); // a byte that cannot start a key
            }
            continue;
        }
        if (isSpace(c) || c == ':')
        {
            mIn.take();
            continue;
        }
        VXSD value;
        const int32_t count = readValue(value, depth);
        if (count <= 0)
        {
            return -1;
        }
        data.insert(key, std::move(value));
        keyPending = false;
        total += count;
    }
}

int32_t NotationReader::readBinary(VXSD& data)
{
    std::string head;
    readUntil(mIn, '"', 254, head);
    mIn.count(static_cast<int64_t>(head.size()) + 1);
    if (mIn.takeUncounted() != '"')
    {
        return -1;
    }

    VXSD::Binary bytes;
    if (head.compare(0, 2, "b(") == 0)
    {
        int64_t length = 0;
        if (!readRawLength(head, 2, length) || length < 0 || mIn.overBudget(length))
        {
            return -1;
        }
        if (length > 0)
        {
            readPayload(mIn, bytes, static_cast<uint64_t>(length));
        }
        mIn.take(); // the closing quote
    }
    else if (head.compare(0, 3, "b64") == 0)
    {
        std::string text;
        int c = mIn.peek();
        while (c != EOF && c != '"')
        {
            text.push_back(static_cast<char>(mIn.take()));
            c = mIn.peek();
        }
        mIn.take(); // the closing quote
        decodeBase64(text, bytes);
    }
    else if (head.compare(0, 3, "b16") == 0)
    {
        // Pairs of digits, high first, up to the closing quote; an odd last digit has a low digit 0.
        int high = -1;
        while (true)
        {
            const int c = mIn.take();
            if (c == EOF)
            {
                return -1;
            }
            if (c == '"')
            {
                break;
            }
            if (high < 0)
            {
                high = vx_hex_digit_value(static_cast<char>(c));
            }
            else
            {
                bytes.push_back(static_cast<unsigned char>((high << 4) | vx_hex_digit_value(static_cast<char>(c))));
                high = -1;
            }
        }
        if (high >= 0)
        {
            bytes.push_back(static_cast<unsigned char>(high << 4));
        }
    }
    else
    {
        return -1;
    }
    data.assign(std::move(bytes));
    return 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Binary reader

class BinaryReader
{
    VX_LOG_CLASS(VXSDBinaryParser);

public:
    explicit BinaryReader(SDInput& in) : mIn(in) {}

    int32_t readValue(VXSD& data, int32_t depth);

private:
    int32_t readArray(VXSD& data, int32_t depth);
    int32_t readMap(VXSD& data, int32_t depth);
    // A 4-byte big-endian length and the bytes it declares; false for a negative length or one above
    // the budget.
    bool readLengthPrefixed(std::string& out);
    bool readLength(int32_t& length)
    {
        unsigned char b[4];
        const bool ok = mIn.readFixed(b);
        length = static_cast<int32_t>(readBigEndian32(b));
        return ok;
    }

    SDInput& mIn;
};

bool BinaryReader::readLengthPrefixed(std::string& out)
{
    int32_t length = 0;
    if (!readLength(length) || length < 0 || mIn.overBudget(length))
    {
        return false;
    }
    const std::string_view avail = mIn.available();
    if (avail.size() >= static_cast<size_t>(length))
    {
        out.assign(avail.data(), static_cast<size_t>(length));
        mIn.skip(static_cast<size_t>(length));
        mIn.count(length);
        return true;
    }
    readPayload(mIn, out, static_cast<uint64_t>(length));
    return true;
}

int32_t BinaryReader::readValue(VXSD& data, int32_t depth)
{
    const int c = mIn.take();
    if (!mIn.good())
    {
        return 0;
    }
    if (depth == 0)
    {
        return -1;
    }

    int32_t result = -1;
    const char* failure = nullptr;
    switch (c)
    {
    case '!':
        data.clear();
        return 1;
    case '1':
    case '0':
        data.assign(c == '1');
        return 1;
    case 'i':
    {
        unsigned char b[4];
        mIn.readFixed(b);
        data.assign(static_cast<int32_t>(readBigEndian32(b)));
        result = 1;
        failure = "STREAM FAILURE reading binary integer.";
        break;
    }
    case 'r':
    {
        unsigned char b[8];
        mIn.readFixed(b);
        const uint64_t bits = (uint64_t(readBigEndian32(b)) << 32) | readBigEndian32(b + 4);
        double v;
        std::memcpy(&v, &bits, sizeof(v));
        data.assign(v);
        result = 1;
        failure = "STREAM FAILURE reading binary real.";
        break;
    }
    case 'u':
    {
        VXUUID id;
        mIn.readFixed(id.mData);
        data.assign(id);
        result = 1;
        failure = "STREAM FAILURE reading binary uuid.";
        break;
    }
    case 'd':
    {
        unsigned char b[8];
        mIn.readFixed(b);
        // Dates are stored in memory order of a little-endian machine, unlike reals.
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
        {
            bits = (bits << 8) | b[i];
        }
        double v;
        std::memcpy(&v, &bits, sizeof(v));
        data.assign(VXDate(v));
        result = 1;
        failure = "STREAM FAILURE reading binary date.";
        break;
    }
    case 's':
    {
        std::string text;
        if (readLengthPrefixed(text))
        {
            data.assign(std::move(text));
            result = 1;
        }
        failure = "STREAM FAILURE reading binary string.";
        break;
    }
    case 'l':
    {
        std::string text;
        if (readLengthPrefixed(text))
        {
            data.assign(VXURI(text));
            result = 1;
        }
        failure = "STREAM FAILURE reading binary link.";
        break;
    }
    case 'b':
    {
        int32_t length = 0;
        failure = "STREAM FAILURE reading binary.";
        if (readLength(length) && !mIn.overBudget(length))
        {
            VXSD::Binary bytes;
            if (length > 0)
            {
                readPayload(mIn, bytes, static_cast<uint64_t>(length));
            }
            data.assign(std::move(bytes));
            result = 1;
        }
        break;
    }
    case '\'':
    case '"':
    {
        std::string text;
        const int64_t taken = readDelimitedString(mIn, static_cast<char>(c), text);
        if (taken >= 0)
        {
            mIn.count(taken);
            data.assign(std::move(text));
            result = 1;
        }
        failure = "STREAM FAILURE reading binary (notation-style) string.";
        break;
    }
    case '[':
    {
        const int32_t members = readArray(data, depth - 1);
        result = members < 0 ? -1 : members + 1;
        failure = "STREAM FAILURE reading binary array.";
        break;
    }
    case '{':
    {
        const int32_t members = readMap(data, depth - 1);
        result = members < 0 ? -1 : members + 1;
        failure = "STREAM FAILURE reading binary map.";
        break;
    }
    default:
        VX_INFOS() << "Unrecognized character while parsing: int(" << int(static_cast<signed char>(c)) << ")"
                   << VX_ENDL;
        data.clear();
        return -1;
    }

    if (mIn.failed())
    {
        // A value cut short is refused whatever its kind: the bytes that did arrive are not the value.
        VX_INFOS() << failure << VX_ENDL;
        result = -1;
    }
    if (result < 0)
    {
        data.clear();
    }
    return result;
}

int32_t BinaryReader::readArray(VXSD& data, int32_t depth)
{
    int32_t declared = 0;
    if (!readLength(declared))
    {
        data.clear();
        return -1;
    }
    // The count is not to be trusted: reserve no more than a few pages' worth.
    data = VXSD::emptyArray(declared > 0 ? std::min<size_t>(static_cast<size_t>(declared), 4096) : 0);
    int32_t read = 0;
    int32_t total = 0;
    if (mIn.peek() != ']')
    {
        while (read < declared && mIn.good())
        {
            VXSD member;
            const int32_t count = readValue(member, depth);
            if (count < 0)
            {
                return -1;
            }
            if (count > 0)
            {
                data.append(std::move(member));
                total += count;
            }
            ++read;
            if (mIn.peek() == ']')
            {
                break;
            }
        }
    }
    const int close = mIn.take();
    if (close != ']' || read < declared)
    {
        return -1;
    }
    return total;
}

int32_t BinaryReader::readMap(VXSD& data, int32_t depth)
{
    data = VXSD::emptyMap();
    int32_t declared = 0;
    readLength(declared);
    int marker = mIn.take();
    int32_t read = 0;
    int32_t total = 0;
    std::string key;
    while (true)
    {
        if (marker == '}')
        {
            return read >= declared ? total : -1;
        }
        if (read >= declared || !mIn.good())
        {
            return -1;
        }
        if (marker == '\'' || marker == '"')
        {
            const int64_t taken = readDelimitedString(mIn, static_cast<char>(marker), key);
            if (taken < 0)
            {
                return -1;
            }
            mIn.count(taken);
        }
        else if (marker == 'k')
        {
            if (!readLengthPrefixed(key))
            {
                return -1;
            }
        }
        else
        {
            key.clear();
        }
        VXSD value;
        const int32_t count = readValue(value, depth);
        if (count <= 0)
        {
            return -1;
        }
        data.insert(key, std::move(value));
        total += count;
        ++read;
        marker = mIn.take();
    }
}

// Runs a reader on the stream, turning a stream buffer's exception into a failed read as the
// stream's own operations do.
template <class Reader>
int32_t runReader(std::istream& istr, VXSD& data, int32_t depth, bool& limitBytes, int64_t& bytesLeft)
{
    int32_t result = VXSDParser::PARSE_FAILED;
    {
        SDInput in(istr, limitBytes, bytesLeft);
        try
        {
            Reader reader(in);
            result = reader.readValue(data, depth);
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (...)
        {
            in.setBad();
            data.clear();
            result = VXSDParser::PARSE_FAILED;
        }
        if (limitBytes)
        {
            bytesLeft = in.bytesLeft();
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Notation writer helpers

// Text through the notation escape table; runs of plain bytes are written in one piece. With
// quoteToo the double quote is escaped as well, for texts written between double quotes.
void writeNotationEscaped(std::ostream& ostr, std::string_view text, bool quoteToo)
{
    static const char* const CONTROL[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
    static const char HEX[] = "0123456789abcdef";
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool plain = c >= 0x20 && c < 0x7f && c != '\'' && c != '\\' && !(quoteToo && c == '"');
        if (plain)
        {
            continue;
        }
        if (i > run)
        {
            ostr.write(text.data() + run, static_cast<std::streamsize>(i - run));
        }
        run = i + 1;
        if (c >= 0x07 && c <= 0x0d)
        {
            ostr.write(CONTROL[c - 0x07], 2);
        }
        else if (c == '\'' || c == '\\' || c == '"')
        {
            const char esc[2] = {'\\', static_cast<char>(c)};
            ostr.write(esc, 2);
        }
        else
        {
            const char esc[4] = {'\\', 'x', HEX[c >> 4], HEX[c & 0xf]};
            ostr.write(esc, 4);
        }
    }
    if (text.size() > run)
    {
        ostr.write(text.data() + run, static_cast<std::streamsize>(text.size() - run));
    }
}

// The thread's inflate chunk, made on first use and kept for the thread's life.
constexpr size_t UNZIP_CHUNK = 524288;
thread_local std::unique_ptr<unsigned char[]> tUnzipChunk;

// Reads up to size bytes of a stream into a buffer that grows as the bytes arrive.
bool readStreamBytes(std::istream& is, int32_t size, std::vector<unsigned char>& out)
{
    out.clear();
    if (size <= 0)
    {
        return true;
    }
    constexpr size_t STEP = size_t(1) << 20;
    size_t got = 0;
    const size_t want = static_cast<size_t>(size);
    try
    {
        while (got < want && is.good())
        {
            const size_t step = std::min(want - got, std::max(STEP, got));
            out.resize(got + step);
            is.read(reinterpret_cast<char*>(out.data()) + got, static_cast<std::streamsize>(step));
            got += static_cast<size_t>(is.gcount());
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (...)
    {
        // A stream that throws on failure ends the input here; what arrived is used.
    }
    out.resize(got);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Bases

int32_t VXSDParser::parse(std::istream& istr, VXSD& data, int64_t maxBytes, int32_t maxDepth)
{
    setBudget(maxBytes);
    mLineMode = false;
    return doParse(istr, data, maxDepth);
}

int32_t VXSDParser::parseLines(std::istream& istr, VXSD& data)
{
    mLimitBytes = false;
    mLineMode = true;
    return doParse(istr, data, -1);
}

int32_t VXSDFormatter::format(const VXSD& data, std::ostream& ostr, uint32_t options) const
{
    return formatValue(data, ostr, options, 0);
}

void VXSDFormatter::formatReal(double real, std::ostream& ostr) const
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    ostr << vx_format(mRealFormat.c_str(), real);
#pragma GCC diagnostic pop
}

// ---------------------------------------------------------------------------------------------------------------
// Notation

int32_t VXSDNotationParser::doParse(std::istream& istr, VXSD& data, int32_t maxDepth)
{
    return runReader<NotationReader>(istr, data, effectiveDepth(maxDepth), mLimitBytes, mBytesLeft);
}

int32_t VXSDNotationFormatter::formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const
{
    const bool pretty = (options & FORMAT_PRETTY) != 0;
    const std::string pre = pretty ? std::string(size_t(level) * 4, ' ') : std::string();
    const char* post = pretty ? "\n" : "";
    int32_t count = 1;
    switch (data.type())
    {
    case VXSD::TypeMap:
    {
        if (level != 0)
        {
            ostr << post << pre;
        }
        ostr << '{';
        const std::string innerPre = pretty ? pre + "    " : std::string();
        bool first = true;
        for (auto it = data.beginMap(); it != data.endMap(); ++it)
        {
            if (!first)
            {
                ostr << ',';
            }
            first = false;
            ostr << post << innerPre << '\'';
            writeNotationEscaped(ostr, it->first, false);
            ostr << "':";
            count += formatValue(it->second, ostr, options, level + 2);
        }
        ostr << post << pre << '}';
        break;
    }
    case VXSD::TypeArray:
    {
        ostr << post << pre << '[';
        bool first = true;
        for (auto it = data.beginArray(); it != data.endArray(); ++it)
        {
            if (!first)
            {
                ostr << ',';
            }
            first = false;
            count += formatValue(*it, ostr, options, level + 1);
        }
        ostr << ']';
        break;
    }
    case VXSD::TypeUndefined:
        ostr << '!';
        break;
    case VXSD::TypeBoolean:
        if (mBoolAlpha || (ostr.flags() & std::ios::boolalpha))
        {
            ostr << (data.asBoolean() ? NOTATION_TRUE : NOTATION_FALSE);
        }
        else
        {
            ostr << (data.asBoolean() ? 1 : 0);
        }
        break;
    case VXSD::TypeInteger:
        ostr << 'i' << data.asInteger();
        break;
    case VXSD::TypeReal:
        ostr << 'r';
        if (mRealFormat.empty())
        {
            ostr << data.asReal();
        }
        else
        {
            formatReal(data.asReal(), ostr);
        }
        break;
    case VXSD::TypeString:
        ostr << '\'';
        writeNotationEscaped(ostr, data.asStringRef(), false);
        ostr << '\'';
        break;
    case VXSD::TypeUUID:
        ostr << 'u' << data.asUUID().asString();
        break;
    case VXSD::TypeDate:
        ostr << "d\"" << data.asDate().asString() << '"';
        break;
    case VXSD::TypeURI:
        // Between double quotes a double quote in the text must be escaped too, or it would end the text.
        ostr << "l\"";
        writeNotationEscaped(ostr, data.asURI().asString(), true);
        ostr << '"';
        break;
    case VXSD::TypeBinary:
    {
        const VXSD::Binary& bytes = data.asBinary();
        if (options & FORMAT_HEX_BINARY)
        {
            static const char HEX[] = "0123456789ABCDEF";
            std::string text;
            text.reserve(bytes.size() * 2 + 5);
            text += "b16\"";
            for (unsigned char b : bytes)
            {
                text.push_back(HEX[b >> 4]);
                text.push_back(HEX[b & 0xf]);
            }
            text.push_back('"');
            ostr.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        else
        {
            ostr << "b(" << bytes.size() << ")\"";
            ostr.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            ostr << '"';
        }
        break;
    }
    default:
        ostr << '!';
        break;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Binary

int32_t VXSDBinaryParser::doParse(std::istream& istr, VXSD& data, int32_t maxDepth)
{
    return runReader<BinaryReader>(istr, data, effectiveDepth(maxDepth), mLimitBytes, mBytesLeft);
}

int32_t VXSDBinaryFormatter::formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const
{
    int32_t count = 1;
    switch (data.type())
    {
    case VXSD::TypeMap:
        ostr.put('{');
        writeBigEndian32(ostr, static_cast<uint32_t>(data.size()));
        for (auto it = data.beginMap(); it != data.endMap(); ++it)
        {
            ostr.put('k');
            writeBigEndian32(ostr, static_cast<uint32_t>(it->first.size()));
            ostr.write(it->first.data(), static_cast<std::streamsize>(it->first.size()));
            count += formatValue(it->second, ostr, options, level + 1);
        }
        ostr.put('}');
        break;
    case VXSD::TypeArray:
        ostr.put('[');
        writeBigEndian32(ostr, static_cast<uint32_t>(data.size()));
        for (auto it = data.beginArray(); it != data.endArray(); ++it)
        {
            count += formatValue(*it, ostr, options, level + 1);
        }
        ostr.put(']');
        break;
    case VXSD::TypeBoolean:
        ostr.put(data.asBoolean() ? '1' : '0');
        break;
    case VXSD::TypeInteger:
        ostr.put('i');
        writeBigEndian32(ostr, static_cast<uint32_t>(data.asInteger()));
        break;
    case VXSD::TypeReal:
    {
        const double v = data.asReal();
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        ostr.put('r');
        writeBigEndian32(ostr, static_cast<uint32_t>(bits >> 32));
        writeBigEndian32(ostr, static_cast<uint32_t>(bits));
        break;
    }
    case VXSD::TypeString:
    {
        const std::string& text = data.asStringRef();
        ostr.put('s');
        writeBigEndian32(ostr, static_cast<uint32_t>(text.size()));
        ostr.write(text.data(), static_cast<std::streamsize>(text.size()));
        break;
    }
    case VXSD::TypeUUID:
    {
        const VXUUID id = data.asUUID();
        ostr.put('u');
        ostr.write(reinterpret_cast<const char*>(id.mData), sizeof(id.mData));
        break;
    }
    case VXSD::TypeDate:
    {
        const double v = data.asDate().secondsSinceEpoch();
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        char b[8];
        for (int i = 0; i < 8; ++i)
        {
            b[i] = static_cast<char>(bits >> (8 * i));
        }
        ostr.put('d');
        ostr.write(b, 8);
        break;
    }
    case VXSD::TypeURI:
    {
        const std::string text = data.asURI().asString();
        ostr.put('l');
        writeBigEndian32(ostr, static_cast<uint32_t>(text.size()));
        ostr.write(text.data(), static_cast<std::streamsize>(text.size()));
        break;
    }
    case VXSD::TypeBinary:
    {
        const VXSD::Binary& bytes = data.asBinary();
        ostr.put('b');
        writeBigEndian32(ostr, static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
        {
            ostr.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        break;
    }
    default:
        ostr.put('!');
        break;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Front

void VXSDSerialize::serialize(const VXSD& sd, std::ostream& ostr, EVXSD_Serialize type, uint32_t options)
{
    VXPointer<VXSDFormatter> formatter;
    switch (type)
    {
    case SERIALIZE_BINARY:
        ostr << "<? " << HEADER_BINARY << " ?>\n";
        formatter = new VXSDBinaryFormatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
        break;
    case SERIALIZE_XML:
        ostr << "<? " << HEADER_XML << " ?>\n";
        formatter = new VXSDXMLFormatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
        break;
    case SERIALIZE_NOTATION:
        ostr << "<? " << HEADER_NOTATION << " ?>\n";
        formatter = new VXSDNotationFormatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
        break;
    default:
        VX_WARNS() << "serialize request for unknown EVXSD_Serialize" << VX_ENDL;
        return;
    }
    formatter->format(sd, ostr, options);
}

namespace
{
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool VXSDSerialize::deserialize(VXSD& sd, std::istream& istr, int64_t maxBytes)
{
    constexpr std::streamsize MAX_HDR_LEN = 20;
    char hdrBuf[MAX_HDR_LEN + 1] = {};
    const bool unlimited = (maxBytes == VXSDParser::BYTES_UNLIMITED);
    std::streamsize n = MAX_HDR_LEN;
    if (!unlimited)
    {
        n = maxBytes < 0 ? 1 : std::min<int64_t>(maxBytes + 1, MAX_HDR_LEN);
    }

    bool headerFailed = false;
    std::streamsize examined = 0;
    try
    {
        istr.get(hdrBuf, n, '\n');
        examined = istr.gcount();
        if (examined < maxBytes)
        {
            // The line feed that ended the header line, or the next character of a longer line.
            char c = 0;
            if (istr.get(c))
            {
                hdrBuf[examined++] = c;
            }
        }
    }
    catch (...)
    {
        // A stream that throws on failure is treated as one that failed.
    }
    if (istr.fail() || istr.bad())
    {
        // A short document with a generous budget meets the end of the input in the second read; only
        // an input that gave nothing at all is refused here.
        istr.clear();
        headerFailed = (examined == 0);
    }
    std::string header(hdrBuf, static_cast<size_t>(examined));

    if (examined >= 6 && equalsIgnoreCase(std::string_view(hdrBuf, 6), "<vxsd>"))
    {
        VXSDXMLParser parser(true);
        parser.parsePart(hdrBuf, examined);
        parser.setBudget(unlimited ? VXSDParser::BYTES_UNLIMITED : maxBytes - examined);
        return parser.doParse(istr, sd, -1) > 0;
    }

    if (headerFailed)
    {
        VX_WARNS() << "deserialize VXSD parse failure" << VX_ENDL;
        return false;
    }

    std::string name = header;
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
    {
        name.pop_back();
    }
    const size_t start = name.find_first_not_of("<? ");
    if (start != std::string::npos)
    {
        const size_t end = name.find_first_of(" ?", start);
        if (end != std::string::npos)
        {
            name = name.substr(start, end - start);
        }
    }

    VXPointer<VXSDParser> parser;
    if (equalsIgnoreCase(name, HEADER_BINARY))
    {
        parser = new VXSDBinaryParser();
    }
    else if (equalsIgnoreCase(name, HEADER_XML))
    {
        parser = new VXSDXMLParser(true);
    }
    else if (equalsIgnoreCase(name, HEADER_NOTATION))
    {
        parser = new VXSDNotationParser();
    }

    if (parser)
    {
        try
        {
            istr >> std::ws;
            istr.clear(istr.rdstate() & ~std::ios::failbit);
        }
        catch (...)
        {
            // A stream that throws at its end has nothing left for the reader, which then says so.
        }
        parser->setBudget(unlimited ? VXSDParser::BYTES_UNLIMITED : maxBytes - examined);
        return parser->doParse(istr, sd, -1) > 0;
    }

    if (examined > 0 && hdrBuf[0] == '<')
    {
        VX_DEBUGS() << "deserialize request with no header, assuming XML" << VX_ENDL;
        parser = new VXSDXMLParser(true);
    }
    else
    {
        VX_DEBUGS() << "deserialize request with no header, assuming notation" << VX_ENDL;
        parser = new VXSDNotationParser();
    }
    // The examined bytes are served again in front of the rest of the stream.
    VXMemoryStreamBuf examinedBuf(hdrBuf, static_cast<int32_t>(examined));
    cat_streambuf cat(&examinedBuf, istr.rdbuf());
    std::istream rebuilt(&cat);
    parser->setBudget(maxBytes);
    return parser->doParse(rebuilt, sd, -1) > 0;
}

int32_t VXSDSerialize::toBinary(const VXSD& sd, std::ostream& ostr)
{
    const VXSDBinaryFormatter f(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    return f.format(sd, ostr, VXSDFormatter::FORMAT_NONE);
}

int32_t VXSDSerialize::toXML(const VXSD& sd, std::ostream& ostr)
{
    const VXSDXMLFormatter f(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    return f.format(sd, ostr, VXSDFormatter::FORMAT_NONE);
}

int32_t VXSDSerialize::toPrettyXML(const VXSD& sd, std::ostream& ostr)
{
    const VXSDXMLFormatter f(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    return f.format(sd, ostr, VXSDFormatter::FORMAT_PRETTY);
}

int32_t VXSDSerialize::toPrettyNotation(const VXSD& sd, std::ostream& ostr)
{
    const VXSDNotationFormatter f(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    return f.format(sd, ostr, VXSDFormatter::FORMAT_PRETTY);
}

int32_t VXSDSerialize::toNotation(const VXSD& sd, std::ostream& ostr)
{
    const VXSDNotationFormatter f(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    return f.format(sd, ostr, VXSDFormatter::FORMAT_HEX_BINARY);
}

int32_t VXSDSerialize::fromNotation(VXSD& sd, std::istream& istr, int64_t maxBytes, int32_t maxDepth)
{
    VXSDNotationParser parser;
    return parser.parse(istr, sd, maxBytes, maxDepth);
}

int32_t VXSDSerialize::fromBinary(VXSD& sd, std::istream& istr, int64_t maxBytes, int32_t maxDepth)
{
    VXSDBinaryParser parser;
    return parser.parse(istr, sd, maxBytes, maxDepth);
}

int32_t VXSDSerialize::fromXML(VXSD& sd, std::istream& istr, int64_t maxBytes, int32_t maxDepth)
{
    VXSDXMLParser parser(true);
    return parser.parse(istr, sd, maxBytes, maxDepth);
}

std::ostream& operator<<(std::ostream& ostr, const VXSD& sd)
{
    const VXSDNotationFormatter f(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    f.format(sd, ostr, VXSDFormatter::FORMAT_HEX_BINARY);
    return ostr;
}

cat_streambuf::cat_streambuf(std::streambuf* first, std::streambuf* second) : mBuffer(1024, 0)
{
    mSources.push_back(first);
    mSources.push_back(second);
}

cat_streambuf::int_type cat_streambuf::underflow()
{
    if (gptr() < egptr())
    {
        return traits_type::to_int_type(*gptr());
    }
    std::streamsize got = 0;
    while (!mSources.empty())
    {
        std::streambuf* source = mSources.front();
        got = source ? source->sgetn(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size())) : 0;
        if (got > 0)
        {
            break;
        }
        mSources.pop_front();
    }
    if (got <= 0)
    {
        setg(mBuffer.data(), mBuffer.data(), mBuffer.data());
        return traits_type::eof();
    }
    setg(mBuffer.data(), mBuffer.data(), mBuffer.data() + got);
    return traits_type::to_int_type(*gptr());
}

// ---------------------------------------------------------------------------------------------------------------
// Compressed blocks

std::string zip_vxsd(const VXSD& data)
{
    std::ostringstream text;
    VXSDSerialize::toBinary(data, text);
    const std::string source = text.str();
    if (source.size() > UINT32_MAX)
    {
        VX_WARNS() << "Failed to compress VXSD block." << VX_ENDL;
        return std::string();
    }

    z_stream strm{};
    if (deflateInit(&strm, Z_BEST_COMPRESSION) != Z_OK)
    {
        VX_WARNS() << "Failed to compress VXSD block." << VX_ENDL;
        return std::string();
    }
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
    strm.avail_in = static_cast<uInt>(source.size());

    constexpr size_t CHUNK = 65536;
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[CHUNK]);
    if (!chunk)
    {
        deflateEnd(&strm);
        VX_WARNS() << "Failed to compress VXSD block." << VX_ENDL;
        return std::string();
    }
    std::string output;
    int ret = Z_OK;
    do
    {
        strm.next_out = chunk.get();
        strm.avail_out = CHUNK;
        ret = deflate(&strm, Z_FINISH);
        if (ret != Z_OK && ret != Z_STREAM_END)
        {
            deflateEnd(&strm);
            VX_WARNS() << "Failed to compress VXSD block." << VX_ENDL;
            return std::string();
        }
        const size_t have = CHUNK - strm.avail_out;
        if (have == 0)
        {
            deflateEnd(&strm);
            VX_WARNS() << "Failed to compress VXSD block." << VX_ENDL;
            return std::string();
        }
        try
        {
            output.append(reinterpret_cast<const char*>(chunk.get()), have);
        }
        catch (const std::bad_alloc&)
        {
            VX_WARNS() << "Failed to compress VXSD block: can't reallocate memory, current size: " << output.size()
                       << " bytes; requested " << output.size() + have << " bytes." << VX_ENDL;
            deflateEnd(&strm);
            return std::string();
        }
    } while (ret == Z_OK);
    deflateEnd(&strm);
    return output;
}

namespace
{
// Inflates a zlib stream (or, with gzipToo, a gzip stream) into out. Returns the last inflate result,
// or Z_MEM_ERROR when out would pass the size cap or cannot grow.
int inflateAll(const unsigned char* in, size_t size, unsigned char* chunk, size_t chunkSize, bool gzipToo,
               std::vector<unsigned char>& out)
{
    z_stream strm{};
    if ((gzipToo ? inflateInit2(&strm, 15 + 32) : inflateInit(&strm)) != Z_OK)
    {
        return Z_MEM_ERROR;
    }
    strm.next_in = const_cast<Bytef*>(in);
    strm.avail_in = static_cast<uInt>(size);
    int ret = Z_OK;
    do
    {
        strm.next_out = chunk;
        strm.avail_out = static_cast<uInt>(chunkSize);
        ret = inflate(&strm, Z_NO_FLUSH);
        if (ret == Z_NEED_DICT)
        {
            ret = Z_DATA_ERROR;
        }
        if (ret == Z_DATA_ERROR || ret == Z_STREAM_ERROR || ret == Z_BUF_ERROR || ret == Z_MEM_ERROR)
        {
            break;
        }
        const size_t have = chunkSize - strm.avail_out;
        if (out.size() + have > UNZIP_MAX_INFLATED_BYTES)
        {
            ret = Z_MEM_ERROR;
            break;
        }
        try
        {
            out.insert(out.end(), chunk, chunk + have);
        }
        catch (const std::bad_alloc&)
        {
            ret = Z_MEM_ERROR;
            break;
        }
    } while (ret == Z_OK);
    inflateEnd(&strm);
    return ret;
}
} // namespace

UnzipResult unzip_vxsd(VXSD& data, const unsigned char* in, int32_t size)
{
    if (!in || size <= 0)
    {
        return UNZIP_BUFFER_ERROR;
    }
    if (!tUnzipChunk)
    {
        tUnzipChunk.reset(new (std::nothrow) unsigned char[UNZIP_CHUNK]);
        if (!tUnzipChunk)
        {
            return UNZIP_NO_MEMORY;
        }
    }
    std::vector<unsigned char> out;
    const int ret = inflateAll(in, static_cast<size_t>(size), tUnzipChunk.get(), UNZIP_CHUNK, false, out);
    switch (ret)
    {
    case Z_STREAM_END:
        break;
    case Z_STREAM_ERROR:
    case Z_BUF_ERROR:
        return UNZIP_BUFFER_ERROR;
    case Z_MEM_ERROR:
        return UNZIP_NO_MEMORY;
    default:
        return UNZIP_BAD_DATA;
    }

    const char* start = reinterpret_cast<const char*>(out.data());
    size_t length = out.size();
    if (length > BINARY_HEADER_SIZE && std::memcmp(start, BINARY_HEADER_BYTES, BINARY_HEADER_SIZE) == 0)
    {
        start += BINARY_HEADER_SIZE;
        length -= BINARY_HEADER_SIZE;
    }
    if (length > size_t(INT32_MAX))
    {
        return UNZIP_PARSE_ERROR;
    }
    VXMemoryStreamBuf buf(start, static_cast<int32_t>(length));
    std::istream istr(&buf);
    VXSDBinaryParser parser;
    const int32_t result = parser.parse(istr, data, static_cast<int64_t>(length), 96);
    return result > 0 ? UNZIP_OK : UNZIP_PARSE_ERROR;
}

UnzipResult unzip_vxsd(VXSD& data, std::istream& is, int32_t size)
{
    std::vector<unsigned char> in;
    if (!readStreamBytes(is, size, in))
    {
        return UNZIP_NO_MEMORY;
    }
    return unzip_vxsd(data, in.data(), static_cast<int32_t>(in.size()));
}

unsigned char* unzip_vxsdNavMesh(bool& valid, size_t& outsize, std::istream& is, int32_t size)
{
    if (size == 0)
    {
        VX_WARNS() << "No data to unzip." << VX_ENDL;
        return nullptr;
    }
    std::vector<unsigned char> in;
    if (size < 0 || !readStreamBytes(is, size, in))
    {
        VX_WARNS() << "Memory allocation failure." << VX_ENDL;
        return nullptr;
    }
    constexpr size_t CHUNK = 16384;
    unsigned char chunk[CHUNK];
    std::vector<unsigned char> out;
    const int ret = inflateAll(in.data(), in.size(), chunk, CHUNK, true, out);
    if (ret == Z_MEM_ERROR)
    {
        VX_WARNS() << "Failed to unzip VXSD NavMesh block: can't reallocate memory, current size: " << out.size()
                   << " bytes; requested " << out.size() + CHUNK << " bytes; total syze: ." << size << " bytes."
                   << VX_ENDL;
    }
    if (ret != Z_STREAM_END)
    {
        valid = false;
        return nullptr;
    }
    unsigned char* result = static_cast<unsigned char*>(std::malloc(out.empty() ? 1 : out.size()));
    if (!result)
    {
        valid = false;
        return nullptr;
    }
    if (!out.empty())
    {
        std::memcpy(result, out.data(), out.size());
    }
    outsize = out.size();
    valid = true;
    return result;
}

const char* skipBinaryHeaderLine(const char* data, size_t& size, size_t* headerSize)
{
    if (data && size > BINARY_HEADER_SIZE && std::memcmp(data, BINARY_HEADER_BYTES, BINARY_HEADER_SIZE) == 0)
    {
        size -= BINARY_HEADER_SIZE;
        if (headerSize)
        {
            *headerSize = BINARY_HEADER_SIZE + 1;
        }
        return data + BINARY_HEADER_SIZE;
    }
    return data;
}
