// Tests of the structured-data value: kinds, conversions, sharing, maps and arrays.
#include "vxsd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const VXUUID kId("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a");

VXSD::Binary bytes(const char* text)
{
    return VXSD::Binary(text, text + std::strlen(text));
}

std::vector<std::string> mapKeys(const VXSD& value)
{
    std::vector<std::string> keys;
    for (auto it = value.beginMap(); it != value.endMap(); ++it)
    {
        keys.push_back(it->first);
    }
    return keys;
}
} // namespace

TEST(VXSDTest, KindsAndNames)
{
    struct Case
    {
        VXSD value;
        VXSD::Type type;
        const char* name;
    };
    const Case cases[] = {
        {VXSD(), VXSD::TypeUndefined, "Undefined"},
        {VXSD(true), VXSD::TypeBoolean, "Boolean"},
        {VXSD(7), VXSD::TypeInteger, "Integer"},
        {VXSD(1.5), VXSD::TypeReal, "Real"},
        {VXSD(1.5f), VXSD::TypeReal, "Real"},
        {VXSD("x"), VXSD::TypeString, "String"},
        {VXSD(std::string("x")), VXSD::TypeString, "String"},
        {VXSD(std::string_view("x")), VXSD::TypeString, "String"},
        {VXSD(kId), VXSD::TypeUUID, "UUID"},
        {VXSD(VXDate(5.0)), VXSD::TypeDate, "Date"},
        {VXSD(VXURI("http://h/p")), VXSD::TypeURI, "URI"},
        {VXSD(bytes("ab")), VXSD::TypeBinary, "Binary"},
        {VXSD::emptyMap(), VXSD::TypeMap, "Map"},
        {VXSD::emptyArray(), VXSD::TypeArray, "Array"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.type(), c.type) << c.name;
        EXPECT_EQ(VXSD::typeName(c.value.type()), c.name);
    }
    EXPECT_EQ(VXSD::typeName(11), "** invalid type value 11");
    EXPECT_EQ(VXSD::typeName(-1), "** invalid type value -1");
}

TEST(VXSDTest, NullCStringIsEmptyString)
{
    const char* none = nullptr;
    VXSD value(none);
    EXPECT_EQ(value.type(), VXSD::TypeString);
    EXPECT_EQ(value.size(), 0u);
    value = 3;
    value.assign(none);
    EXPECT_EQ(value.type(), VXSD::TypeString);
    EXPECT_EQ(value.asString(), "");
}

TEST(VXSDTest, ConversionsBetweenKinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* label;
        VXSD value;
        bool asBoolean;
        int32_t asInteger;
        double asReal;
        std::string asString;
    };
    const Case cases[] = {
        {"undefined", VXSD(), false, 0, 0.0, ""},
        {"true", VXSD(true), true, 1, 1.0, "true"},
        {"false", VXSD(false), false, 0, 0.0, ""},
        {"integer -7", VXSD(-7), true, -7, -7.0, "-7"},
        {"integer 0", VXSD(0), false, 0, 0.0, "0"},
        {"real 2.5", VXSD(2.5), true, 2, 2.5, "2.5"},
        {"real -2.5", VXSD(-2.5), true, -2, -2.5, "-2.5"},
        {"real 0.1", VXSD(0.1), true, 0, 0.1, "0.1"},
        {"real 3.0", VXSD(3.0), true, 3, 3.0, "3"},
        {"real 1234567.0", VXSD(1234567.0), true, 1234567, 1234567.0, "1.23457e+06"},
        {"real 3e10", VXSD(3e10), true, INT32_MIN, 3e10, "3e+10"},
        {"real -3e10", VXSD(-3e10), true, INT32_MIN, -3e10, "-3e+10"},
        {"real -0.0", VXSD(-0.0), false, 0, -0.0, "-0"},
        {"real 0.5", VXSD(0.5), true, 0, 0.5, "0.5"},
        {"string 'false'", VXSD("false"), true, 0, 0.0, "false"},
        {"string ''", VXSD(""), false, 0, 0.0, ""},
        {"string '0'", VXSD("0"), true, 0, 0.0, "0"},
        {"string ' 12'", VXSD(" 12"), true, 12, 12.0, " 12"},
        {"string '12 '", VXSD("12 "), true, 0, 0.0, "12 "},
        {"string '12abc'", VXSD("12abc"), true, 0, 0.0, "12abc"},
        {"string '1.9'", VXSD("1.9"), true, 1, 1.9, "1.9"},
        {"string '-1.9'", VXSD("-1.9"), true, -1, -1.9, "-1.9"},
        {"string '1e3'", VXSD("1e3"), true, 1000, 1000.0, "1e3"},
        {"string '5e9'", VXSD("5e9"), true, INT32_MIN, 5e9, "5e9"},
        {"uuid", VXSD(kId), false, 0, 0.0, "6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a"},
        {"date", VXSD(VXDate(86400.75)), false, 86400, 86400.75, "1970-01-02T00:00:00.75Z"},
        {"date -1.5", VXSD(VXDate(-1.5)), false, -1, -1.5, VXDate(-1.5).asString()},
        {"uri", VXSD(VXURI("http://h/p")), false, 0, 0.0, "http://h/p"},
        {"binary", VXSD(bytes("ab")), false, 0, 0.0, ""},
        {"map", VXSD().insert("a", 1), true, 0, 0.0, ""},
        {"empty map", VXSD::emptyMap(), false, 0, 0.0, ""},
        {"array",
         []
         {
             VXSD a;
             a.append(1);
             return a;
         }(),
         true, 0, 0.0, ""},
        {"empty array", VXSD::emptyArray(), false, 0, 0.0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.asBoolean(), c.asBoolean);
        EXPECT_EQ(c.value.asInteger(), c.asInteger);
        EXPECT_EQ(c.value.asReal(), c.asReal);
        EXPECT_EQ(c.value.asString(), c.asString);
        if (c.value.type() != VXSD::TypeString)
        {
            EXPECT_TRUE(c.value.asStringRef().empty());
        }
        if (c.value.type() != VXSD::TypeBinary)
        {
            EXPECT_TRUE(c.value.asBinary().empty());
        }
        // Numbers never become identifiers, dates or URIs.
        if (c.value.type() != VXSD::TypeUUID && c.value.type() != VXSD::TypeString)
        {
            EXPECT_TRUE(c.value.asUUID().isNull());
        }
        if (c.value.type() != VXSD::TypeDate && c.value.type() != VXSD::TypeString)
        {
            EXPECT_EQ(c.value.asDate().secondsSinceEpoch(), 0.0);
        }
        if (c.value.type() != VXSD::TypeURI && c.value.type() != VXSD::TypeString)
        {
            EXPECT_EQ(c.value.asURI().asString(), "");
        }
    }

    VXSD notANumber(nan);
    EXPECT_FALSE(notANumber.asBoolean());
    EXPECT_EQ(notANumber.asInteger(), 0);
}

TEST(VXSDTest, TextReadsIntoIdentifiersDatesAndUris)
{
    EXPECT_EQ(VXSD("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a").asUUID(), kId);
    EXPECT_TRUE(VXSD("not an id").asUUID().isNull());
    EXPECT_TRUE(VXSD("").asUUID().isNull());
    EXPECT_EQ(VXSD("1970-01-02T00:00:00Z").asDate().secondsSinceEpoch(), 86400.0);
    EXPECT_EQ(VXSD("http://h/p?q").asURI().asString(), "http://h/p?q");
    EXPECT_EQ(VXSD(kId).asUUID(), kId);
    EXPECT_EQ(VXSD(VXDate(12.5)).asDate().secondsSinceEpoch(), 12.5);
    EXPECT_EQ(VXSD(bytes("abc")).asBinary(), bytes("abc"));
}

TEST(VXSDTest, ReferencesAndSizes)
{
    VXSD five(5);
    EXPECT_EQ(five.asStringRef(), "");
    EXPECT_EQ(five.asString(), "5");
    VXSD text("abc");
    EXPECT_TRUE(text.asBinary().empty());
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(VXSD(true).size(), 0u);
    EXPECT_EQ(VXSD(std::string("a\0b", 3)).size(), 3u);
}

TEST(VXSDTest, StringToRealRule)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1.5", 1.5},  {"  -2", -2.0}, {"\t3e2", 300.0}, {"", 0.0},    {"abc", 0.0},   {"1.5x", 0.0},
        {"1.5 ", 0.0}, {"+4", 4.0},    {".5", 0.5},      {"--1", 0.0}, {"1e-2", 0.01},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vxsd_string_to_real(c.text), c.expected) << "text: '" << c.text << "'";
    }
    // The view is read in place: bytes past its end are not looked at.
    const char buffer[] = "12345";
    EXPECT_EQ(vxsd_string_to_real(std::string_view(buffer, 2)), 12.0);
}

TEST(VXSDTest, CopyThenChangeLeavesOriginal)
{
    VXSD a(1);
    VXSD b = a;
    b.assign(2);
    EXPECT_EQ(a.asInteger(), 1);
    EXPECT_EQ(b.asInteger(), 2);

    // a no longer shares: a change in place must not reach b.
    a.assign(3);
    EXPECT_EQ(a.asInteger(), 3);
    EXPECT_EQ(b.asInteger(), 2);

    VXSD s("x");
    VXSD t = s;
    t.assign(std::string("y"));
    EXPECT_EQ(s.asString(), "x");

    // Another kind replaces the datum; the sharer keeps the old one.
    VXSD u = s;
    u.assign(1.5);
    EXPECT_EQ(s.asString(), "x");
    EXPECT_EQ(u.type(), VXSD::TypeReal);
}

TEST(VXSDTest, UnsharedAssignChangesInPlace)
{
    VXSD text("first");
    const std::string* held = &text.asStringRef();
    text.assign("second");
    EXPECT_EQ(&text.asStringRef(), held);
    EXPECT_EQ(*held, "second");

    VXSD::Binary data = bytes("0123456789");
    VXSD blob(std::move(data));
    const VXSD::Binary* heldBytes = &blob.asBinary();
    blob.assign(bytes("x"));
    EXPECT_EQ(&blob.asBinary(), heldBytes);
}

TEST(VXSDTest, MoveFormsTakeContents)
{
    std::string text(100, 'q');
    VXSD value(std::move(text));
    EXPECT_EQ(value.size(), 100u);

    VXSD::Binary data(50, 7);
    const unsigned char* storage = data.data();
    VXSD blob(std::move(data));
    EXPECT_EQ(blob.asBinary().data(), storage);

    VXSD moved(std::move(value));
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_EQ(value.type(), VXSD::TypeUndefined);

    VXSD target(5);
    target = std::move(moved);
    EXPECT_EQ(target.size(), 100u);
    EXPECT_EQ(moved.type(), VXSD::TypeUndefined);
}

TEST(VXSDTest, SelfAssignmentKeepsValue)
{
    VXSD value("keep");
    VXSD& same = value;
    value = same;
    EXPECT_EQ(value.asString(), "keep");
    value = std::move(same);
    EXPECT_EQ(value.asString(), "keep");
    value.assign(value.asStringRef());
    EXPECT_EQ(value.asString(), "keep");

    VXSD map;
    map["a"] = 1;
    VXSD& alias = map;
    map = alias;
    EXPECT_EQ(map["a"].asInteger(), 1);
}

TEST(VXSDTest, ClearMakesUndefined)
{
    VXSD value("x");
    VXSD copy = value;
    value.clear();
    EXPECT_EQ(value.type(), VXSD::TypeUndefined);
    EXPECT_EQ(copy.asString(), "x");
}

// --- maps ---

TEST(VXSDMapTest, WritableAccessReplacesOtherKinds)
{
    VXSD value(5);
    value["a"];
    EXPECT_EQ(value.type(), VXSD::TypeMap);
    EXPECT_EQ(value.size(), 1u);
    EXPECT_TRUE(value.has("a"));
    EXPECT_EQ(value["a"].type(), VXSD::TypeUndefined);

    VXSD erased(5);
    erased.erase(std::string("x"));
    EXPECT_EQ(erased.type(), VXSD::TypeMap);
    EXPECT_EQ(erased.size(), 0u);
}

TEST(VXSDMapTest, ReadsOfOtherKindsAreUndefined)
{
    VXSD array;
    array.append(1);
    const VXSD& readOnly = array;
    EXPECT_FALSE(readOnly.has("a"));
    EXPECT_EQ(readOnly.get("a").type(), VXSD::TypeUndefined);
    EXPECT_EQ(&readOnly["a"], &VXSD::sharedUndefined());
    EXPECT_EQ(readOnly.beginMap(), readOnly.endMap());
    EXPECT_EQ(array.type(), VXSD::TypeArray);

    VXSD map;
    map["k"] = 1;
    const VXSD& constMap = map;
    EXPECT_EQ(&constMap["missing"], &VXSD::sharedUndefined());
    EXPECT_EQ(constMap.size(), 1u);
}

TEST(VXSDMapTest, KeysInByteOrder)
{
    VXSD map;
    for (const char* key : {"b", "ab", "a", "B", "\xc3\xa9"})
    {
        map[key] = 1;
    }
    map[std::string("a\0z", 3)] = 2;
    const std::vector<std::string> expected = {"B", "a", std::string("a\0z", 3), "ab", "b", "\xc3\xa9"};
    EXPECT_EQ(mapKeys(map), expected);
    EXPECT_EQ(map[std::string_view("a\0z", 3)].asInteger(), 2);
}

TEST(VXSDMapTest, InsertNeverReplaces)
{
    VXSD map;
    map["k"] = 1;
    VXSD& chained = map.insert("k", VXSD(2)).insert("n", VXSD(3));
    EXPECT_EQ(&chained, &map);
    EXPECT_EQ(map["k"].asInteger(), 1);
    EXPECT_EQ(map["n"].asInteger(), 3);

    // A moved value is taken even when the key is present.
    VXSD given("content");
    map.insert("k", std::move(given));
    EXPECT_EQ(given.type(), VXSD::TypeUndefined);
    EXPECT_EQ(map["k"].asInteger(), 1);

    VXSD kept("kept");
    map.insert("k", kept);
    EXPECT_EQ(kept.asString(), "kept");
}

TEST(VXSDMapTest, EmplaceForms)
{
    VXSD map;
    std::string key = "k";
    VXSD value(1);
    map.emplace(std::move(key), std::move(value));
    EXPECT_EQ(map["k"].asInteger(), 1);

    // A moved key string and value are left alone when the key is present.
    std::string again = "k";
    VXSD second(2);
    map.emplace(std::move(again), std::move(second));
    EXPECT_EQ(again, "k");
    EXPECT_EQ(second.asInteger(), 2);
    EXPECT_EQ(map["k"].asInteger(), 1);

    const VXSD third(3);
    map.emplace("m", third);
    std::string lvalueKey = "n";
    map.emplace(lvalueKey, VXSD(4));
    EXPECT_EQ(map["m"].asInteger(), 3);
    EXPECT_EQ(map["n"].asInteger(), 4);
    EXPECT_EQ(lvalueKey, "n");
}

TEST(VXSDMapTest, MovedKeyMovesIntoEntry)
{
    VXSD map;
    std::string key(40, 'k');
    map[std::move(key)] = 1;
    EXPECT_TRUE(map.has(std::string(40, 'k')));
    // A present key leaves the string given untouched.
    std::string present(40, 'k');
    map[std::move(present)] = 2;
    EXPECT_EQ(present, std::string(40, 'k'));
    EXPECT_EQ(map.size(), 1u);
}

TEST(VXSDMapTest, EraseAndKeys)
{
    VXSD map;
    map["b"] = 1;
    map["a"] = 2;
    map.erase(std::string("missing"));
    EXPECT_EQ(map.size(), 2u);
    const VXSD keys = map.keys();
    ASSERT_EQ(keys.type(), VXSD::TypeArray);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].asString(), "a");
    EXPECT_EQ(keys[1].asString(), "b");
    map.erase(std::string("a"));
    EXPECT_FALSE(map.has("a"));

    EXPECT_EQ(VXSD(3).keys().type(), VXSD::TypeArray);
    EXPECT_EQ(VXSD(3).keys().size(), 0u);
}

TEST(VXSDMapTest, CopyOnWriteAtEveryLevel)
{
    VXSD a;
    a["x"] = 1;
    a["deep"]["inner"]["leaf"] = "old";
    VXSD b = a;

    a["x"] = 2;
    a["deep"]["inner"]["leaf"] = "new";
    EXPECT_EQ(b["x"].asInteger(), 1);
    EXPECT_EQ(b["deep"]["inner"]["leaf"].asString(), "old");
    EXPECT_EQ(a["deep"]["inner"]["leaf"].asString(), "new");

    // Changing the copy leaves the original alone too.
    VXSD c = a;
    c["deep"]["inner"].erase(std::string("leaf"));
    EXPECT_TRUE(a["deep"]["inner"].has("leaf"));

    // Writable iteration of a shared map gives a private copy first.
    VXSD d = a;
    for (auto it = d.beginMap(); it != d.endMap(); ++it)
    {
        it->second = "changed";
    }
    EXPECT_EQ(a["x"].asInteger(), 2);
}

TEST(VXSDMapTest, StoringAValueInsideItselfKeepsOldContent)
{
    VXSD a;
    a["k"] = "v";
    VXSD snapshot = a;
    a["self"] = snapshot;
    EXPECT_EQ(a["self"]["k"].asString(), "v");
    EXPECT_FALSE(a["self"].has("self"));
}

// --- arrays ---

TEST(VXSDArrayTest, IndexRules)
{
    struct Case
    {
        const char* label;
        std::function<void(VXSD&)> change;
        std::vector<int> expected; // -1 stands for an undefined element
    };
    const Case cases[] = {
        {"writable [3] on empty grows to 4", [](VXSD& a) { a[3]; }, {-1, -1, -1, -1}},
        {"writable [2^31] counts as 0", [](VXSD& a) { a[size_t(2147483648u)] = 9; }, {9}},
        {"set 2 of empty", [](VXSD& a) { a.set(2, VXSD(5)); }, {-1, -1, 5}},
        {"set -1 does nothing", [](VXSD& a) { a.set(-1, VXSD(5)); }, {}},
        {"insert at 0 of empty leaves one undefined after", [](VXSD& a) { a.insert(0, VXSD(1)); }, {1, -1}},
        {"insert at 5 of empty", [](VXSD& a) { a.insert(5, VXSD(1)); }, {-1, -1, -1, -1, -1, 1, -1}},
        {"insert at 1 after one",
         [](VXSD& a)
         {
             a.append(VXSD(1));
             a.insert(1, VXSD(2));
         },
         {1, 2, -1}},
        {"insert at 0 before one",
         [](VXSD& a)
         {
             a.append(VXSD(1));
             a.insert(0, VXSD(2));
         },
         {2, 1}},
        {"insert at -1 does nothing", [](VXSD& a) { a.insert(-1, VXSD(2)); }, {}},
        {"erase -1 and 10 do nothing",
         [](VXSD& a)
         {
             a.append(1);
             a.append(2);
             a.append(3);
             a.erase(-1);
             a.erase(10);
         },
         {1, 2, 3}},
        {"erase 0 moves later elements down",
         [](VXSD& a)
         {
             a.append(1);
             a.append(2);
             a.erase(0);
         },
         {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        VXSD array = VXSD::emptyArray();
        c.change(array);
        ASSERT_EQ(array.type(), VXSD::TypeArray);
        ASSERT_EQ(array.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            if (c.expected[i] < 0)
            {
                EXPECT_EQ(array[i].type(), VXSD::TypeUndefined) << "index " << i;
            }
            else
            {
                EXPECT_EQ(array[i].asInteger(), c.expected[i]) << "index " << i;
            }
        }
    }
}

TEST(VXSDArrayTest, OtherKindsBecomeArrays)
{
    VXSD value(5);
    value.set(-1, VXSD(1));
    EXPECT_EQ(value.type(), VXSD::TypeArray);
    EXPECT_EQ(value.size(), 0u);

    VXSD map;
    map["a"] = 1;
    map.append(2);
    EXPECT_EQ(map.type(), VXSD::TypeArray);
    EXPECT_EQ(map.size(), 1u);
}

TEST(VXSDArrayTest, ReadOnlyAccessOutOfRange)
{
    VXSD array;
    array.append(1);
    const VXSD& readOnly = array;
    EXPECT_EQ(readOnly.get(-1).type(), VXSD::TypeUndefined);
    EXPECT_EQ(readOnly.get(1).type(), VXSD::TypeUndefined);
    EXPECT_EQ(readOnly.get(0).asInteger(), 1);
    EXPECT_EQ(&readOnly[5], &VXSD::sharedUndefined());
    EXPECT_EQ(&readOnly[size_t(-1)], &VXSD::sharedUndefined());
    EXPECT_EQ(array.size(), 1u);

    const VXSD map = VXSD().insert("a", 1);
    EXPECT_EQ(&map[0], &VXSD::sharedUndefined());
    EXPECT_EQ(map.beginArray(), map.endArray());
}

TEST(VXSDArrayTest, ElementOfSameArrayStoredSafely)
{
    VXSD array;
    array.append("first");
    for (int i = 0; i < 20; ++i)
    {
        array.append(array[0]);
    }
    array.set(100, array[0]);
    array.insert(200, array[0]);
    EXPECT_EQ(array[20].asString(), "first");
    EXPECT_EQ(array[100].asString(), "first");
    EXPECT_EQ(array[200].asString(), "first");
}

TEST(VXSDArrayTest, AppendReturnsNewLastElement)
{
    VXSD array;
    VXSD& last = array.append(VXSD(1));
    last = 5;
    EXPECT_EQ(array[0].asInteger(), 5);
    const VXSD* appended = &array.append(VXSD());
    EXPECT_EQ(appended, &array[1]);
}

TEST(VXSDArrayTest, CopyOnWrite)
{
    VXSD a;
    a.append(1);
    a[1]["x"] = "old";
    VXSD b = a;
    a[0] = 2;
    a[1]["x"] = "new";
    EXPECT_EQ(b[0].asInteger(), 1);
    EXPECT_EQ(b[1]["x"].asString(), "old");

    VXSD c = a;
    for (auto it = c.beginArray(); it != c.endArray(); ++it)
    {
        *it = 0;
    }
    EXPECT_EQ(a[0].asInteger(), 2);
    c.erase(0);
    EXPECT_EQ(a.size(), 2u);
}

TEST(VXSDArrayTest, EmptyArrayReserves)
{
    VXSD array = VXSD::emptyArray(1000);
    EXPECT_EQ(array.type(), VXSD::TypeArray);
    EXPECT_EQ(array.size(), 0u);
    array.append(1);
    const VXSD* first = &array[0];
    for (int i = 1; i < 1000; ++i)
    {
        array.append(i);
    }
    EXPECT_EQ(&array[0], first);
    EXPECT_THROW(VXSD::emptyArray(std::numeric_limits<size_t>::max()), std::length_error);
}

TEST(VXSDArrayTest, UndefinedElementsShareTheUndefinedValue)
{
    VXSD array;
    array[9];
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(array[i].type(), VXSD::TypeUndefined);
    }
    EXPECT_FALSE(VXSD::sharedUndefined().asBoolean());
}
