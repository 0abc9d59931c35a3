// Volumes of the common shapes: grids, faces and their type bits, caps, sides, estimates and the record.
#include "vxvolume.h"

#include "vxlogcapture.h"
#include "vxpath.h"
#include "vxpointer.h"
#include "vxprofile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
VXVolumeParams shape(uint8_t profile, uint8_t path, float hollow = 0.f)
{
    VXVolumeParams p;
    p.mProfileParams.mCurve = profile;
    p.mProfileParams.mHollow = hollow;
    p.mPathParams.mCurve = path;
    return p;
}

VXVolumeParams box()
{
    return shape(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE);
}

VXVolumeParams cylinder()
{
    return shape(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_LINE);
}

VXVolumeParams sphere()
{
    return shape(VX_PCODE_PROFILE_HALF_CIRCLE, VX_PCODE_PATH_CIRCLE);
}

VXVolumeParams torus()
{
    VXVolumeParams p = shape(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE);
    p.mPathParams.mScale = VXVector2(1.f, 0.25f);
    return p;
}

VXPointer<VXVolume> make(const VXVolumeParams& params, float detail = 1.f)
{
    return VXPointer<VXVolume>(new VXVolume(params, detail));
}

// Indices inside the face, geometry finite.
void expectSoundFace(const VXVolumeFace& face)
{
    for (int32_t i = 0; i < face.mNumIndices; ++i)
    {
        ASSERT_LT(face.mIndices[i], face.mNumVertices) << "index " << i;
    }
    for (int32_t i = 0; i < face.mNumVertices; ++i)
    {
        ASSERT_TRUE(face.mPositions[i].isFinite4()) << "position " << i;
        ASSERT_TRUE(face.mNormals[i].isFinite4()) << "normal " << i;
        ASSERT_TRUE(std::isfinite(face.mTexCoords[i].mV[0]) && std::isfinite(face.mTexCoords[i].mV[1]));
    }
}
} // namespace

TEST(VXVolumeTest, BoxAtLowestDetailHasSixFacesOnATenPointGrid)
{
    VXPointer<VXVolume> v = make(box());
    EXPECT_EQ(2, v->getPath().mPoints.size());
    EXPECT_EQ(5, v->getProfile().mPoints.size());
    EXPECT_EQ(10, v->getMesh().size());
    EXPECT_EQ(0x1E3u, v->getFaceMask());
    ASSERT_EQ(6, v->getNumVolumeFaces());
    EXPECT_EQ(VXVolumeFace::FACE_CAP | VXVolumeFace::FACE_TOP, v->getVolumeFace(0).mTypeFlags);
    for (int32_t i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(VXVolumeFace::FACE_SIDE | VXVolumeFace::FACE_FLAT | VXVolumeFace::FACE_OUTER,
                  v->getVolumeFace(i).mTypeFlags);
        EXPECT_EQ(i, v->getVolumeFace(i).mFaceIndex);
        EXPECT_EQ(4, v->getVolumeFace(i).mNumVertices);
        EXPECT_EQ(6, v->getVolumeFace(i).mNumIndices);
    }
    EXPECT_EQ(VXVolumeFace::FACE_CAP | VXVolumeFace::FACE_BOTTOM, v->getVolumeFace(5).mTypeFlags);
    EXPECT_EQ(VXVector3(0.5f, 0.5f, 0.5f), v->mLodBias);
    for (int32_t i = 0; i < 6; ++i)
    {
        expectSoundFace(v->getVolumeFace(i));
    }
    // The unit box: every point within half a unit of the centre.
    for (int32_t i = 0; i < v->getMesh().size(); ++i)
    {
        const VXVector4a& p = v->getMesh()[i];
        EXPECT_NEAR(0.5f, std::fabs(p.x), 1e-5f);
        EXPECT_NEAR(0.5f, std::fabs(p.y), 1e-5f);
        EXPECT_NEAR(0.5f, std::fabs(p.z), 1e-5f);
    }
    int32_t vertices = 0;
    EXPECT_EQ(12, v->getTriangleCount(&vertices));
    EXPECT_EQ(4 * 4 + 2 * 4, vertices);
}

TEST(VXVolumeTest, BoxCapNormalsFaceOutward)
{
    VXPointer<VXVolume> v = make(box());
    const VXVolumeFace& top = v->getVolumeFace(0);
    const VXVolumeFace& bottom = v->getVolumeFace(5);
    EXPECT_NEAR(1.f, top.mNormals[0].z, 1e-3f);
    EXPECT_NEAR(-1.f, bottom.mNormals[0].z, 1e-3f);
    EXPECT_NEAR(0.5f, top.mCenter->z, 1e-6f);
    EXPECT_NEAR(-0.5f, bottom.mCenter->z, 1e-6f);
    // Side normals point away from the axis.
    for (int32_t f = 1; f <= 4; ++f)
    {
        const VXVolumeFace& side = v->getVolumeFace(f);
        const VXVector4a centre = *side.mCenter;
        EXPECT_GT(side.mNormals[0].dot3(centre), 0.f) << "face " << f;
    }
}

TEST(VXVolumeTest, CylinderAtHighestDetail)
{
    VXPointer<VXVolume> v = make(cylinder(), 4.f);
    EXPECT_EQ(4, v->getPath().mPoints.size()) << "split 2 raises the straight path";
    EXPECT_EQ(25, v->getProfile().mPoints.size());
    EXPECT_EQ(100, v->getMesh().size());
    EXPECT_EQ(VXVector3(0.6f, 0.6f, 0.f), v->mLodBias);
    ASSERT_EQ(3, v->getNumVolumeFaces());
    const VXVolumeFace& side = v->getVolumeFace(1);
    EXPECT_EQ(25 * 4, side.mNumVertices);
    EXPECT_EQ(6 * 24 * 3, side.mNumIndices);
    // The seam is stitched: first and last column share their normals.
    EXPECT_EQ(side.mNormals[0], side.mNormals[24]);
    expectSoundFace(side);
    // Closed caps: P + 1 vertices, 3P - 3 indices, the last vertex at the centre.
    const VXVolumeFace& top = v->getVolumeFace(0);
    EXPECT_EQ(26, top.mNumVertices);
    EXPECT_EQ(72, top.mNumIndices);
    EXPECT_EQ(*top.mCenter, top.mPositions[25]);
}

TEST(VXVolumeTest, SplitDependsOnPathScaleAndProfileByte)
{
    VXVolumeParams scaled = box();
    scaled.mPathParams.mScale = VXVector2(0.5f, 0.5f);
    EXPECT_EQ(5, make(scaled, 4.f)->getProfile().mPoints.size());
    scaled.mProfileParams.mCurve = VX_PCODE_PROFILE_SQUARE | VX_PCODE_HOLE_SQUARE;
    scaled.mProfileParams.mHollow = 0.5f;
    EXPECT_EQ(13 + 13, make(scaled, 4.f)->getProfile().mPoints.size());
}

TEST(VXVolumeTest, LodBiasByShape)
{
    EXPECT_EQ(VXVector3(0.6f, 0.6f, 0.6f), make(torus())->mLodBias);
    VXVolumeParams mesh = torus();
    mesh.mSculptType = VX_SCULPT_MESH;
    EXPECT_EQ(VXVector3(0.5f, 0.5f, 0.5f), make(mesh)->mLodBias);
}

TEST(VXVolumeTest, SculptAndMeshTypesDecideInitialFaces)
{
    VXVolumeParams params = box();
    params.mSculptType = VX_SCULPT_MESH | VX_SCULPT_INVERT;
    EXPECT_EQ(0, make(params)->getNumVolumeFaces());
    params.mSculptType = VX_SCULPT_MESH;
    EXPECT_EQ(6, make(params)->getNumVolumeFaces());
    params.mSculptType = VX_SCULPT_SPHERE;
    EXPECT_EQ(0, make(params)->getNumVolumeFaces());
}

TEST(VXVolumeTest, TriangleEstimateOfDefaultBoxIsCached)
{
    VXPointer<VXVolume> v = make(box());
    int32_t counts[4] = {};
    v->getLODTriangleCounts(box(), counts);
    for (int32_t c : counts)
    {
        EXPECT_EQ(18, c);
    }
    ASSERT_TRUE(v->mTriangleCountCache);
    v->mTriangleCountCache->mTriangles[2] = 99;
    v->getLODTriangleCounts(box(), counts);
    EXPECT_EQ(99, counts[2]) << "same parameters read the cache";
    v->getLODTriangleCounts(cylinder(), counts);
    // Circle profile: 7, 10, 16, 25 points; straight path of 2.
    EXPECT_EQ(2 * 7 + 2 * 6, counts[0]);
    EXPECT_EQ(2 * 25 + 2 * 24, counts[3]);
}

TEST(VXVolumeTest, MeshFlagsAndFaceCopies)
{
    VXPointer<VXVolume> v = make(box());
    v->setMeshMissing(true);
    EXPECT_TRUE(v->isMeshMissing());
    v->setMeshLoaded(true);
    EXPECT_FALSE(v->isMeshMissing());
    v->setMeshMissing(true);
    EXPECT_FALSE(v->isMeshMissing()) << "ignored while a mesh is loaded";
    EXPECT_EQ(6, v->getFaceCount());

    v->copyVolumeFaces(v.get());
    EXPECT_EQ(0, v->getSculptLevel());
    EXPECT_EQ(6, v->getNumVolumeFaces());

    VXPointer<VXVolume> other = make(cylinder());
    other->copyVolumeFaces(v.get());
    EXPECT_EQ(6, other->getNumVolumeFaces());
    EXPECT_EQ(0, other->getSculptLevel());
}

TEST(VXVolumeTest, BoxCapsAreGridsOnlyWhenUncut)
{
    VXPointer<VXVolume> v = make(box(), 2.5f);
    ASSERT_EQ(9, v->getProfile().mPoints.size());
    EXPECT_EQ(9, v->getVolumeFace(0).mNumVertices);
    EXPECT_EQ(24, v->getVolumeFace(0).mNumIndices);

    VXVolumeParams cut = box();
    cut.mPathParams.mBegin = 0.01f;
    VXPointer<VXVolume> fan = make(cut, 2.5f);
    EXPECT_EQ(10, fan->getVolumeFace(0).mNumVertices) << "closed fan cap: P + 1";
    EXPECT_EQ(24, fan->getVolumeFace(0).mNumIndices);

    VXPointer<VXVolume> hollow = make(shape(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE, 0.5f), 2.5f);
    const VXVolumeFace& zipper = hollow->getVolumeFace(0);
    EXPECT_EQ(18, zipper.mNumVertices);
    EXPECT_EQ(3 * 16, zipper.mNumIndices);
    EXPECT_EQ(VXVolumeFace::FACE_CAP | VXVolumeFace::FACE_TOP | VXVolumeFace::FACE_HOLLOW, zipper.mTypeFlags);
    expectSoundFace(zipper);
}

TEST(VXVolumeTest, HollowCapZipperCoversTheRingOnce)
{
    VXPointer<VXVolume> v = make(shape(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_LINE, 0.5f), 1.f);
    // 6 sides: outer 7 points and hole 7 points.
    const VXVolumeFace& top = v->getVolumeFace(0);
    ASSERT_EQ(14, top.mNumVertices);
    ASSERT_EQ(3 * 12, top.mNumIndices);
    // No triangle is degenerate in the profile plane, and all wind the same way.
    for (int32_t t = 0; t < 12; ++t)
    {
        const VXVector4a& a = top.mPositions[top.mIndices[3 * t]];
        const VXVector4a& b = top.mPositions[top.mIndices[3 * t + 1]];
        const VXVector4a& c = top.mPositions[top.mIndices[3 * t + 2]];
        EXPECT_GT((b - a).cross3(c - a).z, 0.f) << "triangle " << t;
    }
}

TEST(VXVolumeTest, RegenerationOfSameShapeKeepsIndexLists)
{
    VXPointer<VXVolume> v = make(box(), 2.5f);
    const uint16_t* capIndices = v->getVolumeFace(0).mIndices;
    v->getPath().setDirty();
    v->regenerate();
    ASSERT_EQ(6, v->getNumVolumeFaces());
    EXPECT_EQ(9, v->getVolumeFace(0).mNumVertices);
    EXPECT_EQ(capIndices, v->getVolumeFace(0).mIndices) << "partial build keeps the box cap's index list";
    EXPECT_FALSE(v->generate()) << "nothing dirty";
}

TEST(VXVolumeTest, FlexiblePathIsWrittenFromOutside)
{
    VXPointer<VXVolume> v = make(shape(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_FLEXIBLE));
    EXPECT_EQ(2, v->getPath().mPoints.size());
    v->setPathLength(5);
    EXPECT_EQ(0, v->getNumVolumeFaces());
    VXPath& path = v->getPath();
    for (int32_t i = 0; i < 5; ++i)
    {
        path.mPoints[i].mPosition.set(0.f, 0.f, float(i) * 0.25f, 0.f);
        path.mPoints[i].mRotation.setIdentity();
        path.mPoints[i].mScale.set(1.f, 1.f, 0.f, 1.f);
        path.mPoints[i].mTexT = i * 0.25f;
    }
    v->regenerate();
    ASSERT_EQ(3, v->getNumVolumeFaces());
    EXPECT_EQ(5 * 7, v->getVolumeFace(1).mNumVertices);
    expectSoundFace(v->getVolumeFace(1));
}

TEST(VXVolumeTest, NonFinitePathPointsContributeNoOffset)
{
    VXPointer<VXVolume> v = make(shape(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_FLEXIBLE));
    v->setPathLength(2);
    VXPath& path = v->getPath();
    path.mPoints[0].mPosition.set(NAN, 0.f, 0.f, 0.f);
    path.mPoints[1].mPosition.set(0.f, 0.f, INFINITY, 0.f);
    v->regenerate();
    for (int32_t i = 0; i < v->getMesh().size(); ++i)
    {
        EXPECT_TRUE(v->getMesh()[i].isFinite3()) << i;
    }
}

TEST(VXVolumeTest, SideFacesMirrorTextureOnlyForOneFlipFlag)
{
    struct Case
    {
        uint8_t flags;
        bool mirrored;
    };
    const Case cases[] = {
        {0, false}, {VX_SCULPT_INVERT, true}, {VX_SCULPT_MIRROR, true}, {VX_SCULPT_INVERT | VX_SCULPT_MIRROR, false}};
    for (const Case& c : cases)
    {
        VXVolumeParams params = box();
        params.mSculptType = VX_SCULPT_MESH | c.flags;
        VXPointer<VXVolume> v = make(params);
        v->createVolumeFaces();
        ASSERT_EQ(6, v->getNumVolumeFaces());
        const VXVolumeFace& side = v->getVolumeFace(1);
        EXPECT_FLOAT_EQ(c.mirrored ? 1.f : 0.f, side.mTexCoords[0].mV[0]) << int(c.flags);
    }
}

TEST(VXVolumeTest, SideTextureRangeAndAreaWeightedNormals)
{
    VXPointer<VXVolume> v = make(box());
    const VXVolumeFace& side = v->getVolumeFace(1);
    EXPECT_EQ(VXVector2(0.f, 0.f), side.mTexCoordRange[0]);
    EXPECT_EQ(VXVector2(1.f, 1.f), side.mTexCoordRange[1]);
    // Unit quad: normals carry the triangle areas, so they are longer than 1.
    EXPECT_GT(side.mNormals[0].length3(), 1.5f);

    // A twisted cylinder: 7 profile points on 3 path points, an odd vertex count.
    VXVolumeParams twisted = cylinder();
    twisted.mPathParams.mTwist = 1.f;
    VXPointer<VXVolume> odd = make(twisted);
    const VXVolumeFace& oddSide = odd->getVolumeFace(1);
    ASSERT_EQ(21, oddSide.mNumVertices);
    EXPECT_EQ(oddSide.mTexCoords[20], oddSide.mTexCoords[21]);
}

TEST(VXVolumeTest, HollowCutCylinderHasSixFacesInOrder)
{
    VXVolumeParams params = shape(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_LINE, 0.5f);
    params.mProfileParams.mEnd = 0.75f;
    VXPointer<VXVolume> v = make(params, 1.5f);
    ASSERT_EQ(6, v->getNumVolumeFaces());
    const uint32_t common = VXVolumeFace::FACE_HOLLOW | VXVolumeFace::FACE_OPEN;
    const uint32_t expected[] = {
        common | VXVolumeFace::FACE_CAP | VXVolumeFace::FACE_TOP,
        common | VXVolumeFace::FACE_SIDE | VXVolumeFace::FACE_OUTER,
        common | VXVolumeFace::FACE_SIDE | VXVolumeFace::FACE_INNER,
        common | VXVolumeFace::FACE_CAP | VXVolumeFace::FACE_BOTTOM,
        common | VXVolumeFace::FACE_END | VXVolumeFace::FACE_FLAT,
        common | VXVolumeFace::FACE_END | VXVolumeFace::FACE_FLAT,
    };
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i], v->getVolumeFace(i).mTypeFlags) << "face " << i;
        expectSoundFace(v->getVolumeFace(i));
    }
}

TEST(VXVolumeTest, FlatInnerFaceDoublesItsRow)
{
    VXPointer<VXVolume> v = make(shape(VX_PCODE_PROFILE_SQUARE | VX_PCODE_HOLE_SQUARE, VX_PCODE_PATH_LINE, 0.5f));
    const VXVolumeFace& inner = v->getVolumeFace(5);
    ASSERT_EQ(VXVolumeFace::FACE_SIDE | VXVolumeFace::FACE_INNER | VXVolumeFace::FACE_FLAT | VXVolumeFace::FACE_HOLLOW,
              inner.mTypeFlags);
    EXPECT_EQ(10, inner.mCountS) << "5 hole points, doubled";
    EXPECT_EQ(20, inner.mNumVertices);
    expectSoundFace(inner);
}

TEST(VXVolumeTest, SphereAndTorusAtEveryDetailAreSound)
{
    for (float detail : VXVolume::sDetailScales)
    {
        for (const VXVolumeParams& params : {sphere(), torus()})
        {
            VXPointer<VXVolume> v = make(params, detail);
            ASSERT_GE(v->getNumVolumeFaces(), 1);
            for (int32_t f = 0; f < v->getNumVolumeFaces(); ++f)
            {
                expectSoundFace(v->getVolumeFace(f));
            }
        }
    }
    // A sphere's poles get the axis normals.
    VXPointer<VXVolume> s = make(sphere(), 1.f);
    const VXVolumeFace& skin = s->getVolumeFace(0);
    EXPECT_EQ(VXVector4a(1.f, 0.f, 0.f, 0.f), skin.mNormals[0]);
}

TEST(VXVolumeTest, DegenerateCapsGetAxisNormals)
{
    VXVolumeParams pyramid = box();
    pyramid.mPathParams.mScale = VXVector2(0.f, 0.f);
    VXPointer<VXVolume> v = make(pyramid);
    const VXVolumeFace& top = v->getVolumeFace(0);
    ASSERT_EQ(VXVolumeFace::FACE_CAP | VXVolumeFace::FACE_TOP, top.mTypeFlags);
    EXPECT_EQ(VXVector4a(0.f, 0.f, 1.f, 0.f), top.mNormals[0]) << "corners coincide: fallback normal";
    expectSoundFace(top);
    EXPECT_NEAR(-1.f, v->getVolumeFace(5).mNormals[0].z, 1e-3f) << "the bottom keeps its real normal";
}

TEST(VXVolumeTest, TwoRowSideNeverStitchesProfileSeam)
{
    VXPointer<VXVolume> v = make(cylinder(), 1.f);
    const VXVolumeFace& side = v->getVolumeFace(1);
    ASSERT_EQ(2, side.mCountT);
    const int32_t S = side.mCountS;
    EXPECT_NE(side.mNormals[0], side.mNormals[S - 1]) << "row 0 compared with itself counts as degenerate";
    VXVolumeParams twisted = cylinder();
    twisted.mPathParams.mTwist = 1.f;
    VXPointer<VXVolume> t = make(twisted, 1.f);
    const VXVolumeFace& stitched = t->getVolumeFace(1);
    ASSERT_EQ(3, stitched.mCountT);
    EXPECT_EQ(stitched.mNormals[0], stitched.mNormals[stitched.mCountS - 1]);
}

TEST(VXVolumeTest, VolumesBuildConcurrentlyWithPerThreadScratch)
{
    // Hollow shapes use the hole scratch array, sides the triangle-normal array; both are per thread.
    const VXVolumeParams params = shape(VX_PCODE_PROFILE_CIRCLE | VX_PCODE_HOLE_SQUARE, VX_PCODE_PATH_CIRCLE, 0.5f);
    VXPointer<VXVolume> reference = make(params, 4.f);
    std::vector<int32_t> triangles(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back(
            [&, i]()
            {
                for (int n = 0; n < 20; ++n)
                {
                    VXPointer<VXVolume> v = make(params, 4.f);
                    triangles[i] = v->getTriangleCount();
                }
            });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    for (int32_t count : triangles)
    {
        EXPECT_EQ(reference->getTriangleCount(), count);
    }
}
