// Tests of the instance registries: keyed lookup, key moves, duplicate keys, and visits that change the set.
#include "vxinstancetracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class Keyed : public VXInstanceTracker<Keyed, std::string>
{
public:
    explicit Keyed(const std::string& key) : VXInstanceTracker(key) {}
};

class Unkeyed : public VXInstanceTracker<Unkeyed>
{
public:
    explicit Unkeyed(int value) : mValue(value) {}
    int mValue;
    std::unique_ptr<Unkeyed>* mVictim = nullptr;
};
} // namespace

TEST(VXInstanceTrackerTest, KeyedInstancesAreFoundByKeyUntilDestroyed)
{
    {
        Keyed a("alpha");
        Keyed b("beta");
        EXPECT_EQ(Keyed::getInstance("alpha").get(), &a);
        EXPECT_EQ(Keyed::getInstance("beta").get(), &b);
        EXPECT_EQ(Keyed::getInstance("gamma"), nullptr);
        EXPECT_EQ(Keyed::snapshot().keys(), (std::vector<std::string>{"alpha", "beta"}));
    }
    EXPECT_EQ(Keyed::getInstance("alpha"), nullptr);
    EXPECT_EQ(Keyed::instanceCount(), 0u);
}

TEST(VXInstanceTrackerTest, SetKeyMovesTheInstance)
{
    Keyed a("old");
    a.setKey("new");
    EXPECT_EQ(a.getKey(), "new");
    EXPECT_EQ(Keyed::getInstance("old"), nullptr);
    EXPECT_EQ(Keyed::getInstance("new").get(), &a);
}

TEST(VXInstanceTrackerDeathTest, DuplicateKeyEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Keyed a("Global");
            Keyed b("Global");
        },
        "instance with key Global already exists!");
}

TEST(VXInstanceTrackerTest, VisitSkipsInstancesDestroyedDuringIt)
{
    auto first = std::make_unique<Unkeyed>(1);
    auto second = std::make_unique<Unkeyed>(2);
    // Whichever comes first in the registry destroys the other.
    first->mVictim = &second;
    second->mVictim = &first;
    std::vector<int> visited;
    std::vector<std::unique_ptr<Unkeyed>> created;
    Unkeyed::snapshot().forEach(
        [&](Unkeyed& instance)
        {
            visited.push_back(instance.mValue);
            if (instance.mVictim && *instance.mVictim)
            {
                instance.mVictim->reset();
            }
            // Created during the visit: not part of this snapshot.
            created.push_back(std::make_unique<Unkeyed>(99));
        });
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(Unkeyed::instanceCount(), 1u + created.size());
}
