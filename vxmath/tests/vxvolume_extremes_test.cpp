// Geometry stays finite and sane for every shape at the extreme values of every shape parameter.
#include "vxvolume.h"

#include "vxpath.h"
#include "vxpointer.h"
#include "vxprofile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
struct Shape
{
    const char* name;
    uint8_t profile;
    uint8_t path;
};

const Shape kShapes[] = {
    {"box", VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE},
    {"cylinder", VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_LINE},
    {"prism", VX_PCODE_PROFILE_TRIANGLE_B, VX_PCODE_PATH_LINE},
    {"sphere", VX_PCODE_PROFILE_HALF_CIRCLE, VX_PCODE_PATH_CIRCLE},
    {"torus", VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE},
    {"tube", VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_CIRCLE},
    {"ring", VX_PCODE_PROFILE_TRIANGLE_A, VX_PCODE_PATH_CIRCLE},
    {"zigzag", VX_PCODE_PROFILE_CIRCLE | VX_PCODE_HOLE_SQUARE, VX_PCODE_PATH_CIRCLE_ZIGZAG},
    {"bend", VX_PCODE_PROFILE_SQUARE | VX_PCODE_HOLE_TRIANGLE, VX_PCODE_PATH_BEND},
};

// The limits of every setter, requested through the validating setters so that each set is legal.
struct Extreme
{
    const char* name;
    std::function<void(VXVolumeParams&)> apply;
};

const Extreme kExtremes[] = {
    {"defaults", [](VXVolumeParams&) {}},
    {"hollow max", [](VXVolumeParams& p) { p.setHollow(0.99f); }},
    {"round hole max",
     [](VXVolumeParams& p)
     {
         p.setType((p.getProfileParams().getCurveType() & 0x0F) | VX_PCODE_HOLE_CIRCLE,
                   p.getPathParams().getCurveType());
         p.setHollow(0.99f);
     }},
    {"square hole max",
     [](VXVolumeParams& p)
     {
         p.setType((p.getProfileParams().getCurveType() & 0x0F) | VX_PCODE_HOLE_SQUARE,
                   p.getPathParams().getCurveType());
         p.setHollow(0.99f);
     }},
    {"profile cut start", [](VXVolumeParams& p) { p.setProfileCut(0.f, 0.02f); }},
    {"profile cut end", [](VXVolumeParams& p) { p.setProfileCut(0.98f, 1.f); }},
    {"profile cut hollow",
     [](VXVolumeParams& p)
     {
         p.setProfileCut(0.3f, 0.32f);
         p.setHollow(0.99f);
     }},
    {"path cut start", [](VXVolumeParams& p) { p.setPathCut(0.f, 0.02f); }},
    {"path cut end", [](VXVolumeParams& p) { p.setPathCut(0.98f, 1.f); }},
    {"scale min", [](VXVolumeParams& p) { p.setPathScale(0.f, 0.f); }},
    {"scale max", [](VXVolumeParams& p) { p.setPathScale(2.f, 2.f); }},
    {"scale mixed", [](VXVolumeParams& p) { p.setPathScale(0.f, 2.f); }},
    {"shear max", [](VXVolumeParams& p) { p.setShear(0.5f, 0.5f); }},
    {"shear min", [](VXVolumeParams& p) { p.setShear(-0.5f, -0.5f); }},
    {"taper max",
     [](VXVolumeParams& p)
     {
         p.setTaperX(1.f);
         p.setTaperY(1.f);
     }},
    {"taper min",
     [](VXVolumeParams& p)
     {
         p.setTaperX(-1.f);
         p.setTaperY(-1.f);
     }},
    {"twist full",
     [](VXVolumeParams& p)
     {
         p.setTwistBegin(-1.f);
         p.setTwist(1.f);
     }},
    {"twist reversed",
     [](VXVolumeParams& p)
     {
         p.setTwistBegin(1.f);
         p.setTwist(-1.f);
     }},
    {"revolutions max", [](VXVolumeParams& p) { p.setRevolutions(4.f); }},
    {"radius offset max",
     [](VXVolumeParams& p)
     {
         p.setPathScale(1.f, 0.5f);
         p.setRadiusOffset(1.f);
     }},
    {"radius offset min",
     [](VXVolumeParams& p)
     {
         p.setPathScale(1.f, 0.01f);
         p.setRadiusOffset(-1.f);
     }},
    {"skew max",
     [](VXVolumeParams& p)
     {
         p.setRevolutions(4.f);
         p.setSkew(0.95f);
     }},
    {"skew min", [](VXVolumeParams& p) { p.setSkew(-0.95f); }},
    {"all max",
     [](VXVolumeParams& p)
     {
         p.setProfileCut(0.98f, 1.f);
         p.setPathCut(0.98f, 1.f);
         p.setHollow(0.99f);
         p.setPathScale(2.f, 2.f);
         p.setShear(0.5f, 0.5f);
         p.setTaperX(1.f);
         p.setTaperY(1.f);
         p.setTwistBegin(1.f);
         p.setTwist(1.f);
         p.setRevolutions(4.f);
         p.setRadiusOffset(1.f);
         p.setSkew(0.95f);
     }},
    {"all min",
     [](VXVolumeParams& p)
     {
         p.setProfileCut(0.f, 0.02f);
         p.setPathCut(0.f, 0.02f);
         p.setHollow(0.f);
         p.setPathScale(0.f, 0.f);
         p.setShear(-0.5f, -0.5f);
         p.setTaperX(-1.f);
         p.setTaperY(-1.f);
         p.setTwistBegin(-1.f);
         p.setTwist(-1.f);
         p.setRevolutions(1.f);
         p.setRadiusOffset(-1.f);
         p.setSkew(-0.95f);
     }},
};

::testing::AssertionResult soundVolume(const VXVolume& v)
{
    for (int32_t i = 0; i < v.getMesh().size(); ++i)
    {
        if (!v.getMesh()[i].isFinite4())
        {
            return ::testing::AssertionFailure() << "grid point " << i << " not finite";
        }
    }
    if (v.getNumVolumeFaces() < 1 || v.getNumVolumeFaces() > 9)
    {
        return ::testing::AssertionFailure() << v.getNumVolumeFaces() << " faces";
    }
    for (int32_t f = 0; f < v.getNumVolumeFaces(); ++f)
    {
        const VXVolumeFace& face = v.getVolumeFace(f);
        if (face.mNumVertices <= 0 || face.mNumVertices > 65536 || face.mNumIndices % 3 != 0)
        {
            return ::testing::AssertionFailure()
                   << "face " << f << ": " << face.mNumVertices << " vertices, " << face.mNumIndices << " indices";
        }
        for (int32_t i = 0; i < face.mNumIndices; ++i)
        {
            if (face.mIndices[i] >= face.mNumVertices)
            {
                return ::testing::AssertionFailure() << "face " << f << " index " << i << " out of range";
            }
        }
        for (int32_t i = 0; i < face.mNumVertices; ++i)
        {
            if (!face.mPositions[i].isFinite4() || !face.mNormals[i].isFinite4() ||
                !std::isfinite(face.mTexCoords[i].mV[0]) || !std::isfinite(face.mTexCoords[i].mV[1]))
            {
                return ::testing::AssertionFailure() << "face " << f << " vertex " << i << " not finite";
            }
            // Every shape fits a box a few units wide (shear, skew and revolutions push points outward).
            if (face.mPositions[i].abs().greaterThanMask(VXVector4a::broadcast(4.f)) & 0x7)
            {
                return ::testing::AssertionFailure() << "face " << f << " vertex " << i << " far outside";
            }
        }
        if (!face.mBounds[0].isFinite4() || !face.mBounds[1].isFinite4() || !face.mCenter->isFinite4())
        {
            return ::testing::AssertionFailure() << "face " << f << " bounds not finite";
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(VXVolumeExtremesTest, EveryShapeParameterExtremeStaysFinite)
{
    for (const Shape& shape : kShapes)
    {
        for (const Extreme& extreme : kExtremes)
        {
            VXVolumeParams params;
            params.setType(shape.profile, shape.path);
            extreme.apply(params);
            for (float detail : VXVolume::sDetailScales)
            {
                VXPointer<VXVolume> v(new VXVolume(params, detail));
                EXPECT_TRUE(soundVolume(*v)) << shape.name << ", " << extreme.name << ", detail " << detail;

                int32_t counts[4] = {};
                v->getLODTriangleCounts(params, counts);
                for (int32_t c : counts)
                {
                    EXPECT_GE(c, 0) << shape.name << ", " << extreme.name;
                    EXPECT_LT(c, 100000) << shape.name << ", " << extreme.name;
                }
            }
        }
    }
}

TEST(VXVolumeExtremesTest, SculptedShapesAtExtremesStayFinite)
{
    std::vector<uint8_t> noise(32 * 32 * 4);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        noise[i] = uint8_t((i * 2654435761u) >> 24);
    }
    const uint8_t kinds[] = {VX_SCULPT_SPHERE, VX_SCULPT_TORUS, VX_SCULPT_PLANE, VX_SCULPT_CYLINDER};
    const uint8_t flags[] = {0, VX_SCULPT_INVERT, VX_SCULPT_MIRROR, VX_SCULPT_INVERT | VX_SCULPT_MIRROR};
    const std::pair<uint16_t, uint16_t> sizes[] = {{32, 32}, {32, 1}, {1, 32}, {2, 2}};
    for (uint8_t kind : kinds)
    {
        for (uint8_t flag : flags)
        {
            for (const auto& [w, h] : sizes)
            {
                for (float detail : VXVolume::sDetailScales)
                {
                    VXVolumeParams params;
                    params.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE);
                    VXUUID id;
                    id.generate();
                    params.setSculpt(id, kind | flag);
                    VXPointer<VXVolume> v(new VXVolume(params, detail));
                    v->sculpt(w, h, 4, noise.data(), 1, true);
                    EXPECT_TRUE(soundVolume(*v)) << int(kind | flag) << " " << w << "x" << h << " @" << detail;
                }
            }
        }
    }
}
