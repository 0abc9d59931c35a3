// Result maps built from replies: placement of decoded bodies, "http_result", failures, the threaded decode
// of large bodies and the decoding helpers.
#include "vxhttpcorohandler.h"

#include "bufferarray.h"
#include "vxhttpresponse.h"
#include "vxhttpsdhandler.h"

#include "threadpool.h"
#include "vxevents.h"
#include "vxlogcapture.h"
#include "vxsdserialize.h"
#include "workqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace VXCore;
using namespace VXCoreHttpUtil;

namespace
{
// A response as the request operation would deliver it.
struct ResponseHolder
{
    ResponseHolder(const HttpStatus& status, const std::string& body, const std::string& contentType = std::string())
        : mResponse(new HttpResponse())
    {
        mResponse->setStatus(status);
        mResponse->setRequestURL("http://127.0.0.1/test");
        mResponse->setRequestMethod("GET");
        if (!body.empty())
        {
            auto* buffer = new BufferArray();
            buffer->append(body.data(), body.size());
            mResponse->setBody(buffer);
            buffer->release();
        }
        if (!contentType.empty())
        {
            auto headers = std::make_shared<HttpHeaders>();
            headers->append("content-type", contentType);
            mResponse->setHeaders(headers);
        }
    }
    ~ResponseHolder() { mResponse->release(); }
    HttpResponse* mResponse;
};

enum Kind
{
    VXSD_KIND,
    RAW_KIND,
    JSON_KIND
};

std::shared_ptr<HttpCoroHandler> makeHandler(Kind kind, const std::shared_ptr<VXEventPump>& pump)
{
    switch (kind)
    {
    case RAW_KIND:
        return std::make_shared<HttpCoroRawHandler>(pump);
    case JSON_KIND:
        return std::make_shared<HttpCoroJSONHandler>(pump);
    default:
        return std::make_shared<HttpCoroVXSDHandler>(pump);
    }
}

// Runs the handler on the response and returns what it posted (undefined when nothing).
VXSD resultOf(Kind kind, HttpResponse* response)
{
    auto pump = std::make_shared<VXEventStream>("coroHandlerTest", true);
    VXSD posted;
    pump->listen("catch",
                 [&](const VXSD& event)
                 {
                     posted = event;
                     return false;
                 });
    makeHandler(kind, pump)->onCompleted(nullptr, response);
    return posted;
}

std::string notation(const VXSD& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::vector<std::string> topKeys(const VXSD& result)
{
    std::vector<std::string> keys;
    for (auto it = result.beginMap(); it != result.endMap(); ++it)
    {
        keys.push_back(it->first);
    }
    return keys;
}
} // namespace

TEST(HttpCoroHandlerTest, BodyPlacementByKindAndStatus)
{
    struct Case
    {
        const char* name;
        Kind kind;
        HttpStatus status;
        std::string body;
        std::string contentType;
        std::vector<std::string> keys;
        bool success;
        int type;
    };
    const Case cases[] = {
        {"map body", VXSD_KIND, HttpStatus(200), "{'a':i1,'b':'x'}", "", {"a", "b", "http_result"}, true, 200},
        {"array body", VXSD_KIND, HttpStatus(200), "[i1,i2]", "", {"content", "http_result"}, true, 200},
        {"empty body", VXSD_KIND, HttpStatus(200), "", "", {"content", "http_result"}, true, 200},
        {"undecodable labelled", VXSD_KIND, HttpStatus(200), "<html>x", "application/vxsd+xml", {"http_result"},
         false, 499},
        {"undecodable html", VXSD_KIND, HttpStatus(200), "<html>x", "text/html", {"http_result"}, true, 200},
        {"labelled with parameters", VXSD_KIND, HttpStatus(200), "<html>x", "application/vxsd+xml; charset=utf-8",
         {"http_result"}, true, 200},
        {"404 map", VXSD_KIND, HttpStatus(404), "{'why':'gone'}", "", {"http_result", "why"}, false, 404},
        {"404 scalar", VXSD_KIND, HttpStatus(404), "i5", "", {"content", "http_result"}, false, 404},
        {"500 map", VXSD_KIND, HttpStatus(500), "{'why':'gone'}", "", {"http_result"}, false, 500},
        {"json object", JSON_KIND, HttpStatus(200), "{\"k\":[1,2]}", "", {"http_result", "k"}, true, 200},
        {"json array", JSON_KIND, HttpStatus(200), "[1,2]", "", {"http_result"}, true, 200},
        {"json broken", JSON_KIND, HttpStatus(200), "{\"k\":", "", {"http_result"}, false, 499},
        {"json empty", JSON_KIND, HttpStatus(200), "", "", {"http_result"}, true, 200},
        {"json 404 object", JSON_KIND, HttpStatus(404), "{\"e\":1}", "", {"e", "http_result"}, false, 404},
        {"raw bytes", RAW_KIND, HttpStatus(200), "abc", "", {"http_result", "raw"}, true, 200},
        {"raw empty", RAW_KIND, HttpStatus(200), "", "", {"http_result"}, true, 200},
        {"raw 404", RAW_KIND, HttpStatus(404), "{'why':'gone'}", "", {"http_result"}, false, 404},
        {"timeout", VXSD_KIND, HttpStatus(TYPE_CURL_EASY, 28), "", "", {"http_result"}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResponseHolder holder(c.status, c.body, c.contentType);
        const VXSD result = resultOf(c.kind, holder.mResponse);
        EXPECT_EQ(topKeys(result), c.keys) << notation(result);
        const VXSD& entry = result["http_result"];
        EXPECT_EQ(entry["success"].asBoolean(), c.success);
        EXPECT_EQ(entry["type"].asInteger(), c.type);
        EXPECT_EQ(entry["url"].asString(), "http://127.0.0.1/test");
        EXPECT_EQ(entry.has("error_body"), !c.success);
        if (!c.success)
        {
            EXPECT_EQ(entry["error_body"].asString(), c.body);
        }
    }
}

TEST(HttpCoroHandlerTest, StatusKeysHeadersAndRawBytes)
{
    ResponseHolder labelled(HttpStatus(200), "not structured", "application/vxsd+xml");
    vxtest::LogCapture log;
    const VXSD failed = resultOf(VXSD_KIND, labelled.mResponse);
    EXPECT_EQ(failed["http_result"]["status"].asInteger(), 1);
    EXPECT_EQ(failed["http_result"]["message"].asString(), "Failed to deserialize VXSD.");
    EXPECT_TRUE(log.contains("Failed to deserialize . http://127.0.0.1/test")) << log.text();

    ResponseHolder withHeaders(HttpStatus(200), "\x01\x00\x02", "");
    auto headers = std::make_shared<HttpHeaders>();
    headers->append("x-empty", "");
    headers->append("x-twice", "first");
    headers->append("x-twice", "second");
    withHeaders.mResponse->setHeaders(headers);
    const std::string bytes("\x01\x00\x02", 3);
    auto* body = new BufferArray();
    body->append(bytes.data(), bytes.size());
    withHeaders.mResponse->setBody(body);
    body->release();
    const VXSD raw = resultOf(RAW_KIND, withHeaders.mResponse);
    EXPECT_EQ(raw["raw"].asBinary(), VXSD::Binary(bytes.begin(), bytes.end()));
    EXPECT_EQ(raw["http_result"]["headers"]["x-empty"].type(), VXSD::TypeBoolean);
    EXPECT_TRUE(raw["http_result"]["headers"]["x-empty"].asBoolean());
    EXPECT_EQ(raw["http_result"]["headers"]["x-twice"].asString(), "second");
    EXPECT_EQ(raw["http_result"]["status"].asInteger(), 0);
}

TEST(HttpCoroHandlerTest, HandleNotFoundIsNeverPostedAndAGonePumpGetsNothing)
{
    ResponseHolder notFound(coreStatus(CORE_HANDLE_NOT_FOUND), "");
    EXPECT_EQ(resultOf(VXSD_KIND, notFound.mResponse).type(), VXSD::TypeUndefined);
    ResponseHolder fine(HttpStatus(200), "{'a':i1}");
    std::shared_ptr<HttpCoroHandler> handler;
    {
        auto pump = std::make_shared<VXEventStream>("gonePump", true);
        handler = makeHandler(VXSD_KIND, pump);
    }
    handler->onCompleted(nullptr, fine.mResponse);
}

TEST(HttpCoroHandlerTest, LoggingOfFailedBodiesFollowsTheSetting)
{
    std::string declared;
    bool logBodies = false;
    setSettingAccessors([&](const std::string& name) { return name == "HTTPLogBodyOnError" && logBodies; },
                        [&](const std::string& name, bool value, const std::string& comment)
                        { declared = name + "=" + (value ? "true" : "false") + ":" + comment; });
    EXPECT_EQ(declared, "HTTPLogBodyOnError=false:Log the entire HTTP body in the case of an HTTP error.");
    ResponseHolder failed(HttpStatus(500), "server said no");
    {
        vxtest::LogCapture log;
        resultOf(VXSD_KIND, failed.mResponse);
        EXPECT_FALSE(log.contains("Returned body="));
        EXPECT_TRUE(log.contains("Possible failure [Http_500] cannot GET url 'http://127.0.0.1/test' because "
                                 "Internal Server Error"))
            << log.text();
    }
    logBodies = true;
    {
        vxtest::LogCapture log;
        resultOf(VXSD_KIND, failed.mResponse);
        EXPECT_TRUE(log.contains("server said no")) << log.text();
    }
    setSettingAccessors(nullptr, nullptr);
}

TEST(HttpCoroHandlerTest, ResponseToStringShortensAndDecodes)
{
    ResponseHolder empty(HttpStatus(200), "");
    EXPECT_EQ(responseToString(empty.mResponse), "[Empty]");
    EXPECT_EQ(responseToString(nullptr), "[Empty]");
    ResponseHolder text(HttpStatus(200), "<" + std::string(5000, 'x'));
    EXPECT_EQ(responseToString(text.mResponse).size(), 1024u);
    ResponseHolder nul(HttpStatus(200), std::string("<ab\0cd", 6));
    EXPECT_EQ(responseToString(nul.mResponse), "<ab");
    ResponseHolder sd(HttpStatus(200), "{'a':i1}");
    EXPECT_NE(responseToString(sd.mResponse).find("'a'"), std::string::npos);
}

TEST(HttpCoroHandlerTest, LargeBodiesDecodeOnAGeneralWorkerWithTheSameResult)
{
    VX::WorkQueue mainloop("mainloop", 1024, false);
    VX::ThreadPool general("General", 1, 1024, false);
    general.start();
    VXSD big = VXSD::emptyMap();
    big["data"] = std::string(70000, 'd');
    std::ostringstream xml;
    VXSDSerialize::toXML(big, xml);
    for (const size_t size : {size_t(65536), size_t(65537), xml.str().size()})
    {
        SCOPED_TRACE(size);
        std::string body = xml.str();
        if (size != body.size())
        {
            // A map body padded with white space to the size under test.
            VXSD small = VXSD::emptyMap();
            small["data"] = "d";
            std::ostringstream smallXml;
            VXSDSerialize::toXML(small, smallXml);
            body = smallXml.str() + std::string(size - smallXml.str().size(), ' ');
        }
        ResponseHolder holder(HttpStatus(200), body);
        auto pump = std::make_shared<VXEventStream>("largeBody", true);
        VXSD posted;
        std::thread::id poster;
        pump->listen("catch",
                     [&](const VXSD& event)
                     {
                         posted = event;
                         poster = std::this_thread::get_id();
                         return false;
                     });
        makeHandler(VXSD_KIND, pump)->onCompleted(nullptr, holder.mResponse);
        const bool threaded = size > 65536;
        EXPECT_EQ(posted.type() == VXSD::TypeUndefined, threaded);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (posted.type() == VXSD::TypeUndefined && std::chrono::steady_clock::now() < deadline)
        {
            mainloop.runForDuration(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(posted.has("data"));
        EXPECT_EQ(poster, std::this_thread::get_id());
        EXPECT_TRUE(posted["http_result"]["success"].asBoolean());
    }
    general.close();
}

namespace
{
class RecordingSDHandler : public VXHttpSDHandler
{
public:
    std::string mOutcome;
    VXSD mContent;

protected:
    void onSuccess(HttpResponse*, const VXSD& content) override
    {
        mOutcome = "success";
        mContent = content;
    }
    void onFailure(HttpResponse*, HttpStatus status) override { mOutcome = "failure " + status.toShortCode(); }
};
} // namespace

TEST(VXHttpSDHandlerTest, FailuresSuccessesAndTheWarningForLabelledBodies)
{
    struct Case
    {
        const char* name;
        HttpStatus status;
        std::string body;
        std::string contentType;
        const char* outcome;
        bool defined;
        bool warns;
    };
    const Case cases[] = {
        {"404 with body", HttpStatus(404), "{'a':i1}", "application/vxsd+xml", "failure Http_404", false, false},
        {"empty labelled", HttpStatus(200), "", "application/vxsd+xml", "success", false, true},
        {"empty unlabelled", HttpStatus(204), "", "", "success", false, false},
        {"undecodable labelled", HttpStatus(200), "<html>", "application/vxsd+xml", "success", false, true},
        {"undecodable json", HttpStatus(200), "<html>", "application/json", "success", false, false},
        {"map", HttpStatus(200), "{'a':i1}", "", "success", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResponseHolder holder(c.status, c.body, c.contentType);
        RecordingSDHandler handler;
        vxtest::LogCapture log;
        handler.onCompleted(nullptr, holder.mResponse);
        EXPECT_EQ(handler.mOutcome, c.outcome);
        EXPECT_EQ(handler.mContent.type() != VXSD::TypeUndefined, c.defined);
        EXPECT_EQ(log.contains("Failed to deserialize . "), c.warns) << log.text();
    }
}
