// Tests of the system locale detection from locale names and the environment.
#include "vxlocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
std::string field(const char* text)
{
    return text ? text : "<null>";
}

// Sets or clears the locale variables for one test and restores them afterwards.
class LocaleEnvironment
{
public:
    LocaleEnvironment()
    {
        for (const char* name : kNames)
        {
            const char* value = std::getenv(name);
            mSaved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~LocaleEnvironment()
    {
        for (size_t i = 0; i < mSaved.size(); ++i)
        {
            if (mSaved[i])
            {
                ::setenv(kNames[i], mSaved[i]->c_str(), 1);
            }
            else
            {
                ::unsetenv(kNames[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> mSaved;
};
} // namespace

TEST(VXLocaleTest, SplitsLocaleNamesByTable)
{
    struct Case
    {
        std::string name;
        int result;
        std::string language;
        std::string location;
        std::string variant;
    };
    const Case cases[] = {
        {"en_US.ISO_8859-1", 2, "en", "US", "ISO_8859-1"},
        {"pt_PT", 2, "pt", "PT", "<null>"},
        {"pt_BR.UTF-8", 2, "pt", "BR", "UTF-8"},
        {"de_DE.UTF-8@euro", 2, "de", "DE", "UTF-8@euro"},
        {"FR_ca", 2, "fr", "CA", "<null>"},
        {"en", 2, "en", "<null>", "<null>"},
        {"en_UK", 2, "en", "GB", "<null>"},
        {"ja_JA.eucJP", 2, "ja", "JP", "eucJP"},
        {"sv_SE.UTF-8:fi", 2, "sv", "SE", "UTF-8"},
        {"kok_IN", 2, "kok", "IN", "<null>"},
        {"", 1, "en", "US", "ISO_8859-1"},
        {"C", 1, "en", "US", "ISO_8859-1"},
        {"C.UTF-8", 1, "en", "US", "ISO_8859-1"},
        {"POSIX", 1, "en", "US", "ISO_8859-1"},
        {"_bad", 1, "en", "US", "ISO_8859-1"},
    };
    for (const Case& c : cases)
    {
        VXSystemLocale* locale = nullptr;
        EXPECT_EQ(vx_system_locale_from_name(c.name, &locale), c.result) << c.name;
        ASSERT_NE(locale, nullptr);
        EXPECT_EQ(field(locale->language), c.language) << c.name;
        EXPECT_EQ(field(locale->location), c.location) << c.name;
        EXPECT_EQ(field(locale->variant), c.variant) << c.name;
        vx_free_system_locale(&locale);
        EXPECT_EQ(locale, nullptr);
    }
    vx_free_system_locale(nullptr);
}

TEST(VXLocaleTest, DetectsFromEnvironmentInPrecedenceOrder)
{
    LocaleEnvironment environment;
    VXSystemLocale* locale = nullptr;
    EXPECT_EQ(vx_detect_system_locale(&locale), 1);
    EXPECT_EQ(field(locale->language), "en");
    vx_free_system_locale(&locale);

    ::setenv("LANG", "fr_FR.UTF-8", 1);
    ::setenv("LC_MESSAGES", "", 1); // empty counts as unset
    EXPECT_EQ(vx_detect_system_locale(&locale), 2);
    EXPECT_EQ(field(locale->language), "fr");
    vx_free_system_locale(&locale);

    ::setenv("LC_MESSAGES", "de_AT", 1);
    EXPECT_EQ(vx_detect_system_locale(&locale), 2);
    EXPECT_EQ(field(locale->location), "AT");
    vx_free_system_locale(&locale);

    ::setenv("LC_ALL", "it_CH", 1);
    EXPECT_EQ(vx_detect_system_locale(&locale), 2);
    EXPECT_EQ(field(locale->language), "it");
    vx_free_system_locale(&locale);
}
