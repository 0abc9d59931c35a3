// VXUriParser on the boost.url URI grammar.
#include "vxuriparser.h"

#include "vxerror.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <cctype>
#include <stdexcept>

struct VXUriParser::Url
{
    boost::urls::url url;
};

namespace
{
std::string lowerOutsideEscapes(std::string text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%')
        {
            i += 2; // the two digits of an escape stay as written
            continue;
        }
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    return text;
}
} // namespace

VXUriParser::VXUriParser(const std::string& text)
{
    if (text.size() < 3 || text.find("://") == std::string::npos)
    {
        mNormalizedText = "https://" + text;
        mSchemeAdded = true;
    }
    else
    {
        mNormalizedText = text;
    }
    mParsed = parse();
}

VXUriParser::~VXUriParser() = default;

bool VXUriParser::parse()
{
    VX_LOG_CLASS(VXUriParser);
    try
    {
        if (mNormalizedText.size() > boost::urls::url_view::max_size())
        {
            throw std::length_error("uri too long");
        }
        auto result = boost::urls::parse_uri(mNormalizedText);
        if (!result)
        {
            return false;
        }
        mUrl = std::make_unique<Url>(Url{boost::urls::url(*result)});
        return true;
    }
    catch (const std::length_error&)
    {
        VX_WARNS() << "Failed to parse uri due to exceeding uri_view max_size" << VX_ENDL;
        return false;
    }
}

bool VXUriParser::normalize()
{
    if (!mParsed || !mUrl)
    {
        return false;
    }
    boost::urls::url& url = mUrl->url;
    if (url.has_scheme())
    {
        url.set_scheme(lowerOutsideEscapes(std::string(url.scheme())));
    }
    if (url.has_authority())
    {
        url.set_encoded_host(lowerOutsideEscapes(std::string(url.encoded_host())));
    }
    mNormalizedText = std::string(url.buffer());
    return true;
}

void VXUriParser::extractParts()
{
    if (!mParsed || !mUrl)
    {
        return;
    }
    const boost::urls::url& url = mUrl->url;
    mScheme = mSchemeAdded ? std::string() : std::string(url.scheme());
    mHost = url.encoded_host().decode();
    mPort = std::string(url.port());
    mPath = url.encoded_path().decode();
    mQuery = url.encoded_query().decode();
    mFragment = url.encoded_fragment().decode();
}

void VXUriParser::schemeAndHost(std::string& out, bool withScheme) const
{
    out.clear();
    if (withScheme && !mScheme.empty())
    {
        out = mScheme + "://";
    }
    out += mHost;
}
