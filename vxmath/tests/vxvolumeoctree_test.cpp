// Ray casts against face octrees and triangle by triangle, the segment tests, and silhouette edges.
#include "vxvolumeoctree.h"

#include "m3math.h"
#include "m4math.h"
#include "vxlogcapture.h"
#include "vxmeshlod_encoder.h"
#include "vxpointer.h"
#include "vxtestutil.h"
#include "vxvolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
VXPointer<VXVolume> meshVolume(const std::vector<vxmeshlod::Face>& faces, bool unique = false)
{
    VXVolumeParams params;
    params.mSculptType = VX_SCULPT_MESH;
    VXPointer<VXVolume> volume(new VXVolume(params, 1.f, false, unique));
    const std::string block = vxmeshlod::pack(faces);
    EXPECT_TRUE(volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())));
    return volume;
}

VXVolumeParams boxParams()
{
    VXVolumeParams p;
    p.mProfileParams.mCurve = VX_PCODE_PROFILE_SQUARE;
    p.mPathParams.mCurve = VX_PCODE_PATH_LINE;
    return p;
}

VXVector4a at(float x, float y, float z)
{
    return VXVector4a(x, y, z, 0.f);
}
} // namespace

TEST(VXVolumeOctreeTest, SegmentBoxAndRayTriangleTests)
{
    const VXVector4a center = at(0, 0, 0), half = at(1, 1, 1);
    EXPECT_TRUE(segmentBoxIntersect(at(-5, 0, 0), at(5, 0, 0), center, half));
    EXPECT_TRUE(segmentBoxIntersect(at(-5, 1, 0), at(5, 1, 0), center, half)); // touching counts
    EXPECT_FALSE(segmentBoxIntersect(at(-5, 1.01f, 0), at(5, 1.01f, 0), center, half));
    EXPECT_FALSE(segmentBoxIntersect(at(2, 2, 0), at(4, 0.5f, 0), center, half));
    EXPECT_FALSE(segmentBoxIntersect(at(-3, 0, 0), at(-1.5f, 0, 0), center, half)); // stops short

    const VXVector4a v0 = at(0, 0, 0), v1 = at(1, 0, 0), v2 = at(0, 1, 0);
    float a, b, t;
    ASSERT_TRUE(rayTriangleIntersect(v0, v1, v2, at(0.25f, 0.5f, 1), at(0, 0, -2), a, b, t));
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(rayTriangleIntersect(v0, v1, v2, at(0.25f, 0.5f, -1), at(0, 0, 2), a, b, t)); // from behind
    EXPECT_FALSE(rayTriangleIntersect(v0, v1, v2, at(0.75f, 0.75f, 1), at(0, 0, -2), a, b, t));
    EXPECT_FALSE(rayTriangleIntersect(v0, v1, v2, at(NAN, 0.5f, 1), at(0, 0, -2), a, b, t));
}

TEST(VXVolumeOctreeTest, NearestHitGivesFaceAndInterpolatedOutputs)
{
    VXPointer<VXVolume> volume = meshVolume({vxmeshlod::grid(8)});
    VXVector4a point, normal, tangent;
    VXVector2 tc;
    EXPECT_EQ(volume->lineSegmentIntersect(at(0.1f, 0.2f, 1), at(0.1f, 0.2f, -1), -1, &point, &tc, &normal, &tangent),
              0);
    EXPECT_TRUE(point.equals3(at(0.1f, 0.2f, 0), 1e-4f));
    EXPECT_NEAR(tc.x, 0.6f, 1e-3f);
    EXPECT_NEAR(tc.y, 0.7f, 1e-3f);
    EXPECT_TRUE(normal.equals3(at(0, 0, 1), 1e-3f));
    EXPECT_TRUE(tangent.equals3(at(1, 0, 0), 1e-3f));
    EXPECT_NE(volume->getVolumeFace(0).getOctree(), nullptr);

    struct Case
    {
        const char* name;
        VXVector4a start, end;
        int32_t face;
        int32_t expected;
    };
    const Case cases[] = {
        {"from behind", at(0.1f, 0.1f, -1), at(0.1f, 0.1f, 1), -1, -1},
        {"ends exactly on it", at(0.1f, 0.1f, 1), at(0.1f, 0.1f, 0), -1, 0},
        {"stops just short", at(0.1f, 0.1f, 1), at(0.1f, 0.1f, 0.001f), -1, -1},
        {"misses beside it", at(0.7f, 0.1f, 1), at(0.7f, 0.1f, -1), -1, -1},
        {"face beyond the last", at(0.1f, 0.1f, 1), at(0.1f, 0.1f, -1), 1, -1},
        {"that face only", at(0.1f, 0.1f, 1), at(0.1f, 0.1f, -1), 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(volume->lineSegmentIntersect(c.start, c.end, c.face), c.expected) << c.name;
    }

    // Outputs not asked for stay untouched.
    VXVector4a untouched(7, 7, 7, 7);
    EXPECT_EQ(volume->lineSegmentIntersect(at(0, 0, 1), at(0, 0, -1), -1, nullptr, nullptr, &untouched), 0);
    EXPECT_TRUE(untouched.equals3(at(0, 0, 1), 1e-3f));
}

TEST(VXVolumeOctreeTest, EqualHitsKeepTheLowerFace)
{
    VXPointer<VXVolume> volume = meshVolume({vxmeshlod::grid(2), vxmeshlod::grid(2)});
    EXPECT_EQ(volume->lineSegmentIntersect(at(0.1f, 0.1f, 1), at(0.1f, 0.1f, -1)), 0);
}

TEST(VXVolumeOctreeTest, OctreeAgreesWithTheTriangleByTriangleTest)
{
    // A wavy surface so that triangles sit at many heights and sizes.
    vxmeshlod::Face wave = vxmeshlod::grid(24);
    for (VXVector3& p : wave.positions)
    {
        p.z = 0.2f * std::sin(p.x * 9.f) * std::cos(p.y * 7.f);
    }
    VXPointer<VXVolume> shared = meshVolume({wave});
    VXPointer<VXVolume> unique = meshVolume({wave}, true);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-0.6f, 0.6f);
    int hits = 0;
    for (int i = 0; i < 300; ++i)
    {
        const VXVector4a start = at(coord(rng), coord(rng), 1.f);
        const VXVector4a end = at(coord(rng), coord(rng), -1.f);
        VXVector4a p1, p2;
        const int32_t f1 = shared->lineSegmentIntersect(start, end, -1, &p1);
        const int32_t f2 = unique->lineSegmentIntersect(start, end, -1, &p2);
        ASSERT_EQ(f1, f2) << i;
        if (f1 >= 0)
        {
            ++hits;
            EXPECT_TRUE(p1.equals3(p2, 1e-5f));
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_EQ(unique->getVolumeFace(0).getOctree(), nullptr);
    EXPECT_NE(shared->getVolumeFace(0).getOctree(), nullptr);
}

TEST(VXVolumeOctreeTest, ReboundBoundsHoldEveryTriangleAndValidationPasses)
{
    vxmeshlod::Face face = vxmeshlod::grid(16);
    VXPointer<VXVolume> volume = meshVolume({face});
    const bool was = gGLDebugSession;
    gGLDebugSession = true; // validation is fatal on a broken tree
    volume->getVolumeFace(0).createOctree(0.25f, at(0, 0, 0), at(0.5f, 0.5f, 0.5f));
    gGLDebugSession = was;
    const VXVolumeOctree* octree = volume->getVolumeFace(0).getOctree();
    ASSERT_NE(octree, nullptr);
    const VXVolumeOctreeListener* root = getVolumeOctreeListener(octree);
    EXPECT_TRUE(root->mBoxMin.equals3(at(-0.5f, -0.5f, 0), 1e-5f));
    EXPECT_TRUE(root->mBoxMax.equals3(at(0.5f, 0.5f, 0), 1e-5f));
}

TEST(VXVolumeOctreeTest, BoxCapEdgesAreItsBorder)
{
    VXPointer<VXVolume> box(new VXVolume(boxParams(), 1.f));
    for (int32_t i = 0; i < box->getNumVolumeFaces(); ++i)
    {
        VXVolumeFace& face = box->getVolumeFace(i);
        if (!(face.mTypeFlags & VXVolumeFace::FACE_CAP))
        {
            continue;
        }
        std::vector<int32_t> edges;
        face.generateSilhouetteEdge(box, edges);
        EXPECT_EQ(edges, (std::vector<int32_t>{-1, -1, 0, -1, -1, 0}));
    }
}

TEST(VXVolumeOctreeTest, SilhouetteOfABox)
{
    VXPointer<VXVolume> box(new VXVolume(boxParams(), 1.f));
    std::vector<VXVector3> vertices, normals;
    VXMatrix4 identity;
    VXMatrix3 normal_identity;
    box->generateSilhouetteVertices(vertices, normals, VXVector3(10.f, 3.f, 2.f), identity, normal_identity, 0);
    EXPECT_TRUE(vertices.empty());

    box->generateSilhouetteVertices(vertices, normals, VXVector3(10.f, 3.f, 2.f), identity, normal_identity,
                                    0xFFFFFFFF);
    ASSERT_FALSE(vertices.empty());
    EXPECT_EQ(vertices.size(), normals.size());
    EXPECT_EQ(vertices.size() % 2, 0u);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        for (float c : {vertices[i].x, vertices[i].y, vertices[i].z})
        {
            EXPECT_LE(std::fabs(c), 0.5f + 1e-4f);
        }
        EXPECT_NEAR(normals[i].length(), 1.f, 2e-3f);
    }

    // A mesh volume gives nothing whatever the mask.
    VXPointer<VXVolume> mesh = meshVolume({vxmeshlod::grid(2)});
    mesh->generateSilhouetteVertices(vertices, normals, VXVector3(0, 0, 5), identity, normal_identity, 0xFFFFFFFF);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(normals.empty());
}

TEST(VXVolumeOctreeTest, SideFacesWrapAcrossAClosedProfile)
{
    VXVolumeParams cylinder = boxParams();
    cylinder.mProfileParams.mCurve = VX_PCODE_PROFILE_CIRCLE;
    VXPointer<VXVolume> volume(new VXVolume(cylinder, 1.f));
    for (int32_t i = 0; i < volume->getNumVolumeFaces(); ++i)
    {
        VXVolumeFace& face = volume->getVolumeFace(i);
        if (!(face.mTypeFlags & VXVolumeFace::FACE_SIDE))
        {
            continue;
        }
        std::vector<int32_t> edges;
        face.generateSilhouetteEdge(volume, edges);
        ASSERT_EQ(edges.size(), size_t(face.mNumIndices));
        const int32_t S = face.mCountS;
        // The first column's left edge wraps to the last column; the straight path (T = 2) never wraps.
        EXPECT_EQ(edges[2], 2 * (S - 2) + 1);
        EXPECT_EQ(edges[1], -1);
        EXPECT_EQ(edges[3], -1);
        for (size_t k = 0; k < edges.size(); ++k)
        {
            EXPECT_LT(edges[k], face.mNumIndices / 3);
        }
    }
}

TEST(VXVolumeOctreeTest, OctreeBuildIsTracedWhileLoggingIsRaised)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("octree.log");
    setOctreeLogFile(path);
    VXPointer<VXVolume> volume = meshVolume({vxmeshlod::grid(1)});
    ++gOctreeLogDepth;
    volume->getVolumeFace(0).createOctree(0.25f, at(0, 0, 0), at(0.5f, 0.5f, 0.5f));
    --gOctreeLogDepth;
    closeOctreeLog();
    setOctreeLogFile("");
    const std::string text = vxtest::readFile(path);
    EXPECT_EQ(text.rfind("Starting octree log", 0), 0u) << text;
    EXPECT_NE(text.find("Creating octree with scale 0.25 mNumIndices 6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("insertion 0 tri.mV ("), std::string::npos) << text;
    EXPECT_NE(text.find("insertion 3 tri.mV ("), std::string::npos) << text;
    EXPECT_NE(text.find("insertion done\n\n"), std::string::npos);
    EXPECT_NE(text.find("octree created\n\n\n"), std::string::npos);
}
