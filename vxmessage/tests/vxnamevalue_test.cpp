// Tests of name-value pairs: word recognition, typed values, printing, warnings and the name table's counts.
#include "vxnamevalue.h"

#include "vxlogcapture.h"
#include "vxstringtable.h"

#include <gtest/gtest.h>

#include <string>

TEST(VXNameValueTest, WordsAndStoredForms)
{
    struct Case
    {
        const char* line;
        VXNameValueType type;
        VXNameValueClass nvclass;
        const char* storedClass;
        VXNameValueSendto sendto;
        const char* storedSendto;
        const char* printed;
        const char* warning;
    };
    const Case cases[] = {
        {"FirstName STRING RW SV Ada", NVT_STRING, NVC_READ_WRITE, "RW", NVS_SIM_VIEWER, "SV",
         "FirstName STRING RW SV Ada", nullptr},
        {"Title STRING Builder", NVT_STRING, NVC_READ_WRITE, "RW", NVS_SIM, "S", "Title STRING RW S Builder",
         nullptr},
        {"Title STRING Sailor", NVT_STRING, NVC_READ_WRITE, "RW", NVS_NULL, "S", "Title STRING RW S ",
         "VXNameValue::init() - unknown sendto field Sailor for NV Title"},
        {" \tSpeed F32 READ_ONLY SIM_SPACE 2.5", NVT_F32, NVC_READ_ONLY, "R", NVS_DATA_SIM, "DS",
         "Speed F32 R DS 2.500000", nullptr},
        {"Count S32 R DSV -12", NVT_S32, NVC_READ_ONLY, "R", NVS_DATA_SIM_VIEWER, "DSV", "Count S32 R DSV -12",
         nullptr},
        {"Where VEC3 RW SIM_VIEWER <1, 2, 3>", NVT_VEC3, NVC_READ_WRITE, "RW", NVS_SIM_VIEWER, "SV",
         "Where VEC3 RW SV 1.000000, 2.000000, 3.000000", nullptr},
        {"Big U64 RW S id 18446744073709551615 x", NVT_U64, NVC_READ_WRITE, "RW", NVS_SIM, "S",
         "Big U64 RW S 18446744073709551615", nullptr},
        {"Tex ASSET RW S abc def", NVT_ASSET, NVC_READ_WRITE, "RW", NVS_SIM, "S", "Tex ASSET RW S abc def",
         nullptr},
        {"Eye CAMERA RW S 1", NVT_NULL, NVC_READ_WRITE, "RW", NVS_SIM, "S", "Eye CAMERA RW S ",
         "Unknown name value type string CAMERA for Eye"},
        {"Odd STRING Rx S v", NVT_STRING, NVC_NULL, "Rx", NVS_SIM, "S", "Odd STRING Rx S v", nullptr},
        {"Empty S32", NVT_S32, NVC_READ_WRITE, "RW", NVS_SIM, "S", "Empty S32 RW S 0", nullptr},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        VXNameValue nv(c.line);
        EXPECT_EQ(c.type, nv.getType()) << c.line;
        EXPECT_EQ(c.nvclass, nv.getClass()) << c.line;
        EXPECT_STREQ(c.storedClass, nv.mStringClass) << c.line;
        EXPECT_EQ(c.sendto, nv.getSendto()) << c.line;
        EXPECT_STREQ(c.storedSendto, nv.mStringSendto) << c.line;
        EXPECT_EQ(c.printed, nv.printNameValue()) << c.line;
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning)) << c.line << "\n" << log.text();
        }
    }
}

TEST(VXNameValueTest, NumbersClampAndWrapAsTheTextFormSays)
{
    struct Case
    {
        const char* line;
        int32_t s32;
        uint32_t u32;
    };
    const Case cases[] = {
        {"A U32 RW S 4000000000", 0, 2147483647u},
        {"A U32 RW S -1", 0, 4294967295u},
        {"A S32 RW S 99999999999999999999", 2147483647, 0},
        {"A S32 RW S -99999999999", -2147483647 - 1, 0},
        {"A S32 RW S 42abc", 42, 0},
        {"A S32 RW S abc", 0, 0},
    };
    for (const Case& c : cases)
    {
        VXNameValue nv(c.line);
        EXPECT_EQ(c.s32, nv.getS32()) << c.line;
        EXPECT_EQ(c.u32, nv.getU32()) << c.line;
    }
}

TEST(VXNameValueTest, VectorsWithOrWithoutBracketsAndNonFiniteComponents)
{
    VXNameValue bracketed("V VEC3 RW S <1, 2, 3>");
    VXNameValue plain("V VEC3 RW S 1, 2, 3");
    EXPECT_EQ(bracketed.getVec3(), plain.getVec3());
    EXPECT_EQ(VXVector3(1.f, 2.f, 3.f), plain.getVec3());
    VXNameValue partial("V VEC3 RW S 4, 5");
    EXPECT_EQ(VXVector3(4.f, 5.f, 0.f), partial.getVec3());
    for (const char* line : {"V VEC3 RW S 1, inf, 3", "V VEC3 RW S <nan, 2, 3>", "V VEC3 RW S 1, 2, 1e39"})
    {
        VXNameValue bad(line);
        EXPECT_EQ(VXVector3(0.f, 0.f, 0.f), bad.getVec3()) << line;
    }
}

TEST(VXNameValueTest, GetStringOnlyForStrings)
{
    VXNameValue text("Name STRING RW S hello world");
    EXPECT_STREQ("hello world", text.getString());
    vxtest::LogCapture log;
    VXNameValue number("Speed F32 RW S 1.5");
    EXPECT_EQ(nullptr, number.getString());
    EXPECT_TRUE(log.contains("Speed not a string!"));
    VXNameValue camera("Eye CAMERA RW S");
    EXPECT_EQ("", camera.printData());
    EXPECT_TRUE(log.contains("Trying to print unknown NameValue type CAMERA"));
}

TEST(VXNameValueTest, OverLongWordsAndValuesAreCut)
{
    const std::string longWord(5000, 'x');
    const std::string line = "N" + longWord + " STRING RW S " + longWord;
    VXNameValue nv(line.c_str());
    EXPECT_EQ(NVT_STRING, nv.getType());
    EXPECT_EQ(VXNameValue::MAX_WORD, std::string(nv.getString()).size());
    // The type word after an over-long name is still found.
    const std::string typed = longWord + " S32 RW S 7";
    VXNameValue number(typed.c_str());
    EXPECT_EQ(7, number.getS32());
}

TEST(VXNameValueTest, EveryInternedWordIsHandedBack)
{
    VXStringTable& table = vx_name_value_table();
    const int32_t before = table.getUniqueCount();
    for (int i = 0; i < 100; ++i)
    {
        const std::string line = "Name" + std::to_string(i) + " TYPE" + std::to_string(i) + " RCLASS" +
                                 std::to_string(i) + " S 1";
        VXNameValue nv(line.c_str());
        EXPECT_NE(nullptr, table.findString(nv.mStringType));
        nv.init(nv.mName, "2", nv.mStringType, nv.mStringClass, nv.mStringSendto);
        EXPECT_STREQ(("Name" + std::to_string(i)).c_str(), nv.mName);
    }
    EXPECT_EQ(before, table.getUniqueCount());
    EXPECT_EQ(nullptr, table.findString("TYPE5"));
    EXPECT_EQ(nullptr, table.findString("RCLASS5"));
    {
        VXNameValue a("Shared STRING RW S a");
        VXNameValue b("Shared STRING RW S b");
        EXPECT_EQ(a.mName, b.mName);
        EXPECT_EQ(2, table.findEntry("Shared")->mCount);
    }
    EXPECT_EQ(nullptr, table.findString("Shared"));
}
