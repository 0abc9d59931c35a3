// Tests of the currency symbol in force and the replacement of its token in texts.
#include "vxcurrency.h"

#include <gtest/gtest.h>

namespace
{
class VXCurrencyTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        vx_set_sim_currency("");
        vx_set_grid_currency("T$");
    }
};
} // namespace

TEST_F(VXCurrencyTest, DefaultLeavesTextsUnchanged)
{
    EXPECT_EQ(vx_currency_symbol(), "T$");
    EXPECT_EQ(vx_replace_currency("Pay T$10"), "Pay T$10");
}

TEST_F(VXCurrencyTest, SimulatorSymbolTakesPrecedenceOverGrid)
{
    vx_set_grid_currency("OS$");
    EXPECT_EQ(vx_replace_currency("Pay T$10"), "Pay OS$10");
    vx_set_sim_currency("R$");
    EXPECT_EQ(vx_currency_symbol(), "R$");
    EXPECT_EQ(vx_replace_currency("Pay T$10"), "Pay R$10");
    vx_set_sim_currency("");
    EXPECT_EQ(vx_replace_currency("Pay T$10"), "Pay OS$10");
}

TEST_F(VXCurrencyTest, ReplacesEveryTokenOnceWithoutRescanning)
{
    vx_set_grid_currency("OS$");
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"T$T$", "OS$OS$"}, {"$5 or T 5", "$5 or T 5"}, {"", ""}, {"TT$$", "TOS$$"}, {"T", "T"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        vx_replace_currency_in_place(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
    // A symbol that contains the token is inserted as is and not replaced again.
    vx_set_grid_currency("XT$");
    EXPECT_EQ(vx_replace_currency("T$ and T$"), "XT$ and XT$");
}
