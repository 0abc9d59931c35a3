// Tests of the generic-message dispatcher, instant-message packing and classified-ad flags, on messages of the
// project's template built and read back through the template builder and reader.
#include "vxdispatcher.h"
#include "vxinstantmessage.h"

#include "message_prehash.h"
#include "v3math.h"
#include "vxhost.h"
#include "vxlogcapture.h"
#include "vxmessagetestutil.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds the current message and makes it the one being handled, as if it had just been received.
void receiveBuilt(VXMessageSystem& msg)
{
    std::vector<uint8_t> buffer(8192);
    const uint32_t size = msg.getTemplateBuilder()->buildMessage(buffer.data(), uint32_t(buffer.size()), 0);
    VXTemplateMessageReader* reader = msg.getTemplateReader();
    msg.setCurrentReader(reader);
    const VXHost sender(0x0100007F, 13000);
    ASSERT_TRUE(reader->validateMessage(buffer.data(), int32_t(size), sender));
    ASSERT_TRUE(reader->readMessage(buffer.data(), sender));
}

void noHandler(VXMessageSystem*, void*) {}

class RecordingHandler : public VXDispatchHandler
{
public:
    explicit RecordingHandler(bool result)
        : mResult(result)
    {
    }
    bool operator()(const VXDispatcher*, const std::string& key, const VXUUID& invoice, const sparam_t& strings) override
    {
        mCalls.push_back(key);
        mInvoice = invoice;
        mStrings = strings;
        return mResult;
    }
    bool mResult;
    std::vector<std::string> mCalls;
    VXUUID mInvoice;
    sparam_t mStrings;
};

const VXUUID kInvoice("0e2a5b8c-1d3f-4a6b-9c7d-8e9f0a1b2c3d");
} // namespace

TEST(VXDispatcherTest, HandlersByMethodName)
{
    VXDispatcher dispatcher;
    RecordingHandler first(true);
    RecordingHandler second(false);
    EXPECT_EQ(nullptr, dispatcher.addHandler("estateupdateinfo", &first));
    EXPECT_TRUE(dispatcher.isHandlerPresent("estateupdateinfo"));
    EXPECT_TRUE(dispatcher.dispatch("estateupdateinfo", kInvoice, {"a", "b"}));
    EXPECT_EQ(kInvoice, first.mInvoice);
    EXPECT_EQ((VXDispatcher::sparam_t{"a", "b"}), first.mStrings);
    EXPECT_EQ(&first, dispatcher.addHandler("estateupdateinfo", &second));
    EXPECT_FALSE(dispatcher.dispatch("estateupdateinfo", kInvoice, {}));
    EXPECT_EQ(1u, first.mCalls.size());
    EXPECT_EQ(1u, second.mCalls.size());
    EXPECT_EQ(&second, dispatcher.addHandler("estateupdateinfo", nullptr));
    EXPECT_FALSE(dispatcher.isHandlerPresent("estateupdateinfo"));

    vxtest::LogCapture log;
    EXPECT_FALSE(dispatcher.dispatch("estateupdateinfo", kInvoice, {}));
    EXPECT_TRUE(log.contains("Unable to find handler for Generic message: estateupdateinfo"));
    EXPECT_EQ(1u, second.mCalls.size());
}

TEST(VXDispatcherTest, UnpacksGenericMessagesAsStrings)
{
    vxtest::TemplateMessageSystem msg;
    msg->setHandlerFunc("GenericMessage", noHandler);
    msg->newMessageFast(_PREHASH_GenericMessage);
    msg->nextBlockFast(_PREHASH_AgentData);
    msg->addUUIDFast(_PREHASH_AgentID, VXUUID::null);
    msg->addUUIDFast(_PREHASH_SessionID, VXUUID::null);
    msg->addUUIDFast(_PREHASH_TransactionID, VXUUID::null);
    msg->nextBlockFast(_PREHASH_MethodData);
    msg->addStringFast(_PREHASH_Method, "setaccess");
    msg->addUUIDFast(_PREHASH_Invoice, kInvoice);
    for (const char* parameter : {"first", "", "third"})
    {
        msg->nextBlockFast(_PREHASH_ParamList);
        msg->addStringFast(_PREHASH_Parameter, parameter);
    }
    receiveBuilt(*msg);
    std::string method;
    VXUUID invoice;
    VXDispatcher::sparam_t parameters;
    EXPECT_TRUE(VXDispatcher::unpackMessage(&*msg, method, invoice, parameters));
    EXPECT_EQ("setaccess", method);
    EXPECT_EQ(kInvoice, invoice);
    EXPECT_EQ((VXDispatcher::sparam_t{"first", "", "third"}), parameters);
}

TEST(VXDispatcherTest, UnpacksLargeGenericMessagesAsBytes)
{
    std::string ending(16, 'x');
    ending += '\0';
    std::string binary(15, 'y');
    binary += '\x01';
    std::string embedded = "a";
    embedded += '\0';
    embedded += "b";
    std::string longZero(300, 'z');
    longZero[253] = '\0';
    const std::vector<std::string> sent = {ending, binary, std::string(300, 'w'), longZero, embedded, ""};
    const VXDispatcher::sparam_t expected = {std::string(16, 'x'), binary, std::string(254, 'w'),
                                             std::string(253, 'z'), embedded, ""};

    vxtest::TemplateMessageSystem msg;
    msg->setHandlerFunc("LargeGenericMessage", noHandler);
    msg->newMessageFast(_PREHASH_LargeGenericMessage);
    msg->nextBlockFast(_PREHASH_AgentData);
    msg->addUUIDFast(_PREHASH_AgentID, VXUUID::null);
    msg->addUUIDFast(_PREHASH_SessionID, VXUUID::null);
    msg->addUUIDFast(_PREHASH_TransactionID, VXUUID::null);
    msg->nextBlockFast(_PREHASH_MethodData);
    msg->addStringFast(_PREHASH_Method, "largemethod");
    msg->addUUIDFast(_PREHASH_Invoice, kInvoice);
    for (const std::string& parameter : sent)
    {
        msg->nextBlockFast(_PREHASH_ParamList);
        msg->addBinaryDataFast(_PREHASH_Parameter, parameter.data(), int32_t(parameter.size()));
    }
    receiveBuilt(*msg);
    std::string method;
    VXUUID invoice;
    VXDispatcher::sparam_t parameters;
    vxtest::LogCapture log;
    EXPECT_TRUE(VXDispatcher::unpackLargeMessage(&*msg, method, invoice, parameters));
    EXPECT_EQ("largemethod", method);
    EXPECT_EQ(expected, parameters);
}

TEST(VXInstantMessageTest, TextAndBucketShareTheBudget)
{
    struct Case
    {
        const char* name;
        std::string text;
        int32_t bucketSize; // -1: no bucket
        int32_t messageSize;
        int32_t bucketSent;
        bool truncated;
    };
    const Case cases[] = {
        {"long text", std::string(1500, 'm'), 50, 1200, 1, true},
        {"short text, big bucket", std::string(100, 'm'), 2000, 101, 1100, false},
        {"no bucket", "hi", -1, 3, 1, false},
        {"empty text", "", 2000, 0, 1200, false},
        {"text of 1199", std::string(1199, 'm'), 10, 1200, 1, false},
    };
    vxtest::TemplateMessageSystem msg;
    msg->setHandlerFunc("ImprovedInstantMessage", noHandler);
    const VXUUID from("11111111-2222-3333-4444-555555555555");
    const VXUUID to("66666666-7777-8888-9999-000000000000");
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bucket(size_t(c.bucketSize > 0 ? c.bucketSize : 0), 0xab);
        vxtest::LogCapture log;
        pack_instant_message(&*msg, from, true, kInvoice, to, "Ada Lovelace", c.text, 1, 19, kInvoice, 7, to,
                             VXVector3(1.f, 2.f, 3.f), 1234, c.bucketSize < 0 ? nullptr : bucket.data(),
                             c.bucketSize);
        EXPECT_EQ(c.truncated, log.contains("pack_instant_message_block: message truncated: ")) << c.name;
        receiveBuilt(*msg);
        EXPECT_EQ(c.messageSize, msg->getSizeFast(_PREHASH_MessageBlock, _PREHASH_Message)) << c.name;
        EXPECT_EQ(c.bucketSent, msg->getSizeFast(_PREHASH_MessageBlock, _PREHASH_BinaryBucket)) << c.name;
        std::string text;
        msg->getStringFast(_PREHASH_MessageBlock, _PREHASH_Message, text);
        EXPECT_EQ(c.text.substr(0, 1199), text) << c.name;
        if (c.bucketSize < 0)
        {
            uint8_t byte = 0xff;
            msg->getBinaryDataFast(_PREHASH_MessageBlock, _PREHASH_BinaryBucket, &byte, 1);
            EXPECT_EQ(0, byte);
        }
    }

    // The other fields, in their blocks.
    VXUUID agent;
    msg->getUUIDFast(_PREHASH_AgentData, _PREHASH_AgentID, agent);
    EXPECT_EQ(from, agent);
    bool fromGroup = false;
    msg->getBOOLFast(_PREHASH_MessageBlock, _PREHASH_FromGroup, fromGroup);
    EXPECT_TRUE(fromGroup);
    uint8_t dialog = 0;
    msg->getU8Fast(_PREHASH_MessageBlock, _PREHASH_Dialog, dialog);
    EXPECT_EQ(19, dialog);
    uint32_t timestamp = 0;
    msg->getU32Fast(_PREHASH_MessageBlock, _PREHASH_Timestamp, timestamp);
    EXPECT_EQ(1234u, timestamp);
    VXVector3 position;
    msg->getVector3Fast(_PREHASH_MessageBlock, _PREHASH_Position, position);
    EXPECT_EQ(VXVector3(1.f, 2.f, 3.f), position);
    std::string name;
    msg->getStringFast(_PREHASH_MessageBlock, _PREHASH_FromAgentName, name);
    EXPECT_EQ("Ada Lovelace", name);
}

TEST(VXInstantMessageTest, ClassifiedFlags)
{
    EXPECT_EQ(0x06, pack_classified_flags(false, true, false, false));
    EXPECT_EQ(0x6c, pack_classified_flags(true, true, true, true));
    EXPECT_EQ(0x00, pack_classified_flags(false, false, false, false));
    EXPECT_EQ(0x48, pack_classified_flags(false, false, true, true));
    EXPECT_TRUE(classified_flags_is_mature(0x08));
    EXPECT_TRUE(classified_flags_is_mature(0x02));
    EXPECT_FALSE(classified_flags_is_mature(0x04));
    EXPECT_TRUE(classified_flags_is_auto_renew(0x20));
    EXPECT_FALSE(classified_flags_is_auto_renew(0x4f));
}
