// VXUriParser: a strict URI reader for finding the scheme and host of a web address.
#pragma once

#include <memory>
#include <string>

class VXUriParser
{
public:
    // A text without "://" (or shorter than 3 bytes) is read as an https address; the scheme then reads as empty.
    explicit VXUriParser(const std::string& text);
    ~VXUriParser();
    VXUriParser(const VXUriParser&) = delete;
    VXUriParser& operator=(const VXUriParser&) = delete;

    bool parse();
    // Lower-cases the scheme and the host (escapes untouched); false when the text did not parse.
    bool normalize();
    // The text as parsed, or as normalised after normalize().
    const std::string& normalizedUri() const { return mNormalizedText; }
    // Fills the parts (percent-decoded) from the parsed address; leaves them empty when it did not parse.
    void extractParts();
    // scheme "://" (when wanted and known) followed by the host.
    void schemeAndHost(std::string& out, bool withScheme) const;
    void joinSchemeAndHost(std::string& out, bool withScheme) const { schemeAndHost(out, withScheme); }

    bool parsed() const { return mParsed; }
    bool schemeAdded() const { return mSchemeAdded; }
    const std::string& scheme() const { return mScheme; }
    const std::string& host() const { return mHost; }
    const std::string& port() const { return mPort; }
    const std::string& path() const { return mPath; }
    const std::string& query() const { return mQuery; }
    const std::string& fragment() const { return mFragment; }

private:
    struct Url;

    std::string mScheme;
    std::string mHost;
    std::string mPort;
    std::string mPath;
    std::string mQuery;
    std::string mFragment;
    std::string mNormalizedText;
    std::unique_ptr<Url> mUrl; // the parsed address; the URL library stays out of this header
    bool mParsed = false;
    bool mSchemeAdded = false;
};
