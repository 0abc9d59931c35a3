// Per-thread random numbers: ranges, bounds and independent sequences.
#include "vxrand.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(VXRandTest, DrawsStayInTheirRanges)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 20000; ++i)
    {
        const float f = vx_frand();
        ASSERT_GE(f, 0.f);
        ASSERT_LT(f, 1.f);
        const float up = vx_frand(2.f);
        ASSERT_GE(up, 0.f);
        ASSERT_LT(up, 2.f);
        const float down = vx_frand(-2.f);
        ASSERT_GT(down, -2.f);
        ASSERT_LE(down, 0.f);
        const int32_t r = vx_rand(10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        seen.insert(r);
        const int32_t r15 = vx_random_15bit();
        ASSERT_GE(r15, 0);
        ASSERT_LT(r15, 32767);
    }
    EXPECT_EQ(seen.size(), 10u) << "every value of a small range is drawn";
}

TEST(VXRandTest, DegenerateBoundsGiveZero)
{
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(vx_rand(1), 0);
        ASSERT_EQ(vx_rand(0), 0);
        ASSERT_EQ(vx_random_int(1), 0);
        ASSERT_EQ(vx_frand(0.f), 0.f);
    }
}

TEST(VXRandTest, ThreadsGetTheirOwnSequences)
{
    std::vector<int32_t> a, b;
    auto draw = [](std::vector<int32_t>* out)
    {
        for (int i = 0; i < 32; ++i)
        {
            out->push_back(vx_rand(1 << 30));
        }
    };
    std::thread ta(draw, &a);
    std::thread tb(draw, &b);
    ta.join();
    tb.join();
    EXPECT_NE(a, b);
}
