// Tests of VXMediaEntry: limits, structured-data form and the white-list check.
#include "vxmediaentry.h"

#include "vxsd.h"

#include <gtest/gtest.h>

namespace
{
VXSD stringArray(const std::vector<std::string>& items)
{
    VXSD array = VXSD::emptyArray();
    for (const std::string& item : items)
    {
        array.append(VXSD(item));
    }
    return array;
}

VXMediaEntry filledEntry()
{
    VXMediaEntry entry;
    entry.setAltImageEnable(true);
    entry.setControls(VXMediaEntry::MINI);
    entry.setCurrentURL("http://example.com/now");
    entry.setHomeURL("http://example.com/");
    entry.setAutoLoop(true);
    entry.setAutoPlay(true);
    entry.setAutoScale(true);
    entry.setAutoZoom(true);
    entry.setFirstClickInteract(true);
    entry.setWidthPixels(1024);
    entry.setHeightPixels(512);
    entry.setWhiteListEnable(true);
    entry.setWhiteList(std::vector<std::string>{"example.com", "*.example.org/*"});
    entry.setPermsInteract(VXMediaEntry::PERM_OWNER);
    entry.setPermsControl(VXMediaEntry::PERM_GROUP);
    return entry;
}

TEST(VXMediaEntryTest, RoundTripAndCopiesKeepEverythingButTheMediaID)
{
    const VXMediaEntry entry = filledEntry();
    VXMediaEntry back;
    EXPECT_TRUE(back.fromVXSD(entry.asVXSD()));
    EXPECT_EQ(back, entry);

    const VXUUID id = entry.getMediaID();
    EXPECT_TRUE(id.notNull());
    EXPECT_EQ(entry.getMediaID(), id);
    VXMediaEntry copy(entry);
    EXPECT_EQ(copy, entry);
    EXPECT_NE(copy.getMediaID(), id);
    const VXUUID copyID = copy.getMediaID();
    copy = VXMediaEntry();
    EXPECT_EQ(copy.getMediaID(), copyID);
    EXPECT_NE(copy, entry);
}

TEST(VXMediaEntryTest, AbsentKeysReadAsUndefinedButMergeKeepsThem)
{
    VXSD data;
    data["home_url"] = "http://home/";
    VXMediaEntry full = filledEntry();
    EXPECT_TRUE(full.fromVXSD(data));
    EXPECT_EQ(full.getHomeURL(), "http://home/");
    EXPECT_EQ(full.getPermsInteract(), 0);
    EXPECT_EQ(full.getPermsControl(), 0);
    EXPECT_EQ(full.getControls(), VXMediaEntry::STANDARD);
    EXPECT_TRUE(full.getWhiteList().empty());
    EXPECT_FALSE(full.getAutoPlay());

    VXMediaEntry merged = filledEntry();
    merged.mergeFromVXSD(data);
    VXMediaEntry expected = filledEntry();
    expected.setHomeURL("http://home/");
    EXPECT_EQ(merged, expected);
}

TEST(VXMediaEntryTest, ValuesOutOfBoundsAreRefusedOneByOne)
{
    struct Case
    {
        const char* key;
        VXSD value;
        bool accepted;
    } const cases[] = {
        {"home_url", VXSD(std::string(1024, 'h')), true},
        {"home_url", VXSD(std::string(1025, 'h')), false},
        {"current_url", VXSD(std::string(1025, 'c')), false},
        {"width_pixels", VXSD(2048), true},
        {"width_pixels", VXSD(2049), false},
        {"width_pixels", VXSD(65536 + 100), true},
        {"width_pixels", VXSD(-1), false},
        {"height_pixels", VXSD(2049), false},
        {"controls", VXSD(1), true},
        {"controls", VXSD(2), false},
        {"controls", VXSD(-1), false},
        {"whitelist", VXSD("not an array"), false},
    };
    for (const Case& c : cases)
    {
        VXSD data = filledEntry().asVXSD();
        data[c.key] = c.value;
        VXMediaEntry entry;
        EXPECT_EQ(entry.fromVXSD(data), c.accepted) << c.key;
        VXSD back = entry.asVXSD();
        if (c.accepted)
        {
            if (c.value.type() == VXSD::TypeInteger)
            {
                EXPECT_EQ(back[c.key].asInteger(), static_cast<uint16_t>(c.value.asInteger())) << c.key;
            }
            else
            {
                EXPECT_EQ(back[c.key].asString(), c.value.asString()) << c.key;
            }
        }
        else
        {
            // The refused field keeps the default it had; everything else is still read.
            EXPECT_EQ(back[c.key].asString(), VXMediaEntry().asVXSD()[c.key].asString()) << c.key;
            EXPECT_TRUE(entry.getAutoPlay()) << c.key;
            EXPECT_EQ(entry.getPermsControl(), VXMediaEntry::PERM_GROUP) << c.key;
        }
    }
}

TEST(VXMediaEntryTest, WhiteListLimits)
{
    VXMediaEntry entry;
    const std::vector<std::string> old{"old.example"};
    ASSERT_EQ(entry.setWhiteList(stringArray(old)), VXMediaEntry::STATUS_OK);

    std::vector<std::string> fits(64, std::string(15, 'x'));
    EXPECT_EQ(entry.setWhiteList(stringArray(fits)), VXMediaEntry::STATUS_OK);
    EXPECT_EQ(entry.getWhiteList(), fits);

    ASSERT_EQ(entry.setWhiteList(stringArray(old)), VXMediaEntry::STATUS_OK);
    EXPECT_EQ(entry.setWhiteList(stringArray(std::vector<std::string>(65, "a"))),
              VXMediaEntry::PARAMETER_OUT_OF_BOUNDS);
    EXPECT_EQ(entry.setWhiteList(stringArray({std::string(600, 'a'), std::string(424, 'b')})),
              VXMediaEntry::PARAMETER_OUT_OF_BOUNDS);
    EXPECT_EQ(entry.setWhiteList(VXSD(5)), VXMediaEntry::BAD_TYPE);
    EXPECT_EQ(entry.getWhiteList(), old);
    EXPECT_EQ(entry.setWhiteList(VXSD()), VXMediaEntry::STATUS_OK);
    EXPECT_TRUE(entry.getWhiteList().empty());
}

TEST(VXMediaEntryTest, PermissionsAreMaskedAndEmptyWhiteListIsNotWritten)
{
    VXSD data;
    data["perms_interact"] = 15;
    VXMediaEntry entry;
    entry.mergeFromVXSD(data);
    EXPECT_EQ(entry.getPermsInteract(), 7);

    VXMediaEntry listed = filledEntry();
    VXSD written = listed.asVXSD();
    ASSERT_TRUE(written.has("whitelist"));
    listed.setWhiteList(std::vector<std::string>{});
    listed.asVXSD(written);
    EXPECT_FALSE(written.has("whitelist"));
    VXMediaEntry reread = filledEntry();
    EXPECT_TRUE(reread.fromVXSD(written));
    EXPECT_TRUE(reread.getWhiteList().empty());
}

TEST(VXMediaEntryTest, PatternMatching)
{
    struct Case
    {
        const char* candidate;
        const char* pattern;
        bool match;
    } const cases[] = {
        {"anything", "", true},
        {"anything", "*", true},
        {"", "*", true},
        {"www.Example.COM", "*.example.com", true},
        {"example.com", "*.example.com", false},
        {"exampleXcom", "example.com", false},
        {"example.com", "example.com", true},
        {"a?b", "a?b", true},
        {"ab", "a?b", false},
        {"a+b", "a+b", true},
        {"aab", "a+b", false},
        {"(x)|[y]^$", "(x)|[y]^$", true},
        {"back\\slash", "back\\slash", true},
        {"x.example.com", "example.com", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXMediaEntry::matchesPattern(c.candidate, c.pattern), c.match) << c.candidate << " ~ " << c.pattern;
    }
}

TEST(VXMediaEntryTest, UrlWhiteList)
{
    struct Case
    {
        std::vector<std::string> list;
        const char* url;
        bool allowed;
    } const cases[] = {
        {{}, "http://anything.example/", true},
        {{"*://*/*"}, "ftp://host/some/path", true},
        {{"example.com/*"}, "https://example.com/page", true},
        {{"example.com/*"}, "http://example.com/page", true},
        {{"example.com/*"}, "http://other.com/page", false},
        {{"https://example.com/*"}, "http://example.com/page", false},
        {{"https://example.com/*"}, "https://EXAMPLE.com/page", true},
        {{"other.com", "*.example.com/docs/*"}, "http://www.example.com/docs/a.html", true},
        {{"*.example.com/docs/*"}, "http://www.example.com/blog/a.html", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXMediaEntry::urlMatchesWhiteList(c.url, c.list), c.allowed) << c.url;
    }

    VXMediaEntry entry;
    entry.setWhiteList(std::vector<std::string>{"example.com/*"});
    EXPECT_TRUE(entry.isUrlAllowed("http://elsewhere.net/"));
    entry.setWhiteListEnable(true);
    EXPECT_FALSE(entry.isUrlAllowed("http://elsewhere.net/"));
    EXPECT_TRUE(entry.isUrlAllowed("http://example.com/x"));
}
} // namespace
