// Tests of the three-float wire form of rotations.
#include "vxquaternion.h"

#include <gtest/gtest.h>

TEST(VXQuaternionPackTest, PacksNormalisedWithNonNegativeW)
{
    const struct
    {
        VXQuaternion mIn;
        VXVector3 mPacked;
    } cases[] = {
        {VXQuaternion(0.f, 0.f, 0.f, 1.f), VXVector3(0.f, 0.f, 0.f)},
        {VXQuaternion(0.f, 0.6f, 0.f, 0.8f), VXVector3(0.f, 0.6f, 0.f)},
        {VXQuaternion(0.f, 0.6f, 0.f, -0.8f), VXVector3(0.f, -0.6f, 0.f)},
        {VXQuaternion(0.f, 1.2f, 0.f, 1.6f), VXVector3(0.f, 0.6f, 0.f)}, // not normalised
        {VXQuaternion(0.f, 0.f, 0.f, 0.f), VXVector3(0.f, 0.f, 0.f)},    // too short to normalise
    };
    for (const auto& c : cases)
    {
        VXVector3 packed = c.mIn.packXYZ();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.mPacked.mV[i], packed.mV[i], 1e-6f);
        }
    }
}

TEST(VXQuaternionPackTest, UnpackRebuildsW)
{
    VXQuaternion q;
    q.unpackXYZ(VXVector3(0.f, 0.6f, 0.f));
    EXPECT_NEAR(0.8f, q.mQ[3], 1e-6f);
    q.unpackXYZ(VXVector3(1.f, 1.f, 1.f));
    EXPECT_EQ(0.f, q.mQ[3]);
    EXPECT_EQ(1.f, q.mQ[0]);
}
