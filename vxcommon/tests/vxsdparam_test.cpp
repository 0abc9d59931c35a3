// Tests of parameter blocks read from and written to structured data.
#include "vxsdparam.h"

#include "vxerrorcontrol.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VXInitParam;

namespace
{

VXSD mapOf(std::initializer_list<std::pair<const char*, VXSD>> entries)
{
    VXSD map = VXSD::emptyMap();
    for (const auto& [key, value] : entries)
    {
        map[std::string_view(key)] = value;
    }
    return map;
}

VXSD arrayOf(std::initializer_list<VXSD> elements)
{
    VXSD array = VXSD::emptyArray();
    for (const VXSD& element : elements)
    {
        array.append(element);
    }
    return array;
}

struct Column : Block<Column>
{
    Optional<int32_t> a{"a"};
    Optional<std::string> b{"b"};
};

struct Settings : Block<Settings>
{
    Mandatory<std::string> title{"title"};
    Optional<bool> enabled{"enabled", true};
    Optional<int32_t> count{"count"};
    Optional<uint32_t> mask{"mask"};
    Optional<float> scale{"scale"};
    Optional<double> ratio{"ratio"};
    Optional<VXUUID> id{"id"};
    Optional<VXDate> when{"when"};
    Optional<VXURI> link{"link"};
    Optional<VXSD> value{"value"};
    Optional<Column> single{"single"};
    Repeated<Column> columns{"columns"};
    Discarded legacy{"legacy"};

    Settings() { addSynonym(columns, "column"); }
};

// Parses text leaves only: structured-data parameters fall back to their text form.
class TextOnlyParser : public Parser
{
public:
    TextOnlyParser() : Parser(sRead, sWrite, sInspect)
    {
        static std::once_flag sOnce;
        std::call_once(sOnce,
                       [this]
                       {
                           registerFuncs<std::string>(
                               [](Parser& p, void* v)
                               {
                                   *static_cast<std::string*>(v) = static_cast<TextOnlyParser&>(p).mCurrent;
                                   return true;
                               },
                               [](Parser& p, const void* v, NameStack& s)
                               {
                                   std::string path;
                                   for (const auto& entry : s)
                                   {
                                       path += "/" + entry.first;
                                   }
                                   static_cast<TextOnlyParser&>(p).mWritten.push_back(
                                       path + "=" + *static_cast<const std::string*>(v));
                                   return true;
                               });
                       });
    }
    std::string getCurrentElementName() override { return "text"; }
    std::string getCurrentFileName() override { return std::string(); }

    std::string mCurrent;
    std::vector<std::string> mWritten;
    static inline ReadFuncMap sRead;
    static inline WriteFuncMap sWrite;
    static inline InspectFuncMap sInspect;
};
} // namespace

TEST(VXParamSDParserTest, ElementNameShowsPathWithArrayLevels)
{
    struct Probe : Block<Probe>
    {
        Repeated<Column> columns{"columns"};
    } probe;
    VXParamSDParser parser;
    EXPECT_EQ(parser.getCurrentElementName(), "sd");
    vxtest::LogCapture log;
    parser.readSD(mapOf({{"columns", arrayOf({mapOf({{"width", 3}})})}}), probe);
    EXPECT_TRUE(log.contains("Failed to parse parameter \"sd[columns][][width]\""));
    EXPECT_EQ(probe.columns.size(), 0u);
}

TEST(VXParamSDParserTest, ReadsEveryRegisteredTypeWithConversions)
{
    const VXUUID id("01234567-89ab-cdef-0123-456789abcdef");
    Settings settings;
    VXParamSDParser parser;
    vxtest::LogCapture log;
    parser.readSD(mapOf({{"title", "Main"},
                         {"enabled", false},
                         {"count", "12"}, // converted from text
                         {"mask", -1},
                         {"scale", 0.5},
                         {"ratio", 2},
                         {"id", id.asString()},
                         {"when", VXDate(86400.0)},
                         {"link", "http://example.com/a"},
                         {"legacy", "dropped"}}),
                  settings);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(settings.title(), "Main");
    EXPECT_FALSE(settings.enabled());
    EXPECT_EQ(settings.count(), 12);
    EXPECT_EQ(settings.mask(), 4294967295u);
    EXPECT_FLOAT_EQ(settings.scale(), 0.5f);
    EXPECT_DOUBLE_EQ(settings.ratio(), 2.0);
    EXPECT_EQ(settings.id(), id);
    EXPECT_EQ(settings.when(), VXDate(86400.0));
    EXPECT_EQ(settings.link().asString(), "http://example.com/a");
    EXPECT_TRUE(settings.validateBlock(false));
}

TEST(VXParamSDParserTest, WrongKindsConvertAndUnknownNamesWarn)
{
    Settings settings;
    VXParamSDParser parser;
    vxtest::LogCapture log;
    parser.readSD(mapOf({{"count", mapOf({{"x", 1}})}, {"colour", "red"}, {"title", arrayOf({"a"})}}), settings);
    // A map under a plain value's name addresses a part the value does not have.
    EXPECT_TRUE(log.contains("Failed to parse parameter \"sd[count][x]\""));
    EXPECT_TRUE(log.contains("Failed to parse parameter \"sd[colour]\""));
    EXPECT_FALSE(settings.count.isProvided());
    // A one-level array is an unnamed level, which a plain value does not take either.
    EXPECT_FALSE(settings.title.isProvided());
    EXPECT_FALSE(settings.validateBlock(false));
}

TEST(VXParamSDParserTest, UndefinedLeafSetsZeroOrSatisfiesBlockFlag)
{
    Settings settings;
    VXParamSDParser parser;
    parser.readSD(mapOf({{"count", VXSD()}, {"single", VXSD()}}), settings);
    EXPECT_TRUE(settings.count.isProvided());
    EXPECT_EQ(settings.count(), 0);
    EXPECT_TRUE(settings.single.anyProvided());
    EXPECT_FALSE(settings.single.a.isProvided());
}

TEST(VXParamSDParserTest, EmptyContainersLeaveParamsUntouched)
{
    Settings settings;
    VXParamSDParser parser;
    parser.readSD(mapOf({{"single", VXSD::emptyMap()}, {"columns", VXSD::emptyArray()}}), settings);
    EXPECT_FALSE(settings.single.anyProvided());
    EXPECT_FALSE(settings.columns.isProvided());
    EXPECT_FALSE(settings.isProvided());
}

TEST(VXParamSDParserTest, ArrayOfMapsFillsRepeatedBlocksInOrder)
{
    Settings settings;
    VXParamSDParser parser;
    parser.readSD(mapOf({{"columns", arrayOf({mapOf({{"a", 1}, {"b", "one"}}), mapOf({{"a", 2}})})},
                         {"column", mapOf({{"a", 3}})}}),
                  settings);
    ASSERT_EQ(settings.columns.size(), 3u);
    EXPECT_EQ(settings.columns[0].a(), 3); // "column" comes first in key order
    EXPECT_EQ(settings.columns[1].a(), 1);
    EXPECT_EQ(settings.columns[1].b(), "one");
    EXPECT_EQ(settings.columns[2].a(), 2);
}

TEST(VXParamSDParserTest, WritesRegisteredTypesAsStructuredData)
{
    Settings settings;
    settings.title = "T";
    settings.mask = 4294967295u;
    settings.scale = 0.1f;
    settings.id = VXUUID("01234567-89ab-cdef-0123-456789abcdef");
    settings.when = VXDate(10.0);
    settings.link = VXURI("http://example.com/");
    settings.single.a = 5;
    for (int i = 0; i < 2; ++i)
    {
        auto& column = settings.columns.add();
        column.a = i;
        column.b = "c" + std::to_string(i);
    }
    VXSD out = mapOf({{"kept", "yes"}, {"title", "replaced"}});
    VXParamSDParser parser;
    parser.writeSD(out, settings);

    EXPECT_EQ(out["kept"].asString(), "yes");
    EXPECT_EQ(out["title"].asString(), "T");
    EXPECT_EQ(out["mask"].type(), VXSD::TypeInteger);
    EXPECT_EQ(out["mask"].asInteger(), -1);
    EXPECT_EQ(out["scale"].asReal(), double(0.1f));
    EXPECT_NE(out["scale"].asReal(), 0.1);
    EXPECT_EQ(out["id"].type(), VXSD::TypeUUID);
    EXPECT_EQ(out["when"].type(), VXSD::TypeDate);
    EXPECT_EQ(out["link"].type(), VXSD::TypeURI);
    EXPECT_EQ(out["single"]["a"].asInteger(), 5);
    EXPECT_FALSE(out.has("enabled")); // a default, not given
    EXPECT_FALSE(out.has("column"));  // a synonym
    const VXSD& columns = out["columns"];
    ASSERT_EQ(columns.type(), VXSD::TypeArray);
    ASSERT_EQ(columns.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(columns[i]["a"].asInteger(), int32_t(i));
        EXPECT_EQ(columns[i]["b"].asString(), "c" + std::to_string(i));
    }
}

TEST(VXParamSDParserTest, RoundTripKeepsEveryProvidedValue)
{
    Settings original;
    original.title = "Round";
    original.enabled = false;
    original.count = -7;
    original.mask = 0x80000001u;
    original.ratio = 1.25;
    original.id = VXUUID("11111111-2222-3333-4444-555555555555");
    original.when = VXDate(1234567.0);
    original.link = VXURI("https://example.org/x?y=1");
    original.value = mapOf({{"n", 1}, {"list", arrayOf({true, "s"})}});
    original.single.b = "single";
    original.columns.add().a = 4;

    VXSD written;
    VXParamSDParser writer;
    writer.writeSD(written, original);

    VXSDParamAdapter<Settings> copy(written);
    EXPECT_EQ(copy.title(), "Round");
    EXPECT_FALSE(copy.enabled());
    EXPECT_EQ(copy.count(), -7);
    EXPECT_EQ(copy.mask(), 0x80000001u);
    EXPECT_EQ(copy.ratio(), 1.25);
    EXPECT_EQ(copy.id(), original.id());
    EXPECT_EQ(copy.when(), original.when());
    EXPECT_EQ(copy.link(), original.link());
    EXPECT_EQ(copy.single.b(), "single");
    ASSERT_EQ(copy.columns.size(), 1u);
    EXPECT_EQ(copy.columns[0].a(), 4);
    // A structured-data value given under its name is rebuilt leaf by leaf as text.
    EXPECT_EQ(copy.value()["n"].asString(), "1");
    EXPECT_EQ(copy.value()["list"][1].asString(), "s");
    EXPECT_EQ(copy.value()["list"][0].type(), VXSD::TypeString);
    EXPECT_TRUE(copy.validateBlock(false));

    VXSD again;
    writer.writeSD(again, copy);
    EXPECT_EQ(again["columns"][0]["a"].asInteger(), 4);
    EXPECT_EQ(again["title"].asString(), "Round");
}

TEST(VXParamSDParserTest, StructuredDataParamTakesLeafWhole)
{
    Settings settings;
    VXParamSDParser parser;
    parser.readSD(mapOf({{"value", 42}}), settings);
    EXPECT_EQ(settings.value().type(), VXSD::TypeInteger);
    EXPECT_EQ(settings.value().asInteger(), 42);

    // A parser without a structured-data reader stores text.
    TextOnlyParser text;
    text.mCurrent = "7";
    NameStack stack{{"value", true}};
    Settings other;
    EXPECT_TRUE(other.acceptValue(stack, text, false));
    EXPECT_EQ(other.value().type(), VXSD::TypeString);
    EXPECT_EQ(other.value().asString(), "7");
}

TEST(VXParamSDParserTest, StructuredDataParamWritesWholeOrAsText)
{
    Settings settings;
    settings.value = mapOf({{"a", 1}, {"b", arrayOf({2.5})}});
    VXSD out;
    VXParamSDParser parser;
    parser.writeSD(out, settings);
    EXPECT_EQ(out["value"]["b"][0].asReal(), 2.5);

    TextOnlyParser text;
    NameStack stack;
    settings.serializeBlock(text, stack, defaultPredicateRule(), nullptr);
    EXPECT_EQ(text.mWritten, (std::vector<std::string>{"/value/a=1", "/value/b/=2.5"}));
}

TEST(VXParamSDParserTest, StructuredDataParamIsNotReplacedByMerge)
{
    Settings defaults;
    defaults.value = VXSD("default");
    defaults.count = 3;
    Settings settings;
    settings.fillFrom(defaults);
    EXPECT_EQ(settings.count(), 3);
    EXPECT_EQ(settings.value().type(), VXSD::TypeUndefined);
}

TEST(VXParamSDParserTest, WriteWithoutRootWritesNothing)
{
    VXParamSDParser parser;
    NameStack stack{{"a", true}};
    EXPECT_FALSE(parser.writeValue(int32_t(1), stack));
    VXSD out;
    Column column;
    column.a = 1;
    parser.writeSD(out, column);
    EXPECT_EQ(out["a"].asInteger(), 1);
    EXPECT_FALSE(parser.writeValue(int32_t(2), stack)); // the root is released after each write
}

TEST(VXParamSDParserTest, NodeForPathAppendsOrRevisitsArrayEntries)
{
    VXSD root = mapOf({{"list", "not an array"}});
    NameStack stack{{"list", true}, {"", true}};
    NameStackRange range(stack.begin(), stack.end());
    VXParamSDParser::writeNodeForPath(root, range) = 1;
    EXPECT_FALSE(stack[0].second);
    EXPECT_FALSE(stack[1].second);
    range = NameStackRange(stack.begin(), stack.end());
    VXParamSDParser::writeNodeForPath(root, range) = 2; // entry no longer new: same element
    stack[1].second = true;
    range = NameStackRange(stack.begin(), stack.end());
    VXParamSDParser::writeNodeForPath(root, range) = 3;
    ASSERT_EQ(root["list"].type(), VXSD::TypeArray);
    ASSERT_EQ(root["list"].size(), 2u);
    EXPECT_EQ(root["list"][0].asInteger(), 2);
    EXPECT_EQ(root["list"][1].asInteger(), 3);

    VXSD empty;
    NameStack old{{"", false}};
    NameStackRange oldRange(old.begin(), old.end());
    VXParamSDParser::writeNodeForPath(empty, oldRange) = "first";
    EXPECT_EQ(empty.size(), 1u);
}

TEST(VXParamSDParserTest, SilentReadLogsNothing)
{
    Settings settings;
    VXParamSDParser parser;
    vxtest::LogCapture log;
    parser.readSD(mapOf({{"nope", 1}, {"single", mapOf({{"zzz", 2}})}, {"count", arrayOf({1, 2})}}), settings, true);
    EXPECT_EQ(log.text(), "");
    VXSDParamAdapter<Settings> adapted(mapOf({{"nope", 1}, {"count", 9}}));
    EXPECT_EQ(adapted.count(), 9);
    EXPECT_EQ(log.text(), "");
}

TEST(VXParamSDParserTest, RepeatedPlainAndStructuredValuesRoundTrip)
{
    struct Lists : Block<Lists>
    {
        Repeated<int32_t> numbers{"numbers"};
        Repeated<VXSD> values{"values"};
    };
    Lists lists;
    VXParamSDParser parser;
    parser.readSD(mapOf({{"numbers", arrayOf({3, "4", 5})}, {"values", arrayOf({true, "x", 2.5})}}), lists);
    ASSERT_EQ(lists.numbers.size(), 3u);
    EXPECT_EQ(lists.numbers[1], 4);
    ASSERT_EQ(lists.values.size(), 3u);
    EXPECT_EQ(lists.values[0].getValue().type(), VXSD::TypeBoolean);
    EXPECT_EQ(lists.values[2].getValue().asReal(), 2.5);

    VXSD out;
    parser.writeSD(out, lists);
    ASSERT_EQ(out["numbers"].size(), 3u);
    EXPECT_EQ(out["numbers"][2].asInteger(), 5);
    ASSERT_EQ(out["values"].size(), 3u);
    EXPECT_EQ(out["values"][1].asString(), "x");

    VXSDParamAdapter<Lists> again(out);
    EXPECT_EQ(again.numbers.size(), 3u);
    EXPECT_EQ(again.values.size(), 3u);
}
