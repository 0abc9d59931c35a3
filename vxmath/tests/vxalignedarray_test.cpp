// Growth, copies and checked access of the aligned point array.
#include "vxalignedarray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct alignas(16) Quad
{
    float v[4];
};

using QuadArray = VXAlignedArray<Quad, 64>;

Quad quad(float f)
{
    return Quad{{f, f + 1, f + 2, f + 3}};
}
} // namespace

TEST(VXAlignedArrayTest, PushGrowsToTwiceCapacityPlusTwoAndKeepsElements)
{
    QuadArray a;
    const uint32_t expected[] = {2, 2, 6, 6, 6, 6, 14};
    for (int i = 0; i < 7; ++i)
    {
        a.push_back(quad(float(i)));
        EXPECT_EQ(expected[i], a.capacity()) << "after push " << i;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a.data()) % 64);
    }
    ASSERT_EQ(7, a.size());
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(float(i), a[i].v[0]);
        EXPECT_EQ(float(i) + 3, a[i].v[3]);
    }
}

TEST(VXAlignedArrayTest, PushingOwnElementSurvivesGrowth)
{
    QuadArray a;
    a.push_back(quad(5));
    a.push_back(quad(6));
    ASSERT_EQ(a.capacity(), 2u);
    a.push_back(a[0]);
    EXPECT_EQ(5.f, a[2].v[0]);
}

TEST(VXAlignedArrayTest, ResizeGrowsToTwiceCapacityPlusRequestAndNeverShrinks)
{
    QuadArray a;
    a.resize(5);
    EXPECT_EQ(5u, a.capacity());
    a[4] = quad(4);
    a.resize(6);
    EXPECT_EQ(16u, a.capacity());
    EXPECT_EQ(4.f, a[4].v[0]);
    a.resize(1);
    EXPECT_EQ(1, a.size());
    EXPECT_EQ(16u, a.capacity());
    a.resize(-3);
    EXPECT_EQ(0, a.size());
}

TEST(VXAlignedArrayTest, CopiesAreIndependent)
{
    QuadArray a;
    a.push_back(quad(1));
    a.push_back(quad(2));
    QuadArray b(a);
    b[0] = quad(9);
    EXPECT_EQ(1.f, a[0].v[0]);
    EXPECT_EQ(9.f, b[0].v[0]);
    QuadArray c(std::move(b));
    EXPECT_EQ(2, c.size());
    EXPECT_EQ(0, b.size());
    a = c;
    EXPECT_EQ(9.f, a[0].v[0]);
}

TEST(VXAlignedArrayTest, AllocateGivesAlignedBlocksAndNullForNothing)
{
    for (size_t align : {16u, 64u})
    {
        void* p = vxalign::allocate(20, align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align);
        vxalign::release(p);
    }
    EXPECT_EQ(nullptr, vxalign::allocate(0, 64));
    EXPECT_EQ(nullptr, vxalign::allocate(SIZE_MAX - 8, 64));
    vxalign::release(nullptr);
}

TEST(VXAlignedArrayDeathTest, OutOfBoundsIndexIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QuadArray a;
    a.push_back(quad(0));
    EXPECT_DEATH(a[1], "Out of bounds VXAlignedArray, requested: 1 size: 1");
    EXPECT_DEATH(a[-1], "Out of bounds VXAlignedArray, requested: -1 size: 1");
}
