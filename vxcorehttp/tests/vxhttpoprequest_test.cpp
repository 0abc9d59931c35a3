// Reply header lines (status lines, Content-Range, Retry-After, kept headers), trace escaping and the range
// check of a finished reply.
#include "bufferarray.h"
#include "vxhttpoprequest.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace VXCore;

namespace
{
void feed(HttpOpRequest& op, const std::string& line)
{
    const std::string wire = line + "\r\n";
    op.processHeaderLine(wire.data(), wire.size());
}
} // namespace

TEST(HttpOpRequestTest, ContentRangeForms)
{
    struct Case
    {
        const char* line;
        bool bad;
        int32_t offset;
        size_t length;
        size_t full;
    };
    const Case cases[] = {
        {"Content-Range: bytes 0-99/1000", false, 0, 100, 1000},
        {"content-range: BYTES 10-19/*", false, 10, 10, 0},
        {"Content-Range: bytes 100-99/1000", true, 0, 0, 0},
        {"Content-Range: bytes 0-1000/1000", true, 0, 0, 0},
        {"Content-Range: items 0-9/10", false, 0, 0, 0},
        {"Content-Range: bytes", false, 0, 0, 0},
        {"Content-Range: bytes 5-x/10", false, 0, 0, 0},
        {"Content-Range: bytes 99999999999-5/10", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        HttpOpRequest op;
        op.mProcFlags = HttpOpRequest::FLAG_SCAN_CONTENT_RANGE;
        feed(op, "HTTP/1.1 206 Partial Content");
        feed(op, c.line);
        EXPECT_EQ(op.mStatus == coreStatus(CORE_BAD_CONTENT_RANGE), c.bad);
        EXPECT_EQ(op.mReplyOffset, c.offset);
        EXPECT_EQ(op.mReplyLength, c.length);
        EXPECT_EQ(op.mReplyFullLength, c.full);
    }
}

TEST(HttpOpRequestTest, RetryAfterOnlyWholePositiveNumbers)
{
    const std::pair<const char*, int> cases[] = {
        {"120", 120}, {"0", 0}, {"10 ", 0}, {"Wed, 21 Oct 2015 07:28:00 GMT", 0}, {"-5", 0}, {"99999999999", 0},
    };
    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE(value);
        HttpOpRequest op;
        op.mProcFlags = HttpOpRequest::FLAG_HONOUR_RETRY_AFTER;
        feed(op, std::string("Retry-After: ") + value);
        EXPECT_EQ(op.mReplyRetryAfter, expected);
    }
}

TEST(HttpOpRequestTest, StatusLineResetsAttemptStateAndHeadersAreKeptLowerCase)
{
    HttpOpRequest op;
    op.mProcFlags = HttpOpRequest::FLAG_KEEP_REPLY_HEADERS | HttpOpRequest::FLAG_SCAN_CONTENT_RANGE |
                    HttpOpRequest::FLAG_HONOUR_RETRY_AFTER;
    feed(op, "HTTP/1.1 302 Found");
    feed(op, "Location: /next");
    feed(op, "Content-Range: bytes 0-1000/1000");
    feed(op, "Retry-After: 5");
    EXPECT_FALSE(op.mStatus);
    EXPECT_EQ(op.mReplyRetryAfter, 5);
    feed(op, "HTTP/1.1 200 OK");
    EXPECT_TRUE(op.mStatus);
    EXPECT_EQ(op.mReplyRetryAfter, 0);
    ASSERT_TRUE(op.mReplyHeaders);
    EXPECT_EQ(op.mReplyHeaders->size(), 0u);
    feed(op, "  X-Mixed-Case \t:  value with trailing  ");
    feed(op, "NoColonLine");
    feed(op, "X-VX-URL: /echoed?q=1");
    feed(op, "");
    ASSERT_EQ(op.mReplyHeaders->size(), 3u);
    auto it = op.mReplyHeaders->begin();
    EXPECT_EQ(it->first, "x-mixed-case");
    EXPECT_EQ(it->second, "value with trailing  ");
    ++it;
    EXPECT_EQ(it->first, "NoColonLine");
    EXPECT_EQ(it->second, "");
    EXPECT_EQ(op.mReplyPathEcho, "/echoed?q=1");
}

TEST(HttpOpRequestTest, LongHeaderLinesGrowTheScratchBuffer)
{
    HttpOpRequest op;
    op.mProcFlags = HttpOpRequest::FLAG_KEEP_REPLY_HEADERS;
    const std::string value(10000, 'v');
    feed(op, "X-Long: " + value);
    ASSERT_TRUE(op.mReplyHeaders);
    EXPECT_EQ(*op.mReplyHeaders->find("x-long"), value);
    EXPECT_GE(op.mCurlTempLen, value.size());
}

TEST(HttpOpRequestTest, BodyShorterThanParsedRangeIsABadRange)
{
    struct Case
    {
        size_t bodySize;
        bool bad;
    };
    for (const Case c : {Case{50, true}, Case{0, false}, Case{100, false}})
    {
        auto op = std::make_shared<HttpOpRequest>();
        op->mReplyLength = 100;
        if (c.bodySize)
        {
            op->mReplyBody = new BufferArray();
            const std::string body(c.bodySize, 'b');
            op->mReplyBody->append(body.data(), body.size());
        }
        op->checkReplyBodyAgainstRange();
        EXPECT_EQ(op->mStatus == coreStatus(CORE_BAD_CONTENT_RANGE), c.bad) << c.bodySize;
    }
}

TEST(HttpOpRequestTest, TraceEscaping)
{
    const std::string data = "a\nb\x01";
    EXPECT_EQ(HttpOpRequest::escapeDebugData(data.data(), data.size(), false), "a%0Ab%01");
    EXPECT_EQ(HttpOpRequest::escapeDebugData(data.data(), data.size(), true), "a b ");
    const std::string longer(5000, 'x');
    EXPECT_EQ(HttpOpRequest::escapeDebugData(longer.data(), longer.size(), false).size(), 200u);
}

TEST(HttpOpRequestTest, ConfigureClampsOptionsAndSetsFlags)
{
    auto options = std::make_shared<HttpOptions>();
    options->setRetries(250);
    options->setMinBackoff(30000000);
    options->setMaxBackoff(1000);
    options->setTrace(9);
    options->setWantHeaders(true);
    HttpOpRequest op;
    op.configureGetRange(0, "http://127.0.0.1/", 100, 0, options, nullptr);
    EXPECT_EQ(op.mPolicyRetryLimit, 100);
    EXPECT_EQ(op.mPolicyMinRetryBackoff, 20000000u);
    EXPECT_EQ(op.mPolicyMaxRetryBackoff, 20000000u);
    EXPECT_EQ(op.mTracing, 3);
    EXPECT_EQ(op.mProcFlags, HttpOpRequest::FLAG_SCAN_CONTENT_RANGE | HttpOpRequest::FLAG_KEEP_REPLY_HEADERS |
                                 HttpOpRequest::FLAG_HONOUR_RETRY_AFTER);
    HttpOpRequest plain;
    plain.configureGetRange(0, "http://127.0.0.1/", 0, 0, nullptr, nullptr);
    EXPECT_EQ(plain.mProcFlags, 0u);
    EXPECT_EQ(plain.mPolicyRetryLimit, 5);
}
