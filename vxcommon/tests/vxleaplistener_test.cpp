// Tests of the listener operations a child program uses to connect pumps.
#include "vxleaplistener.h"

#include "lazyeventapi.h"

#include "vxevents.h"
#include "vxsd.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A listener whose "child" is a list of the decorated events it would receive.
struct VXLeapListenerTest : ::testing::Test
{
    VXLeapListenerTest()
        : listener(
              [this](VXEventPump& pump, const std::string& name)
              {
                  const std::string pumpName = pump.getName();
                  return pump.listen(name,
                                     [this, pumpName](const VXSD& event)
                                     {
                                         toChild.push_back(pumpName + "=" + event.asString());
                                         return false;
                                     });
              }),
          replies("leaplistenertest.reply", true), replyConnection(replies.listen("",
                                                                                  [this](const VXSD& reply)
                                                                                  {
                                                                                      received.push_back(reply);
                                                                                      return false;
                                                                                  }))
    {
    }

    VXSD request(const std::string& op, VXSD args = VXSD())
    {
        args["op"] = op;
        args["reply"] = replies.getName();
        args["reqid"] = 5;
        received.clear();
        VXEventPumps::getInstance()->getOrCreate(listener.getName()).post(args);
        return received.empty() ? VXSD() : received.back();
    }

    std::vector<std::string> toChild;
    VXLeapListener listener;
    VXEventStream replies;
    boost::signals2::scoped_connection replyConnection;
    std::vector<VXSD> received;
};

VXSD args(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    VXSD value = VXSD::emptyMap();
    for (const auto& entry : entries)
    {
        value[entry.first] = entry.second;
    }
    return value;
}
} // namespace

TEST_F(VXLeapListenerTest, ListenOnceStopOnceAndRelayEachEventOnce)
{
    const VXSD pair = args({{"source", "leaplistenertest.src"}, {"listener", "kid"}});
    const struct
    {
        const char* op;
        bool status;
    } steps[] = {{"listen", true}, {"listen", false}, {"stoplistening", true}, {"stoplistening", false}};
    for (size_t i = 0; i < 4; ++i)
    {
        const VXSD reply = request(steps[i].op, pair);
        EXPECT_EQ(reply["status"].asBoolean(), steps[i].status) << i;
        EXPECT_EQ(reply["reqid"].asInteger(), 5);
        if (i == 1)
        {
            VXEventPumps::getInstance()->getOrCreate("leaplistenertest.src").post(VXSD("ev"));
            EXPECT_EQ(toChild, std::vector<std::string>{"leaplistenertest.src=ev"});
        }
    }
}

TEST_F(VXLeapListenerTest, ListenWithDestRelaysUndecoratedUntilTheDestinationGoes)
{
    std::vector<VXSD> atDest;
    {
        VXEventStream dest("leaplistenertest.dest");
        boost::signals2::scoped_connection seen = dest.listen("",
                                                              [&](const VXSD& event)
                                                              {
                                                                  atDest.push_back(event);
                                                                  return false;
                                                              });
        EXPECT_TRUE(request("listen", args({{"source", "leaplistenertest.src2"},
                                            {"listener", "fwd"},
                                            {"dest", "leaplistenertest.dest"}}))["status"]
                        .asBoolean());
        VXEventPumps::getInstance()->getOrCreate("leaplistenertest.src2").post(VXSD("one"));
    }
    VXEventPumps::getInstance()->getOrCreate("leaplistenertest.src2").post(VXSD("two"));
    ASSERT_EQ(atDest.size(), 1u);
    EXPECT_EQ(atDest[0].asString(), "one");
    EXPECT_TRUE(toChild.empty());
    EXPECT_TRUE(request("stoplistening", args({{"source", "leaplistenertest.src2"}, {"listener", "fwd"}}))["status"]
                    .asBoolean());
}

TEST_F(VXLeapListenerTest, NewpumpFeaturesPingAndRefusals)
{
    VXEventStream taken("leaplistenertest.taken");
    const VXSD made = request("newpump", args({{"name", "leaplistenertest.taken"}}));
    const std::string actual = made["name"].asString();
    EXPECT_NE(actual, "leaplistenertest.taken");
    VXEventPumps::getInstance()->getOrCreate(actual).post(VXSD("hi"));
    EXPECT_EQ(toChild, std::vector<std::string>{actual + "=hi"});

    EXPECT_EQ(request("newpump", args({{"name", "x"}, {"type", "NoSuchPump"}}))["error"].asString(),
              "BadType: NoSuchPump");
    EXPECT_FALSE(request("getFeature", args({{"feature", "anything"}})).has("feature"));
    // An empty feature map: nothing but the request id comes back.
    EXPECT_EQ(request("getFeatures").size(), 1u);
    const VXSD ping = request("ping");
    EXPECT_EQ(ping.size(), 1u);
    EXPECT_EQ(ping["reqid"].asInteger(), 5);
    EXPECT_TRUE(request("listen", args({{"source", "s"}})).has("error"));
    EXPECT_TRUE(request("nosuchop").has("error"));
}

TEST_F(VXLeapListenerTest, DescribesItselfAndTheOtherEventApis)
{
    const VXSD self = request("getAPI", args({{"api", listener.getName().c_str()}}));
    EXPECT_EQ(self["name"].asString(), listener.getName());
    EXPECT_EQ(self["key"].asString(), "op");
    EXPECT_EQ(self["desc"].asString(), "Operations relating to the VXSD Event API Plugin (LEAP) protocol");
    std::vector<std::string> ops;
    for (auto it = self["ops"].beginArray(); it != self["ops"].endArray(); ++it)
    {
        ops.push_back((*it)["name"].asString());
        EXPECT_TRUE(it->has("desc"));
        EXPECT_TRUE(it->has("required"));
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"getAPI", "getAPIs", "getFeature", "getFeatures", "listen", "newpump",
                                             "ping", "stoplistening"}));

    // Declared but not instantiated: listed, and described in declaration order without prototypes.
    VX::LazyEventAPIBase lazy("leaplistenertest.lazy", "declared only");
    lazy.add("b", "second letter");
    lazy.add("a", "first letter");
    const VXSD apis = request("getAPIs");
    EXPECT_EQ(apis[listener.getName()]["desc"].asString(),
              "Operations relating to the VXSD Event API Plugin (LEAP) protocol");
    EXPECT_EQ(apis["leaplistenertest.lazy"]["desc"].asString(), "declared only");
    const VXSD described = request("getAPI", args({{"api", "leaplistenertest.lazy"}}));
    ASSERT_EQ(described["ops"].size(), 2u);
    EXPECT_EQ(described["ops"][0]["name"].asString(), "b");
    EXPECT_FALSE(described["ops"][0].has("required"));
    EXPECT_EQ(described["key"].asString(), "op");

    // No such API: nothing but the request id.
    const VXSD none = request("getAPI", args({{"api", "leaplistenertest.none"}}));
    EXPECT_EQ(none.size(), 1u);
    EXPECT_EQ(none["reqid"].asInteger(), 5);
}
