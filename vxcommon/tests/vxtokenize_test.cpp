// Tests of the shell-like tokenizer with the command-line settings and with keep delimiters.
#include "vxtokenize.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> commandLine(const std::string& text)
{
    return vx_tokenize(text, " \t\r\n", "", "\"'", "\\");
}
} // namespace

TEST(VXTokenizeTest, CommandLineQuotingAndEscapes)
{
    using Tokens = std::vector<std::string>;
    const struct
    {
        const char* text;
        Tokens tokens;
    } cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"x'y z'w", {"xy zw"}},
        {"a\\ b", {"a b"}},
        {"end\\", {"end\\"}},
        {"a \\", {"a", "\\"}},
        {"\"open quote", {"\"open", "quote"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"'single \\' inside'", {"single ' inside"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
        {"'a\"b' \"c'd\"", {"a\"b", "c'd"}},
        {"\\\"not quoted\\\"", {"\"not", "quoted\""}},
        {"python3 'scripts/my tool.py' --flag=1", {"python3", "scripts/my tool.py", "--flag=1"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(commandLine(c.text), c.tokens) << "[" << c.text << "]";
    }
}

TEST(VXTokenizeTest, KeepDelimitersBecomeTokensAndPlainScannerIgnoresBackslashes)
{
    EXPECT_EQ(vx_tokenize("a=b, c", " ", "=,"), (std::vector<std::string>{"a", "=", "b", ",", "c"}));
    EXPECT_EQ(vx_tokenize("a\\ b \"c d\"", " ", "", "\""), (std::vector<std::string>{"a\\", "b", "c d"}));
    std::vector<std::string> tokens{"stale"};
    vx_tokenize("", tokens, " ");
    EXPECT_TRUE(tokens.empty());
}
