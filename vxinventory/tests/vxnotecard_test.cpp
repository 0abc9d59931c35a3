// Notecard assets: the header, the embedded items block, the text length and the refusals of each.
#include "vxnotecard.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
VXPointer<VXInventoryItem> makeItem(PermissionMask base)
{
    VXPermissions perm;
    perm.init(VXUUID("11111111-2222-3333-4444-555555555555"), VXUUID::null, VXUUID::null, VXUUID::null);
    perm.initMasks(base, PERM_FULL, 0, 0, PERM_FULL);
    return new VXInventoryItem(VXUUID("6c1b4b1e-7a0e-4d0a-9c41-0d1f0a2b3c4d"), VXUUID::null, perm,
                               VXUUID("9a8b7c6d-5e4f-4a3b-2c1d-0e0f1a2b3c4d"), VXAssetType::AT_NOTECARD,
                               VXInventoryType::IT_NOTECARD, "Note", "", VXSaleInfo(), 0, 0);
}

std::string file(const std::string& items, const std::string& tail)
{
    return "Varrow text version 2\n{\nVXEmbeddedItems version 1\n{\ncount 0\n" + items + "}\n" + tail;
}
} // namespace

TEST(VXNotecardTest, RoundTripWithHiddenAssets)
{
    VXNotecard card;
    card.setItems({makeItem(0x00082000)});
    card.setText("line one\nline two with \xC3\xA9");
    std::ostringstream out;
    ASSERT_TRUE(card.exportStream(out));
    EXPECT_NE(out.str().find("\t\tshadow_id\t"), std::string::npos);
    std::istringstream in(out.str());
    VXNotecard read;
    ASSERT_TRUE(read.importStream(in));
    EXPECT_EQ(read.getText(), card.getText());
    ASSERT_EQ(read.getItems().size(), 1u);
    EXPECT_EQ(read.getItems()[0]->getAssetUUID(), card.getItems()[0]->getAssetUUID());
    EXPECT_EQ(read.getVersion(), 2);
    EXPECT_EQ(read.getEmbeddedVersion(), 1);
}

TEST(VXNotecardTest, ReadingRules)
{
    struct Case
    {
        std::string text;
        bool ok;
        const char* warning;
        const char* body;
    } cases[] = {
        {file("", "Text length 3\nabc}\n"), true, nullptr, "abc"},
        {"Varrow text version 1\n{\nVXEmbeddedItems version 1\n{\ncount 0\n}\nText length 0\n}\n", true, nullptr, ""},
        {"Varrow text version 2\r\n{\n", false, "Invalid Varrow text file header ", nullptr},
        {"Varrow text version 3\n{\n", false, "Invalid Varrow text file version: 3", nullptr},
        {"Varrow text version 2\n[\n", false, "Invalid Varrow text file format", nullptr},
        {"Varrow text version 2\n{\nVXEmbeddedItems version 2\n", false, "Invalid VXEmbeddedItems version: 2", nullptr},
        {"Varrow text version 2\n{\nVXEmbeddedItems version 1\n{\ncount -1\n", false,
         "Invalid VXEmbeddedItems count value: -1", nullptr},
        {"Varrow text version 2\n{\nVXEmbeddedItems version 1\n{\ncount 1\n{\nchar index 0\n", false,
         "missing ext char index", nullptr},
        {"Varrow text version 2\n{\nVXEmbeddedItems version 1\n{\ncount 1\n{\next char index 0\ninv_obj\t0\n", false,
         "missing inv_item", nullptr},
        {file("", "Text length 65537\n"), false, "Invalid Varrow text length: 65537", nullptr},
        {file("", "Text length -2\n"), false, "Invalid Varrow text length: -2", nullptr},
        {file("", "Text size 3\nabc}\n"), false, "Invalid Varrow text length field", nullptr},
        {file("", "Text length 10\nabc"), false, "text shorter than text length: 10", nullptr},
        {file("", std::string("Text length 5\nab\0cd}\n", 21)), true, nullptr, "ab"},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        std::istringstream in(c.text);
        VXNotecard card;
        card.setText("old");
        EXPECT_EQ(card.importStream(in), c.ok) << c.text;
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning)) << c.text << "\n" << log.text();
            EXPECT_EQ(card.getText(), "old");
        }
        if (c.body)
        {
            EXPECT_EQ(card.getText(), c.body);
        }
    }
    std::string full(65536, 'x');
    std::istringstream largest(file("", "Text length 65536\n" + full + "}\n"));
    VXNotecard card;
    EXPECT_TRUE(card.importStream(largest));
    EXPECT_EQ(card.getText().size(), 65536u);
}

TEST(VXNotecardTest, NullEntriesAreCountedButNotWritten)
{
    VXNotecard card;
    card.setItems({makeItem(PERM_FULL), VXPointer<VXInventoryItem>(), makeItem(PERM_FULL)});
    std::ostringstream out;
    ASSERT_TRUE(card.exportStream(out));
    EXPECT_NE(out.str().find("count 3\n"), std::string::npos);
    EXPECT_NE(out.str().find("ext char index 2\n"), std::string::npos);
    EXPECT_EQ(out.str().find("ext char index 1\n"), std::string::npos);
    vxtest::LogCapture log;
    std::istringstream in(out.str());
    VXNotecard read;
    EXPECT_FALSE(read.importStream(in));
    EXPECT_TRUE(log.contains("Invalid VXEmbeddedItems file format: missing {"));
    EXPECT_EQ(read.getItems().size(), 2u) << "items read before the error stay";
}
