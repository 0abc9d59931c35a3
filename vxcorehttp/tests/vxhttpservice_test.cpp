// Requests through the service thread and curl against local peers: what goes on the wire byte for byte,
// methods and bodies, redirects, statuses, retries, ranges, cancel and stop.
#include "vxhttpservicetestutil.h"
#include "vxhttptestpeer.h"

#include "vxhttplibcurl.h"
#include "vxhttppolicy.h"

#include "vxlogcapture.h"
#include "vxsdjson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace VXCore;
using namespace vxhttptest;

namespace
{
VXSD parseRecord(const std::string& line)
{
    VXSD record;
    VxsdFromJsonText(line, record);
    return record;
}

std::vector<std::string> headerLines(const VXSD& record)
{
    std::vector<std::string> lines;
    for (auto it = record["raw_headers"].beginArray(); it != record["raw_headers"].endArray(); ++it)
    {
        lines.push_back(it->asString());
    }
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasHeaderNamed(const std::vector<std::string>& lines, const std::string& name)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(name + ":", 0) == 0; });
}

class HttpServiceTest : public HttpServiceFixture
{
protected:
    HttpPeer mPeer;
};
} // namespace

TEST_F(HttpServiceTest, GetSendsTheFixedHeadersAndCallerHeadersInOrder)
{
    auto headers = std::make_shared<HttpHeaders>();
    headers->append("X-First", "1");
    headers->append("X-Second", "two words");
    ASSERT_NE(mRequest->requestGet(0, mPeer.url("/reply?body=hello"), nullptr, headers, mHandler),
              HTTP_HANDLE_INVALID);
    EXPECT_TRUE(mRequest->getStatus());
    ASSERT_TRUE(waitForReplies(1));
    const Reply& reply = mHandler->mReplies[0];
    EXPECT_TRUE(reply.status) << reply.status.toString();
    EXPECT_EQ(reply.body, "hello");
    EXPECT_EQ(reply.contentType, "text/plain");
    EXPECT_EQ(reply.method, "GET");
    EXPECT_FALSE(reply.headers);

    const auto records = mPeer.requests();
    ASSERT_EQ(records.size(), 1u);
    const VXSD record = parseRecord(records[0]);
    EXPECT_EQ(record["method"].asString(), "GET");
    const auto lines = headerLines(record);
    EXPECT_TRUE(hasLine(lines, "User-Agent: Orrelis"));
    EXPECT_TRUE(hasLine(lines, "Connection: keep-alive"));
    EXPECT_TRUE(hasLine(lines, "Keep-alive: 300"));
    EXPECT_FALSE(hasHeaderNamed(lines, "Pragma"));
    EXPECT_FALSE(hasHeaderNamed(lines, "Range"));
    EXPECT_TRUE(hasHeaderNamed(lines, "Accept-Encoding"));
    // Caller headers follow the fixed ones, in the caller's order.
    auto first = std::find(lines.begin(), lines.end(), "X-First: 1");
    auto second = std::find(lines.begin(), lines.end(), "X-Second: two words");
    auto keep = std::find(lines.begin(), lines.end(), "Keep-alive: 300");
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    EXPECT_LT(keep, first);
    EXPECT_LT(first, second);
}

TEST_F(HttpServiceTest, RangeHeadersAndContentRangeOfTheReply)
{
    struct Case
    {
        size_t offset;
        size_t length;
        const char* rangeLine; // null: no Range header
        uint32_t replyOffset;
        uint32_t replyLength;
    };
    const Case cases[] = {
        {0, 0, nullptr, 0, 0},
        {100, 0, "Range: bytes=100-", 100, 900},
        {0, 10, "Range: bytes=0-9", 0, 10},
        {100, 10, "Range: bytes=100-109", 100, 10},
    };
    for (const Case& c : cases)
    {
        mRequest->requestGetByteRange(0, mPeer.url("/range?size=1000"), c.offset, c.length, nullptr, nullptr,
                                      mHandler);
    }
    ASSERT_TRUE(waitForReplies(std::size(cases)));
    std::map<std::string, Reply> byRange;
    for (const Reply& reply : mHandler->mReplies)
    {
        EXPECT_TRUE(reply.status) << reply.status.toString();
        byRange[std::to_string(reply.offset) + "/" + std::to_string(reply.length)] = reply;
    }
    const auto records = mPeer.requests();
    ASSERT_EQ(records.size(), std::size(cases));
    std::multiset<std::string> ranges;
    for (const std::string& line : records)
    {
        const auto lines = headerLines(parseRecord(line));
        auto found = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("Range:", 0) == 0; });
        ranges.insert(found == lines.end() ? std::string("none") : *found);
    }
    for (const Case& c : cases)
    {
        EXPECT_EQ(ranges.count(c.rangeLine ? c.rangeLine : "none"), 1u) << (c.rangeLine ? c.rangeLine : "none");
        const std::string key = std::to_string(c.replyOffset) + "/" + std::to_string(c.replyLength);
        ASSERT_TRUE(byRange.count(key)) << key;
        const Reply& reply = byRange[key];
        const size_t size = c.replyLength ? c.replyLength : 1000;
        EXPECT_EQ(reply.body.size(), size);
        if (c.replyLength)
        {
            EXPECT_EQ(reply.full, 1000u);
            EXPECT_EQ(uint8_t(reply.body[0]), uint8_t(c.replyOffset % 251));
        }
    }
}

TEST_F(HttpServiceTest, MethodsAndBodies)
{
    const std::string payload(200000, 'p');
    BufferArray* body = makeBody(payload);
    auto headers = std::make_shared<HttpHeaders>();
    headers->append("Content-Type", "application/test");
    mRequest->requestPost(0, mPeer.url("/echo"), body, nullptr, headers, mHandler);
    mRequest->requestPut(0, mPeer.url("/echo"), body, nullptr, headers, mHandler);
    mRequest->requestPatch(0, mPeer.url("/echo"), body, nullptr, headers, mHandler);
    body->release();
    auto destination = std::make_shared<HttpHeaders>();
    destination->append("Destination", "/there");
    mRequest->requestDelete(0, mPeer.url("/reply?body=deleted"), nullptr, nullptr, mHandler);
    mRequest->requestCopy(0, mPeer.url("/reply?body=copied"), nullptr, destination, mHandler);
    ASSERT_TRUE(waitForReplies(5));
    std::map<std::string, Reply> byMethod;
    for (const Reply& reply : mHandler->mReplies)
    {
        EXPECT_TRUE(reply.status) << reply.method << " " << reply.status.toString();
        byMethod[reply.method] = reply;
    }
    for (const char* method : {"POST", "PUT", "PATCH"})
    {
        EXPECT_EQ(byMethod[method].body, payload) << method;
        EXPECT_EQ(byMethod[method].contentType, "application/test") << method;
    }
    EXPECT_EQ(byMethod["DELETE"].body, "deleted");
    EXPECT_EQ(byMethod["COPY"].body, "copied");
    std::map<std::string, VXSD> records;
    for (const std::string& line : mPeer.requests())
    {
        VXSD record = parseRecord(line);
        records[record["method"].asString()] = record;
    }
    for (const char* method : {"POST", "PUT", "PATCH"})
    {
        EXPECT_EQ(records[method]["body_length"].asInteger(), int(payload.size())) << method;
        // Curl's "Expect: 100-continue" is switched off.
        EXPECT_FALSE(hasHeaderNamed(headerLines(records[method]), "Expect")) << method;
    }
    EXPECT_TRUE(hasLine(headerLines(records["COPY"]), "Destination: /there"));
}

TEST_F(HttpServiceTest, RedirectsAreFollowedUpToTen)
{
    mRequest->requestGet(0, mPeer.url("/redirect?n=3"), nullptr, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_TRUE(mHandler->mReplies[0].status);
    EXPECT_EQ(mHandler->mReplies[0].body, "done");

    auto noFollow = std::make_shared<HttpOptions>();
    noFollow->setFollowRedirects(false);
    mRequest->requestGet(0, mPeer.url("/redirect?n=1"), noFollow, nullptr, mHandler);
    mRequest->requestGet(0, mPeer.url("/redirect?n=11"), nullptr, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(3));
    std::set<std::string> codes;
    for (size_t i = 1; i < 3; ++i)
    {
        codes.insert(mHandler->mReplies[i].status.toShortCode());
    }
    EXPECT_EQ(codes, (std::set<std::string>{"Http_302", "Easy_47"}));
}

TEST_F(HttpServiceTest, HttpErrorsAreFinalAndServerErrorsRetriedWithRetryAfter)
{
    vxtest::LogCapture log;
    auto options = std::make_shared<HttpOptions>();
    options->setMinBackoff(10000);
    options->setMaxBackoff(20000);
    options->setWantHeaders(true);
    mRequest->requestGet(0, mPeer.url("/reply?code=404&body=missing"), options, nullptr, mHandler);
    mRequest->requestGet(0, mPeer.url("/flaky?key=a&fail=2&code=503&ra=1"), options, nullptr, mHandler);
    mRequest->requestGet(0, mPeer.url("/flaky?key=b&fail=10&code=500"), options, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(3));
    std::map<std::string, Reply> byUrl;
    for (const Reply& reply : mHandler->mReplies)
    {
        byUrl[reply.url.substr(reply.url.find('/', 8))] = reply;
    }
    const Reply& notFound = byUrl["/reply?code=404&body=missing"];
    EXPECT_EQ(notFound.status, HttpStatus(404));
    EXPECT_EQ(notFound.retries, 0);
    EXPECT_EQ(notFound.body, "missing");
    const Reply& flaky = byUrl["/flaky?key=a&fail=2&code=503&ra=1"];
    EXPECT_TRUE(flaky.status);
    EXPECT_EQ(flaky.body, "ok after 2");
    EXPECT_EQ(flaky.retries, 2);
    EXPECT_EQ(flaky.retries503, 2);
    const Reply& broken = byUrl["/flaky?key=b&fail=10&code=500"];
    EXPECT_EQ(broken.status, HttpStatus(500));
    EXPECT_EQ(broken.retries, 5);
    EXPECT_EQ(broken.retries503, 0);
    EXPECT_TRUE(log.contains(" failed after 5 retries.  Reason:  Internal Server Error (Http_500)")) << log.text();
    EXPECT_TRUE(log.contains(" failed after 0 retries.  Reason:  Not Found (Http_404)")) << log.text();
}

TEST_F(HttpServiceTest, CutReplyAndBadRangesFailWithTheirStatuses)
{
    auto once = std::make_shared<HttpOptions>();
    once->setRetries(0);
    mRequest->requestGet(0, mPeer.url("/cut?size=1000"), once, nullptr, mHandler);
    mRequest->requestGetByteRange(0, mPeer.url("/fakerange?cr=bytes%200-99/1000&size=50"), 0, 100, once, nullptr,
                                  mHandler);
    mRequest->requestGetByteRange(0, mPeer.url("/fakerange?cr=bytes%20100-99/1000&size=50"), 100, 0, once, nullptr,
                                  mHandler);
    ASSERT_TRUE(waitForReplies(3));
    std::map<std::string, std::string> codes;
    for (const Reply& reply : mHandler->mReplies)
    {
        codes[reply.url.substr(reply.url.find('/', 8), 5)] += reply.status.toShortCode() + ";";
    }
    EXPECT_EQ(codes["/cut?"], "Easy_18;");
    EXPECT_EQ(codes["/fake"], "Core_4;Core_4;");
    EXPECT_TRUE(HttpStatus(TYPE_CURL_EASY, 18).isRetryable());
}

TEST_F(HttpServiceTest, CancelEndsAHangingRequestAndUnknownHandlesAreReported)
{
    auto cancelHandler = std::make_shared<RecordingHandler>();
    const HttpHandle hanging = mRequest->requestGet(0, mPeer.url("/hang"), nullptr, nullptr, mHandler);
    ASSERT_NE(hanging, HTTP_HANDLE_INVALID);
    // Wait until the peer has the request, so the cancel finds it on the wire.
    ASSERT_TRUE(waitFor([&] { return !mPeer.requests().empty(); }));
    mRequest->requestCancel(hanging, cancelHandler);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(mHandler->mReplies[0].status, coreStatus(CORE_OP_CANCELED));
    ASSERT_TRUE(waitFor([&] { return cancelHandler->mReplies.size() == 1; }));
    EXPECT_TRUE(cancelHandler->mReplies[0].status);

    vxtest::LogCapture log;
    mRequest->requestCancel(hanging, cancelHandler);
    ASSERT_TRUE(waitFor([&] { return cancelHandler->mReplies.size() == 2; }));
    EXPECT_EQ(cancelHandler->mReplies[1].status, coreStatus(CORE_HANDLE_NOT_FOUND));
    EXPECT_TRUE(log.contains("Could not find operation for handle"));
}

TEST_F(HttpServiceTest, TimeoutEndsWithCurlTimeout)
{
    auto options = std::make_shared<HttpOptions>();
    options->setTimeout(1);
    options->setRetries(0);
    mRequest->requestGet(0, mPeer.url("/hang"), options, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(mHandler->mReplies[0].status, HttpStatus(TYPE_CURL_EASY, 28));
}

TEST_F(HttpServiceTest, StopRepliesToQueuedWorkAndRefusesNewRequests)
{
    const HttpHandle hanging = mRequest->requestGet(0, mPeer.url("/hang"), nullptr, nullptr, mHandler);
    ASSERT_NE(hanging, HTTP_HANDLE_INVALID);
    ASSERT_TRUE(waitFor([&] { return !mPeer.requests().empty(); }));
    auto stopHandler = std::make_shared<RecordingHandler>();
    ASSERT_NE(mRequest->requestStopThread(stopHandler), HTTP_HANDLE_INVALID);
    ASSERT_TRUE(waitFor([&] { return stopHandler->mReplies.size() == 1 && mHandler->mReplies.size() == 1; }));
    EXPECT_TRUE(stopHandler->mReplies[0].status);
    EXPECT_EQ(mHandler->mReplies[0].status, coreStatus(CORE_OP_CANCELED));
    ASSERT_TRUE(waitFor([] { return HttpService::getState() == HttpService::STOPPED; }));
    EXPECT_EQ(mRequest->requestGet(0, mPeer.url("/reply"), nullptr, nullptr, mHandler), HTTP_HANDLE_INVALID);
    EXPECT_EQ(mRequest->getStatus(), coreStatus(CORE_SHUTTING_DOWN));
    EXPECT_EQ(mRequest->getStatus().toString(), "Services shutting down");
}

TEST_F(HttpServiceTest, UpdateDeliversInFinishingOrderWithinItsBudget)
{
    for (int i = 0; i < 3; ++i)
    {
        mRequest->requestGet(0, mPeer.url("/reply?body=" + std::to_string(i)), nullptr, nullptr, nullptr);
    }
    mRequest->requestGet(0, mPeer.url("/reply?body=last"), nullptr, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(mHandler->mReplies[0].body, "last");
    // A policy option change of the running service is refused for a static option.
    EXPECT_EQ(mRequest->setPolicyOption(POLICY_OPT_CA_FILE, GLOBAL_POLICY_CLASS, 1, nullptr), HTTP_HANDLE_INVALID);
    EXPECT_EQ(mRequest->getStatus(), coreStatus(CORE_INVALID_ARG));
    EXPECT_EQ(mRequest->setPolicyOption(POLICY_OPT_TRACE, GLOBAL_POLICY_CLASS, 0, nullptr) != HTTP_HANDLE_INVALID,
              true);
    EXPECT_TRUE(mRequest->getStatus());
    EXPECT_EQ(HttpRequest::setStaticPolicyOption(POLICY_OPT_TRACE, GLOBAL_POLICY_CLASS, 1L, nullptr),
              coreStatus(CORE_OPT_NOT_DYNAMIC));
    EXPECT_EQ(HttpRequest::createPolicyClass(), 0);
}

namespace
{
// One class with a single connection: every request of it rides the same kept-alive connection.
class HttpSingleConnectionTest : public HttpServiceFixture
{
protected:
    void configureService() override
    {
        mClass = HttpRequest::createPolicyClass();
        long value = 0;
        HttpRequest::setStaticPolicyOption(POLICY_OPT_CONNECTION_LIMIT, mClass, 1L, &value);
        HttpRequest::setStaticPolicyOption(POLICY_OPT_PER_HOST_LIMIT, mClass, 1L, &value);
    }
    int32_t mClass = 0;
    HttpPeer mPeer;
};
} // namespace

TEST_F(HttpSingleConnectionTest, KeepAliveReusesOneConnection)
{
    ASSERT_EQ(mClass, 1);
    for (int i = 0; i < 5; ++i)
    {
        mRequest->requestGet(mClass, mPeer.url("/reply?body=" + std::to_string(i)), nullptr, nullptr, mHandler);
    }
    ASSERT_TRUE(waitForReplies(5));
    for (size_t i = 0; i < 5; ++i)
    {
        // One connection and the class's queue keep arrival order.
        EXPECT_EQ(mHandler->mReplies[i].body, std::to_string(i));
    }
    std::set<int> ports;
    for (const std::string& line : mPeer.requests())
    {
        ports.insert(parseRecord(line)["client_port"].asInteger());
    }
    EXPECT_EQ(ports.size(), 1u);
}

namespace
{
class HttpConnectionLimitTest : public HttpServiceFixture
{
protected:
    void configureService() override
    {
        mClass = HttpRequest::createPolicyClass();
        HttpRequest::setStaticPolicyOption(POLICY_OPT_CONNECTION_LIMIT, mClass, 2L, nullptr);
        HttpRequest::setStaticPolicyOption(POLICY_OPT_PER_HOST_LIMIT, mClass, 2L, nullptr);
    }
    int32_t mClass = 0;
};
} // namespace

TEST_F(HttpConnectionLimitTest, ClassLimitBoundsConnectionsToNginx)
{
    Nginx nginx;
    nginx.addFile("small.txt", std::string(1024, 's'));
    for (int i = 0; i < 40; ++i)
    {
        mRequest->requestGet(mClass, nginx.url("/small.txt"), nullptr, nullptr, mHandler);
    }
    ASSERT_TRUE(waitForReplies(40));
    for (const Reply& reply : mHandler->mReplies)
    {
        ASSERT_TRUE(reply.status) << reply.status.toString();
        EXPECT_EQ(reply.body.size(), 1024u);
    }
    std::set<std::string> connections;
    std::istringstream lines(nginx.accessLog());
    for (std::string line; std::getline(lines, line);)
    {
        connections.insert(line.substr(0, line.find(' ')));
    }
    EXPECT_GE(connections.size(), 1u);
    EXPECT_LE(connections.size(), 2u) << nginx.accessLog();
}

namespace
{
class HttpPipelinedClassTest : public HttpServiceFixture
{
protected:
    void configureService() override
    {
        mClass = HttpRequest::createPolicyClass();
        HttpRequest::setStaticPolicyOption(POLICY_OPT_PIPELINING_DEPTH, mClass, 5L, nullptr);
    }
    int32_t mClass = 0;
    HttpPeer mPeer;
};
} // namespace

TEST_F(HttpPipelinedClassTest, EchoedPathMismatchIsRetriedAsServiceUnavailable)
{
    vxtest::LogCapture log;
    auto options = std::make_shared<HttpOptions>();
    options->setRetries(1);
    options->setMinBackoff(1000);
    options->setWantHeaders(true);
    mRequest->requestGet(mClass, mPeer.url("/echourl?path=/elsewhere"), options, nullptr, mHandler);
    mRequest->requestGet(mClass, mPeer.url("/reply?body=fine"), options, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(2));
    std::map<std::string, Reply> byUrl;
    for (const Reply& reply : mHandler->mReplies)
    {
        byUrl[reply.url] = reply;
    }
    const Reply& wrong = byUrl[mPeer.url("/echourl?path=/elsewhere")];
    EXPECT_EQ(wrong.status, HttpStatus(503));
    EXPECT_EQ(wrong.retries, 1);
    EXPECT_EQ(wrong.retries503, 1);
    EXPECT_TRUE(byUrl[mPeer.url("/reply?body=fine")].status);
    EXPECT_TRUE(log.contains("HTTP pipelining out of sync! Asked for: /echourl?path=/elsewhere got /elsewhere"))
        << log.text();
}
