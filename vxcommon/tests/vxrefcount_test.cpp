// Reference counts and counted pointers: lifetimes, copies, reassignment and fatal deletion.
#include "vxpointer.h"
#include "vxrefcount.h"

#include "vxerrorcontrol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Tracked : public VXRefCount
{
    explicit Tracked(int* deaths) : mDeaths(deaths) {}
    ~Tracked() override { ++*mDeaths; }
    int* mDeaths;
};

struct Derived : public Tracked
{
    using Tracked::Tracked;
};

struct SharedTracked : public VXThreadSafeRefCount
{
    explicit SharedTracked(std::atomic<int>* deaths) : mDeaths(deaths) {}
    ~SharedTracked() override { ++*mDeaths; }
    std::atomic<int>* mDeaths;
};

// Its destructor assigns the pointer that is releasing it.
struct Reassigner : public VXRefCount
{
    Reassigner(VXPointer<VXRefCount>* slot, VXRefCount* replacement) : mSlot(slot), mReplacement(replacement) {}
    ~Reassigner() override { *mSlot = mReplacement; }
    VXPointer<VXRefCount>* mSlot;
    VXRefCount* mReplacement;
};
} // namespace

TEST(VXRefCountTest, LastReleaseDeletesOnce)
{
    int deaths = 0;
    {
        VXPointer<Tracked> a = new Tracked(&deaths);
        EXPECT_EQ(a->getNumRefs(), 1);
        {
            VXPointer<Tracked> b = a;
            VXPointer<Tracked> c;
            c = b;
            EXPECT_EQ(a->getNumRefs(), 3);
        }
        EXPECT_EQ(a->getNumRefs(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(VXRefCountTest, PointerOperationsKeepCountsRight)
{
    int deaths = 0;
    Tracked* first = new Tracked(&deaths);
    Tracked* second = new Tracked(&deaths);
    VXPointer<Tracked> p = first;
    p = first; // self-assignment of the raw pointer keeps it alive
    EXPECT_EQ(first->getNumRefs(), 1);
    p = p;
    EXPECT_EQ(first->getNumRefs(), 1);

    VXPointer<Tracked> q = second;
    p = q; // first goes away, second is shared
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(second->getNumRefs(), 2);

    VXPointer<Tracked> moved = std::move(q);
    EXPECT_TRUE(q.isNull());
    EXPECT_EQ(second->getNumRefs(), 2);

    p.reset();
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(second->getNumRefs(), 1);
    moved = nullptr;
    EXPECT_EQ(deaths, 2);
}

TEST(VXRefCountTest, PointerToDerivedConvertsToBase)
{
    int deaths = 0;
    {
        VXPointer<Derived> derived = new Derived(&deaths);
        VXPointer<Tracked> base = derived;
        EXPECT_EQ(derived->getNumRefs(), 2);
        EXPECT_TRUE(base == derived);
        VXPointer<Tracked> movedBase = std::move(derived);
        EXPECT_EQ(movedBase->getNumRefs(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(VXRefCountTest, CopyOfObjectStartsWithoutReferences)
{
    int deaths = 0;
    VXPointer<Tracked> a = new Tracked(&deaths);
    Tracked copy(*a);
    EXPECT_EQ(copy.getNumRefs(), 0);
    EXPECT_EQ(a->getNumRefs(), 1);
}

TEST(VXRefCountTest, ReassignmentInDestructorIsReleasedToo)
{
    int deaths = 0;
    VXPointer<VXRefCount> slot;
    Tracked* replacement = new Tracked(&deaths);
    slot = new Reassigner(&slot, replacement);
    slot.reset();
    // The replacement the destructor stored was released as well instead of leaking.
    EXPECT_TRUE(slot.isNull());
    EXPECT_EQ(deaths, 1);
}

TEST(VXRefCountDeathTest, DeletingReferencedObjectIsFatal)
{
    int deaths = 0;
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            Tracked* obj = new Tracked(&deaths);
            obj->ref();
            obj->ref();
            delete obj;
        },
        "deleting non-zero reference");
    std::atomic<int> sharedDeaths{0};
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            SharedTracked* obj = new SharedTracked(&sharedDeaths);
            obj->ref();
            obj->ref();
            delete obj;
        },
        "deleting referenced object mRef = 2");
}

TEST(VXRefCountTest, UnreferencedObjectMayBeDeletedDirectly)
{
    int deaths = 0;
    delete new Tracked(&deaths);
    EXPECT_EQ(deaths, 1);
}

TEST(VXThreadSafeRefCountTest, ConcurrentReleasesDeleteExactlyOnce)
{
    std::atomic<int> deaths{0};
    for (int round = 0; round < 20; ++round)
    {
        VXPointer<SharedTracked> origin = new SharedTracked(&deaths);
        std::vector<VXPointer<SharedTracked>> copies(8, origin);
        origin = nullptr;
        std::vector<std::thread> threads;
        for (auto& copy : copies)
        {
            threads.emplace_back(
                [&copy]
                {
                    for (int i = 0; i < 200; ++i)
                    {
                        VXPointer<SharedTracked> extra = copy;
                    }
                    copy = nullptr;
                });
        }
        for (auto& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(deaths.load(), round + 1);
    }
}
