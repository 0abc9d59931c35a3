// Tests of the generic streaming message record, read from messages that the loopback test grid sends.
#include "vxgenericstreamingmessage.h"

#include "message_prehash.h"
#include "vxgridcircuit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class VXGenericStreamingMessageTest : public vxtest::GridCircuitTest
{
protected:
    static void onMessage(VXMessageSystem* msg, void* data)
    {
        VXGenericStreamingMessage record;
        record.unpack(msg);
        static_cast<std::vector<VXGenericStreamingMessage>*>(data)->push_back(record);
    }
    std::vector<VXGenericStreamingMessage> mReceived;
};
} // namespace

TEST_F(VXGenericStreamingMessageTest, DataUpToTheLimitArrivesWholeAndLongerIsCut)
{
    openCircuit();
    mSystem->setHandlerFuncFast(_PREHASH_GenericStreamingMessage, &onMessage, &mReceived);
    EXPECT_EQ(VXGenericStreamingMessage::METHOD_UNKNOWN, VXGenericStreamingMessage().mMethod);
    std::string whole(7168, 'w');
    whole.front() = 'A';
    whole.back() = 'Z';
    const auto hex = [](const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes)
        {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    ASSERT_TRUE(mGrid.sendMessage(
        "GenericStreamingMessage",
        {{"MethodData", {{"Method", 0x4175}}}, {"DataBlock", {{"Data", {{"hex", hex(whole)}}}}}}, true));
    ASSERT_TRUE(mGrid.sendMessage(
        "GenericStreamingMessage",
        {{"MethodData", {{"Method", 7}}}, {"DataBlock", {{"Data", {{"hex", hex(whole + "!")}}}}}}, true));
    ASSERT_TRUE(runUntil([&] { return mReceived.size() == 2; }));
    EXPECT_EQ(VXGenericStreamingMessage::METHOD_GLTF_MATERIAL_OVERRIDE, mReceived[0].mMethod);
    EXPECT_EQ(whole, mReceived[0].mData);
    EXPECT_EQ(7, mReceived[1].mMethod);
    EXPECT_EQ(7168u, mReceived[1].mData.size());
    EXPECT_EQ(whole, mReceived[1].mData);
}
