// Structured-data messages dispatched by name through the local node tree to the UDP handlers, and the
// trusted-message service.
#include "vxmessageconfig.h"
#include "vxmessagehandlerbridge.h"
#include "vxmessagetestutil.h"
#include "vxsdmessagebuilder.h"
#include "vxsdmessagereader.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

namespace
{
const char* const CONFIG = R"(<?xml version="1.0" ?>
<vxsd><map>
  <key>messages</key><map>
    <key>ConfiguredOnly</key><map><key>flavor</key><string>vxsd</string></map>
    <key>TestMessage</key><map><key>trusted-sender</key><boolean>false</boolean></map>
    <key>TestMedium</key><map><key>trusted-sender</key><boolean>true</boolean></map>
  </map>
</map></vxsd>
)";

struct Seen
{
    int calls = 0;
    uint32_t value = 0;
    bool readerWasCurrent = false;
};

void readTestMessage(VXMessageSystem* msg, void* data)
{
    Seen* seen = static_cast<Seen*>(data);
    ++seen->calls;
    seen->readerWasCurrent = msg->getCurrentReader() == static_cast<VXMessageReader*>(msg->getSDReader());
    msg->getU32("TestBlock1", "Test2", seen->value);
}

// {"sender", "body"} with a TestMessage body whose Test2 is the value.
VXSD dispatchedTestMessage(uint32_t value, const std::string& sender = "127.0.0.1:13000")
{
    VXSDMessageBuilder builder;
    builder.newMessage("TestMessage");
    builder.nextBlock("TestBlock1");
    builder.addU8("Test0", 1);
    builder.addU16("Test1", 2);
    builder.addU32("Test2", value);
    VXSD message = VXSD::emptyMap();
    message["sender"] = sender;
    message["body"] = builder.getMessage();
    return message;
}

class VXMessageDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vxtest::writeFile(mDir.file("message.xml"), CONFIG));
        VXMessageConfig::initClass("viewer", mDir.path().string());
    }

    vxtest::TempDir mDir;
    vxtest::TemplateMessageSystem mMsg;
};
} // namespace

TEST_F(VXMessageDispatchTest, BridgeHandsTheMessageToItsUdpHandlerThroughTheStructuredDataReader)
{
    Seen seen;
    mMsg->setHandlerFunc("TestMessage", readTestMessage, &seen);
    auto response = VXSimpleResponse::create();
    mMsg->dispatch("TestMessage", dispatchedTestMessage(77, "127.0.0.1:13001"), response);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.value, 77u);
    EXPECT_TRUE(seen.readerWasCurrent);
    EXPECT_EQ(mMsg->getCurrentReader(), nullptr);
    EXPECT_EQ(mMsg->getSender(), VXHost("127.0.0.1:13001"));
    EXPECT_EQ(response->mCode, 200);
}

TEST_F(VXMessageDispatchTest, UnknownAndUnhandledNames)
{
    vxtest::LogCapture log;
    auto unknown = VXSimpleResponse::create();
    mMsg->dispatch("NoSuchMessage", dispatchedTestMessage(1), unknown);
    EXPECT_EQ(unknown->mCode, 404);
    EXPECT_EQ(unknown->mMessage, "Invalid message name");
    EXPECT_TRUE(log.contains("Ignoring unknown message NoSuchMessage"));

    // A configured name without a template reaches the bridge, which finds no handler.
    auto unhandled = VXSimpleResponse::create();
    mMsg->dispatch("ConfiguredOnly", dispatchedTestMessage(1), unhandled);
    EXPECT_EQ(unhandled->mCode, 404);
    EXPECT_EQ(unhandled->mMessage, "Not Found");
}

TEST_F(VXMessageDispatchTest, TrustedServiceChecksTheSender)
{
    Seen seen;
    mMsg->setHandlerFunc("TestMessage", readTestMessage, &seen);
    VXHTTPNodeAdapter<VXTrustedMessageService> service;
    auto contextFor = [](const char* name)
    {
        VXSD context = VXSD::emptyMap();
        context["request"]["wildcard"]["message-name"] = name;
        context["request"]["remote-host"] = "127.0.0.1";
        context["request"]["headers"]["x-aervale-udp-listen-port"] = "13005";
        return context;
    };

    // Its configuration says any sender will do.
    auto open = VXSimpleResponse::create();
    service.post(open, contextFor("TestMessage"), dispatchedTestMessage(5)["body"]);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.value, 5u);
    EXPECT_TRUE(mMsg->isFromTrustedService());

    // A trusted sender is needed, and there is no circuit to this one.
    vxtest::LogCapture log;
    auto refused = VXSimpleResponse::create();
    service.post(refused, contextFor("TestMedium"), VXSD::emptyMap());
    EXPECT_EQ(refused->mCode, 403);
    EXPECT_EQ(refused->mMessage, "Unknown or untrusted sender");
    EXPECT_TRUE(log.contains("trusted message POST to /trusted-message/TestMedium from unknown or untrusted sender "
                             "127.0.0.1:13005"));

    // Template bytes go to the template dispatch, not through the tree.
    VXSD templated = VXSD::emptyMap();
    templated["binary-template-data"] = VXSD(VXSD::Binary{0x00});
    auto through_template = VXSimpleResponse::create();
    service.post(through_template, contextFor("TestMessage"), templated);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(log.contains("Dispatching template: "));
}
