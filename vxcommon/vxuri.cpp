// VXURI splitting, accessors, percent-decoding and escaping.
#include "vxuri.h"

#include "vxhexdigit.h"

#include "vxerror.h"
#include "vxsd.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace
{
// Schemes whose opaque part carries "//" authority and a path.
bool hasAuthority(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "hop" || scheme == "ftp" || scheme == "aervale" ||
           scheme == "x-grid-location-info";
}

// Host and port of an authority; a user part before "@" is skipped.
void splitAuthority(const std::string& authority, std::string& host, std::string& port)
{
    const size_t at = authority.find('@');
    const size_t start = at == std::string::npos ? 0 : at + 1;
    const size_t colon = authority.find(':', start);
    if (colon == std::string::npos)
    {
        host = authority.substr(start);
        port.clear();
    }
    else
    {
        host = authority.substr(start, colon - start);
        port = authority.substr(colon + 1);
    }
}

using CharSet = std::bitset<256>;

CharSet makeSet(const std::string& chars)
{
    CharSet set;
    for (unsigned char c : chars)
    {
        set.set(c);
    }
    return set;
}

std::string escapeWithSet(const std::string& text, const CharSet& allowed)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text)
    {
        if (allowed.test(c))
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0f]);
        }
    }
    return out;
}

const std::string& unreservedText()
{
    static const std::string chars = []
    {
        std::string s = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
        std::sort(s.begin(), s.end());
        return s;
    }();
    return chars;
}

// The sets are built once, on first use, and only read afterwards (thread-safe statics).
const CharSet& unreservedSet()
{
    static const CharSet set = makeSet(unreservedText());
    return set;
}

const CharSet& authoritySet()
{
    static const CharSet set = makeSet(unreservedText() + VXURI::subDelimiters() + ":");
    return set;
}

const CharSet& pathSegmentSet()
{
    static const CharSet set = makeSet(unreservedText() + VXURI::subDelimiters() + ":@");
    return set;
}

const CharSet& queryKeySet()
{
    static const CharSet set = makeSet(unreservedText() + ":@!$'()*,");
    return set;
}

const CharSet& queryValueSet()
{
    static const CharSet set = makeSet(unreservedText() + ":@!$'()*,=");
    return set;
}

const CharSet& dataPartSet()
{
    static const CharSet set = makeSet(unreservedText() + "%");
    return set;
}

// Printable ASCII except the double quote.
const CharSet& browserSet()
{
    static const CharSet set = []
    {
        CharSet s;
        for (int c = 0x21; c <= 0x7e; ++c)
        {
            if (c != '"')
            {
                s.set(c);
            }
        }
        return s;
    }();
    return set;
}

const CharSet& browserQuerySet()
{
    static const CharSet set = makeSet(unreservedText() + ":@?&$;*+=%/");
    return set;
}
} // namespace

VXURI::VXURI(const std::string& escaped)
{
    const size_t colon = escaped.find(':');
    if (colon == std::string::npos)
    {
        mEscapedOpaque = escaped;
    }
    else
    {
        mScheme = escaped.substr(0, colon);
        mEscapedOpaque = escaped.substr(colon + 1);
    }

    if (hasAuthority(mScheme))
    {
        if (mEscapedOpaque.compare(0, 2, "//") == 0)
        {
            const size_t slash = mEscapedOpaque.find('/', 2);
            const size_t question = mEscapedOpaque.find('?', 2);
            if (slash != std::string::npos && (question == std::string::npos || question > slash))
            {
                mEscapedAuthority = mEscapedOpaque.substr(2, slash - 2);
                mEscapedPath = mEscapedOpaque.substr(slash);
            }
            else if (slash == std::string::npos && question == std::string::npos)
            {
                mEscapedAuthority = mEscapedOpaque.substr(2);
            }
            else
            {
                mEscapedAuthority = mEscapedOpaque.substr(2, question - 2);
                mEscapedPath = mEscapedOpaque.substr(question);
            }
        }
    }
    else if (mScheme == "about")
    {
        mEscapedPath = mEscapedOpaque;
    }

    const size_t query = mEscapedPath.find('?');
    if (query != std::string::npos)
    {
        mEscapedQuery = mEscapedPath.substr(query + 1);
        mEscapedPath.erase(query);
    }
}

std::string VXURI::asString() const
{
    if (mScheme.empty())
    {
        return mEscapedOpaque;
    }
    return mScheme + ":" + mEscapedOpaque;
}

std::string VXURI::hostName() const
{
    std::string host;
    std::string port;
    splitAuthority(mEscapedAuthority, host, port);
    return unescape(host);
}

std::string VXURI::hostNameAndPort() const
{
    std::string host;
    std::string port;
    splitAuthority(mEscapedAuthority, host, port);
    if (port.empty())
    {
        return unescape(host);
    }
    return unescape(host + ":" + port);
}

std::string VXURI::unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        const char c = text[i];
        if (c != '%')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        // A trailing "%" or "%x" has nothing to decode and is dropped.
        if (i + 1 >= size)
        {
            break;
        }
        const int hi = vx_hex_value(text[i + 1]);
        if (hi < 0)
        {
            out.push_back('%');
            out.push_back(text[i + 1]);
            i += 2;
            continue;
        }
        if (i + 2 >= size)
        {
            break;
        }
        const int lo = vx_hex_value(text[i + 2]);
        if (lo < 0)
        {
            out.push_back(static_cast<char>(hi << 4));
            out.push_back(text[i + 2]);
        }
        else
        {
            out.push_back(static_cast<char>((hi << 4) | lo));
        }
        i += 3;
    }
    return out;
}

const std::string& VXURI::unreservedChars()
{
    return unreservedText();
}

std::string VXURI::escape(const std::string& text)
{
    return escapeWithSet(text, unreservedSet());
}

std::string VXURI::escape(const std::string& text, const std::string& allowed, bool /*isAllowedSorted*/)
{
    // One pass over the set into a byte table serves sorted and unsorted sets alike.
    return escapeWithSet(text, makeSet(allowed));
}

std::string VXURI::escapeAuthority(const std::string& text)
{
    return escapeWithSet(text, authoritySet());
}

std::string VXURI::escapePathSegment(const std::string& text)
{
    return escapeWithSet(text, pathSegmentSet());
}

std::string VXURI::escapeForQueryKey(const std::string& text)
{
    return escapeWithSet(text, queryKeySet());
}

std::string VXURI::escapeForQueryValue(const std::string& text)
{
    return escapeWithSet(text, queryValueSet());
}

std::string VXURI::escapeForBrowser(const std::string& text)
{
    std::string result;
    if (text.compare(0, 5, "data:") == 0)
    {
        const size_t comma = text.find(',');
        if (comma != std::string::npos)
        {
            const std::string header = text.substr(0, comma + 1);
            if (header.size() > 5 && header.find("base64") != std::string::npos)
            {
                return text;
            }
            result = header + escapeWithSet(text.substr(comma + 1), dataPartSet());
        }
    }
    else
    {
        size_t split = text.find('?');
        if (split == std::string::npos)
        {
            split = text.find(';');
        }
        if (split != std::string::npos)
        {
            size_t fragment = text.find('#');
            if (fragment != std::string::npos && fragment < split)
            {
                // A "#" before the split point leaves everything after the split as query.
                fragment = std::string::npos;
            }
            result = escapeWithSet(text.substr(0, split + 1), browserSet());
            const size_t queryEnd = fragment == std::string::npos ? text.size() : fragment;
            result += escapeWithSet(text.substr(split + 1, queryEnd - split - 1), browserQuerySet());
            if (fragment != std::string::npos)
            {
                result += escapeWithSet(text.substr(fragment), browserSet());
            }
        }
    }
    if (result.empty())
    {
        result = escapeWithSet(text, browserSet());
    }
    return result;
}

namespace
{
// Extends the escaped path by the path value: array elements or the non-empty pieces of a string.
void appendPath(std::string& escapedPath, const VXSD& path)
{
    switch (path.type())
    {
    case VXSD::TypeArray:
        for (auto it = path.beginArray(); it != path.endArray(); ++it)
        {
            VX_DEBUGS() << "PATH: inserting " << it->asString() << VX_ENDL;
            escapedPath += "/" + VXURI::escapePathSegment(it->asString());
        }
        break;
    case VXSD::TypeString:
    {
        const std::string text = path.asString();
        size_t start = 0;
        while (start <= text.size())
        {
            size_t slash = text.find('/', start);
            if (slash == std::string::npos)
            {
                slash = text.size();
            }
            if (slash > start)
            {
                escapedPath += "/" + VXURI::escapePathSegment(text.substr(start, slash - start));
            }
            start = slash + 1;
        }
        if (!text.empty() && text.back() == '/')
        {
            escapedPath += "/";
        }
        break;
    }
    case VXSD::TypeUndefined:
        break;
    default:
        VX_WARNS() << "Valid path arguments to buildHTTP are array, string, or undef, you passed type"
                   << static_cast<int>(path.type()) << VX_ENDL;
        break;
    }
}
} // namespace

VXURI VXURI::buildHTTP(const std::string& prefix, const VXSD& path)
{
    VXURI result;
    if (prefix.size() < 3 || prefix.find("://") == std::string::npos)
    {
        // A bare host[:port].
        result.mScheme = "http";
        result.mEscapedAuthority = escapeAuthority(prefix);
    }
    else
    {
        result = VXURI(prefix);
    }
    appendPath(result.mEscapedPath, path);
    result.mEscapedOpaque = "//" + result.mEscapedAuthority + result.mEscapedPath;
    return result;
}

VXURI VXURI::buildHTTP(const std::string& prefix, const VXSD& path, const VXSD& query)
{
    VXURI result = buildHTTP(prefix, path);
    result.mEscapedQuery = queryStringFromMap(query);
    result.mEscapedOpaque += result.mEscapedQuery;
    if (!result.mEscapedQuery.empty())
    {
        result.mEscapedQuery.erase(0, 1);
    }
    return result;
}

std::string VXURI::queryStringFromMap(const VXSD& queryMap)
{
    if (queryMap.type() != VXSD::TypeMap)
    {
        return std::string();
    }
    std::string out;
    for (auto it = queryMap.beginMap(); it != queryMap.endMap(); ++it)
    {
        out += out.empty() ? "?" : "&";
        out += escapeForQueryKey(it->first);
        if (it->second.type() != VXSD::TypeUndefined)
        {
            out += "=";
            out += escapeForQueryValue(it->second.asString());
        }
    }
    return out;
}

std::string VXURI::mapToQueryString(const VXSD& queryMap)
{
    return queryStringFromMap(queryMap);
}

VXSD VXURI::queryMap(const std::string& escapedQuery)
{
    VX_DEBUGS() << "VXURI::queryMap query params: " << escapedQuery << VX_ENDL;
    VXSD result = VXSD::emptyMap();
    size_t start = 0;
    while (start <= escapedQuery.size())
    {
        size_t amp = escapedQuery.find('&', start);
        if (amp == std::string::npos)
        {
            amp = escapedQuery.size();
        }
        if (amp > start)
        {
            const std::string piece = escapedQuery.substr(start, amp - start);
            const size_t equals = piece.find('=');
            if (equals == std::string::npos)
            {
                const std::string key = unescape(piece);
                VX_DEBUGS() << "inserting key " << key << " value true" << VX_ENDL;
                result[key] = true;
            }
            else
            {
                const std::string key = unescape(piece.substr(0, equals));
                const std::string value = unescape(piece.substr(equals + 1));
                VX_DEBUGS() << "inserting key " << key << " value " << value << VX_ENDL;
                result[key] = value;
            }
        }
        start = amp + 1;
    }
    return result;
}

VXSD VXURI::queryMap() const
{
    return queryMap(mEscapedQuery);
}

VXSD VXURI::pathArray() const
{
    VXSD result = VXSD::emptyArray();
    size_t start = 0;
    while (start <= mEscapedPath.size())
    {
        size_t slash = mEscapedPath.find('/', start);
        if (slash == std::string::npos)
        {
            slash = mEscapedPath.size();
        }
        if (slash > start)
        {
            result.append(VXSD(mEscapedPath.substr(start, slash - start)));
        }
        start = slash + 1;
    }
    return result;
}
