// HTTP statuses, the curl library's start and stop, and the layer's named strings.
#include "vxhttpcommon.h"

#include "vxerror.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace VXCore
{
namespace
{
struct ReasonPhrase
{
    int mCode;
    const char* mText;
};

// Reason phrases of the HTTP/1.1 standard, sorted by code, plus the viewer's own catch-all.
const ReasonPhrase sReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {499, "Varrow Catch-All"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};

const char* const sCoreErrors[] = {
    "",
    "HTTP error reply status",
    "Services shutting down",
    "Operation canceled",
    "Invalid Content-Range header encountered",
    "Request handle not found",
    "Invalid datatype for argument or option",
    "Option has not been explicitly set",
    "Option is not dynamic and must be set early",
    "Invalid HTTP status code received from server",
    "Could not allocate required resource",
};
} // namespace

HttpStatus::HttpStatus() : mDetails(std::make_shared<Details>(TYPE_CORE, CORE_OK)) {}

HttpStatus::HttpStatus(type_enum_t type, int16_t status) : mDetails(std::make_shared<Details>(type, status)) {}

HttpStatus::HttpStatus(int httpStatus)
    : mDetails(std::make_shared<Details>(static_cast<type_enum_t>(httpStatus),
                                         (httpStatus >= 200 && httpStatus <= 299) ? CORE_OK : CORE_REPLY_ERROR))
{
}

HttpStatus::HttpStatus(int httpStatus, const std::string& message) : HttpStatus(httpStatus)
{
    mDetails->mMessage = message;
}

uint32_t HttpStatus::toNumber() const
{
    return (uint32_t(mDetails->mType) << 16) | uint32_t(int32_t(mDetails->mStatus));
}

std::string HttpStatus::toHex() const
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%08x", toNumber());
    return buffer;
}

std::string HttpStatus::toString() const
{
    const type_enum_t type = mDetails->mType;
    const int16_t status = mDetails->mStatus;
    if (status == 0)
    {
        return std::string();
    }
    if (type == TYPE_CURL_EASY)
    {
        return curl_easy_strerror(CURLcode(status));
    }
    if (type == TYPE_CURL_MULTI)
    {
        return curl_multi_strerror(CURLMcode(status));
    }
    if (type == TYPE_CORE)
    {
        const auto index = uint16_t(status);
        return index < std::size(sCoreErrors) ? sCoreErrors[index] : "Unknown error";
    }
    if (isHttpStatus())
    {
        if (type == 499 && !mDetails->mMessage.empty())
        {
            return mDetails->mMessage;
        }
        const auto* end = std::end(sReasonPhrases);
        const auto* found = std::lower_bound(std::begin(sReasonPhrases), end, int(type),
                                             [](const ReasonPhrase& entry, int code) { return entry.mCode < code; });
        if (found != end && found->mCode == int(type))
        {
            return found->mText;
        }
    }
    return "Unknown error";
}

std::string HttpStatus::toShortCode() const
{
    const type_enum_t type = mDetails->mType;
    const std::string number = std::to_string(uint16_t(mDetails->mStatus));
    if (type == TYPE_CURL_EASY)
    {
        return "Easy_" + number;
    }
    if (type == TYPE_CURL_MULTI)
    {
        return "Multi_" + number;
    }
    if (type == TYPE_CORE)
    {
        return "Core_" + number;
    }
    if (isHttpStatus())
    {
        return "Http_" + std::to_string(type);
    }
    return "Unknown_" + number;
}

bool HttpStatus::isRetryable() const
{
    const type_enum_t type = mDetails->mType;
    const int16_t status = mDetails->mStatus;
    if (type >= 499 && type <= 599)
    {
        return true;
    }
    if (type == TYPE_CURL_EASY)
    {
        switch (status)
        {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_PARTIAL_FILE:
        case CURLE_UPLOAD_FAILED:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_HTTP_POST_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return true;
        default:
            return false;
        }
    }
    return type == TYPE_CORE && (status == CORE_BAD_CONTENT_RANGE || status == CORE_BAD_HTTP_STATUS);
}

void VXHttp::initialize()
{
    check_curl_code(curl_global_init(CURL_GLOBAL_ALL), CURL_GLOBAL_ALL);
}

void VXHttp::cleanup()
{
    curl_global_cleanup();
}

std::string VXHttp::getCurlVersion()
{
    return curl_version();
}

void VXHttp::check_curl_code(int code, int curl_setopt_option)
{
    if (code != CURLE_OK)
    {
        VX_WARNS("CoreHttp") << "libcurl error detected:  " << curl_easy_strerror(CURLcode(code))
                             << ", curl_easy_setopt option:  " << curl_setopt_option << VX_ENDL;
    }
}

namespace HttpConstants
{
const std::string CONTENT_TYPE_JSON("application/json");
const std::string CONTENT_TYPE_VXSD_XML("application/vxsd+xml");
const std::string CONTENT_TYPE_OCTET_STREAM("application/octet-stream");
const std::string CONTENT_TYPE_VND_VX_MESH("application/vnd.vx.mesh");
const std::string CONTENT_TYPE_XML("application/xml");
const std::string CONTENT_TYPE_HTML("text/html");
const std::string CONTENT_TYPE_HTML_UTF8("text/html; charset=utf-8");
const std::string CONTENT_TYPE_TEXT_VXSD("text/vxsd");
const std::string CONTENT_TYPE_TEXT_KEL("text/kel");
const std::string CONTENT_TYPE_TEXT_PLAIN("text/plain");
const std::string CONTENT_TYPE_TEXT_PLAIN_UTF8("text/plain; charset=utf-8");
const std::string CONTENT_TYPE_TEXT_XML("text/xml");
const std::string CONTENT_TYPE_IMAGE_BMP("image/bmp");
const std::string CONTENT_TYPE_IMAGE_J2C("image/j2c");
const std::string CONTENT_TYPE_IMAGE_JPEG("image/jpeg");
const std::string CONTENT_TYPE_IMAGE_PNG("image/png");
const std::string CONTENT_TYPE_IMAGE_X_J2C("image/x-j2c");

const std::string HEADER_ACCEPT_LANGUAGE("accept-language");
const std::string HEADER_CACHE_CONTROL("cache-control");
const std::string HEADER_CONTENT_LENGTH("content-length");
const std::string HEADER_CONTENT_LOCATION("content-location");
const std::string HEADER_CONTENT_TYPE("content-type");
const std::string HEADER_HOST("host");
const std::string HEADER_LOCATION("location");
const std::string HEADER_RETRY_AFTER("retry-after");
const std::string HEADER_SET_COOKIE("set-cookie");
const std::string HEADER_USER_AGENT("user-agent");
const std::string HEADER_X_CONTENT_TYPE_OPTIONS("x-content-type-options");
const std::string HEADER_X_FORWARDED_FOR("x-forwarded-for");

const std::string HEADER_VALUE_NOSNIFF("nosniff");
const std::string HEADER_VALUE_NO_CACHE("no-cache");
const std::string HEADER_VALUE_NO_CACHE_MAX_AGE_0("no-cache, max-age=0");

const std::string HEADER_OUT_ACCEPT("Accept");
const std::string HEADER_OUT_ACCEPT_CHARSET("Accept-Charset");
const std::string HEADER_OUT_ACCEPT_ENCODING("Accept-Encoding");
const std::string HEADER_OUT_ACCEPT_LANGUAGE("Accept-Language");
const std::string HEADER_OUT_ACCEPT_RANGES("Accept-Ranges");
const std::string HEADER_OUT_AGE("Age");
const std::string HEADER_OUT_ALLOW("Allow");
const std::string HEADER_OUT_AUTHORIZATION("Authorization");
const std::string HEADER_OUT_CACHE_CONTROL("Cache-Control");
const std::string HEADER_OUT_CONNECTION("Connection");
const std::string HEADER_OUT_CONTENT_DESCRIPTION("Content-Description");
const std::string HEADER_OUT_CONTENT_ENCODING("Content-Encoding");
const std::string HEADER_OUT_CONTENT_ID("Content-ID");
const std::string HEADER_OUT_CONTENT_LANGUAGE("Content-Language");
const std::string HEADER_OUT_CONTENT_LENGTH("Content-Length");
const std::string HEADER_OUT_CONTENT_LOCATION("Content-Location");
const std::string HEADER_OUT_CONTENT_MD5("Content-MD5");
const std::string HEADER_OUT_CONTENT_RANGE("Content-Range");
const std::string HEADER_OUT_CONTENT_TRANSFER_ENCODING("Content-Transfer-Encoding");
const std::string HEADER_OUT_CONTENT_TYPE("Content-Type");
const std::string HEADER_OUT_COOKIE("Cookie");
const std::string HEADER_OUT_DATE("Date");
const std::string HEADER_OUT_DESTINATION("Destination");
const std::string HEADER_OUT_ETAG("ETag");
const std::string HEADER_OUT_EXPECT("Expect");
const std::string HEADER_OUT_EXPIRES("Expires");
const std::string HEADER_OUT_FROM("From");
const std::string HEADER_OUT_HOST("Host");
const std::string HEADER_OUT_IF_MATCH("If-Match");
const std::string HEADER_OUT_IF_MODIFIED_SINCE("If-Modified-Since");
const std::string HEADER_OUT_IF_NONE_MATCH("If-None-Match");
const std::string HEADER_OUT_IF_RANGE("If-Range");
const std::string HEADER_OUT_IF_UNMODIFIED_SINCE("If-Unmodified-Since");
const std::string HEADER_OUT_KEEP_ALIVE("Keep-Alive");
const std::string HEADER_OUT_LAST_MODIFIED("Last-Modified");
const std::string HEADER_OUT_LOCATION("Location");
const std::string HEADER_OUT_MAX_FORWARDS("Max-Forwards");
const std::string HEADER_OUT_MIME_VERSION("MIME-Version");
const std::string HEADER_OUT_PRAGMA("Pragma");
const std::string HEADER_OUT_PROXY_AUTHENTICATE("Proxy-Authenticate");
const std::string HEADER_OUT_PROXY_AUTHORIZATION("Proxy-Authorization");
const std::string HEADER_OUT_RANGE("Range");
const std::string HEADER_OUT_REFERER("Referer");
const std::string HEADER_OUT_RETRY_AFTER("Retry-After");
const std::string HEADER_OUT_SERVER("Server");
const std::string HEADER_OUT_SET_COOKIE("Set-Cookie");
const std::string HEADER_OUT_TE("TE");
const std::string HEADER_OUT_TRAILER("Trailer");
const std::string HEADER_OUT_TRANSFER_ENCODING("Transfer-Encoding");
const std::string HEADER_OUT_UPGRADE("Upgrade");
const std::string HEADER_OUT_USER_AGENT("User-Agent");
const std::string HEADER_OUT_VARY("Vary");
const std::string HEADER_OUT_VIA("Via");
const std::string HEADER_OUT_WARNING("Warning");
const std::string HEADER_OUT_WWW_AUTHENTICATE("WWW-Authenticate");

const std::string HTTP_VERB_COPY("COPY");
const std::string HTTP_VERB_DELETE("DELETE");
const std::string HTTP_VERB_GET("GET");
const std::string HTTP_VERB_HEAD("HEAD");
const std::string HTTP_VERB_MOVE("MOVE");
const std::string HTTP_VERB_OPTIONS("OPTIONS");
const std::string HTTP_VERB_PATCH("PATCH");
const std::string HTTP_VERB_POST("POST");
const std::string HTTP_VERB_PUT("PUT");
const std::string HTTP_VERB_INVALID("(invalid)");
} // namespace HttpConstants
} // namespace VXCore
