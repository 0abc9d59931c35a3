// Outcome of every HTTP-layer operation, the curl library's process-wide calls and the layer's named strings.
#pragma once

#include "vxsd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VXCore
{
// A 16-bit type (where the code comes from) and a 16-bit code within it; code 0 is success. Copies share one
// detail record, so a message set through one copy is seen through all of them.
class HttpStatus
{
public:
    typedef uint16_t type_enum_t;

    static constexpr type_enum_t EXT_CURL_EASY = 0;
    static constexpr type_enum_t EXT_CURL_MULTI = 1;
    static constexpr type_enum_t LLCORE = 2;

    struct Details
    {
        Details(type_enum_t type, int16_t status) : mType(type), mStatus(status) {}
        type_enum_t mType;
        int16_t mStatus;
        std::string mMessage;
        VXSD mErrorData;
    };

    HttpStatus();
    HttpStatus(type_enum_t type, int16_t status);
    // An HTTP reply code: success for 200..299, otherwise the reply-error code.
    explicit HttpStatus(int httpStatus);
    HttpStatus(int httpStatus, const std::string& message);

    explicit operator bool() const { return mDetails->mStatus == 0; }
    bool operator!() const { return mDetails->mStatus != 0; }
    bool operator==(const HttpStatus& rhs) const
    {
        return mDetails->mType == rhs.mDetails->mType && mDetails->mStatus == rhs.mDetails->mStatus;
    }
    bool operator!=(const HttpStatus& rhs) const { return !(*this == rhs); }

    type_enum_t getType() const { return mDetails->mType; }
    int16_t getStatus() const { return mDetails->mStatus; }
    bool isHttpStatus() const { return mDetails->mType >= 100 && mDetails->mType <= 999; }

    const std::string& getMessage() const { return mDetails->mMessage; }
    void setMessage(const std::string& message) { mDetails->mMessage = message; }
    const VXSD& getErrorData() const { return mDetails->mErrorData; }
    void setErrorData(const VXSD& data) { mDetails->mErrorData = data; }

    uint32_t toNumber() const;
    std::string toHex() const;
    std::string toString() const;
    std::string toShortCode() const;
    bool isRetryable() const;

private:
    std::shared_ptr<Details> mDetails;
};

// Status types, as the rest of the viewer names them.
enum : uint16_t
{
    TYPE_CURL_EASY = HttpStatus::EXT_CURL_EASY,
    TYPE_CURL_MULTI = HttpStatus::EXT_CURL_MULTI,
    TYPE_CORE = HttpStatus::LLCORE,
};

// The layer's own error codes (status part when the type is TYPE_CORE).
enum HttpError : int16_t
{
    CORE_OK = 0,
    CORE_REPLY_ERROR = 1,
    CORE_SHUTTING_DOWN = 2,
    CORE_OP_CANCELED = 3,
    CORE_BAD_CONTENT_RANGE = 4,
    CORE_HANDLE_NOT_FOUND = 5,
    CORE_INVALID_ARG = 6,
    CORE_OPT_NOT_SET = 7,
    CORE_OPT_NOT_DYNAMIC = 8,
    CORE_BAD_HTTP_STATUS = 9,
    CORE_NO_RESOURCE = 10,
};

inline HttpStatus coreStatus(HttpError error)
{
    return HttpStatus(TYPE_CORE, error);
}

// The curl library's process-wide start and stop.
class VXHttp
{
public:
    static void initialize();
    static void cleanup();
    static std::string getCurlVersion();
    // Logs a failing curl easy result with the option number it came from; nothing on success.
    static void check_curl_code(int code, int curl_setopt_option);
};

namespace HttpConstants
{
// Content types.
extern const std::string CONTENT_TYPE_JSON;
extern const std::string CONTENT_TYPE_VXSD_XML;
extern const std::string CONTENT_TYPE_OCTET_STREAM;
extern const std::string CONTENT_TYPE_VND_VX_MESH;
extern const std::string CONTENT_TYPE_XML;
extern const std::string CONTENT_TYPE_HTML;
extern const std::string CONTENT_TYPE_HTML_UTF8;
extern const std::string CONTENT_TYPE_TEXT_VXSD;
extern const std::string CONTENT_TYPE_TEXT_KEL;
extern const std::string CONTENT_TYPE_TEXT_PLAIN;
extern const std::string CONTENT_TYPE_TEXT_PLAIN_UTF8;
extern const std::string CONTENT_TYPE_TEXT_XML;
extern const std::string CONTENT_TYPE_IMAGE_BMP;
extern const std::string CONTENT_TYPE_IMAGE_J2C;
extern const std::string CONTENT_TYPE_IMAGE_JPEG;
extern const std::string CONTENT_TYPE_IMAGE_PNG;
extern const std::string CONTENT_TYPE_IMAGE_X_J2C;

// Reply header names, lower case as the header parser stores them.
extern const std::string HEADER_ACCEPT_LANGUAGE;
extern const std::string HEADER_CACHE_CONTROL;
extern const std::string HEADER_CONTENT_LENGTH;
extern const std::string HEADER_CONTENT_LOCATION;
extern const std::string HEADER_CONTENT_TYPE;
extern const std::string HEADER_HOST;
extern const std::string HEADER_LOCATION;
extern const std::string HEADER_RETRY_AFTER;
extern const std::string HEADER_SET_COOKIE;
extern const std::string HEADER_USER_AGENT;
extern const std::string HEADER_X_CONTENT_TYPE_OPTIONS;
extern const std::string HEADER_X_FORWARDED_FOR;

// Header values.
extern const std::string HEADER_VALUE_NOSNIFF;
extern const std::string HEADER_VALUE_NO_CACHE;
extern const std::string HEADER_VALUE_NO_CACHE_MAX_AGE_0;

// Request header names as sent.
extern const std::string HEADER_OUT_ACCEPT;
extern const std::string HEADER_OUT_ACCEPT_CHARSET;
extern const std::string HEADER_OUT_ACCEPT_ENCODING;
extern const std::string HEADER_OUT_ACCEPT_LANGUAGE;
extern const std::string HEADER_OUT_ACCEPT_RANGES;
extern const std::string HEADER_OUT_AGE;
extern const std::string HEADER_OUT_ALLOW;
extern const std::string HEADER_OUT_AUTHORIZATION;
extern const std::string HEADER_OUT_CACHE_CONTROL;
extern const std::string HEADER_OUT_CONNECTION;
extern const std::string HEADER_OUT_CONTENT_DESCRIPTION;
extern const std::string HEADER_OUT_CONTENT_ENCODING;
extern const std::string HEADER_OUT_CONTENT_ID;
extern const std::string HEADER_OUT_CONTENT_LANGUAGE;
extern const std::string HEADER_OUT_CONTENT_LENGTH;
extern const std::string HEADER_OUT_CONTENT_LOCATION;
extern const std::string HEADER_OUT_CONTENT_MD5;
extern const std::string HEADER_OUT_CONTENT_RANGE;
extern const std::string HEADER_OUT_CONTENT_TRANSFER_ENCODING;
extern const std::string HEADER_OUT_CONTENT_TYPE;
extern const std::string HEADER_OUT_COOKIE;
extern const std::string HEADER_OUT_DATE;
extern const std::string HEADER_OUT_DESTINATION;
extern const std::string HEADER_OUT_ETAG;
extern const std::string HEADER_OUT_EXPECT;
extern const std::string HEADER_OUT_EXPIRES;
extern const std::string HEADER_OUT_FROM;
extern const std::string HEADER_OUT_HOST;
extern const std::string HEADER_OUT_IF_MATCH;
extern const std::string HEADER_OUT_IF_MODIFIED_SINCE;
extern const std::string HEADER_OUT_IF_NONE_MATCH;
extern const std::string HEADER_OUT_IF_RANGE;
extern const std::string HEADER_OUT_IF_UNMODIFIED_SINCE;
extern const std::string HEADER_OUT_KEEP_ALIVE;
extern const std::string HEADER_OUT_LAST_MODIFIED;
extern const std::string HEADER_OUT_LOCATION;
extern const std::string HEADER_OUT_MAX_FORWARDS;
extern const std::string HEADER_OUT_MIME_VERSION;
extern const std::string HEADER_OUT_PRAGMA;
extern const std::string HEADER_OUT_PROXY_AUTHENTICATE;
extern const std::string HEADER_OUT_PROXY_AUTHORIZATION;
extern const std::string HEADER_OUT_RANGE;
extern const std::string HEADER_OUT_REFERER;
extern const std::string HEADER_OUT_RETRY_AFTER;
extern const std::string HEADER_OUT_SERVER;
extern const std::string HEADER_OUT_SET_COOKIE;
extern const std::string HEADER_OUT_TE;
extern const std::string HEADER_OUT_TRAILER;
extern const std::string HEADER_OUT_TRANSFER_ENCODING;
extern const std::string HEADER_OUT_UPGRADE;
extern const std::string HEADER_OUT_USER_AGENT;
extern const std::string HEADER_OUT_VARY;
extern const std::string HEADER_OUT_VIA;
extern const std::string HEADER_OUT_WARNING;
extern const std::string HEADER_OUT_WWW_AUTHENTICATE;

// Method names.
extern const std::string HTTP_VERB_COPY;
extern const std::string HTTP_VERB_DELETE;
extern const std::string HTTP_VERB_GET;
extern const std::string HTTP_VERB_HEAD;
extern const std::string HTTP_VERB_MOVE;
extern const std::string HTTP_VERB_OPTIONS;
extern const std::string HTTP_VERB_PATCH;
extern const std::string HTTP_VERB_POST;
extern const std::string HTTP_VERB_PUT;
extern const std::string HTTP_VERB_INVALID;
} // namespace HttpConstants
} // namespace VXCore
