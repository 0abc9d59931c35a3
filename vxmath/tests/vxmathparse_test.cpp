// Tests of the text parsers of colours, vectors and quaternions.
#include "v3dmath.h"
#include "v3math.h"
#include "v4color.h"
#include "v4coloru.h"
#include "vxerrorcontrol.h"
#include "vxquaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Collects warnings written while it lives.
class WarningCapture
{
public:
    WarningCapture()
        : mRecorder(std::make_shared<VXError::GenericRecorder>(
              [this](VXError::ELevel, const std::string& line)
              {
                  std::lock_guard<std::mutex> lock(mMutex);
                  mText += line + "\n";
              }))
    {
        VXError::addRecorder(mRecorder);
    }
    ~WarningCapture() { VXError::removeRecorder(mRecorder); }
    bool contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText.find(part) != std::string::npos;
    }
    bool empty()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText.empty();
    }

private:
    std::mutex mMutex;
    std::string mText;
    VXError::RecorderPtr mRecorder;
};

const VXColor4 kSentinel(0.25f, 0.25f, 0.25f, 0.25f);

void expectColor(const VXColor4& actual, const VXColor4& expected, const std::string& text)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual.mV[i], expected.mV[i], 1e-6f) << "text '" << text << "' component " << i;
    }
}
} // namespace

TEST(VXColor4ParseTest, NamesAndNumberListsGiveTheirColours)
{
    struct Case
    {
        std::string text;
        VXColor4 expected;
    };
    const std::vector<Case> cases = {
        {"red5", {0.8f, 0.1f, 0.f, 1.f}},
        {"white", {1.f, 1.f, 1.f, 1.f}},
        {"smoke", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"clear", {0.f, 0.f, 0.f, 0.f}},
        {"grey4", {0.3f, 0.3f, 0.3f, 1.f}},
        {"orange6", {1.f, 0.8f, 0.2f, 1.f}},
        {"  pink2 ,", {1.f, 0.8f, 0.9f, 1.f}},
        {"1,0,0", {1.f, 0.f, 0.f, 1.f}},
        {"1 0 0", {1.f, 0.f, 0.f, 1.f}},
        {"1, 0, 0", {1.f, 0.f, 0.f, 1.f}},
        {"0.5 0.25 0.125 0.75", {0.5f, 0.25f, 0.125f, 0.75f}},
        {"255 128 0", {1.f, 0.5019608f, 0.f, 1.f}},
        {"255, 255, 255, 128", {1.f, 1.f, 1.f, 128.f}},
        {"0.5 0.5 0.5 200", {0.0019608f, 0.0019608f, 0.0019608f, 200.f}},
        {"0.1 0.2 0.3 0.4 9 9", {0.1f, 0.2f, 0.3f, 0.4f}},
        // A token that is not a number leaves its component at the starting value.
        {"x 0.5 junk", {0.f, 0.5f, 0.f, 1.f}},
        {"0.5 0.5 0.5 1e40", {0.5f, 0.5f, 0.5f, 1.f}},
    };
    for (const Case& c : cases)
    {
        VXColor4 color = kSentinel;
        EXPECT_TRUE(VXColor4::parseColor(c.text, &color)) << c.text;
        expectColor(color, c.expected, c.text);
    }
}

TEST(VXColor4ParseTest, UnknownNameWarnsAndKeepsTheColour)
{
    for (const std::string name : {"Red", "gray", "magenta5", "pink3", "grey5"})
    {
        WarningCapture capture;
        VXColor4 color = kSentinel;
        EXPECT_TRUE(VXColor4::parseColor(name, &color)) << name;
        EXPECT_EQ(color, kSentinel) << name;
        EXPECT_TRUE(capture.contains("invalid color " + name)) << name;
    }
}

TEST(VXColor4ParseTest, TwoNumbersWarnAsMalformedAndGiveBlueZeroAlphaOne)
{
    WarningCapture capture;
    VXColor4 color = kSentinel;
    EXPECT_TRUE(VXColor4::parseColor("1 0", &color));
    expectColor(color, VXColor4(1.f, 0.f, 0.f, 1.f), "1 0");
    EXPECT_TRUE(capture.contains("VXColor4::parseColor() malformed color 1 0"));
}

TEST(VXColor4ParseTest, EmptyOrSeparatorOnlyTextOrNullTargetFails)
{
    for (const std::string text : {"", ",", " , ,, "})
    {
        VXColor4 color = kSentinel;
        EXPECT_FALSE(VXColor4::parseColor(text, &color)) << "'" << text << "'";
        EXPECT_EQ(color, kSentinel);
    }
    EXPECT_FALSE(VXColor4::parseColor("red", nullptr));
}

TEST(VXColor4ParseTest, FourRealsAreReadWithCommasOrSpacesWithoutScaling)
{
    struct Case
    {
        std::string text;
        bool ok;
        VXColor4 expected;
    };
    const std::vector<Case> cases = {
        {"1, 2, 3, 4", true, {1.f, 2.f, 3.f, 4.f}},
        {"1,2,3,4", true, {1.f, 2.f, 3.f, 4.f}},
        {"1 2 3 4", true, {1.f, 2.f, 3.f, 4.f}},
        {"  0.5\t0.25\n0.125 1 trailing", true, {0.5f, 0.25f, 0.125f, 1.f}},
        {"255, 0, 0, 128", true, {255.f, 0.f, 0.f, 128.f}},
        // Two values with the comma pattern: the space pattern is not tried.
        {"1, 2 3 4", false, kSentinel},
        {"1 , 2, 3, 4", false, kSentinel},
        {"1 2 3", false, kSentinel},
        {"red", false, kSentinel},
        {"", false, kSentinel},
    };
    for (const Case& c : cases)
    {
        VXColor4 color = kSentinel;
        EXPECT_EQ(VXColor4::parseColor4(c.text, &color), c.ok) << c.text;
        expectColor(color, c.expected, c.text);
    }
    EXPECT_FALSE(VXColor4::parseColor4("1 2 3 4", nullptr));
}

TEST(VXColor4UParseTest, FourBytesAreRequiredEachAtMost255)
{
    const VXColor4U sentinel(9, 9, 9, 9);
    struct Case
    {
        std::string text;
        bool ok;
        VXColor4U expected;
    };
    const std::vector<Case> cases = {
        {"255, 0, 128, 255", true, {255, 0, 128, 255}},
        {"1 2 3 4", true, {1, 2, 3, 4}},
        {"0,0,0,0", true, {0, 0, 0, 0}},
        {"255, 0, 0, 256", false, sentinel},
        {"-1 0 0 0", false, sentinel},
        {"99999999999999999999 0 0 0", false, sentinel},
        {"1, 2 3 4", false, sentinel},
        {"1.5 2 3 4", false, sentinel},
        {"1 2 3", false, sentinel},
        {"", false, sentinel},
    };
    for (const Case& c : cases)
    {
        VXColor4U color = sentinel;
        EXPECT_EQ(VXColor4U::parseColor4U(c.text, &color), c.ok) << c.text;
        EXPECT_EQ(color, c.expected) << c.text;
    }
    EXPECT_FALSE(VXColor4U::parseColor4U("1 2 3 4", nullptr));
}

TEST(VXVectorParseTest, ThreeRealsSeparatedByWhiteSpace)
{
    struct Case
    {
        std::string text;
        bool ok;
        double x, y, z;
    };
    const VXVector3 sentinel3(7.f, 7.f, 7.f);
    const VXVector3d sentinel3d(7.0, 7.0, 7.0);
    const std::vector<Case> cases = {
        {"1 2 3", true, 1, 2, 3},   {"  -1.5\t2e2\n0.25  ", true, -1.5, 200, 0.25},
        {"1 2 3 4", true, 1, 2, 3}, {"1, 2, 3", false, 7, 7, 7},
        {"1 2", false, 7, 7, 7},    {"a b c", false, 7, 7, 7},
        {"", false, 7, 7, 7},
    };
    for (const Case& c : cases)
    {
        VXVector3 v = sentinel3;
        EXPECT_EQ(VXVector3::parseVector3(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, VXVector3(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z))) << c.text;
        VXVector3d d = sentinel3d;
        EXPECT_EQ(VXVector3d::parseVector3d(c.text, &d), c.ok) << c.text;
        EXPECT_EQ(d, VXVector3d(c.x, c.y, c.z)) << c.text;
    }
    EXPECT_FALSE(VXVector3::parseVector3("1 2 3", nullptr));
    EXPECT_FALSE(VXVector3d::parseVector3d("1 2 3", nullptr));
}

TEST(VXVectorParseTest, DoubleVectorKeepsPrecisionOfGlobalPositions)
{
    VXVector3d d;
    ASSERT_TRUE(VXVector3d::parseVector3d("256000.123456789 512000.987654321 22.5", &d));
    EXPECT_DOUBLE_EQ(d.mdV[0], 256000.123456789);
    EXPECT_DOUBLE_EQ(d.mdV[1], 512000.987654321);
}

TEST(VXQuaternionParseTest, FourRealsAreReadAndNormalised)
{
    struct Case
    {
        std::string text;
        bool ok;
        VXQuaternion expected;
    };
    const VXQuaternion sentinel(0.5f, 0.5f, 0.5f, 0.5f);
    const std::vector<Case> cases = {
        {"0 0 0 1", true, {0.f, 0.f, 0.f, 1.f}},
        {"0 0 2 2", true, {0.f, 0.f, 0.70710677f, 0.70710677f}},
        {"3 0 0 4", true, {0.6f, 0.f, 0.f, 0.8f}},
        // Nothing to scale: the identity rather than a division by zero.
        {"0 0 0 0", true, {0.f, 0.f, 0.f, 1.f}},
        {"1e39 0 0 1", true, {0.f, 0.f, 0.f, 1.f}},
        {"nan 0 0 1", true, {0.f, 0.f, 0.f, 1.f}},
        {"0, 0, 0, 1", false, sentinel},
        {"0 0 1", false, sentinel},
        {"", false, sentinel},
    };
    for (const Case& c : cases)
    {
        VXQuaternion q = sentinel;
        EXPECT_EQ(VXQuaternion::parseQuat(c.text, &q), c.ok) << c.text;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(q.mQ[i], c.expected.mQ[i], 1e-6f) << c.text << " component " << i;
        }
    }
    EXPECT_FALSE(VXQuaternion::parseQuat("0 0 0 1", nullptr));
}
