// Deferred deletion and callback lists, including the idle callbacks.
#include "vxcallbacklist.h"
#include "vxmortician.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Mortal : public VXMortician
{
    Mortal(std::vector<std::string>* log, std::string name, Mortal* heir = nullptr)
        : mLog(log), mName(std::move(name)), mHeir(heir)
    {
    }
    ~Mortal() override
    {
        mLog->push_back(mName);
        if (mHeir)
        {
            mHeir->markForDeath();
        }
    }
    std::vector<std::string>* mLog;
    std::string mName;
    Mortal* mHeir;
};
} // namespace

TEST(VXMorticianTest, QueuedOnceAndDeletedBySweepInOrder)
{
    std::vector<std::string> log;
    auto* a = new Mortal(&log, "a");
    auto* b = new Mortal(&log, "b", new Mortal(&log, "heir"));
    a->markForDeath();
    a->markForDeath();
    b->markForDeath();
    EXPECT_TRUE(a->isDead());
    EXPECT_EQ(VXMortician::graveyardCount(), 2u);
    EXPECT_TRUE(log.empty());
    VXMortician::updateClass();
    // The heir queued by b's destructor goes in the same sweep.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "heir"}));
    EXPECT_EQ(VXMortician::graveyardCount(), 0u);
}

TEST(VXMorticianTest, OwnerDeletingQueuedObjectLeavesNoDanglingEntry)
{
    std::vector<std::string> log;
    auto* a = new Mortal(&log, "a");
    a->markForDeath();
    delete a;
    EXPECT_EQ(VXMortician::graveyardCount(), 0u);
    VXMortician::updateClass();
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST(VXMorticianTest, DestroyImmediatelyDeletesAtOnce)
{
    std::vector<std::string> log;
    VXMortician::setDestroyImmediately(true);
    (new Mortal(&log, "now"))->markForDeath();
    VXMortician::setDestroyImmediately(false);
    EXPECT_EQ(log, std::vector<std::string>{"now"});
    EXPECT_EQ(VXMortician::graveyardCount(), 0u);
}

namespace
{
struct ListFixture
{
    VXCallbackList list;
    std::vector<std::string> calls;
};

struct Entry
{
    ListFixture* fixture;
    std::string name;
    enum Action
    {
        NONE,
        REMOVE_SELF,
        RUN_AGAIN,
        ADD_OTHER
    } action = NONE;
    Entry* other = nullptr;
};

void entryFunc(void* data)
{
    auto* entry = static_cast<Entry*>(data);
    entry->fixture->calls.push_back(entry->name);
    switch (entry->action)
    {
    case Entry::REMOVE_SELF:
        entry->fixture->list.removeCallback(&entryFunc, entry);
        break;
    case Entry::RUN_AGAIN:
        entry->action = Entry::NONE;
        entry->fixture->list.callFunctions();
        break;
    case Entry::ADD_OTHER:
        entry->fixture->list.addCallback(&entryFunc, entry->other);
        break;
    default:
        break;
    }
}

void otherFunc(void*) {}
} // namespace

TEST(VXCallbackListTest, AddIgnoresNullAndDuplicates)
{
    ListFixture f;
    Entry a{&f, "a"};
    f.list.addCallback(nullptr, &a);
    f.list.addCallback(&entryFunc, &a);
    f.list.addCallback(&entryFunc, &a);
    f.list.addCallback(&otherFunc, &a);
    EXPECT_EQ(f.list.size(), 2u);
    EXPECT_TRUE(f.list.containsFunction(&entryFunc, &a));
    EXPECT_FALSE(f.list.containsFunction(&entryFunc, nullptr));
    EXPECT_FALSE(f.list.removeCallback(&entryFunc, nullptr));
    EXPECT_TRUE(f.list.removeCallback(&entryFunc, &a));
    EXPECT_EQ(f.list.size(), 1u);
}

TEST(VXCallbackListTest, SelfRemovalDuringRunIsErasedAtEndAndSparesOtherData)
{
    ListFixture f;
    Entry a{&f, "a", Entry::REMOVE_SELF};
    Entry b{&f, "b"};
    f.list.addCallback(&entryFunc, &a);
    f.list.addCallback(&entryFunc, &b);
    f.list.callFunctions();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.list.size(), 1u);
    f.list.callFunctions();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST(VXCallbackListTest, NestedRunErasesOnlyWhenOutermostEnds)
{
    ListFixture f;
    Entry a{&f, "a", Entry::RUN_AGAIN};
    Entry b{&f, "b", Entry::REMOVE_SELF};
    Entry c{&f, "c"};
    f.list.addCallback(&entryFunc, &a);
    f.list.addCallback(&entryFunc, &b);
    f.list.addCallback(&entryFunc, &c);
    f.list.callFunctions();
    // Inner run: a, b (removes itself, nulled), c. Outer run continues with the nulled b and then c.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "a", "b", "c", "c"}));
    EXPECT_EQ(f.list.size(), 2u);
}

TEST(VXCallbackListTest, EntryAddedDuringRunRunsUnlessAddedByLastEntry)
{
    struct Case
    {
        bool addedByLast;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {"a", "b", "new"}},
        {true, {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        ListFixture f;
        Entry added{&f, "new"};
        Entry a{&f, "a", c.addedByLast ? Entry::NONE : Entry::ADD_OTHER, &added};
        Entry b{&f, "b", c.addedByLast ? Entry::ADD_OTHER : Entry::NONE, &added};
        f.list.addCallback(&entryFunc, &a);
        f.list.addCallback(&entryFunc, &b);
        f.list.callFunctions();
        EXPECT_EQ(f.calls, c.expected) << "added by last: " << c.addedByLast;
        EXPECT_EQ(f.list.size(), 3u);
    }
}

TEST(VXIdleCallbacksTest, OnceAndRepeatingCallables)
{
    std::vector<std::string> calls;
    int repeats = 0;
    vx_do_on_idle(
        [&]
        {
            calls.push_back("once");
            vx_do_on_idle([&] { calls.push_back("nested"); });
        });
    vx_do_on_idle_repeating(
        [&]
        {
            calls.push_back("repeat");
            return ++repeats == 2;
        });
    gIdleCallbacks.callFunctions();
    // "nested" was appended while "repeat" was still ahead, so it ran in the same pass.
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "repeat", "nested"}));
    gIdleCallbacks.callFunctions();
    gIdleCallbacks.callFunctions();
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "repeat", "nested", "repeat"}));
    EXPECT_EQ(gIdleCallbacks.size(), 0u);
}
