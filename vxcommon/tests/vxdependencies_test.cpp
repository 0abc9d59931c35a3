// Dependency sets: the reproducible order, constraints, caching, cycles and descriptions.
#include "vxdependencies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef VXDependencies<std::string, float> StringDeps;

std::vector<std::string> sortedKeys(StringDeps& deps)
{
    std::vector<std::string> keys;
    for (const auto& entry : deps.sort())
    {
        keys.push_back(entry.first);
    }
    return keys;
}
} // namespace

TEST(VXDependenciesTest, TopoSortOrder)
{
    typedef VXDependenciesBase::EdgeList Edges;
    typedef VXDependenciesBase::VertexList Vertices;
    struct Case
    {
        size_t vertices;
        Edges edges;
        Vertices expected;
    };
    const Case cases[] = {
        {0, {}, {}},
        {3, {}, {2, 1, 0}},
        {3, {{0, 1}, {1, 2}}, {0, 1, 2}},
        {3, {{0, 1}, {0, 1}, {1, 2}}, {0, 1, 2}}, // a repeated edge counts once
        {2, {{0, 5}}, {4, 3, 2, 1, 0, 5}},        // an edge beyond the count grows the graph
    };
    VXDependenciesBase base;
    for (const auto& c : cases)
    {
        EXPECT_EQ(base.topo_sort(c.vertices, c.edges), c.expected) << c.vertices << " vertices";
    }
}

TEST(VXDependenciesTest, TopoSortCyclesThrowWithDescription)
{
    VXDependenciesBase base;
    const VXDependenciesBase::EdgeList cycles[] = {{{0, 1}, {1, 2}, {2, 0}}, {{1, 1}}};
    for (const auto& edges : cycles)
    {
        try
        {
            base.topo_sort(3, edges);
            FAIL() << "no cycle reported";
        }
        catch (const VXDependenciesBase::Cycle& e)
        {
            EXPECT_EQ(std::string(e.what()),
                      "VXDependencies cycle: The graph must be a DAG.\n<no description available>");
        }
    }
}

TEST(VXDependenciesTest, SortOrderFollowsNumberingAndSearch)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<std::string, std::vector<std::string>, std::vector<std::string>>> nodes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"unconstrained", {{"a", {}, {}}, {"b", {}, {}}, {"c", {}, {}}}, {"c", "b", "a"}},
        {"a before c", {{"a", {}, {"c"}}, {"b", {}, {}}, {"c", {}, {}}}, {"b", "a", "c"}},
        {"both sides", {{"a", {}, {"b"}}, {"b", {"a"}, {}}}, {"a", "b"}},
        {"one side", {{"a", {}, {"b"}}, {"b", {}, {}}}, {"a", "b"}},
        {"constraint-only key", {{"a", {"x"}, {}}, {"b", {}, {"x"}}}, {"b", "a"}},
    };
    for (const auto& c : cases)
    {
        StringDeps deps;
        for (const auto& [key, after, before] : c.nodes)
        {
            deps.add(key, 0.f, after, before);
        }
        EXPECT_EQ(sortedKeys(deps), c.expected) << c.name;
    }
}

TEST(VXDependenciesTest, AddKeepsValueAndCacheWhenSetsAreUnchanged)
{
    StringDeps deps;
    deps.add("a", 1.f, {}, {"b"});
    deps.add("b", 2.f);
    const auto* first = &deps.sort();
    const auto* firstData = deps.sort().data();
    EXPECT_EQ(deps.add("a", 9.f, {}, {"b", "b"}), 1.f) << "the stored value stays";
    EXPECT_EQ(&deps.sort(), first);
    EXPECT_EQ(deps.sort().data(), firstData) << "the cached order was kept";
    deps.add("a", 0.f, {"b"}, {});
    EXPECT_EQ(sortedKeys(deps), (std::vector<std::string>{"b", "a"})) << "changed sets reorder";
    EXPECT_EQ(*deps.get("a"), 1.f);
}

TEST(VXDependenciesTest, RemoveForgetsTheKey)
{
    StringDeps deps;
    deps.add("a");
    deps.add("b");
    EXPECT_FALSE(deps.remove("zzz"));
    EXPECT_EQ(sortedKeys(deps), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(deps.remove("b"));
    EXPECT_EQ(sortedKeys(deps), std::vector<std::string>{"a"});
    EXPECT_EQ(deps.get("b"), nullptr);
}

TEST(VXDependenciesTest, CycleListsOnlyConstrainedNodes)
{
    struct Case
    {
        std::vector<std::tuple<std::string, std::vector<std::string>, std::vector<std::string>>> nodes;
        std::string description;
    };
    const Case cases[] = {
        {{{"a", {}, {"a"}}, {"free", {}, {}}}, "\"a\" -> before (\"a\")"},
        {{{"a", {}, {"b"}}, {"b", {}, {"a"}}, {"free", {}, {}}}, "\"a\" -> before (\"b\")\n\"b\" -> before (\"a\")"},
    };
    for (const auto& c : cases)
    {
        StringDeps deps;
        for (const auto& [key, after, before] : c.nodes)
        {
            deps.add(key, 0.f, after, before);
        }
        try
        {
            deps.sort();
            FAIL() << "no cycle reported";
        }
        catch (const VXDependenciesBase::Cycle& e)
        {
            EXPECT_EQ(std::string(e.what()), "VXDependencies cycle: The graph must be a DAG.\n" + c.description);
        }
        EXPECT_EQ(deps.size(), c.nodes.size()) << "the nodes are unchanged";
    }
}

TEST(VXDependenciesTest, DescribeWritesConstraintsAndOptionallyEveryNode)
{
    StringDeps deps;
    deps.add("b", 0.f, {"a", "z"}, {"c"});
    deps.add("free");
    EXPECT_EQ(deps.description(false), "after (\"a\", \"z\") -> \"b\" -> before (\"c\")");
    EXPECT_EQ(deps.describe(true), "after (\"a\", \"z\") -> \"b\" -> before (\"c\")\n\"free\"");
    std::ostringstream out;
    deps.describe(out, false);
    EXPECT_EQ(out.str(), deps.description(false));
}
