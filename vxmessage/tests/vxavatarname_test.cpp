// Tests of the avatar name record: composed texts under the name flags, legacy full names and the map form.
#include "vxavatarname.h"

#include "vxframetimer.h"

#include <gtest/gtest.h>

namespace
{
// Restores the process-wide name flags after each test.
class VXAvatarNameTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        VXAvatarName::setUseDisplayNames(true);
        VXAvatarName::setShowUsernames(true);
        VXAvatarName::sTrimLegacyNames = true;
        VXAvatarName::sShowLegacyUsernames = false;
    }

    static VXAvatarName sample(const char* last = "Holm")
    {
        VXAvatarName name;
        name.mUsername = "ria.holm";
        name.mDisplayName = "Ria";
        name.mLegacyFirstName = "Ria";
        name.mLegacyLastName = last;
        return name;
    }
};
} // namespace

TEST_F(VXAvatarNameTest, ComposeFullNameUnderTheFlags)
{
    const VXAvatarName ria = sample();
    EXPECT_EQ("Ria (ria.holm)", ria.composeFullName(true, false));
    EXPECT_EQ("Ria  [ ria.holm ]", ria.composeFullName(false, false));
    VXAvatarName::setShowUsernames(false);
    EXPECT_EQ("Ria", ria.composeFullName(true, false));
    EXPECT_EQ("Ria", ria.composeFullName(false, false));
    EXPECT_EQ("Ria (ria.holm)", ria.composeFullName(true, true));

    VXAvatarName::sShowLegacyUsernames = true;
    EXPECT_EQ("Ria (Ria Holm)", ria.composeFullName(true, false));
    EXPECT_EQ("Ria (Ria Holm)", ria.composeFullName(false, true));
    const VXAvatarName resident = sample("Resident");
    EXPECT_EQ("Ria (Ria)", resident.composeFullName());
    VXAvatarName::sTrimLegacyNames = false;
    EXPECT_EQ("Ria (Ria Resident)", resident.composeFullName());
    EXPECT_EQ("Ria (Ria Resident)", sample("").composeFullName());
}

TEST_F(VXAvatarNameTest, LegacyTextsWithoutDisplayNames)
{
    VXAvatarName::setUseDisplayNames(false);
    struct Case
    {
        const char* last;
        bool trim;
        const char* expected;
    };
    const Case cases[] = {
        {"Resident", true, "Ria"}, {"Resident", false, "Ria Resident"}, {"", true, "Ria"},
        {"", false, "Ria Resident"}, {"Holm", true, "Ria Holm"},         {"Holm", false, "Ria Holm"},
    };
    for (const Case& c : cases)
    {
        VXAvatarName::sTrimLegacyNames = c.trim;
        const VXAvatarName name = sample(c.last);
        EXPECT_EQ(c.expected, name.composeFullName()) << c.last << " " << c.trim;
        EXPECT_EQ(c.expected, name.getDisplayNameText()) << c.last << " " << c.trim;
    }
    EXPECT_EQ("Ria", sample().getDisplayNameText(true));
    EXPECT_EQ("Ria (ria.holm)", sample().composeFullName(true, true));
}

TEST_F(VXAvatarNameTest, DefaultDisplayNameOrNoUsername)
{
    VXAvatarName def = sample();
    def.mIsDisplayNameDefault = true;
    def.mDisplayName = "ria.holm";
    EXPECT_EQ("ria.holm", def.composeFullName());
    VXAvatarName noUser = sample("");
    noUser.mUsername.clear();
    EXPECT_EQ("Ria", noUser.composeFullName());
    VXAvatarName::sTrimLegacyNames = false;
    EXPECT_EQ("Ria Holm", def.composeFullName());
    EXPECT_EQ("Ria Resident", noUser.composeFullName());
    noUser.mLegacyFirstName.clear();
    EXPECT_EQ("Ria", noUser.composeFullName());
}

TEST_F(VXAvatarNameTest, AccountAndLegacyNames)
{
    EXPECT_EQ("ria.holm", sample().getAccountName(true));
    EXPECT_EQ("Ria Holm", sample().getAccountName(false));
    EXPECT_EQ("Ria", sample("Resident").getAccountName(true));
    VXAvatarName upper = sample("HOLM");
    upper.mLegacyFirstName = "RIA";
    EXPECT_EQ("ria.holm", upper.getAccountName(true));
    EXPECT_EQ("Ria ", sample("").getLegacyName());
    EXPECT_EQ("Ria Resident", sample("Resident").getLegacyName());
    VXAvatarName bare;
    bare.mDisplayName = "Shown";
    EXPECT_EQ("Shown", bare.getLegacyName());
    EXPECT_EQ("Shown", bare.getLegacyDisplayName());
    EXPECT_EQ("Shown", bare.getAccountName(true));
}

TEST_F(VXAvatarNameTest, FromLegacyFullName)
{
    VXFrameTimer::updateFrameTime();
    const double now = VXFrameTimer::getTotalSeconds();
    struct Case
    {
        const char* full;
        bool trim;
        const char* username;
        const char* display;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"Ria Resident", true, "Ria", "Ria", "Ria", "Resident"},
        {"Ria Resident", false, "ria.resident", "Ria Resident", "Ria", "Resident"},
        {"Ria Holm", true, "ria.holm", "Ria Holm", "Ria", "Holm"},
        {"Ria van Holm", true, "ria.van holm", "Ria van Holm", "Ria", "van Holm"},
        {"Solo", true, "Solo", "Solo", "Solo", ""},
    };
    for (const Case& c : cases)
    {
        VXAvatarName::sTrimLegacyNames = c.trim;
        VXAvatarName name;
        name.mNextUpdate = 42.0;
        name.fromLegacyFullName(c.full);
        EXPECT_EQ(c.username, name.mUsername) << c.full;
        EXPECT_EQ(c.display, name.mDisplayName) << c.full;
        EXPECT_EQ(c.first, name.mLegacyFirstName) << c.full;
        EXPECT_EQ(c.last, name.mLegacyLastName) << c.full;
        EXPECT_TRUE(name.mIsTemporaryName);
        EXPECT_TRUE(name.mIsDisplayNameDefault);
        EXPECT_DOUBLE_EQ(now + 60.0, name.mExpires);
        EXPECT_EQ(42.0, name.mNextUpdate);
    }
}

TEST_F(VXAvatarNameTest, MapFormRoundTripAndDefaults)
{
    VXAvatarName name = sample();
    name.mExpires = 1700000000.5;
    name.mNextUpdate = 1700003600.0;
    name.mIsTemporaryName = true;
    VXAvatarName back;
    back.fromVXSD(name.asVXSD());
    EXPECT_EQ(name.mUsername, back.mUsername);
    EXPECT_EQ(name.mDisplayName, back.mDisplayName);
    EXPECT_EQ(name.mLegacyFirstName, back.mLegacyFirstName);
    EXPECT_EQ(name.mLegacyLastName, back.mLegacyLastName);
    EXPECT_EQ(name.mIsDisplayNameDefault, back.mIsDisplayNameDefault);
    EXPECT_DOUBLE_EQ(name.mExpires, back.mExpires);
    EXPECT_DOUBLE_EQ(name.mNextUpdate, back.mNextUpdate);
    EXPECT_FALSE(back.mIsTemporaryName);

    VXSD partial;
    partial["username"] = "ria.holm";
    partial["display_name"] = "";
    VXAvatarName fromPartial;
    fromPartial.fromVXSD(partial);
    EXPECT_EQ("ria.holm", fromPartial.mDisplayName);
    EXPECT_TRUE(fromPartial.mIsDisplayNameDefault);
    EXPECT_EQ(0.0, fromPartial.mExpires);
}

TEST_F(VXAvatarNameTest, OrderByUsernameThenDisplayName)
{
    VXAvatarName a = sample();
    VXAvatarName b = sample();
    b.mDisplayName = "Zed";
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    b.mUsername = "ann";
    EXPECT_TRUE(b < a);
}
