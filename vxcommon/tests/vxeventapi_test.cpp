// Tests of event APIs: requests in single, map and array form, replies and descriptions.
#include "vxeventapi.h"

#include "vxsdutil.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
class TestAPI : public VXEventAPI
{
public:
    TestAPI() : VXEventAPI("evapi_test", "a test API")
    {
        addVXSDEntry("b", "throws", [](const VXSD&) -> VXSD { throw std::runtime_error("boom"); });
        addVXSDEntry("a", "doubles", [](const VXSD& arg) { return VXSD(arg.asInteger() * 2); });
        addVXSDEntry("none", "no result", [](const VXSD&) { return VXSD(); });
        addVXSDEntry("echo", "echoes", [](const VXSD& event) { return event["x"]; });
    }
};

struct Replies
{
    Replies() : pump(VXEventPumps::getInstance()->getOrCreate("evapi_test_reply"))
    {
        conn = pump.listen("catch",
                           [this](const VXSD& event)
                           {
                               got.push_back(event);
                               return false;
                           });
    }
    VXEventPump& pump;
    boost::signals2::scoped_connection conn;
    std::vector<VXSD> got;
};
} // namespace

TEST(VXEventAPITest, SingleFormRepliesOrThrows)
{
    TestAPI api;
    Replies replies;
    api.post(vxsd::map("op", "none", "reply", "evapi_test_reply"));
    EXPECT_TRUE(replies.got.empty());
    api.post(vxsd::map("op", "echo", "x", 3, "reply", "evapi_test_reply", "reqid", 7));
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_EQ(replies.got[0]["data"].asInteger(), 3);
    EXPECT_EQ(replies.got[0]["reqid"].asInteger(), 7);
    api.post(vxsd::map("op", "zz", "reply", "evapi_test_reply"));
    ASSERT_EQ(replies.got.size(), 2u);
    EXPECT_NE(replies.got[1]["error"].asString().find("(evapi_test): bad op value \"zz\""), std::string::npos)
        << replies.got[1]["error"].asString();
    EXPECT_THROW(api.post(vxsd::map("op", "zz")), VXEventDispatcher::DispatchMissing);
    EXPECT_THROW(api.post(vxsd::map("x", 1)), VXEventDispatcher::DispatchError);
}

TEST(VXEventAPITest, MapFormCollectsResultsAndErrors)
{
    TestAPI api;
    Replies replies;
    api.post(vxsd::map("op", vxsd::map("a", 2, "b", 0), "reply", "evapi_test_reply"));
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_EQ(replies.got[0]["a"].asInteger(), 4);
    EXPECT_FALSE(replies.got[0].has("b"));
    EXPECT_NE(replies.got[0]["error"].asString().find("boom"), std::string::npos);
    EXPECT_THROW(api.post(vxsd::map("op", vxsd::map("a", 2, "b", 0))), VXEventDispatcher::DispatchError);
}

TEST(VXEventAPITest, ArrayFormStopsAtUnsupportedElement)
{
    TestAPI api;
    Replies replies;
    api.post(vxsd::map("op", vxsd::array(vxsd::array("a", 1), 5), "reply", "evapi_test_reply"));
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_EQ(replies.got[0]["data"][size_t(0)].asInteger(), 2);
    EXPECT_TRUE(replies.got[0]["error"].asString().find("op[1] i5 unsupported") != std::string::npos)
        << replies.got[0]["error"].asString();
    api.post(vxsd::map("op", vxsd::array("a", "a"), "args", vxsd::array(3), "reply", "evapi_test_reply"));
    ASSERT_EQ(replies.got.size(), 2u);
    EXPECT_EQ(replies.got[1]["data"][size_t(0)].asInteger(), 6);
    EXPECT_EQ(replies.got[1]["data"][size_t(1)].asInteger(), 0);
}

TEST(VXEventAPITest, ResponseCollectsWarningsAndPostsEvenOnThrow)
{
    Replies replies;
    VXSD request = vxsd::map("reply", "evapi_test_reply", "reqid", 9);
    try
    {
        VXEventAPI::Response response(VXSD(), request);
        response.warn("w1");
        response.warn("w2");
        response.error("e");
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_EQ(replies.got[0]["warnings"].size(), 2u);
    EXPECT_EQ(replies.got[0]["warnings"][size_t(1)].asString(), "w2");
    EXPECT_EQ(replies.got[0]["error"].asString(), "e");
    EXPECT_EQ(replies.got[0]["reqid"].asInteger(), 9);
    {
        VXEventAPI::Response silent(VXSD(), vxsd::map("x", 1));
        silent.error("unseen");
    }
    EXPECT_EQ(replies.got.size(), 1u);
}

TEST(VXEventAPITest, DescribeListsOpsInNameOrder)
{
    TestAPI api;
    VXEventAPI::Response response{VXSD(), VXSD()};
    VXEventAPI::describe(response, api);
    const VXSD& reply = response.reply();
    EXPECT_EQ(reply["name"].asString(), "evapi_test");
    EXPECT_EQ(reply["key"].asString(), "op");
    ASSERT_EQ(reply["ops"].size(), 4u);
    EXPECT_EQ(reply["ops"][size_t(0)]["name"].asString(), "a");
    EXPECT_TRUE(reply["ops"][size_t(0)].has("required"));
    EXPECT_EQ(VXEventAPI::getInstance("evapi_test").get(), &api);

    VXEventAPI empty("evapi_empty", "nothing");
    VXEventAPI::Response none{VXSD(), VXSD()};
    VXEventAPI::describe(none, empty);
    EXPECT_TRUE(none.reply().has("ops"));
    EXPECT_EQ(none.reply()["ops"].type(), VXSD::TypeUndefined);
}
