// Tests of parameter blocks: the parser base, descriptors, the block walks and the parameter kinds.
#include "vxinitparam.h"

#include "vxerrorcontrol.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <thread>

using namespace VXInitParam;

namespace
{

enum ParserFeature : unsigned
{
    ReadsInt = 1,
    ReadsFlag = 2,
    ReadsPoint = 4,
    Inspects = 8,
};

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// A parser over text leaves, fed one value at a time under a path kept like a file reader keeps it: pushed and
// popped level by level, so that values under the same levels address the same elements. Writes are recorded
// as "path=text" with array levels shown as "[]". Every feature set is its own class with its own tables.
template <unsigned FEATURES>
class TestParser : public Parser
{
public:
    TestParser() : Parser(sRead, sWrite, sInspect)
    {
        static std::once_flag sOnce;
        std::call_once(sOnce, [this] { registerAll(); });
    }

    std::string getCurrentElementName() override
    {
        std::string name;
        for (const auto& entry : mStack)
        {
            name += "[" + entry.first + "]";
        }
        return name;
    }
    std::string getCurrentFileName() override { return "test.txt"; }

    // Reads one leaf (no text: a name without a value) under the current path plus the given names.
    bool read(BaseBlock& block, std::vector<std::string> names, std::optional<std::string> text, bool silent = false)
    {
        for (const std::string& name : names)
        {
            mStack.emplace_back(name, true);
        }
        mCurrent = std::move(text);
        const bool result = block.acceptValue(mStack, *this, silent);
        mStack.resize(mStack.size() - names.size());
        return result;
    }
    void push(const std::string& name) { mStack.emplace_back(name, true); }
    void pop() { mStack.pop_back(); }

    bool write(const BaseBlock& block, PredicateRule rule = defaultPredicateRule(), const BaseBlock* diff = nullptr)
    {
        mWritten.clear();
        NameStack stack;
        return block.serializeBlock(*this, stack, rule, diff);
    }

    static std::string pathOf(const NameStack& stack)
    {
        std::string path;
        for (const auto& entry : stack)
        {
            path += (path.empty() ? "" : ".") + (entry.first.empty() ? std::string("[]") : entry.first);
        }
        return path;
    }

    std::vector<std::string> mWritten;
    std::vector<std::string> mInspected;
    std::optional<std::string> mCurrent;
    NameStack mStack;

    static ReadFuncMap sRead;
    static WriteFuncMap sWrite;
    static InspectFuncMap sInspect;

private:
    static TestParser& self(Parser& parser) { return static_cast<TestParser&>(parser); }
    static bool record(Parser& parser, NameStack& stack, const std::string& text)
    {
        self(parser).mWritten.push_back(pathOf(stack) + "=" + text);
        return true;
    }

    void registerAll()
    {
        registerFuncs<std::string>(
            [](Parser& p, void* v)
            {
                if (!self(p).mCurrent)
                {
                    return false;
                }
                *static_cast<std::string*>(v) = *self(p).mCurrent;
                return true;
            },
            [](Parser& p, const void* v, NameStack& s) { return record(p, s, *static_cast<const std::string*>(v)); });
        registerFuncs<bool>(
            [](Parser& p, void* v)
            {
                if (self(p).mCurrent != "true" && self(p).mCurrent != "false")
                {
                    return false;
                }
                *static_cast<bool*>(v) = *self(p).mCurrent == "true";
                return true;
            },
            [](Parser& p, const void* v, NameStack& s)
            { return record(p, s, *static_cast<const bool*>(v) ? "true" : "false"); });
        if (FEATURES & ReadsInt)
        {
            registerFuncs<int32_t>(
                [](Parser& p, void* v)
                {
                    const auto& text = self(p).mCurrent;
                    if (!text)
                    {
                        return false;
                    }
                    int32_t number = 0;
                    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), number);
                    if (ec != std::errc() || end != text->data() + text->size())
                    {
                        return false;
                    }
                    *static_cast<int32_t*>(v) = number;
                    return true;
                },
                [](Parser& p, const void* v, NameStack& s)
                { return record(p, s, std::to_string(*static_cast<const int32_t*>(v))); });
            // A second registration of the same type keeps the first.
            registerFuncs<int32_t>([](Parser&, void*) { return false; },
                                   [](Parser&, const void*, NameStack&) { return false; });
        }
        if (FEATURES & ReadsFlag)
        {
            registerFuncs<Flag>([](Parser& p, void*) { return !self(p).mCurrent.has_value(); },
                                [](Parser& p, const void*, NameStack& s) { return record(p, s, "<flag>"); });
        }
        if (FEATURES & ReadsPoint)
        {
            registerFuncs<Point>(
                [](Parser& p, void* v)
                {
                    const auto& text = self(p).mCurrent;
                    Point point;
                    if (!text || std::sscanf(text->c_str(), "%d,%d", &point.x, &point.y) != 2)
                    {
                        return false;
                    }
                    *static_cast<Point*>(v) = point;
                    return true;
                },
                [](Parser& p, const void* v, NameStack& s)
                {
                    const Point& point = *static_cast<const Point*>(v);
                    return record(p, s, std::to_string(point.x) + "," + std::to_string(point.y));
                });
        }
        if (FEATURES & Inspects)
        {
            auto describe = [this](const char* type)
            {
                return [this, type](NameStack& s, int32_t minCount, int32_t maxCount,
                                    const std::vector<std::string>* names)
                {
                    std::string line =
                        pathOf(s) + ":" + type + "(" + std::to_string(minCount) + "," + std::to_string(maxCount) + ")";
                    if (names)
                    {
                        for (const std::string& name : *names)
                        {
                            line += " " + name;
                        }
                    }
                    // Tables are class-wide: report to whichever instance is inspecting.
                    sLastInspector->mInspected.push_back(line);
                };
            };
            registerInspectFunc<int32_t>(describe("int"));
            registerInspectFunc<std::string>(describe("string"));
            registerInspectFunc<bool>(describe("bool"));
        }
    }

public:
    static inline TestParser* sLastInspector = nullptr;
};

template <unsigned F>
Parser::ReadFuncMap TestParser<F>::sRead;
template <unsigned F>
Parser::WriteFuncMap TestParser<F>::sWrite;
template <unsigned F>
Parser::InspectFuncMap TestParser<F>::sInspect;

using FullParser = TestParser<ReadsInt | ReadsFlag | ReadsPoint>;
using NoIntParser = TestParser<ReadsFlag>;
using NoFlagParser = TestParser<ReadsInt>;
using InspectingParser = TestParser<ReadsInt | ReadsFlag | Inspects>;
using TextOnlyPointParser = TestParser<ReadsInt | ReadsFlag>;

enum class HAlign
{
    Left,
    Center,
    Right
};
} // namespace

namespace VXInitParam
{
template <>
struct TypeValues<HAlign> : TypeValuesHelper<HAlign, TypeValues<HAlign>>
{
    static void declareNames(NameTable& names)
    {
        names.declare("left", HAlign::Left);
        names.declare("center", HAlign::Center);
        names.declare("centre", HAlign::Right); // replaced below: a later entry of the same name wins
        names.declare("right", HAlign::Right);
        names.declare("centre", HAlign::Center);
    }
};

// A point given whole ("3,4") or by its coordinates.
template <>
class ParamValue<Point> : public CustomParamValue<Point>
{
public:
    explicit ParamValue(const Point& point = Point()) : CustomParamValue<Point>(point) { updateBlockFromValue(false); }

    Optional<int32_t> x{"x"};
    Optional<int32_t> y{"y"};

    void updateValueFromBlock()
    {
        mValue.x = x();
        mValue.y = y();
    }
    void updateBlockFromValue(bool markProvided)
    {
        x.set(mValue.x, markProvided);
        y.set(mValue.y, markProvided);
    }
};
} // namespace VXInitParam

namespace
{
struct Cell : Block<Cell>
{
    Optional<int32_t> width{"width"};
    Optional<std::string> label{"label"};
};

// The row of a list: the shapes a widget block takes.
struct Row : Block<Row>
{
    Optional<bool> enabled{"enabled", true};
    Optional<void*> userData;
    Optional<std::string> value{"value"};
    Optional<std::string> altValue{"alt_value"};
    Discarded name{"name"};
    Discarded type{"type"};
    Discarded length{"length"};
    Repeated<Cell> columns{"columns"};

    Row()
    {
        addSynonym(columns, "column");
        addSynonym(value, "id");
    }
};

struct Mode : ChoiceBlock<Mode>
{
    Alternative<int32_t> count{"count"};
    Alternative<std::string> text{"text"};
    Alternative<Cell> cell{"cell"};
};

struct Widget : Block<Widget>
{
    Mandatory<std::string> name{"name"};
    Optional<int32_t> width{"width", 10};
    Optional<HAlign> halign{"halign", HAlign::Left};
    Optional<Cell> cell{"cell"};
    Optional<Mode> mode{"mode"};
    Optional<Point> origin{"origin"};
    Repeated<int32_t> numbers{"numbers"};
    Repeated<Cell, Between<1, 2>> pair{"pair"};
};

struct Inner : Block<Inner>
{
    Mandatory<int32_t> depth{"depth"};
};
struct Middle : Block<Middle>
{
    Optional<Inner> inner{"inner"};
};
struct Outer : Block<Outer>
{
    Optional<Middle> middle{"middle"};
    Optional<int32_t> plain{"plain"};
};

struct BaseParams : Block<BaseParams>
{
    Optional<int32_t> a{"a"};
    Optional<int32_t> b{"b"};
};
struct DerivedParams : Block<DerivedParams, BaseParams>
{
    Optional<int32_t> c{"c"};
    Optional<int32_t> again{"a"}; // replaces the base's "a" by name; both stay parameters
};

// A block that holds unnamed blocks of its own type: input that nothing takes could be handed down forever.
struct Tree : Block<Tree>
{
    Optional<int32_t> leaf{"leaf"};
    Repeated<Tree> children;
};

struct EmptySynonym : Block<EmptySynonym>
{
    Optional<std::string> text{"text"};
    Optional<int32_t> number{"number"};
    EmptySynonym() { addSynonym(text, ""); }
};

std::vector<std::string> namesOf(const BlockDescriptor& descriptor)
{
    std::vector<std::string> names;
    for (const auto& entry : descriptor.mNamedParams)
    {
        names.push_back(entry.first);
    }
    return names;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Parser base

TEST(VXInitParamParserTest, DispatchesOnlyRegisteredTypes)
{
    NoIntParser parser;
    parser.mCurrent = "12";
    int32_t number = 7;
    EXPECT_FALSE(parser.readValue(number));
    EXPECT_EQ(number, 7);
    double real = 1.5;
    EXPECT_FALSE(parser.readValue(real));
    NameStack stack{{"x", true}};
    EXPECT_FALSE(parser.writeValue(real, stack));
    EXPECT_TRUE(parser.mWritten.empty());

    FullParser full;
    full.mCurrent = "12";
    EXPECT_TRUE(full.readValue(number));
    EXPECT_EQ(number, 12); // the first registration of a type is kept
}

TEST(VXInitParamParserTest, EnumerationReadsThroughIntegerReader)
{
    FullParser parser;
    parser.mCurrent = "2";
    HAlign align = HAlign::Left;
    EXPECT_TRUE(parser.readValue(align));
    EXPECT_EQ(align, HAlign::Right);

    parser.mCurrent = "two";
    EXPECT_FALSE(parser.readValue(align));
    EXPECT_EQ(align, HAlign::Right);

    NoIntParser noInt;
    noInt.mCurrent = "1";
    EXPECT_FALSE(noInt.readValue(align));
}

TEST(VXInitParamParserTest, InspectWithoutEntryReportsFalse)
{
    FullParser parser;
    NameStack stack;
    EXPECT_FALSE(parser.inspectValue<int32_t>(stack, 0, 1, nullptr));
}

TEST(VXInitParamParserTest, SilentParserReportsNothing)
{
    vxtest::LogCapture log;
    FullParser parser;
    parser.setParseSilently(true);
    parser.parserWarning("quiet warning");
    parser.parserError("quiet error"); // would end the program if it logged
    EXPECT_FALSE(log.contains("quiet"));

    parser.setParseSilently(false);
    parser.parserWarning("loud warning");
    EXPECT_TRUE(log.contains("loud warning"));
}

TEST(VXInitParamParserTest, ParserErrorEndsProgram)
{
    EXPECT_DEATH(
        {
            FullParser parser;
            parser.parserError("broken definition");
        },
        "broken definition");
}

TEST(VXInitParamParserTest, SecondParserAddsNothingToTables)
{
    FullParser first;
    const size_t reads = FullParser::sRead.size();
    const size_t writes = FullParser::sWrite.size();
    FullParser second;
    EXPECT_EQ(FullParser::sRead.size(), reads);
    EXPECT_EQ(FullParser::sWrite.size(), writes);
    EXPECT_EQ(reads, 5u); // string, bool, int, flag, point
}

// ---------------------------------------------------------------------------------------------------------------
// Descriptors

TEST(VXInitParamBlockTest, DescriptorIsBuiltOnceAndClosed)
{
    Row row;
    const BlockDescriptor& descriptor = Row::getBlockDescriptor();
    EXPECT_EQ(descriptor.mState, BlockDescriptor::Initialized);
    const size_t count = descriptor.mAllParams.size();
    Row again;
    Row third;
    EXPECT_EQ(descriptor.mAllParams.size(), count);
    EXPECT_EQ(&row.descriptorOfType(), &descriptor);
    EXPECT_EQ(descriptor.mMaxParamOffset, sizeof(Row));
}

TEST(VXInitParamBlockTest, RowDescriptorHoldsNamesSynonymsAndUnnamedParams)
{
    Row row;
    const BlockDescriptor& descriptor = Row::getBlockDescriptor();
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"enabled", "value", "alt_value", "name", "type", "length",
                                                             "columns", "column", "id"}));
    ASSERT_EQ(descriptor.mUnnamedParams.size(), 1u);
    EXPECT_EQ(descriptor.mUnnamedParams[0]->mHandle, row.paramHandle(&row.userData));
    ASSERT_EQ(descriptor.mValidationList.size(), 1u);
    EXPECT_EQ(descriptor.mValidationList[0].first, row.paramHandle(&row.columns));
    ASSERT_EQ(descriptor.mAllParams.size(), 8u);
    EXPECT_EQ(descriptor.mAllParams[0]->mHandle, row.paramHandle(&row.enabled));
    EXPECT_EQ(descriptor.mAllParams[7]->mHandle, row.paramHandle(&row.columns));
    EXPECT_EQ(*descriptor.mNamedParams.find("column"), *descriptor.mNamedParams.find("columns"));
    EXPECT_EQ(*descriptor.mNamedParams.find("id"), *descriptor.mNamedParams.find("value"));
    // A discarded name has nothing to merge, write or inspect.
    const ParamDescriptor& discarded = **descriptor.mNamedParams.find("type");
    EXPECT_TRUE(discarded.mDeserializeFunc);
    EXPECT_FALSE(discarded.mMergeFunc || discarded.mSerializeFunc || discarded.mInspectFunc);
    EXPECT_EQ(discarded.mMaxCount, 2147483647);
}

TEST(VXInitParamBlockTest, DerivedTypeListsBaseParamsFirstAndLaterNameWins)
{
    DerivedParams derived;
    const BlockDescriptor& descriptor = DerivedParams::getBlockDescriptor();
    ASSERT_EQ(descriptor.mAllParams.size(), 4u);
    EXPECT_EQ(descriptor.mAllParams[0]->mHandle, derived.paramHandle(&derived.a));
    EXPECT_EQ(descriptor.mAllParams[1]->mHandle, derived.paramHandle(&derived.b));
    EXPECT_EQ(descriptor.mAllParams[2]->mHandle, derived.paramHandle(&derived.c));
    EXPECT_EQ((*descriptor.mNamedParams.find("a"))->mHandle, derived.paramHandle(&derived.again));
    EXPECT_EQ(BaseParams::getBlockDescriptor().mAllParams.size(), 2u);

    FullParser parser;
    EXPECT_TRUE(parser.read(derived, {"a"}, "5"));
    EXPECT_EQ(derived.again(), 5);
    EXPECT_FALSE(derived.a.isProvided());
    EXPECT_TRUE(parser.read(derived, {"b"}, "6"));
    EXPECT_EQ(derived.b(), 6);
}

namespace
{
struct ParentParams : Block<ParentParams>
{
    Optional<int32_t> a{"a"};
};
// Derives from the parent type directly instead of through Block<Self, ParentParams>.
struct MisderivedParams : ParentParams
{
    Optional<int32_t> extra{"extra"};
};
} // namespace

TEST(VXInitParamBlockDeathTest, ParamOfMisderivedBlockIsFatal)
{
    EXPECT_DEATH({ MisderivedParams params; }, "make sure to derive from");
}

TEST(VXInitParamBlockTest, ConcurrentFirstConstructionsShareOneDescriptor)
{
    struct Concurrent : Block<Concurrent>
    {
        Optional<int32_t> a{"a"};
        Optional<std::string> b{"b"};
        Repeated<Cell> c{"c"};
        Concurrent() { addSynonym(a, "alpha"); }
    };
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back(
            [&]
            {
                while (!go)
                {
                }
                for (int n = 0; n < 50; ++n)
                {
                    Concurrent block;
                    block.a = n;
                    if (block.paramHandle(&block.a) != Concurrent::getBlockDescriptor().mAllParams[0]->mHandle ||
                        !block.isProvided())
                    {
                        ++wrong;
                    }
                }
            });
    }
    go = true;
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Concurrent::getBlockDescriptor().mAllParams.size(), 3u);
    EXPECT_EQ(Concurrent::getBlockDescriptor().mNamedParams.size(), 4u);
}

// ---------------------------------------------------------------------------------------------------------------
// Reading

TEST(VXInitParamBlockTest, SynonymReadsAndWritesTheSameParam)
{
    Row row;
    FullParser parser;
    EXPECT_TRUE(parser.read(row, {"id"}, "row-7"));
    EXPECT_EQ(row.value(), "row-7");
    parser.push("column");
    EXPECT_TRUE(parser.read(row, {"width"}, "30"));
    parser.pop();
    ASSERT_EQ(row.columns.size(), 1u);
    EXPECT_EQ(row.columns[0].width(), 30);

    parser.write(row);
    // Written once, under the first name, so that reading it back does not double the columns.
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"value=row-7", "columns.[].width=30"}));
}

TEST(VXInitParamBlockTest, EmptySynonymMakesParamUnnamedToo)
{
    EmptySynonym block;
    FullParser parser;
    EXPECT_FALSE(parser.read(block, {"unknown"}, "lost", true)); // plain unnamed values take no names
    EXPECT_FALSE(block.text.isProvided());
    EXPECT_TRUE(parser.read(block, {}, "direct"));
    EXPECT_EQ(block.text(), "direct");
    EXPECT_TRUE(parser.read(block, {"text"}, "named"));
    EXPECT_EQ(block.text(), "named");

    parser.write(block);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"=named"}));
}

TEST(VXInitParamBlockTest, FailedNamedReadDoesNotFallBackToUnnamed)
{
    EmptySynonym block;
    FullParser parser;
    vxtest::LogCapture log;
    EXPECT_FALSE(parser.read(block, {"number"}, "not a number"));
    EXPECT_FALSE(block.text.isProvided());
    EXPECT_FALSE(block.number.isProvided());
    EXPECT_TRUE(log.contains("Failed to parse parameter \"[number]\""));
}

TEST(VXInitParamBlockTest, ValueAtBlockItselfAsksForFlag)
{
    Cell cell;
    FullParser withFlag;
    EXPECT_TRUE(withFlag.read(cell, {}, std::nullopt));
    EXPECT_FALSE(withFlag.read(cell, {}, "text", true));
    NoFlagParser withoutFlag;
    EXPECT_FALSE(withoutFlag.read(cell, {}, std::nullopt, true));
}

TEST(VXInitParamBlockTest, UnknownNameIsRefusedWithWarningUnlessSilent)
{
    Cell cell;
    FullParser parser;
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(parser.read(cell, {"colour"}, "red"));
        EXPECT_TRUE(log.contains("Failed to parse parameter \"[colour]\""));
    }
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(parser.read(cell, {"colour"}, "red", true));
        parser.setParseSilently(true);
        EXPECT_FALSE(parser.read(cell, {"colour"}, "red"));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_FALSE(cell.isProvided());
}

TEST(VXInitParamBlockTest, SelfNestingUnnamedBlocksRefuseUnknownInputWithoutRunningAway)
{
    Tree tree;
    FullParser parser;
    EXPECT_FALSE(parser.read(tree, {"nothing", "here"}, "1", true));
    EXPECT_EQ(tree.children.size(), 0u);
    EXPECT_TRUE(parser.read(tree, {"leaf"}, "1"));
    EXPECT_EQ(tree.leaf(), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Writing, predicates

TEST(VXInitParamPredicateTest, ArithmeticFollowsTruthTable)
{
    PredicateValue value;
    EXPECT_EQ(value.bits(), 0xFFFFFFFFu);
    value.set(PredicateHasDefault, true);
    EXPECT_EQ(value.bits(), 0xFF00FF00u);
    value.set(PredicateValid, true);
    EXPECT_EQ(value.bits(), 0xF000F000u);
    PredicateValue notProvided = value;
    value.set(PredicateProvided, true);
    EXPECT_EQ(value.bits(), 0xA000A000u);
    value.set(PredicateEmpty, false);
    EXPECT_EQ(value.bits(), 0x0000A000u);
    EXPECT_TRUE(defaultPredicateRule().check(value));

    notProvided.set(PredicateProvided, false);
    notProvided.set(PredicateEmpty, false);
    EXPECT_EQ(notProvided.bits(), 0x00005000u);
    EXPECT_FALSE(defaultPredicateRule().check(notProvided));

    EXPECT_EQ((PredicateRule::is(PredicateProvided) && PredicateRule::isNot(PredicateEmpty)).bits(),
              defaultPredicateRule().bits());
}

TEST(VXInitParamBlockTest, UnprovidedBlockWritesNothing)
{
    Cell cell;
    cell.width.set(5, false); // given, but not by a user
    FullParser parser;
    EXPECT_FALSE(parser.write(cell));
    EXPECT_TRUE(parser.mWritten.empty());

    Outer outer;
    outer.middle.inner.depth.set(3, false);
    EXPECT_FALSE(parser.write(outer));
}

TEST(VXInitParamBlockTest, RuleAcceptingEmptyWritesFlagForBlockWithNothingWritten)
{
    Cell cell;
    FullParser parser;
    EXPECT_TRUE(parser.write(cell, PredicateRule()));
    // Every parameter is written under a rule that accepts everything; nothing is left for a flag.
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"width=0", "label="}));

    struct Bare : Block<Bare>
    {
        Discarded old{"old"};
    } bare;
    EXPECT_TRUE(parser.write(bare, PredicateRule()));
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"=<flag>"}));
    EXPECT_FALSE(parser.write(bare, PredicateRule::isNot(PredicateEmpty)));
}

TEST(VXInitParamBlockTest, WritesProvidedValuesInDeclarationOrder)
{
    Widget widget;
    widget.name = "ok";
    widget.cell.width = 4;
    widget.mode.count = 3;
    widget.numbers.add(1);
    widget.numbers.add(2);
    widget.origin.set(Point{3, 4});
    FullParser parser;
    EXPECT_TRUE(parser.write(widget));
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"name=ok", "cell.width=4", "mode.count=3", "origin=3,4",
                                                         "numbers.[]=1", "numbers.[]=2"}));
}

// ---------------------------------------------------------------------------------------------------------------
// Validation

TEST(VXInitParamBlockTest, MandatoryDecidesValidationAndResultIsCached)
{
    Widget widget;
    widget.pair.add().width = 1;
    vxtest::LogCapture log;
    EXPECT_FALSE(widget.validateBlock());
    EXPECT_TRUE(log.contains("Invalid param \"name\""));
    EXPECT_FALSE(widget.isValidated());

    widget.name = "w";
    EXPECT_TRUE(widget.validateBlock());
    EXPECT_TRUE(widget.isValidated());

    // Validated once, the block does not run the checks again until a user changes it: an element changed
    // behind its back stays unvalidated.
    widget.pair[0].width.set(2, true);
    EXPECT_FALSE(widget.pair[0].isValidated());
    EXPECT_TRUE(widget.validateBlock());
    EXPECT_FALSE(widget.pair[0].isValidated());

    widget.width = 3;
    EXPECT_FALSE(widget.isValidated());
    EXPECT_TRUE(widget.validateBlock());
    EXPECT_TRUE(widget.pair[0].isValidated());
}

TEST(VXInitParamBlockTest, QuietValidationLogsNothing)
{
    Widget widget;
    vxtest::LogCapture log;
    EXPECT_FALSE(widget.validateBlock(false));
    EXPECT_EQ(log.text(), "");
}

TEST(VXInitParamBlockTest, RepeatedCountRangesValidate)
{
    struct Case
    {
        size_t elements;
        bool valid;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}})
    {
        Widget widget;
        widget.name = "w";
        for (size_t i = 0; i < c.elements; ++i)
        {
            widget.pair.add();
        }
        EXPECT_EQ(widget.validateBlock(false), c.valid) << c.elements << " elements";
    }
}

TEST(VXInitParamBlockTest, MandatoryBlockValueNeedsValidBlock)
{
    struct Holder : Block<Holder>
    {
        Mandatory<Inner> inner{"inner"};
    } holder;
    EXPECT_FALSE(holder.validateBlock(false));
    FullParser parser;
    EXPECT_FALSE(parser.read(holder, {"inner", "depth"}, "deep", true));
    EXPECT_FALSE(holder.validateBlock(false));
    EXPECT_TRUE(parser.read(holder, {"inner", "depth"}, "2"));
    EXPECT_TRUE(holder.validateBlock(false));
}

// ---------------------------------------------------------------------------------------------------------------
// Typed parameters

TEST(VXInitParamTypedTest, UnreadableValueLeavesParamAtDefault)
{
    Widget widget;
    NoIntParser parser;
    EXPECT_FALSE(parser.read(widget, {"width"}, "12", true));
    EXPECT_EQ(widget.width(), 10);
    EXPECT_FALSE(widget.width.isProvided());
    EXPECT_FALSE(widget.isProvided());
}

TEST(VXInitParamTypedTest, DeclaredNamesReadAndWriteBack)
{
    struct Case
    {
        std::string text;
        bool read;
        HAlign value;
        std::string valueName;
    };
    const Case cases[] = {
        {"right", true, HAlign::Right, "right"},
        {"centre", true, HAlign::Center, "centre"},
        {"2", true, HAlign::Right, ""}, // not a declared name: read as the type itself
        {"middle", false, HAlign::Left, ""},
    };
    for (const Case& c : cases)
    {
        Widget widget;
        FullParser parser;
        EXPECT_EQ(parser.read(widget, {"halign"}, c.text, true), c.read) << c.text;
        EXPECT_EQ(widget.halign(), c.value) << c.text;
        EXPECT_EQ(widget.halign.getValueName(), c.valueName) << c.text;
    }

    Widget widget;
    FullParser parser;
    parser.read(widget, {"halign"}, "right");
    parser.write(widget);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"halign=right"}));

    // Set directly, the value is written by its first declared name.
    widget.halign = HAlign::Center;
    EXPECT_EQ(widget.halign.getValueName(), "");
    parser.write(widget);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"halign=center"}));

    InspectingParser inspector;
    InspectingParser::sLastInspector = &inspector;
    Widget plain;
    plain.inspectBlock(inspector);
    EXPECT_NE(std::find(inspector.mInspected.begin(), inspector.mInspected.end(),
                        "halign:string(0,1) left center centre right"),
              inspector.mInspected.end());
}

TEST(VXInitParamTypedTest, EnumWithoutNamesRoundTripsAsInteger)
{
    enum class Level
    {
        Low,
        High
    };
    struct Levels : Block<Levels>
    {
        Optional<Level> level{"level"};
    } levels;
    FullParser parser;
    EXPECT_TRUE(parser.read(levels, {"level"}, "1"));
    EXPECT_EQ(levels.level(), Level::High);
    parser.write(levels);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"level=1"}));
}

TEST(VXInitParamTypedTest, MergeTakesValueAndDropsValueName)
{
    Widget source;
    FullParser parser;
    parser.read(source, {"halign"}, "right");
    Widget destination;
    EXPECT_TRUE(destination.fillFrom(source));
    EXPECT_EQ(destination.halign(), HAlign::Right);
    EXPECT_EQ(destination.halign.getValueName(), "");
    EXPECT_TRUE(destination.halign.isProvided());
    EXPECT_TRUE(destination.isProvided());
}

TEST(VXInitParamTypedTest, WritingAgainstDiffSkipsDefaults)
{
    Widget defaults;
    defaults.width = 10;
    FullParser parser;
    parser.read(defaults, {"halign"}, "right");

    Widget widget;
    widget.width = 10;
    parser.read(widget, {"halign"}, "right");
    parser.write(widget, defaultPredicateRule(), &defaults);
    EXPECT_TRUE(parser.mWritten.empty());

    widget.width = 11;
    parser.read(widget, {"halign"}, "left");
    parser.write(widget, defaultPredicateRule(), &defaults);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"width=11", "halign=left"}));

    // A rule that refuses values equal to their default refuses a value equal to the diff's.
    widget.width = 10;
    parser.write(widget, defaultPredicateRule() && PredicateRule::isNot(PredicateHasDefault), &defaults);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"halign=left"}));
}

TEST(VXInitParamTypedTest, FillKeepsProvidedValuesAndOverwriteReplacesThem)
{
    Widget defaults;
    defaults.name = "default";
    defaults.width = 20;
    defaults.cell.label = "from defaults";

    Widget widget;
    widget.name = "mine";
    widget.cell.width = 5;
    EXPECT_TRUE(widget.fillFrom(defaults));
    EXPECT_EQ(widget.name(), "mine");
    EXPECT_EQ(widget.width(), 20);
    EXPECT_EQ(widget.cell.width(), 5);
    EXPECT_EQ(widget.cell.label(), "from defaults");
    EXPECT_FALSE(widget.fillFrom(defaults)); // nothing left to take

    EXPECT_TRUE(widget.overwriteFrom(defaults));
    EXPECT_EQ(widget.name(), "default");
    EXPECT_EQ(widget.cell.width(), 5); // not provided in the source

    Widget empty;
    EXPECT_FALSE(widget.fillFrom(empty));
    EXPECT_FALSE(widget.overwriteFrom(empty));
}

TEST(VXInitParamTypedTest, RepeatedBlocksGroupValuesByArrayEntry)
{
    Row row;
    FullParser parser;
    parser.push("columns");
    for (int element = 0; element < 3; ++element)
    {
        parser.push("");
        EXPECT_TRUE(parser.read(row, {"width"}, std::to_string(element)));
        EXPECT_TRUE(parser.read(row, {"label"}, "c" + std::to_string(element))); // entry no longer new
        parser.pop();
    }
    parser.pop();
    ASSERT_EQ(row.columns.size(), 3u);
    for (int element = 0; element < 3; ++element)
    {
        EXPECT_EQ(row.columns[element].width(), element);
        EXPECT_EQ(row.columns[element].label(), "c" + std::to_string(element));
    }
    EXPECT_TRUE(row.columns.isProvided());

    // A new name starts a new element; a failed read leaves no element behind.
    EXPECT_TRUE(parser.read(row, {"column", "width"}, "9"));
    EXPECT_FALSE(parser.read(row, {"column", "width"}, "x", true));
    ASSERT_EQ(row.columns.size(), 4u);
    EXPECT_EQ(row.columns[3].width(), 9);
}

TEST(VXInitParamTypedTest, RepeatedPlainValuesAppendEachValue)
{
    Widget widget;
    FullParser parser;
    EXPECT_TRUE(parser.read(widget, {"numbers", ""}, "1"));
    EXPECT_TRUE(parser.read(widget, {"numbers"}, "2"));
    EXPECT_FALSE(parser.read(widget, {"numbers", "x"}, "3", true));
    EXPECT_FALSE(parser.read(widget, {"numbers", ""}, "three", true));
    ASSERT_EQ(widget.numbers.size(), 2u);
    EXPECT_EQ(widget.numbers[0], 1);
    EXPECT_EQ(widget.numbers[1], 2);
}

TEST(VXInitParamTypedTest, RepeatedMergeOrderDependsOnOverwrite)
{
    auto numbersOf = [](const Widget& w)
    {
        std::vector<int32_t> out;
        for (const auto& v : w.numbers.values())
        {
            out.push_back(v.getValue());
        }
        return out;
    };
    Widget source;
    source.numbers.add(1);
    source.numbers.add(2);
    Widget filled;
    filled.numbers.add(9);
    EXPECT_TRUE(filled.fillFrom(source));
    EXPECT_EQ(numbersOf(filled), (std::vector<int32_t>{1, 2, 9}));
    Widget overwritten;
    overwritten.numbers.add(9);
    EXPECT_TRUE(overwritten.overwriteFrom(source));
    EXPECT_EQ(numbersOf(overwritten), (std::vector<int32_t>{9, 1, 2}));

    Row rows;
    Row moreRows;
    moreRows.columns.add().width = 1;
    rows.columns.add().width = 2;
    EXPECT_TRUE(rows.fillFrom(moreRows));
    ASSERT_EQ(rows.columns.size(), 2u);
    EXPECT_EQ(rows.columns[0].width(), 1);

    // An empty source changes nothing, and says so.
    Row target;
    Row emptySource;
    EXPECT_FALSE(target.fillFrom(emptySource));
    EXPECT_FALSE(target.columns.isProvided());
}

TEST(VXInitParamTypedTest, EmptyAnyCountListIsValid)
{
    Row row;
    EXPECT_TRUE(row.validateBlock(false));
    FullParser parser;
    // Written under a rule asking for valid parameters, the empty list counts as valid: it writes its flag.
    row.columns.clear();
    EXPECT_TRUE(parser.write(row, PredicateRule::is(PredicateValid)));
    EXPECT_NE(std::find(parser.mWritten.begin(), parser.mWritten.end(), "columns=<flag>"), parser.mWritten.end());
}

TEST(VXInitParamTypedTest, ChoosingAnAlternativeClearsThePrevious)
{
    Mode mode;
    EXPECT_EQ(mode.getCurrentChoice(), 0u);
    mode.count = 3;
    EXPECT_TRUE(mode.count.isChosen());
    mode.text = "three";
    EXPECT_FALSE(mode.count.isProvided());
    EXPECT_TRUE(mode.text.isProvided());
    EXPECT_TRUE(mode.text.isChosen());

    FullParser parser;
    EXPECT_TRUE(parser.read(mode, {"cell", "width"}, "5"));
    EXPECT_FALSE(mode.text.isProvided());
    EXPECT_TRUE(mode.cell.isChosen());
    parser.write(mode);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"cell.width=5"}));
}

TEST(VXInitParamTypedTest, ChoiceMergeRespectsTheChosenAlternative)
{
    Widget source;
    source.mode.count = 1;
    Widget destination;
    destination.mode.text = "kept";

    EXPECT_FALSE(destination.fillFrom(source));
    EXPECT_EQ(destination.mode.text(), "kept");
    EXPECT_FALSE(destination.mode.count.isProvided());

    EXPECT_TRUE(destination.overwriteFrom(source));
    EXPECT_TRUE(destination.mode.count.isProvided());
    EXPECT_EQ(destination.mode.count(), 1);
    // Only one alternative stays set.
    EXPECT_FALSE(destination.mode.text.isProvided());
    FullParser parser;
    parser.write(destination.mode);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"count=1"}));

    Widget unset;
    EXPECT_TRUE(unset.fillFrom(source));
    EXPECT_EQ(unset.mode.count(), 1);
}

TEST(VXInitParamTypedTest, CustomValueFollowsItsSource)
{
    // Read by its parts, it is recomputed on first access.
    Widget widget;
    TextOnlyPointParser parts;
    EXPECT_TRUE(parts.read(widget, {"origin", "x"}, "3"));
    EXPECT_TRUE(parts.read(widget, {"origin", "y"}, "4"));
    EXPECT_EQ(widget.origin.getValueAge(), ParamValue<Point>::ValueStale);
    EXPECT_EQ(widget.origin(), (Point{3, 4}));
    EXPECT_EQ(widget.origin.getValueAge(), ParamValue<Point>::BlockIsSource);
    parts.write(widget);
    EXPECT_EQ(parts.mWritten, (std::vector<std::string>{"origin.x=3", "origin.y=4"}));

    // Read whole, it is written through a copy of its parts marked as given.
    Widget whole;
    FullParser full;
    EXPECT_TRUE(full.read(whole, {"origin"}, "5,6"));
    EXPECT_EQ(whole.origin(), (Point{5, 6}));
    EXPECT_EQ(whole.origin.getValueAge(), ParamValue<Point>::ValueIsSource);
    EXPECT_FALSE(whole.origin.x.isProvided());
    parts.write(whole);
    EXPECT_EQ(parts.mWritten, (std::vector<std::string>{"origin.x=5", "origin.y=6"}));
    full.write(whole);
    EXPECT_EQ(full.mWritten, (std::vector<std::string>{"origin=5,6"}));

    // Merged: a value that is its own source is copied whole.
    Widget merged;
    EXPECT_TRUE(merged.fillFrom(whole));
    EXPECT_EQ(merged.origin(), (Point{5, 6}));
    // A destination given by parts takes the missing parts only.
    Widget partial;
    parts.read(partial, {"origin", "x"}, "1");
    EXPECT_TRUE(partial.fillFrom(widget));
    EXPECT_EQ(partial.origin(), (Point{1, 4}));
}

TEST(VXInitParamTypedTest, DiscardedNameIsAcceptedAndDropped)
{
    Row row;
    FullParser parser;
    EXPECT_TRUE(parser.read(row, {"type"}, "anything"));
    EXPECT_FALSE(row.isProvided());
    EXPECT_FALSE(parser.read(row, {"type", "deeper"}, "x", true));
}

TEST(VXInitParamTypedTest, DeepChangeMarksEveryEnclosingLevel)
{
    Outer outer;
    outer.plain = 1;
    EXPECT_TRUE(outer.validateBlock());
    outer.middle.inner.depth = 2;
    EXPECT_TRUE(outer.middle.inner.anyProvided());
    EXPECT_TRUE(outer.middle.anyProvided());
    EXPECT_TRUE(outer.middle.isProvided());
    EXPECT_FALSE(outer.isValidated());

    Outer read;
    FullParser parser;
    EXPECT_TRUE(parser.read(read, {"middle", "inner", "depth"}, "7"));
    EXPECT_EQ(read.middle.inner.depth(), 7);
    EXPECT_TRUE(read.isProvided());
    parser.write(read);
    EXPECT_EQ(parser.mWritten, (std::vector<std::string>{"middle.inner.depth=7"}));
}

TEST(VXInitParamTypedTest, InspectDescribesEveryParam)
{
    InspectingParser parser;
    InspectingParser::sLastInspector = &parser;
    Cell cell;
    EXPECT_TRUE(cell.inspectBlock(parser));
    EXPECT_EQ(parser.mInspected, (std::vector<std::string>{"width:int(0,1)", "label:string(0,1)"}));

    parser.mInspected.clear();
    Row row;
    row.inspectBlock(parser);
    EXPECT_NE(std::find(parser.mInspected.begin(), parser.mInspected.end(), "columns.width:int(0,1)"),
              parser.mInspected.end());
}

TEST(VXInitParamTypedTest, CopiedBlockKeepsWorkingParams)
{
    Widget original;
    original.name = "a";
    original.cell.width = 2;
    Widget copy(original);
    copy.width = 99;
    EXPECT_EQ(original.width(), 10);
    EXPECT_EQ(copy.name(), "a");
    EXPECT_EQ(copy.cell.width(), 2);
    EXPECT_TRUE(copy.validateBlock(false) == false); // pair needs one element
    Widget assigned;
    assigned = copy;
    assigned.cell.label = "x";
    EXPECT_EQ(copy.cell.label(), "");
    EXPECT_EQ(assigned.width(), 99);
}
