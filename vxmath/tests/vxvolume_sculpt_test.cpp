// Sculpted volumes: grid sizes from image and detail, stitching, flips, placeholders and surface area.
#include "vxvolume.h"

#include "vxlogcapture.h"
#include "vxpath.h"
#include "vxpointer.h"
#include "vxprofile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
VXVolumeParams sculptParams(uint8_t sculptType)
{
    VXVolumeParams p;
    p.mProfileParams.mCurve = VX_PCODE_PROFILE_CIRCLE;
    p.mPathParams.mCurve = VX_PCODE_PATH_CIRCLE;
    p.mPathParams.mScale = VXVector2(1.f, 0.5f);
    VXUUID id;
    id.generate();
    p.mSculptID = id;
    p.mSculptType = sculptType;
    return p;
}

VXPointer<VXVolume> make(uint8_t sculptType, float detail)
{
    return VXPointer<VXVolume>(new VXVolume(sculptParams(sculptType), detail));
}

// An RGB image whose pixel (x, y) encodes x in red and y in green.
std::vector<uint8_t> gradient(int width, int height, int components = 3)
{
    std::vector<uint8_t> data(size_t(width) * height * components);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &data[(size_t(y) * width + x) * components];
            p[0] = uint8_t(x * 255 / std::max(width - 1, 1));
            p[1] = uint8_t(y * 255 / std::max(height - 1, 1));
            p[2] = uint8_t((x + y) & 0xFF);
        }
    }
    return data;
}

float red(const std::vector<uint8_t>& data, int width, int x, int y)
{
    return data[(size_t(y) * width + x) * 3] / 255.f - 0.5f;
}

float green(const std::vector<uint8_t>& data, int width, int x, int y)
{
    return data[(size_t(y) * width + x) * 3 + 1] / 255.f - 0.5f;
}
} // namespace

TEST(VXVolumeSculptTest, GridSizeFollowsImageAndDetail)
{
    struct Case
    {
        int width, height;
        float detail;
        int pathPoints, profilePoints;
    };
    const Case cases[] = {
        {64, 64, 4.f, 33, 33}, // 32 sides each
        {32, 32, 4.f, 17, 17}, // 256 vertices
        {64, 16, 4.f, 9, 33},  // the wide side gets more columns
        {64, 64, 1.f, 7, 7},   // 36 vertices
    };
    for (const Case& c : cases)
    {
        VXPointer<VXVolume> v = make(VX_SCULPT_SPHERE, c.detail);
        const std::vector<uint8_t> data = gradient(c.width, c.height);
        v->sculpt(uint16_t(c.width), uint16_t(c.height), 3, data.data(), 2, false);
        EXPECT_EQ(c.pathPoints, v->getPath().mPoints.size()) << c.width << "x" << c.height << " @" << c.detail;
        EXPECT_EQ(c.profilePoints, v->getProfile().mPoints.size());
        EXPECT_EQ(c.pathPoints * c.profilePoints, v->getMesh().size());
        EXPECT_EQ(2, v->getSculptLevel());
        ASSERT_GE(v->getNumVolumeFaces(), 1);
    }
}

TEST(VXVolumeSculptTest, UnusableImageGivesPlaceholderAndLevelMinusOne)
{
    const std::vector<uint8_t> grey(64 * 64, 128);
    VXPointer<VXVolume> visible = make(VX_SCULPT_SPHERE, 4.f);
    visible->sculpt(64, 64, 1, grey.data(), 3, true);
    EXPECT_EQ(-1, visible->getSculptLevel());
    for (int32_t i = 0; i < visible->getMesh().size(); ++i)
    {
        EXPECT_NEAR(0.3f, visible->getMesh()[i].length3(), 1e-5f) << "sphere of radius 0.3";
    }

    VXPointer<VXVolume> hidden = make(VX_SCULPT_SPHERE, 4.f);
    hidden->sculpt(64, 64, 3, nullptr, 3, false);
    EXPECT_EQ(-1, hidden->getSculptLevel());
    for (int32_t i = 0; i < hidden->getMesh().size(); ++i)
    {
        EXPECT_EQ(VXVector4a(0.f, 0.f, 0.f, 0.f), hidden->getMesh()[i]);
    }
    // Same grid size as a usable image of that size.
    EXPECT_EQ(33 * 33, hidden->getMesh().size());
}

TEST(VXVolumeSculptTest, FlatImageIsReplacedAboveLowestDetailOnly)
{
    const std::vector<uint8_t> flat(64 * 64 * 3, 200);
    VXPointer<VXVolume> high = make(VX_SCULPT_PLANE, 4.f);
    high->sculpt(64, 64, 3, flat.data(), 1, false);
    EXPECT_EQ(1, high->getSculptLevel()) << "the level stays the caller's";
    EXPECT_FLOAT_EQ(0.f, high->getSurfaceArea());
    EXPECT_NEAR(0.3f, high->getMesh()[5].length3(), 1e-5f) << "sphere placeholder";

    VXPointer<VXVolume> low = make(VX_SCULPT_PLANE, 1.f);
    low->sculpt(64, 64, 3, flat.data(), 1, false);
    const float v = 200.f / 255.f - 0.5f;
    EXPECT_TRUE(low->getMesh()[5].equals3(VXVector4a(v, v, v, 0.f), 1e-6f)) << "flat grid kept";
    EXPECT_FLOAT_EQ(1.f, low->getSurfaceArea()) << "area not computed at the lowest detail";
}

TEST(VXVolumeSculptTest, SphereStitchingPinchesPoles)
{
    const int w = 64, h = 64;
    const std::vector<uint8_t> data = gradient(w, h);
    VXPointer<VXVolume> v = make(VX_SCULPT_SPHERE, 4.f);
    v->sculpt(w, h, 3, data.data(), 0, false);
    const int32_t S = v->getPath().mPoints.size();
    const int32_t T = v->getProfile().mPoints.size();
    for (int32_t t = 0; t < T; ++t)
    {
        EXPECT_FLOAT_EQ(red(data, w, w / 2, 0), v->getMesh()[t].x);
        EXPECT_FLOAT_EQ(red(data, w, w / 2, h - 1), v->getMesh()[(S - 1) * T + t].x);
        EXPECT_FLOAT_EQ(green(data, w, w / 2, h - 1), v->getMesh()[(S - 1) * T + t].y);
    }
    // The last column wraps to column 0.
    EXPECT_FLOAT_EQ(red(data, w, 0, 0) + 0.f, v->getMesh()[T + T - 1].x);
}

TEST(VXVolumeSculptTest, TorusStitchingClosesOnFirstRow)
{
    const int w = 32, h = 32;
    const std::vector<uint8_t> data = gradient(w, h);
    VXPointer<VXVolume> v = make(VX_SCULPT_TORUS, 4.f);
    v->sculpt(w, h, 3, data.data(), 0, false);
    const int32_t S = v->getPath().mPoints.size();
    const int32_t T = v->getProfile().mPoints.size();
    for (int32_t t = 0; t < T; ++t)
    {
        EXPECT_EQ(v->getMesh()[t], v->getMesh()[(S - 1) * T + t]);
    }
}

TEST(VXVolumeSculptTest, InvertReversesColumnsMirrorNegatesX)
{
    const int w = 32, h = 32;
    const std::vector<uint8_t> data = gradient(w, h);
    struct Case
    {
        uint8_t flags;
        bool reversed;
        bool negated;
    };
    const Case cases[] = {{0, false, false},
                          {VX_SCULPT_INVERT, true, false},
                          {VX_SCULPT_MIRROR, true, true},
                          {VX_SCULPT_INVERT | VX_SCULPT_MIRROR, false, true}};
    for (const Case& c : cases)
    {
        VXPointer<VXVolume> v = make(VX_SCULPT_PLANE | c.flags, 4.f);
        v->sculpt(w, h, 3, data.data(), 0, false);
        const int32_t T = v->getProfile().mPoints.size();
        // Row 1, profile point 1: column 1/(T-1) of the width, or its mirror image.
        const int32_t row = 1;
        const int32_t S = v->getPath().mPoints.size();
        const uint32_t y = uint32_t(float(row) / float(S - 1) * h);
        const uint32_t x = uint32_t(float(c.reversed ? T - 2 : 1) / float(T - 1) * w);
        const float expected = red(data, w, int(x), int(y)) * (c.negated ? -1.f : 1.f);
        EXPECT_FLOAT_EQ(expected, v->getMesh()[row * T + 1].x) << int(c.flags);
    }
}

TEST(VXVolumeSculptTest, SurfaceAreaOfSculptedGridIsFiniteAndUpdatable)
{
    const std::vector<uint8_t> data = gradient(64, 64);
    VXPointer<VXVolume> v = make(VX_SCULPT_PLANE, 2.5f);
    v->sculpt(64, 64, 3, data.data(), 0, false);
    const float area = v->getSurfaceArea();
    EXPECT_GT(area, 0.002f);
    EXPECT_LT(area, 384.f);
    v->mSurfaceArea = 1.f;
    v->updateSurfaceArea();
    EXPECT_FLOAT_EQ(area, v->getSurfaceArea());
    for (int32_t f = 0; f < v->getNumVolumeFaces(); ++f)
    {
        const VXVolumeFace& face = v->getVolumeFace(f);
        for (int32_t i = 0; i < face.mNumVertices; ++i)
        {
            ASSERT_TRUE(face.mNormals[i].isFinite4());
        }
    }
}

TEST(VXVolumeSculptTest, HugeImageSizeDoesNotOverflowTheGridBound)
{
    // 65535 x 65535 pixels would overflow a 32-bit product; only the detail bounds the grid here.
    VXPointer<VXVolume> v = make(VX_SCULPT_SPHERE, 4.f);
    v->sculpt(65535, 65535, 3, nullptr, 0, true);
    EXPECT_EQ(33, v->getPath().mPoints.size());
    EXPECT_EQ(33, v->getProfile().mPoints.size());
}
