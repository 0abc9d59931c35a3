// Tests of the index-keyed dictionary of named entries.
#include "vxdictionary.h"

#include <gtest/gtest.h>

namespace
{
enum EColour : int
{
    RED = 0,
    GREEN = 1,
    BLUE = 7,
};

struct ColourEntry : public VXDictionaryEntry
{
    ColourEntry(const std::string& name, int wavelength) : VXDictionaryEntry(name), mWavelength(wavelength) {}
    int mWavelength;
};

class ColourDictionary : public VXDictionary<EColour, ColourEntry>
{
public:
    ColourDictionary()
    {
        // Inserted out of order: lookups and iteration still go by index.
        addEntry(BLUE, std::make_unique<ColourEntry>("SHARED", 470));
        addEntry(RED, std::make_unique<ColourEntry>("RED", 700));
        addEntry(GREEN, std::make_unique<ColourEntry>("SHARED", 530));
    }
};
} // namespace

TEST(VXDictionaryTest, CapitalizesEachWordOfTheName)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"KEL_TEXT", "KEL TEXT"},       {"texture", "Texture"},   {"sym-folder_link", "Sym Folder Link"},
        {"two  blanks", "Two  Blanks"}, {"_leading", " Leading"}, {"", ""},
    };
    for (const Case& c : cases)
    {
        const VXDictionaryEntry entry(c.name);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.capitalizedName, c.expected) << c.name;
    }
}

TEST(VXDictionaryTest, LooksUpByIndexAndByExactName)
{
    const ColourDictionary dictionary;
    ASSERT_NE(dictionary.lookup(BLUE), nullptr);
    EXPECT_EQ(dictionary.lookup(BLUE)->mWavelength, 470);
    EXPECT_EQ(dictionary.lookup(static_cast<EColour>(3)), nullptr);

    EXPECT_EQ(dictionary.lookup(std::string("RED")), RED);
    // Two entries with one name: the lower index wins, whatever the insertion order.
    EXPECT_EQ(dictionary.lookup(std::string("SHARED")), GREEN);
    EXPECT_EQ(dictionary.lookup(std::string("red")), dictionary.notFound());
    EXPECT_EQ(dictionary.lookup(std::string("")), dictionary.notFound());
    EXPECT_EQ(static_cast<int>(dictionary.notFound()), -1);

    std::vector<EColour> order;
    for (const auto& [index, entry] : dictionary)
    {
        order.push_back(index);
    }
    EXPECT_EQ(order, (std::vector<EColour>{RED, GREEN, BLUE}));
}

TEST(VXDictionaryDeathTest, DuplicateIndexEndsProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ColourDictionary dictionary;
            dictionary.addEntry(RED, std::make_unique<ColourEntry>("AGAIN", 1));
        },
        "Dictionary entry already added");
}
