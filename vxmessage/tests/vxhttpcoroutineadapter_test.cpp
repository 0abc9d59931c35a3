// Coroutine HTTP requests against the local HTTP peer: default headers, bodies, immediate errors, cancelling,
// shut-down with coroutines waiting, and statuses read back from result maps.
#define VXHTTP_PEER_DIR                                                                                                \
    (std::filesystem::path(VX_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "vxcorehttp/tests/data").string()

#include <filesystem>

#include "vxhttpcoroutineadapter.h"

#include "hycorehttputil.h"

#include "../../vxcorehttp/tests/vxhttpservicetestutil.h"
#include "../../vxcorehttp/tests/vxhttptestpeer.h"

#include "vxcorotestutil.h"
#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxlogcapture.h"
#include "vxsdjson.h"
#include "vxthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace VXCore;
using namespace VXCoreHttpUtil;
using namespace vxhttptest;

namespace
{
std::vector<std::string> headerLines(const std::string& recordLine)
{
    VXSD record;
    VxsdFromJsonText(recordLine, record);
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

class HttpCoroutineAdapterTest : public HttpServiceFixture
{
protected:
    void SetUp() override
    {
        HttpServiceFixture::SetUp();
        mLiveBefore = vxtest::readyMainCoroutines();
    }
    void TearDown() override
    {
        // Stop the service, then let every coroutine still waiting receive its cancelled reply and end.
        auto stop = std::make_shared<RecordingHandler>();
        mRequest->requestStopThread(stop);
        const bool ended = tick([&] { return VXCoros::liveCount() <= mLiveBefore; }, std::chrono::seconds(5));
        EXPECT_TRUE(ended) << VXCoros::liveCount() << " " << mLiveBefore;
        HttpServiceFixture::TearDown();
    }

    // Runs one coroutine and the main loop's ticks until it has finished.
    bool runCoroutine(const std::function<void()>& body, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        bool done = false;
        VXCoros::getInstance()->launch("httpTest",
                                       [&]()
                                       {
                                           body();
                                           done = true;
                                       });
        return tick([&] { return done; }, limit);
    }

    bool tick(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        return vxtest::tickUntil(done, limit);
    }

    HttpPeer mPeer;
    size_t mLiveBefore = 0;
};
} // namespace

TEST_F(HttpCoroutineAdapterTest, GetAddsDefaultHeadersAndReturnsTheMap)
{
    HttpCoroutineAdapter::setUdpListenPortSource([] { return 13000; });
    auto headers = std::make_shared<HttpHeaders>();
    headers->append("content-type", "text/odd");
    headers->append("Accept", "text/mine");
    VXSD result;
    ASSERT_TRUE(runCoroutine(
        [&]
        {
            HttpCoroutineAdapter adapter("getTest", 0);
            result = adapter.getAndSuspend(mRequest, mPeer.url("/reply?body=%7B'a':i7%7D"), nullptr, headers);
        }));
    HttpCoroutineAdapter::setUdpListenPortSource(nullptr);
    EXPECT_EQ(result["a"].asInteger(), 7);
    EXPECT_TRUE(result["http_result"]["success"].asBoolean());
    EXPECT_EQ(result["http_result"]["type"].asInteger(), 200);
    const auto lines = headerLines(mPeer.requests().at(0));
    EXPECT_TRUE(hasLine(lines, "Accept: text/mine"));
    EXPECT_FALSE(hasLine(lines, "Accept: application/vxsd+xml"));
    EXPECT_TRUE(hasLine(lines, "content-type: text/odd"));
    EXPECT_TRUE(hasLine(lines, "Content-Type: application/vxsd+xml"));
    EXPECT_TRUE(hasLine(lines, "X-Aervale-UDP-Listen-Port: 13000"));
}

TEST_F(HttpCoroutineAdapterTest, BodiesGoOutAsXmlJsonFileAndRaw)
{
    VXSD body = VXSD::emptyMap();
    body["name"] = "value";
    VXSD posted;
    VXSD json;
    VXSD missingFile;
    ASSERT_TRUE(runCoroutine(
        [&]
        {
            HttpCoroutineAdapter adapter("bodyTest", 0);
            posted = adapter.postAndSuspend(mRequest, mPeer.url("/echo"), body);
            json = adapter.postJsonAndSuspend(mRequest, mPeer.url("/echo"), body);
            missingFile = adapter.postFileAndSuspend(mRequest, mPeer.url("/echo"), std::string("/nonexistent/file"));
        }));
    // The echo comes back labelled as structured data and decodes to the map that was sent.
    EXPECT_EQ(posted["name"].asString(), "value");
    EXPECT_TRUE(json["http_result"]["success"].asBoolean());
    EXPECT_EQ(json["name"].asString(), "value");
    EXPECT_TRUE(missingFile["http_result"]["success"].asBoolean());
    const auto records = mPeer.requests();
    ASSERT_EQ(records.size(), 3u);
    VXSD first;
    VxsdFromJsonText(records[0], first);
    EXPECT_NE(first["body"].asString().find("<key>name</key>"), std::string::npos) << first["body"].asString();
    VXSD second;
    VxsdFromJsonText(records[1], second);
    EXPECT_EQ(second["body"].asString(), "{\"name\":\"value\"}");
    EXPECT_TRUE(hasLine(headerLines(records[1]), "Content-Type: application/vxsd+xml"));
    EXPECT_FALSE(hasLine(headerLines(records[1]), "X-Aervale-UDP-Listen-Port: 13000"));
    VXSD third;
    VxsdFromJsonText(records[2], third);
    EXPECT_EQ(third["body_length"].asInteger(), 0);
}

TEST_F(HttpCoroutineAdapterTest, CancelEndsTheWaitWithCanceledAndIdleCancelDoesNothing)
{
    auto adapter = std::make_shared<HttpCoroutineAdapter>("cancelTest", 0);
    {
        vxtest::LogCapture log;
        adapter->cancelSuspendedOperation();
        EXPECT_FALSE(log.contains("Canceling yielding request!"));
    }
    VXSD result;
    bool done = false;
    VXCoros::getInstance()->launch("hanging",
                                   [&]
                                   {
                                       result = adapter->getAndSuspend(mRequest, mPeer.url("/hang"));
                                       done = true;
                                   });
    ASSERT_TRUE(tick([&] { return !mPeer.requests().empty(); }));
    vxtest::LogCapture log;
    adapter->cancelSuspendedOperation();
    ASSERT_TRUE(tick([&] { return done; }));
    EXPECT_TRUE(log.contains("Canceling yielding request!"));
    EXPECT_FALSE(result["http_result"]["success"].asBoolean());
    EXPECT_EQ(result["http_result"]["type"].asInteger(), 2);
    EXPECT_EQ(result["http_result"]["status"].asInteger(), 3);
}

TEST_F(HttpCoroutineAdapterTest, ShutDownEndsEveryWaitingCoroutineAndLaterCallsFailAtOnce)
{
    std::vector<VXSD> results(3);
    int finished = 0;
    for (size_t i = 0; i < results.size(); ++i)
    {
        VXCoros::getInstance()->launch("waiting",
                                       [&, i]
                                       {
                                           // Same name for all: each call still gets a reply pump of its own.
                                           HttpCoroutineAdapter adapter("sameName", 0);
                                           results[i] = adapter.getAndSuspend(mRequest, mPeer.url("/hang"));
                                           ++finished;
                                       });
    }
    ASSERT_TRUE(tick([&] { return mPeer.requests().size() == results.size(); }));
    auto stopHandler = std::make_shared<RecordingHandler>();
    ASSERT_NE(mRequest->requestStopThread(stopHandler), HTTP_HANDLE_INVALID);
    ASSERT_TRUE(tick([&] { return finished == int(results.size()); }));
    for (const VXSD& result : results)
    {
        EXPECT_EQ(HttpCoroutineAdapter::statusFromResult(result["http_result"]), coreStatus(CORE_OP_CANCELED));
    }
    ASSERT_TRUE(tick([] { return HttpService::getState() == HttpService::STOPPED; }));

    VXSD refused;
    vxtest::LogCapture log;
    ASSERT_TRUE(runCoroutine(
        [&]
        {
            HttpCoroutineAdapter adapter("late", 0);
            refused = adapter.getAndSuspend(mRequest, mPeer.url("/reply"));
        }));
    EXPECT_EQ(refused.size(), 1u);
    const VXSD& entry = refused["http_result"];
    EXPECT_EQ(entry.size(), 5u);
    EXPECT_FALSE(entry["success"].asBoolean());
    EXPECT_EQ(entry["status"].asInteger(), int(CORE_SHUTTING_DOWN));
    EXPECT_EQ(entry["url"].asString(), mPeer.url("/reply"));
    EXPECT_TRUE(log.contains("Error posting to " + mPeer.url("/reply") + " Status=2 message = ")) << log.text();
}

TEST(HttpCoroutineAdapterStatusTest, StatusFromResult)
{
    VXSD notFound;
    notFound["type"] = 404;
    notFound["status"] = 1;
    EXPECT_EQ(HttpCoroutineAdapter::statusFromResult(notFound), HttpStatus(404));
    const HttpStatus empty = HttpCoroutineAdapter::statusFromResult(VXSD::emptyMap());
    EXPECT_EQ(empty.getType(), TYPE_CURL_EASY);
    EXPECT_TRUE(empty);
}

TEST_F(HttpCoroutineAdapterTest, CallbackLaunchersSplitSuccessFromFailure)
{
    VXSD success;
    VXSD failure;
    int calls = 0;
    vxtest::LogCapture log;
    HttpCoroutineAdapter::launchGetWithCallbacks(
        mPeer.url("/reply?body=%7B'k':i1%7D"), 0,
        [&](const VXSD& result)
        {
            success = result;
            ++calls;
        },
        [&](const VXSD&) { ADD_FAILURE() << "a good reply reached the failure callback"; });
    HttpCoroutineAdapter::launchDeleteWithCallbacks(
        mPeer.url("/reply?code=404&body=%7B'k':i2%7D"), 0,
        [&](const VXSD&) { ADD_FAILURE() << "a 404 reached the success callback"; },
        [&](const VXSD& result)
        {
            failure = result;
            ++calls;
        });
    // Empty callbacks: the request still runs.
    HttpCoroutineAdapter::launchGetWithCallbacks(mPeer.url("/reply?body=quiet"), 0, nullptr, nullptr);
    HttpCoroutineAdapter::postWithLogMessages(mPeer.url("/reply?code=404"), VXSD::emptyMap(), "", "it broke");
    HttpCoroutineAdapter::postWithLogMessages(mPeer.url("/reply"), VXSD::emptyMap(), "", "never logged");
    ASSERT_TRUE(tick([&] { return calls == 2 && mPeer.requests().size() == 5 && log.contains("it broke"); }));
    EXPECT_EQ(success["k"].asInteger(), 1);
    // Options of these coroutines keep reply headers.
    EXPECT_EQ(success["http_result"]["headers"]["content-type"].asString(), "text/plain");
    EXPECT_EQ(failure["type"].asInteger(), 404);
    EXPECT_EQ(failure["error_body"].asString(), "{'k':i2}");
    EXPECT_FALSE(failure.has("k"));
    EXPECT_TRUE(log.contains("Generic GET for " + mPeer.url("/reply?body=quiet")));
    EXPECT_TRUE(log.contains("HttpCoroutineAdapter Possible failure 'it broke' for " + mPeer.url("/reply?code=404")))
        << log.text();
    EXPECT_FALSE(log.contains("never logged"));
    EXPECT_FALSE(log.contains(" Success '"));
}

TEST_F(HttpCoroutineAdapterTest, RawAndConditionalLaunchers)
{
    Nginx nginx;
    nginx.addFile("static.txt", "static");
    VXSD unchanged;
    VXSD changed;
    VXSD rawWithHeaders;
    VXSD rawWithout;
    VXSD posted;
    int calls = 0;
    auto keep = [&](VXSD& into) { return [&](const VXSD& result) { into = result, ++calls; }; };
    // The file is older than now + one day, so a GET conditional on that time is answered 304.
    const int64_t future = int64_t(std::time(nullptr)) + 86400;
    HYCoreHttpUtil::launchGetWithCallbacks(nginx.url("/static.txt"), future, keep(unchanged), keep(unchanged));
    HYCoreHttpUtil::launchGetWithCallbacks(nginx.url("/static.txt"), 0, keep(changed), keep(changed));
    HYCoreHttpUtil::launchGetRawWithCallbacks(nginx.url("/static.txt"), keep(rawWithHeaders), nullptr);
    auto noHeaders = std::make_shared<HttpOptions>();
    HYCoreHttpUtil::launchGetRawWithCallbacks(nginx.url("/static.txt"), keep(rawWithout), nullptr, nullptr, noHeaders);
    HYCoreHttpUtil::launchPostRawWithCallbacks(mPeer.url("/echo"), std::string(), keep(posted), keep(posted));
    ASSERT_TRUE(tick([&] { return calls == 5; }));
    EXPECT_EQ(unchanged["type"].asInteger(), 304);
    EXPECT_FALSE(unchanged["success"].asBoolean());
    EXPECT_TRUE(changed["http_result"]["success"].asBoolean());
    const std::string text = "static";
    EXPECT_EQ(rawWithHeaders["raw"].asBinary(), VXSD::Binary(text.begin(), text.end()));
    EXPECT_GT(rawWithHeaders["http_result"]["headers"].size(), 0u);
    EXPECT_EQ(rawWithout["http_result"]["headers"].size(), 0u);
    EXPECT_TRUE(posted["http_result"]["success"].asBoolean());
    VXSD record;
    VxsdFromJsonText(mPeer.requests().at(0), record);
    EXPECT_EQ(record["method"].asString(), "POST");
    EXPECT_EQ(record["body_length"].asInteger(), 0);
}

TEST_F(HttpCoroutineAdapterTest, StructuredDataRequestFunctionsAddNoHeaders)
{
    VXSD body = VXSD::emptyMap();
    body["x"] = 1;
    requestPutVXSD(mRequest.get(), 0, mPeer.url("/echo"), body, nullptr, nullptr, mHandler);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_TRUE(mHandler->mReplies[0].status);
    EXPECT_NE(mHandler->mReplies[0].body.find("<key>x</key>"), std::string::npos);
    EXPECT_FALSE(hasLine(headerLines(mPeer.requests().at(0)), "Content-Type: application/vxsd+xml"));
    auto stop = std::make_shared<RecordingHandler>();
    mRequest->requestStopThread(stop);
    ASSERT_TRUE(waitFor([] { return HttpService::getState() == HttpService::STOPPED; }));
    EXPECT_EQ(requestPostVXSD(mRequest.get(), 0, mPeer.url("/echo"), body, nullptr, nullptr, mHandler),
              HTTP_HANDLE_INVALID);
}
