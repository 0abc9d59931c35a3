// Tests of the volume parameters' wire forms: quantisation, both encodings, range checks and the constraint step.
#include "vxvolumemessage.h"

#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxlogcapture.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxmsgmessagedata.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"
#include "vxvolumeparams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
// Builds the "ObjectData" block of the parameters and returns each field as an unsigned number.
std::map<std::string, int> packedFields(const VXVolumeParams* params)
{
    VXMessageSystem msg;
    msg.newMessage("ObjectShape");
    msg.nextBlockFast(_PREHASH_ObjectData);
    VXVolumeMessage::packVolumeParams(params, &msg);
    std::map<std::string, int> fields;
    const VXMsgBlockData* block = msg.getTemplateBuilder()->getMessageData()->findBlock(_PREHASH_ObjectData, 0);
    for (const auto& var : block->getVariables())
    {
        int value = var->getData()[0];
        if (var->getSize() == 2)
        {
            value |= var->getData()[1] << 8;
        }
        fields[var->getName()] = value;
    }
    return fields;
}

// Moves what was built into the reader, as if the message had come back from the network.
void loopBack(VXMessageSystem& msg)
{
    const VXMsgMessageData* built = msg.getTemplateBuilder()->getMessageData();
    auto received = std::make_unique<VXMsgMessageData>(built->mName);
    for (const auto& [key, block] : built->getBlocks())
    {
        auto copy = std::make_unique<VXMsgBlockData>(block->mName, block->mBlockNumber);
        for (const auto& var : block->getVariables())
        {
            copy->addData(var->getName(), var->getData(), var->getSize(), var->getType());
        }
        received->addBlock(std::move(copy), key.second);
    }
    msg.getTemplateReader()->setMessageData(std::move(received), 100);
}

VXVolumeParams torus()
{
    VXVolumeParams p;
    p.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE);
    p.setPathScale(1.f, 0.25f);
    p.setRevolutions(4.f);
    p.setTwist(-0.5f);
    p.setShear(-0.1f, 0.2f);
    p.setPathCut(0.25f, 0.75f);
    p.setProfileCut(0.125f, 0.875f);
    p.setHollow(0.5f);
    p.setTaperX(0.3f);
    p.setTaperY(-0.2f);
    p.setRadiusOffset(0.1f);
    p.setSkew(0.8f);
    return p;
}
} // namespace

TEST(VXVolumeMessageTest, DefaultAndMissingParametersQuantise)
{
    VXVolumeParams defaults;
    std::map<std::string, int> fields = packedFields(&defaults);
    ASSERT_EQ(18u, fields.size());
    for (const auto& [name, value] : fields)
    {
        int expected = 0;
        if (name == "PathCurve")
        {
            expected = 16;
        }
        else if (name == "PathScaleX" || name == "PathScaleY")
        {
            expected = 100;
        }
        else if (name == "ProfileCurve")
        {
            expected = 1;
        }
        EXPECT_EQ(expected, value) << name;
    }

    std::map<std::string, int> empty = packedFields(nullptr);
    for (const auto& [name, value] : empty)
    {
        EXPECT_EQ(name == "PathCurve" ? 16 : 0, value) << name;
    }
}

TEST(VXVolumeMessageTest, ValuesQuantiseToTheirUnits)
{
    VXVolumeParams params = torus();
    std::map<std::string, int> fields = packedFields(&params);
    EXPECT_EQ(12500, fields["PathBegin"]);
    EXPECT_EQ(12500, fields["PathEnd"]);
    EXPECT_EQ(0xCE, fields["PathTwist"]);
    EXPECT_EQ(0xF6, fields["PathShearX"]);
    EXPECT_EQ(20, fields["PathShearY"]);
    EXPECT_EQ(200, fields["PathRevolutions"]);
    EXPECT_EQ(100, fields["PathScaleX"]);
    EXPECT_EQ(175, fields["PathScaleY"]);
    EXPECT_EQ(0xEC, fields["PathTaperY"]);
    EXPECT_EQ(6250, fields["ProfileBegin"]);
    EXPECT_EQ(6250, fields["ProfileEnd"]);
    EXPECT_EQ(25000, fields["ProfileHollow"]);
}

TEST(VXVolumeMessageTest, MessageRoundTripKeepsValidParameters)
{
    VXVolumeParams sent = torus();
    VXMessageSystem msg;
    msg.newMessage("ObjectShape");
    msg.nextBlockFast(_PREHASH_ObjectData);
    VXVolumeMessage::packVolumeParams(&sent, &msg);
    loopBack(msg);

    VXVolumeParams received;
    vxtest::LogCapture log;
    EXPECT_TRUE(VXVolumeMessage::unpackVolumeParams(&received, &msg, _PREHASH_ObjectData, 0)) << log.text();
    EXPECT_EQ(sent.getProfileParams().getCurveType(), received.getProfileParams().getCurveType());
    EXPECT_EQ(0x20, received.getPathParams().getCurveType());
    EXPECT_NEAR(0.25f, received.getBeginT(), 1e-6f);
    EXPECT_NEAR(0.75f, received.getEndT(), 1e-6f);
    EXPECT_NEAR(0.125f, received.getBeginS(), 2e-5f);
    EXPECT_NEAR(0.875f, received.getEndS(), 2e-5f);
    EXPECT_NEAR(0.5f, received.getHollow(), 2e-5f);
    EXPECT_NEAR(-0.5f, received.getTwist(), 1e-6f);
    EXPECT_NEAR(-0.1f, received.getShearX(), 1e-6f);
    EXPECT_FLOAT_EQ(4.f, received.getRevolutions());
    EXPECT_NEAR(0.25f, received.getRatioY(), 1e-6f);
    EXPECT_NEAR(0.1f, received.getRadiusOffset(), 1e-6f);
    EXPECT_NEAR(0.8f, received.getSkew(), 1e-6f);
    EXPECT_NEAR(-0.2f, received.getTaperY(), 1e-6f);
}

TEST(VXVolumeMessageTest, DataPackerRoundTripAndShortStream)
{
    VXVolumeParams sent = torus();
    uint8_t buffer[32] = {};
    VXDataPackerBinaryBuffer out(buffer, sizeof(buffer));
    ASSERT_TRUE(VXVolumeMessage::packVolumeParams(&sent, out));
    EXPECT_EQ(23, out.getCurrentSize());

    VXDataPackerBinaryBuffer in(buffer, 23);
    VXVolumeParams received;
    EXPECT_TRUE(VXVolumeMessage::unpackVolumeParams(&received, in));
    EXPECT_NEAR(0.75f, received.getEndT(), 1e-6f);
    EXPECT_NEAR(0.5f, received.getHollow(), 2e-5f);
    EXPECT_FLOAT_EQ(4.f, received.getRevolutions());
    EXPECT_FALSE(in.hasNext());

    // A stream cut anywhere leaves the parameters untouched.
    for (int32_t length = 0; length < 23; ++length)
    {
        VXDataPackerBinaryBuffer cut(buffer, length);
        VXVolumeParams untouched;
        EXPECT_FALSE(VXVolumeMessage::unpackVolumeParams(&untouched, cut)) << length;
        EXPECT_TRUE(untouched == VXVolumeParams()) << length;
    }
}

TEST(VXVolumeMessageTest, ReceivedProfileOutOfRangeIsClamped)
{
    struct Case
    {
        uint16_t begin, end, hollow;
        float expectedBegin, expectedEnd, expectedHollow;
        bool result;
        const char* messageWarning;
        const char* packerWarning;
    };
    const Case cases[] = {
        {50001, 0, 0, 0.f, 1.f, 0.f, false, "Profile begin out of range: 1.00002. Clamping to 0.0.",
         "Profile begin out of range: 1.00002\n"},
        {50000, 0, 0, 0.f, 1.f, 0.f, true, nullptr, nullptr},
        {0, 60000, 0, 0.f, 1.f, 0.f, false, "Profile end out of range: -0.2. Clamping to 1.0.", "Clamping to 1.0\n"},
        {0, 0, 50500, 0.f, 1.f, 0.f, false, "Profile hollow out of range: 1.01. Clamping to 0.0.", "Clamping to 0.0\n"},
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[7] = {1,
                            uint8_t(c.begin),
                            uint8_t(c.begin >> 8),
                            uint8_t(c.end),
                            uint8_t(c.end >> 8),
                            uint8_t(c.hollow),
                            uint8_t(c.hollow >> 8)};
        {
            VXDataPackerBinaryBuffer dp(bytes, sizeof(bytes));
            VXProfileParams profile;
            vxtest::LogCapture log;
            EXPECT_EQ(c.result, VXVolumeMessage::unpackProfileParams(&profile, dp)) << c.begin << " " << c.end;
            EXPECT_FLOAT_EQ(c.expectedBegin, profile.getBegin());
            EXPECT_FLOAT_EQ(c.expectedEnd, profile.getEnd());
            EXPECT_FLOAT_EQ(c.expectedHollow, profile.getHollow());
            if (c.packerWarning)
            {
                EXPECT_TRUE(log.contains(c.packerWarning)) << log.text();
            }
        }
        {
            VXMessageSystem msg;
            msg.newMessage("ObjectUpdate");
            msg.nextBlockFast(_PREHASH_ObjectData);
            msg.addU8Fast(_PREHASH_ProfileCurve, 1);
            msg.addU16Fast(_PREHASH_ProfileBegin, c.begin);
            msg.addU16Fast(_PREHASH_ProfileEnd, c.end);
            msg.addU16Fast(_PREHASH_ProfileHollow, c.hollow);
            loopBack(msg);
            VXProfileParams profile;
            vxtest::LogCapture log;
            EXPECT_EQ(c.result, VXVolumeMessage::unpackProfileParams(&profile, &msg, _PREHASH_ObjectData));
            EXPECT_FLOAT_EQ(c.expectedBegin, profile.getBegin());
            EXPECT_FLOAT_EQ(c.expectedEnd, profile.getEnd());
            if (c.messageWarning)
            {
                EXPECT_TRUE(log.contains(c.messageWarning)) << log.text();
            }
        }
    }
}

TEST(VXVolumeMessageTest, ConstraintReportsEveryCorrectedSetter)
{
    struct Case
    {
        const char* name;
        uint8_t profileCurve;
        uint16_t pathEnd;
        uint8_t revolutions;
        const char* mask;
    };
    const Case cases[] = {
        {"valid", 0x01, 0, 0, nullptr},
        {"bad profile kind", 0x07, 0, 0, "0x0001"},
        {"negative path end", 0x01, 51000, 0, "0x0004"},
        {"too many revolutions", 0x01, 0, 255, "0x0a00"}, // the skew then needs a minimum too
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[23] = {};
        bytes[0] = 0x10;
        bytes[3] = uint8_t(c.pathEnd);
        bytes[4] = uint8_t(c.pathEnd >> 8);
        bytes[5] = 100;
        bytes[6] = 100;
        bytes[14] = c.revolutions;
        bytes[16] = c.profileCurve;
        VXDataPackerBinaryBuffer dp(bytes, sizeof(bytes));
        VXVolumeParams params;
        vxtest::LogCapture log;
        bool ok = VXVolumeMessage::unpackVolumeParams(&params, dp);
        EXPECT_EQ(c.mask == nullptr, ok) << c.name;
        if (c.mask)
        {
            EXPECT_TRUE(log.contains(std::string("forced to constrain incoming volume params: ") + c.mask))
                << c.name << ": " << log.text();
        }
        EXPECT_GE(params.getEndT(), 0.02f) << c.name;
        EXPECT_LE(params.getRevolutions(), 4.f) << c.name;
    }
}

// Every legal wire value of each quantised field decodes and encodes back to itself, so an unchanged object is
// never re-sent changed.
TEST(VXVolumeMessageTest, EveryLegalWireValueRoundTrips)
{
    // Data-packer layout: path curve, begin (16), end (16), scale x, y, shear x, y, twist, twist begin, radius
    // offset, taper x, y, revolutions, skew; profile curve, begin (16), end (16), hollow (16).
    struct Field
    {
        const char* name;
        size_t offset;
        bool wide;
        int lo, hi; // legal wire values, signed fields as signed
        bool circle; // on a circular path with a small hole, where radius offsets have room
        int skew;    // more turns need a larger skew
    };
    const Field fields[] = {
        {"path begin", 1, true, 0, 49000, false, 0},
        {"path end", 3, true, 0, 49000, false, 0},
        {"scale x", 5, false, 0, 200, false, 0},
        {"scale y", 6, false, 0, 200, false, 0},
        {"shear x", 7, false, -50, 50, false, 0},
        {"shear y", 8, false, -50, 50, false, 0},
        {"twist", 9, false, -100, 100, false, 0},
        {"twist begin", 10, false, -100, 100, false, 0},
        {"radius offset", 11, false, -94, 94, true, 0},
        {"taper x", 12, false, -100, 100, false, 0},
        {"taper y", 13, false, -100, 100, false, 0},
        {"revolutions", 14, false, 0, 200, false, 95},
        {"skew", 15, false, -95, 95, false, 0},
        {"profile begin", 17, true, 0, 49000, false, 0},
        {"profile end", 19, true, 0, 49000, false, 0},
        {"profile hollow", 21, true, 0, 49500, false, 0},
    };

    for (const Field& field : fields)
    {
        int moved = 0;
        int firstMoved = -1;
        for (int n = field.lo; n <= field.hi; ++n)
        {
            uint8_t wire[23] = {VX_PCODE_PATH_LINE};
            wire[16] = VX_PCODE_PROFILE_SQUARE;
            if (field.circle)
            {
                wire[0] = VX_PCODE_PATH_CIRCLE;
                wire[5] = 100; // scale x 1.0
                wire[6] = 195; // hole 0.05
            }
            wire[15] = static_cast<uint8_t>(field.skew);
            wire[field.offset] = static_cast<uint8_t>(n);
            if (field.wide)
            {
                wire[field.offset + 1] = static_cast<uint8_t>(n >> 8);
            }
            VXDataPackerBinaryBuffer in(wire, sizeof(wire));
            VXVolumeParams params;
            ASSERT_TRUE(VXVolumeMessage::unpackVolumeParams(&params, in)) << field.name << " " << n;
            uint8_t again[23] = {};
            VXDataPackerBinaryBuffer out(again, sizeof(again));
            ASSERT_TRUE(VXVolumeMessage::packVolumeParams(&params, out));
            if (std::memcmp(wire, again, sizeof(wire)) != 0)
            {
                ++moved;
                firstMoved = firstMoved < 0 ? n : firstMoved;
            }
        }
        EXPECT_EQ(moved, 0) << field.name << ", first at wire value " << firstMoved;
    }

    // Values set by the user are still cut to five decimals.
    VXVolumeParams user;
    EXPECT_TRUE(user.setProfileCut(0.123456f, 0.876549f));
    EXPECT_FLOAT_EQ(user.getProfileParams().getBegin(), 0.12345f);
    EXPECT_FLOAT_EQ(user.getProfileParams().getEnd(), 0.87654f);
    EXPECT_TRUE(user.setHollow(0.5000099f));
    EXPECT_FLOAT_EQ(user.getProfileParams().getHollow(), 0.5f);
}
