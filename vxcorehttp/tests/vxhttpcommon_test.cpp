// Statuses, header lists and request options.
#include "vxhttpcommon.h"
#include "vxhttpheaders.h"
#include "vxhttpoptions.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

using namespace VXCore;

namespace
{
struct StatusCase
{
    HttpStatus status;
    bool good;
    const char* text;
    const char* shortCode;
    const char* hex;
    bool retryable;
};
} // namespace

TEST(HttpStatusTest, TextsCodesAndRetryability)
{
    HttpStatus withMessage(499, "custom text");
    const StatusCase cases[] = {
        {HttpStatus(), true, "", "Core_0", "00020000", false},
        {HttpStatus(TYPE_CURL_EASY, 28), false, "Timeout was reached", "Easy_28", "0000001c", true},
        {HttpStatus(TYPE_CURL_MULTI, 28), false, nullptr, "Multi_28", "0001001c", false},
        {HttpStatus(404), false, "Not Found", "Http_404", "01940001", false},
        {HttpStatus(204), true, "", "Http_204", "00cc0000", false},
        {HttpStatus(304), false, "Not Modified", "Http_304", "01300001", false},
        {HttpStatus(418), false, "Unknown error", "Http_418", "01a20001", false},
        {HttpStatus(499), false, "Varrow Catch-All", "Http_499", "01f30001", true},
        {withMessage, false, "custom text", "Http_499", "01f30001", true},
        {HttpStatus(498), false, "Unknown error", "Http_498", "01f20001", false},
        {HttpStatus(500), false, "Internal Server Error", "Http_500", "01f40001", true},
        {HttpStatus(503), false, "Service Unavailable", "Http_503", "01f70001", true},
        {HttpStatus(599), false, "Unknown error", "Http_599", "02570001", true},
        {HttpStatus(600), false, "Unknown error", "Http_600", "02580001", false},
        {HttpStatus(408), false, "Request Time-out", "Http_408", "01980001", false},
        {HttpStatus(416), false, "Requested range not satisfiable", "Http_416", "01a00001", false},
        {coreStatus(CORE_BAD_CONTENT_RANGE), false, "Invalid Content-Range header encountered", "Core_4", "00020004",
         true},
        {coreStatus(CORE_BAD_HTTP_STATUS), false, "Invalid HTTP status code received from server", "Core_9",
         "00020009", true},
        {coreStatus(CORE_OP_CANCELED), false, "Operation canceled", "Core_3", "00020003", false},
        {HttpStatus(TYPE_CORE, 11), false, "Unknown error", "Core_11", "0002000b", false},
        {HttpStatus(TYPE_CORE, -1), false, "Unknown error", "Core_65535", "ffffffff", false},
        {HttpStatus(50, 7), false, "Unknown error", "Unknown_7", "00320007", false},
    };
    for (const StatusCase& c : cases)
    {
        SCOPED_TRACE(c.shortCode);
        EXPECT_EQ(bool(c.status), c.good);
        if (c.text)
        {
            EXPECT_EQ(c.status.toString(), c.text);
        }
        EXPECT_EQ(c.status.toShortCode(), c.shortCode);
        EXPECT_EQ(c.status.toHex(), c.hex);
        EXPECT_EQ(c.status.isRetryable(), c.retryable);
    }
}

TEST(HttpStatusTest, CurlEasyNumberIsTheCurlCodeAndMessagesAreShared)
{
    EXPECT_EQ(HttpStatus(TYPE_CURL_EASY, 60).toNumber(), 60u);
    HttpStatus a(404);
    HttpStatus copy = a;
    copy.setMessage("shared");
    EXPECT_EQ(a.getMessage(), "shared");
    EXPECT_EQ(HttpStatus(404, "x"), HttpStatus(404, "y"));
    EXPECT_NE(HttpStatus(404), HttpStatus(403));
    EXPECT_TRUE(HttpStatus(404).isHttpStatus());
    EXPECT_FALSE(HttpStatus().isHttpStatus());
}

TEST(HttpHeadersTest, FindTakesTheLastExactMatchAndRemoveTheFirst)
{
    HttpHeaders headers;
    headers.append("content-type", "first");
    headers.append("x-other", "o");
    headers.append("content-type", "second");
    ASSERT_NE(headers.find("content-type"), nullptr);
    EXPECT_EQ(*headers.find("content-type"), "second");
    EXPECT_EQ(headers.find("Content-Type"), nullptr);
    headers.remove("content-type");
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers.begin()->first, "x-other");
    EXPECT_EQ(*headers.find("content-type"), "second");
    headers.remove("missing");
    EXPECT_EQ(headers.size(), 2u);
    headers.clear();
    EXPECT_EQ(headers.size(), 0u);
}

TEST(HttpOptionsTest, DefaultsAndClassWideVerification)
{
    HttpOptions::setDefaultSSLVerifyPeer(false);
    HttpOptions older;
    EXPECT_FALSE(older.getWantHeaders());
    EXPECT_EQ(older.getTrace(), 0);
    EXPECT_EQ(older.getTimeout(), 30u);
    EXPECT_EQ(older.getTransferTimeout(), 0u);
    EXPECT_EQ(older.getRetries(), 5u);
    EXPECT_EQ(older.getMinBackoff(), 1000000u);
    EXPECT_EQ(older.getMaxBackoff(), 50000006u);
    EXPECT_TRUE(older.getUseRetryAfter());
    EXPECT_TRUE(older.getFollowRedirects());
    EXPECT_FALSE(older.getSSLVerifyPeer());
    EXPECT_FALSE(older.getSSLVerifyHost());
    EXPECT_EQ(older.getDNSCacheTimeout(), -1);
    EXPECT_FALSE(older.getHeadersOnly());
    EXPECT_EQ(older.getLastModified(), 0);

    HttpOptions::setDefaultSSLVerifyPeer(true);
    HttpOptions newer;
    EXPECT_TRUE(newer.getSSLVerifyPeer());
    EXPECT_FALSE(older.getSSLVerifyPeer());
    HttpOptions::setDefaultSSLVerifyPeer(false);

    newer.setHeadersOnly(true);
    EXPECT_TRUE(newer.getWantHeaders());
    newer.setWantHeaders(false);
    EXPECT_TRUE(newer.getHeadersOnly());
}

TEST(VXHttpTest, CheckCurlCodeLogsOnlyFailures)
{
    vxtest::LogCapture log;
    VXHttp::check_curl_code(0, 3);
    EXPECT_FALSE(log.contains("libcurl error detected"));
    VXHttp::check_curl_code(43, 10002);
    EXPECT_TRUE(log.contains("libcurl error detected:  ")) << log.text();
    EXPECT_TRUE(log.contains(", curl_easy_setopt option:  10002")) << log.text();
}
