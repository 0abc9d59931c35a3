// Tests of the expression calculator: values, precedence, functions, names, errors and their positions.
#include "vxcalc.h"
#include "vxcalcparser.h"
#include "vxerrorcontrol.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace
{
class VXCalcTest : public ::testing::Test
{
protected:
    void SetUp() override { VXCalc::destroyInstance(); }
    void TearDown() override { VXCalc::destroyInstance(); }

    static VXCalc& calc() { return *VXCalc::getInstance(); }
};

struct ValueCase
{
    const char* text;
    float expected;
    float tolerance;
};

TEST_F(VXCalcTest, EvaluatesArithmeticFunctionsAndConstants)
{
    const ValueCase cases[] = {
        {"=2+3", 5.f, 0.f},
        {"2^3^2", 64.f, 0.f}, // left to right
        {"-2^2", 4.f, 0.f},   // the sign binds to the factor
        {"2^-1", 0.5f, 0.f},
        {"2--3", 5.f, 0.f},
        {"2 * -3", -6.f, 0.f},
        {"-7 % 3", -1.f, 0.f},
        {"7 % 3", 1.f, 0.f},
        {"10/4", 2.5f, 0.f},
        {"1 + 2 * 3", 7.f, 0.f},
        {"(1 + 2) * 3", 9.f, 0.f},
        {"  4 - 1 - 1  ", 2.f, 0.f},
        {"SIN(90)", 1.f, 0.f},
        {"sin(30)", 0.5f, 1e-6f},
        {"ASIN(1)", 90.f, 1e-5f},
        {"ATAN(1)", 45.f, 1e-5f},
        {"ATANR(1)", 0.7853982f, 1e-6f},
        {"ATAN2(1,1)", 0.7853982f, 1e-6f},
        {"SINR(0)", 0.f, 0.f},
        {"MIN(2,3)", 2.f, 0.f},
        {"MAX(2,3)", 3.f, 0.f},
        {"ABS(-3)", 3.f, 0.f},
        {"FLR(-2.5)", -3.f, 0.f},
        {"CEIL(2.1)", 3.f, 0.f},
        {"SQRT(16)", 4.f, 0.f},
        {"EXP(0)", 1.f, 0.f},
        {"LOG(1)", 0.f, 0.f},
        {".5", 0.5f, 0.f},
        {"5.", 5.f, 0.f},
        {"1.5E-2", 0.015f, 0.f},
        {"1.5e-2", 0.015f, 0.f},
        {"2e+1", 20.f, 0.f},
        {"GRAVITY", -9.8f, 0.f},
        {"sqrt2 * sqrt2", 2.f, 1e-6f},
    };
    for (const ValueCase& c : cases)
    {
        float result = -12345.f;
        ASSERT_TRUE(calc().evalString(c.text, result)) << c.text << " at " << calc().getLastErrorPosition();
        EXPECT_NEAR(result, c.expected, c.tolerance) << c.text;
        EXPECT_EQ(calc().getLastErrorPosition(), 0) << c.text;
    }
}

TEST_F(VXCalcTest, ConstantsHoldTheirExactBits)
{
    float result = 0.f;
    ASSERT_TRUE(calc().evalString("pi * 2", result));
    EXPECT_EQ(std::bit_cast<uint32_t>(result), 0x40C90FDBu);
    ASSERT_TRUE(calc().evalString("PI * 2", result));
    EXPECT_EQ(std::bit_cast<uint32_t>(result), 0x40C90FDBu);
    ASSERT_TRUE(calc().evalString("RAD_TO_DEG", result));
    EXPECT_EQ(std::bit_cast<uint32_t>(result), 0x42652EE1u);
}

TEST_F(VXCalcTest, IeeeResultsOutsideFactorsAreNotErrors)
{
    float result = 0.f;
    ASSERT_TRUE(calc().evalString("1/0", result));
    EXPECT_EQ(result, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(calc().evalString("-1/0", result));
    EXPECT_EQ(result, -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(calc().evalString("0/0", result));
    EXPECT_TRUE(std::isnan(result));
    ASSERT_TRUE(calc().evalString("5 % 0", result));
    EXPECT_TRUE(std::isnan(result));
    ASSERT_TRUE(calc().evalString("LOG(0)", result));
    EXPECT_EQ(result, -std::numeric_limits<float>::infinity());
}

struct ErrorCase
{
    const char* text;
    int position;
    const char* logged; // part of the INFO line
};

TEST_F(VXCalcTest, FailuresReportTheirPositionAndText)
{
    const ErrorCase cases[] = {
        {"", 0, "Syntax error at 0"},
        {"   ", 3, "Syntax error at 3"},
        {"== 2", 1, "Syntax error at 1"},
        {"--2", 1, "Syntax error at 1"},
        {"+-2", 0, "Syntax error at 0"},
        {"2+", 2, "Syntax error at 2"},
        {"2 * )", 4, "Syntax error at 4"},
        {"SIN 30", 3, "Unknown symbol SIN at 3"},
        {"SINH(1)", 4, "Unknown symbol SINH at 4"},
        {"MAX(1)", 3, "Unknown symbol MAX at 3"},
        {"SIN(1,2)", 5, "Syntax error at 5"},
        {"(2", 2, "Syntax error at 2"},
        {"MAX(1,)", 6, "Syntax error at 6"},
        {"SQRT(-1)", 8, "Domain error at 8"},
        {"SQRT(-1)   ", 8, "Domain error at 8"},
        {"ASIN(2)", 7, "Domain error at 7"},
        {"(0/0)", 5, "Domain error at 5"},
        {"1E", 0, "Syntax error at 0"},
        {"FOO", 3, "Unknown symbol FOO at 3"},
        {"2PI", 1, "Unhandled syntax error at 1"},
        {"1.2.3", 3, "Unhandled syntax error at 3"},
        {"2 3", 2, "Unhandled syntax error at 2"},
    };
    for (const ErrorCase& c : cases)
    {
        vxtest::LogCapture log;
        float result = 0.f;
        EXPECT_FALSE(calc().evalString(c.text, result)) << c.text;
        EXPECT_EQ(calc().getLastErrorPosition(), c.position) << c.text;
        EXPECT_TRUE(log.contains(c.logged)) << c.text << "\n" << log.text();
        EXPECT_TRUE(log.contains(std::string("in expression: ") + c.text)) << log.text();
    }
}

TEST_F(VXCalcTest, LeftoverTextKeepsTheLeadingValueAndStillLogsIt)
{
    VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    vxtest::LogCapture log;
    float result = 0.f;
    EXPECT_FALSE(calc().evalString("2 3", result));
    EXPECT_EQ(result, 2.f);
    EXPECT_TRUE(log.contains("Math expression: 2 3 = 2")) << log.text();
    EXPECT_FALSE(calc().evalString("1.2.3", result));
    EXPECT_FLOAT_EQ(result, 1.2f);
    VXError::setDefaultLevel(VXError::LEVEL_INFO);
}

TEST_F(VXCalcTest, ParseErrorLeavesTheResultUntouched)
{
    float result = 42.f;
    EXPECT_FALSE(calc().evalString("1 + FOO", result));
    EXPECT_EQ(result, 42.f);
}

TEST_F(VXCalcTest, VariablesAreFoundAfterConstants)
{
    float result = 0.f;
    calc().setVariable(VXCalc::X_POS, 12.f);
    ASSERT_TRUE(calc().evalString("PX + 0.5", result));
    EXPECT_EQ(result, 12.5f);

    calc().setVariable("PI", 3.f);
    ASSERT_TRUE(calc().evalString("PI", result));
    EXPECT_EQ(std::bit_cast<uint32_t>(result), 0x40490FDBu);

    calc().setVariable("Lower", 1.f); // the text is upper-cased, so this name can never be read
    EXPECT_FALSE(calc().evalString("Lower", result));
    EXPECT_FALSE(calc().evalString("LOWER", result));

    calc().clearVariable(VXCalc::X_POS);
    calc().clearVariable("NOT_THERE");
    EXPECT_FALSE(calc().evalString("PX", result));
    EXPECT_EQ(calc().getLastErrorPosition(), 2);

    calc().setVariable(VXCalc::Y_POS, 1.f);
    calc().clearVariables();
    EXPECT_FALSE(calc().evalString("PY", result));
}

TEST_F(VXCalcTest, SuccessResetsTheErrorPositionAndANewInstanceHasNoVariables)
{
    float result = 0.f;
    EXPECT_FALSE(calc().evalString("2+", result));
    EXPECT_EQ(calc().getLastErrorPosition(), 2);
    EXPECT_TRUE(calc().evalString("2", result));
    EXPECT_EQ(calc().getLastErrorPosition(), 0);

    calc().setVariable("PZ", 1.f);
    VXCalc::destroyInstance();
    EXPECT_FALSE(calc().evalString("PZ", result));
}

TEST_F(VXCalcTest, ParserWithoutConstantsTableReportsIt)
{
    float result = 0.f;
    calc_map_t variables{{"A", 1.f}};
    VXCalcParser parser(result, nullptr, &variables);
    try
    {
        parser.parse("A", 0);
        FAIL() << "expected a parse error";
    }
    catch (const VXCalcParseError& error)
    {
        EXPECT_STREQ(error.what(), "Missing constants table");
        EXPECT_EQ(error.where(), 1u);
    }
}

TEST_F(VXCalcTest, HostileTextFailsWithoutCrashing)
{
    float result = 0.f;
    vxtest::LogCapture log;
    const std::string deep(100000, '(');
    EXPECT_FALSE(calc().evalString(deep, result));
    EXPECT_TRUE(log.contains("Expression nested too deeply")) << log.text();
    std::string nested = std::string(200, '(') + "1" + std::string(200, ')');
    EXPECT_TRUE(calc().evalString(nested, result));
    EXPECT_EQ(result, 1.f);
    EXPECT_FALSE(calc().evalString(std::string("1\0"
                                               "2",
                                               3),
                                   result));
    EXPECT_TRUE(calc().evalString("1E99999", result));
    EXPECT_TRUE(std::isinf(result));
    EXPECT_TRUE(calc().evalString("FLR(1E20)", result));
    EXPECT_EQ(result, 1e20f);
}
} // namespace
