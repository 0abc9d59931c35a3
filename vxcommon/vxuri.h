// VXURI: a URI kept as escaped text split into scheme, authority, path and query, with escaping and building.
#pragma once

#include <string>

class VXSD;

class VXURI
{
public:
    VXURI() = default;
    // Splits the text; never fails.
    explicit VXURI(const std::string& escaped);

    // scheme ":" opaque, or the opaque part alone without a scheme.
    std::string asString() const;

    std::string scheme() const { return mScheme; }
    std::string authority() const { return unescape(mEscapedAuthority); }
    std::string hostName() const;
    std::string host() const { return hostName(); }
    std::string hostNameAndPort() const;
    std::string path() const { return unescape(mEscapedPath); }
    std::string query() const { return unescape(mEscapedQuery); }

    const std::string& escapedOpaque() const { return mEscapedOpaque; }
    const std::string& escapedAuthority() const { return mEscapedAuthority; }
    const std::string& escapedPath() const { return mEscapedPath; }
    const std::string& escapedQuery() const { return mEscapedQuery; }

    bool operator==(const VXURI& rhs) const { return asString() == rhs.asString(); }
    bool operator!=(const VXURI& rhs) const { return asString() != rhs.asString(); }

    // Percent-decoding; lenient with broken escapes (kept or dropped, never read past the end).
    static std::string unescape(const std::string& text);

    // --- escaping ---
    // Every byte outside the unreserved set becomes %XX (upper-case hex).
    static std::string escape(const std::string& text);
    // Every byte outside the allowed set becomes %XX; a sorted set is searched by halves.
    static std::string escape(const std::string& text, const std::string& allowed, bool isAllowedSorted = false);
    static std::string escapeAuthority(const std::string& text);
    static std::string escapePathSegment(const std::string& text);
    static std::string escapeForQueryKey(const std::string& text);
    static std::string escapeForQueryValue(const std::string& text);
    // A whole address made safe for the embedded web browser; escapes already present survive.
    static std::string escapeForBrowser(const std::string& text);
    static std::string escapeURL(const std::string& text) { return escapeForBrowser(text); }

    // The allowed-character sets (for callers composing their own).
    static const std::string& unreservedChars();
    static std::string subDelimiters() { return "!$&'()*+,;="; }

    // --- building and structured-data views (need VXSD) ---
    // http URI from a prefix (a bare host[:port] or a full URI) and a path (array, string or undefined).
    static VXURI buildHTTP(const std::string& prefix, const VXSD& path);
    static VXURI buildHTTP(const std::string& prefix, const VXSD& path, const VXSD& query);
    // "?" and the escaped pairs joined by "&", or "" for an empty or non-map value.
    static std::string queryStringFromMap(const VXSD& queryMap);
    static std::string mapToQueryString(const VXSD& queryMap);
    // Map of the unescaped pairs of an escaped query text; a key without "=" maps to true.
    static VXSD queryMap(const std::string& escapedQuery);
    // The escaped path's non-empty segments, still escaped.
    VXSD pathArray() const;
    VXSD queryMap() const;

private:
    std::string mScheme;
    std::string mEscapedOpaque;
    std::string mEscapedAuthority;
    std::string mEscapedPath;
    std::string mEscapedQuery;
};
