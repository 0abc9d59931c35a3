// Tests of settings access over the "VXViewerControl" pump.
#include "commoncontrol.h"

#include "vxevents.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Serves requests on "VXViewerControl" with a given answer function while it lives.
class FakeSettingsListener
{
public:
    explicit FakeSettingsListener(std::function<void(const VXSD& request, const std::string& replyPump)> answer)
    {
        mConnection = VXEventPumps::getInstance()
                          ->getOrCreate("VXViewerControl")
                          .listen("fakesettings",
                                  [answer](const VXSD& request)
                                  {
                                      answer(request, request["reply"].asString());
                                      return false;
                                  });
    }

private:
    boost::signals2::scoped_connection mConnection;
};

void reply(const std::string& pump, const VXSD& answer)
{
    VXEventPumps::getInstance()->post(pump, answer);
}
} // namespace

TEST(CommonControlTest, NoListenerThrowsAndLeavesThePump)
{
    try
    {
        VX::CommonControl::get("Global", "ThreadPoolSizes");
        FAIL() << "no exception";
    }
    catch (const VX::CommonControl::NoListener& e)
    {
        EXPECT_STREQ("No VXViewerControl listener instantiated", e.what());
    }
    VXEventPump& pump = VXEventPumps::getInstance()->getOrCreate("VXViewerControl");
    EXPECT_FALSE(pump.findListener("fakesettings").connected());
}

TEST(CommonControlTest, AnswerValueIsReturnedWithoutBookkeeping)
{
    VXSD seen;
    FakeSettingsListener listener(
        [&](const VXSD& request, const std::string& pump)
        {
            seen = request;
            VXSD answer = VXSD::emptyMap();
            answer["value"] = VXSD(3);
            answer["reqid"] = VXSD(7);
            reply(pump, answer);
        });
    EXPECT_EQ(3, VX::CommonControl::get("Global", "ThreadPoolSizes").asInteger());
    EXPECT_EQ("get", seen["op"].asString());
    EXPECT_EQ("Global", seen["group"].asString());
    EXPECT_EQ("ThreadPoolSizes", seen["key"].asString());
    EXPECT_EQ("reply", seen["reply"].asString());

    VXSD request = VXSD::emptyMap();
    request["op"] = VXSD("get");
    VXSD answer = VX::CommonControl::access(request);
    EXPECT_EQ(1u, answer.size());
    EXPECT_EQ(3, answer["value"].asInteger());
}

TEST(CommonControlTest, ErrorAnswersThrowWithTheirText)
{
    const struct
    {
        VXSD error;
        bool throws;
    } cases[] = {{VXSD("unknown group"), true}, {VXSD(), false}};
    for (const auto& c : cases)
    {
        FakeSettingsListener listener(
            [&](const VXSD&, const std::string& pump)
            {
                VXSD answer = VXSD::emptyMap();
                answer["error"] = c.error;
                reply(pump, answer);
            });
        if (c.throws)
        {
            try
            {
                VX::CommonControl::get("Nope", "Key");
                FAIL() << "no exception";
            }
            catch (const VX::CommonControl::ParamError& e)
            {
                EXPECT_STREQ("unknown group", e.what());
            }
        }
        else
        {
            EXPECT_EQ(VXSD::TypeUndefined, VX::CommonControl::get("Nope", "Key").type());
        }
    }
}

TEST(CommonControlTest, SecondAnswerReplacesTheFirst)
{
    FakeSettingsListener listener(
        [&](const VXSD&, const std::string& pump)
        {
            VXSD first = VXSD::emptyMap();
            first["value"] = VXSD(1);
            reply(pump, first);
            VXSD second = VXSD::emptyMap();
            second["value"] = VXSD(2);
            reply(pump, second);
        });
    EXPECT_EQ(2, VX::CommonControl::get("Global", "Key").asInteger());
}
