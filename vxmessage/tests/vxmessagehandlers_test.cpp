// Tests of the message system's template side: the handler table, bans, exception callbacks, the start-up and
// callbacks waiting for the message system.
#include "message_prehash.h"
#include "vxcircuit.h"
#include "vxcircuitdata.h"
#include "vxmessagestringtable.h"
#include "vxmessagetestutil.h"
#include "vxsd.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

int sHandled = 0;
void countHandler(VXMessageSystem*, void* data)
{
    ++sHandled;
    if (data)
    {
        ++*static_cast<int*>(data);
    }
}
} // namespace

TEST(VXMessageHandlersTest, HandlersRunByNameUnlessBannedForTheSource)
{
    vxtest::TemplateMessageSystem msg;
    int calls = 0;
    msg->setHandlerFunc("TestMessage", countHandler, &calls);
    EXPECT_TRUE(msg->callHandler("TestMessage", false, &*msg));
    EXPECT_EQ(1, calls);

    VXSD untrusted;
    untrusted["TestMessage"] = true;
    untrusted["NotAMessage"] = true;
    VXSD trusted;
    trusted["TestLow"] = false; // reads as false: no ban
    {
        vxtest::LogCapture log;
        msg->setMessageBans(trusted, untrusted);
        EXPECT_TRUE(log.contains("    TestMessage banned from  UNTRUSTED ")) << log.text();
        EXPECT_TRUE(log.contains("    untrusted ban list contains unrecognized message NotAMessage"));
        EXPECT_FALSE(log.contains("    trusted ban list contains"));
    }
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(msg->callHandler("TestMessage", false, &*msg));
        EXPECT_TRUE(log.contains("VXMessageSystem::callHandler: banned message TestMessage from untrusted source"));
    }
    EXPECT_TRUE(msg->callHandler("TestMessage", true, &*msg));
    EXPECT_EQ(2, calls);
    EXPECT_FALSE(msg->findTemplate(intern("TestLow"))->getBanFromTrusted());

    // Empty maps clear every ban.
    msg->setMessageBans(VXSD::emptyMap(), VXSD::emptyMap());
    EXPECT_TRUE(msg->callHandler("TestMessage", false, &*msg));

    vxtest::LogCapture log;
    EXPECT_FALSE(msg->callHandler("NoSuchMessage", true, &*msg));
    EXPECT_TRUE(log.contains("VXMessageSystem::callHandler: unknown message NoSuchMessage"));
    EXPECT_FALSE(msg->callHandler("TestLow", true, &*msg)); // no handler
    EXPECT_NE(std::string::npos, vxtest::fatalMessage([&] { msg->setHandlerFunc("NoSuchMessage", countHandler); })
                                     .find("NoSuchMessage is not a known message name!"));
}

TEST(VXMessageHandlersTest, UdpBansAndDuplicateTemplates)
{
    vxtest::TemplateMessageSystem msg;
    {
        vxtest::LogCapture log;
        msg->banUdpMessage("TestDeprecated");
        EXPECT_TRUE(log.contains("Setting TestDeprecated to UDPBlackListed was UDPDeprecated"));
        EXPECT_EQ(MD_UDPBLACKLISTED, msg->findTemplate(intern("TestDeprecated"))->getDeprecation());
        msg->banUdpMessage("NoSuchMessage");
        EXPECT_TRUE(log.contains("Attempted to ban an unknown message: NoSuchMessage."));
    }
    VXMessageTemplate deprecated("Gone", 1, MFT_HIGH);
    deprecated.setDeprecation(MD_DEPRECATED);
    vxtest::LogCapture log;
    deprecated.banUdp();
    EXPECT_TRUE(log.contains("Gone is already more deprecated than UDPBlackListed"));
    EXPECT_EQ(MD_DEPRECATED, deprecated.getDeprecation());

    std::string fatal = vxtest::fatalMessage(
        [&] { msg->addTemplate(std::make_unique<VXMessageTemplate>("TestMessage", 250, MFT_HIGH)); });
    EXPECT_NE(std::string::npos, fatal.find("TestMessage already  used as a template name!"));

    // A repeated number takes the number over; both templates stay reachable by name.
    msg->addTemplate(std::make_unique<VXMessageTemplate>("SecondOfTwo", 0xFFFF0001, MFT_LOW));
    EXPECT_STREQ("SecondOfTwo", msg->getTemplatesByNumber().at(0xFFFF0001)->getName());
    EXPECT_NE(nullptr, msg->findTemplate(intern("AddCircuitCode")));
}

TEST(VXMessageHandlersTest, ExceptionCallbacksAndTrust)
{
    vxtest::TemplateMessageSystem msg;
    int seen = 0;
    auto callback = [](VXMessageSystem*, void* data, int32_t code) { *static_cast<int*>(data) = code; };
    EXPECT_FALSE(msg->callExceptionFunc(MX_PACKET_TOO_SHORT));
    msg->setExceptionFunc(MX_PACKET_TOO_SHORT, callback, &seen);
    EXPECT_TRUE(msg->callExceptionFunc(MX_PACKET_TOO_SHORT));
    EXPECT_EQ(1, seen);
    msg->setExceptionFunc(MX_PACKET_TOO_SHORT, nullptr);
    EXPECT_FALSE(msg->callExceptionFunc(MX_PACKET_TOO_SHORT));

    VXHost peer(0x0100007F, 13001);
    EXPECT_FALSE(msg->isTrustedSender(peer));
    VXCircuitData* circuit = msg->getCircuit()->addCircuitData(peer, 0);
    ASSERT_NE(nullptr, circuit);
    EXPECT_FALSE(msg->isTrustedSender(peer));
    circuit->setTrusted(true);
    EXPECT_TRUE(msg->isTrustedSender(peer));

    EXPECT_TRUE(msg->isTrustedMessage("AddCircuitCode"));
    EXPECT_FALSE(msg->isTrustedMessage("UseCircuitCode"));
    EXPECT_FALSE(msg->isTrustedMessage("NoSuchMessage"));
}

TEST(VXMessageHandlersTest, MessageTimeMovesOnlyWhenAsked)
{
    vxtest::TemplateMessageSystem msg;
    double first = VXMessageSystem::getMessageTimeSeconds();
    EXPECT_EQ(first, VXMessageSystem::getMessageTimeSeconds());
    EXPECT_EQ(uint64_t(first * 1000000.0), VXMessageSystem::getMessageTimeUsecs());
    EXPECT_GE(VXMessageSystem::getMessageTimeSeconds(true), first);
}

TEST(VXMessageHandlersTest, StartCallsWaitingCallbacksOnceAndEndForgetsTheSystem)
{
    vxtest::aprReady();
    std::vector<int> order;
    gMessageSystem.callWhenSet([&](VXMessageSystem* m) { order.push_back(m ? 1 : -1); });
    gMessageSystem.callWhenSet([&](VXMessageSystem*) { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    {
        VXError::setTagLevel("AppInit", VXError::LEVEL_DEBUG);
        vxtest::LogCapture log;
        ASSERT_TRUE(start_messaging_system(vxtest::projectTemplateFile(), 0, 1, 0, 0, false, "secret", true, 5.f,
                                           100.f));
        EXPECT_TRUE(log.contains("Message template version matches prehash version number")) << log.text();
    }
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    VXMessageSystem* msg = gMessageSystem;
    ASSERT_NE(nullptr, msg);
    EXPECT_TRUE(msg->callHandler("RequestTrustedCircuit", true, msg));
    gMessageSystem.callWhenSet([&](VXMessageSystem*) { order.push_back(3); });
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    end_messaging_system(true);
    EXPECT_EQ(nullptr, gMessageSystem.get());
    EXPECT_EQ(3u, order.size());
}

TEST(VXMessageHandlersTest, UnreadableTemplateFails)
{
    vxtest::aprReady();
    vxtest::LogCapture log;
    EXPECT_FALSE(start_messaging_system("/nonexistent/message_template.msg", 0, 1, 0, 0, false, "", false, 5.f, 100.f));
    EXPECT_TRUE(log.contains("Failed to open template: /nonexistent/message_template.msg"));
    end_messaging_system(false);

    vxtest::TempDir dir;
    std::string text = vxtest::readFile(vxtest::projectTemplateFile());
    text.replace(text.find("version 2.0"), 11, "version 2.1");
    vxtest::writeFile(dir.file("t.msg"), text);
    ASSERT_TRUE(start_messaging_system(dir.file("t.msg"), 0, 1, 0, 0, false, "", true, 5.f, 100.f));
    EXPECT_TRUE(log.contains("Message template version does not match prehash version number"));
    EXPECT_TRUE(log.contains("Run simulator with -prehash command line option to rebuild prehash data"));
    end_messaging_system(false);

    EXPECT_NE(std::string::npos, vxtest::fatalMessage([] { VXMessageSystem("", 0, 1, 0, 0, true, 5.f, 100.f); })
                                     .find("No template filename specified"));
}

TEST(VXMessageHandlersTest, PrehashSourcesListEveryInternedName)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(writePrehashSourcesTo(dir.path().string(), 2.f));
    std::string header = vxtest::readFile(dir.path() / "message_prehash.h");
    std::string source = vxtest::readFile(dir.path() / "message_prehash.cpp");
    EXPECT_NE(std::string::npos, header.find("Generated from message template version number 2.000"));
    EXPECT_NE(std::string::npos, header.find("extern char const* const _PREHASH_ObjectData;\n"));
    EXPECT_NE(std::string::npos, source.find("F32 const gPrehashVersionNumber = 2.000f;"));
    EXPECT_NE(std::string::npos,
              source.find("char const* const _PREHASH_PacketAck = "
                          "VXMessageStringTable::getInstance()->getString(\"PacketAck\");\n"));
    // Slot order: "AB" (slot 264) comes before a name in a later slot.
    VXMessageStringTable::getInstance()->getString("AB");
    ASSERT_TRUE(writePrehashSourcesTo(dir.path().string(), 2.f));
    header = vxtest::readFile(dir.path() / "message_prehash.h");
    EXPECT_NE(std::string::npos, header.find("_PREHASH_AB;"));
    EXPECT_FALSE(writePrehashSourcesTo("/nonexistent/folder", 2.f));
}

TEST(VXMessageHandlersTest, StringSizesOfBothForms)
{
    vxtest::TemplateMessageSystem msg;
    const struct
    {
        const char* mName;
        std::function<void(VXMessageSystem*)> mAdd;
        int32_t mSize;
    } cases[] = {
        {"C string", [](VXMessageSystem* m) { m->addString("Test1", "abc"); }, 4},
        {"string object", [](VXMessageSystem* m) { m->addString("Test1", std::string("abc")); }, 4},
        {"fast C string", [](VXMessageSystem* m) { m->addStringFast(intern("Test1"), "abc"); }, 4},
        {"empty string object", [](VXMessageSystem* m) { m->addString("Test1", std::string()); }, 0},
        {"null C string", [](VXMessageSystem* m) { m->addString("Test1", static_cast<const char*>(nullptr)); }, 0},
        {"empty C string", [](VXMessageSystem* m) { m->addString("Test1", ""); }, 1},
    };
    for (const auto& c : cases)
    {
        msg->newMessage("TestUnencoded");
        msg->nextBlock("TestBlock1");
        c.mAdd(&*msg);
        EXPECT_EQ(c.mSize, msg->getCurrentSendSize()) << c.mName;
    }
}
