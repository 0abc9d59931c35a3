// Welding, remapping, tangents and cache optimisation of volume faces.
#include "vxvolumeface.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct V
{
    VXVector4a pos;
    VXVector4a normal;
    VXVector2 tc;
};

VXVolumeFace makeFace(const std::vector<V>& vertices, const std::vector<uint16_t>& indices)
{
    std::vector<VXVolumeFace::VertexRecord> records(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        records[i].setPosition(vertices[i].pos);
        records[i].setNormal(vertices[i].normal);
        records[i].mTexCoord = vertices[i].tc;
    }
    VXVolumeFace face;
    face.fillFromVertices(records, indices);
    if (!vertices.empty())
    {
        VXVector4a min = vertices[0].pos, max = vertices[0].pos;
        for (const V& v : vertices)
        {
            min.setMin(min, v.pos);
            max.setMax(max, v.pos);
        }
        face.mBounds[0] = min;
        face.mBounds[1] = max;
    }
    return face;
}

const VXVector4a UP(0.f, 0.f, 1.f, 0.f);

std::vector<V> triangle(float z = 0.f)
{
    return {{VXVector4a(0, 0, z), UP, {0, 0}}, {VXVector4a(1, 0, z), UP, {1, 0}}, {VXVector4a(0, 1, z), UP, {0, 1}}};
}

VXVector4a tilted(float degrees)
{
    const float r = degrees * 3.14159265f / 180.f;
    return VXVector4a(std::sin(r), 0.f, std::cos(r), 0.f);
}
} // namespace

TEST(VXVolumeFaceMeshTest, OptimizeWeldsRepeatedVertices)
{
    std::vector<V> six = triangle();
    const std::vector<V> again = triangle();
    six.insert(six.end(), again.begin(), again.end());
    VXVolumeFace face = makeFace(six, {0, 1, 2, 3, 4, 5});
    face.optimize();
    ASSERT_EQ(face.mNumVertices, 3);
    ASSERT_EQ(face.mNumIndices, 6);
    EXPECT_EQ(std::vector<uint16_t>(face.mIndices, face.mIndices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(face.mTangents, nullptr);
}

TEST(VXVolumeFaceMeshTest, OptimizeComparesPositionsTextureAndNormals)
{
    struct Case
    {
        const char* name;
        V second;
        float cutoff;
        int32_t vertices;
    };
    const V first{VXVector4a(0.5f, 0.5f, 0.5f), UP, {0.5f, 0.5f}};
    const Case cases[] = {
        {"same", first, 2.f, 1},
        {"0.00002 apart", {VXVector4a(0.50002f, 0.5f, 0.5f), UP, {0.5f, 0.5f}}, 2.f, 2},
        {"texture apart", {VXVector4a(0.5f, 0.5f, 0.5f), UP, {0.5f, 0.50002f}}, 2.f, 2},
        {"normals 20 degrees, cutoff 0.9", {VXVector4a(0.5f, 0.5f, 0.5f), tilted(20.f), {0.5f, 0.5f}}, 0.9f, 1},
        {"normals 30 degrees, cutoff 0.9", {VXVector4a(0.5f, 0.5f, 0.5f), tilted(30.f), {0.5f, 0.5f}}, 0.9f, 2},
        {"normals 20 degrees, tolerance", {VXVector4a(0.5f, 0.5f, 0.5f), tilted(20.f), {0.5f, 0.5f}}, 2.f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A third vertex spreads the bounds so keys are meaningful.
        VXVolumeFace face = makeFace({first, c.second, {VXVector4a(1, 1, 1), UP, {1, 1}}}, {0, 1, 2});
        face.optimize(c.cutoff);
        EXPECT_EQ(face.mNumVertices, c.vertices + 1);
        // The first normal is kept on a weld.
        EXPECT_EQ(face.mNormals[0], UP);
    }
}

TEST(VXVolumeFaceMeshTest, OptimizeWithoutNormalsAndAngleCutoffWeldsNothing)
{
    VXVolumeFace face = makeFace(triangle(), {0, 1, 2, 0, 1, 2});
    face.mNormals = nullptr; // the block stays owned by mPositions
    face.optimize(0.5f);
    // Every lookup misses, so the new face would grow: nothing is exchanged.
    EXPECT_EQ(face.mNumVertices, 3);
    EXPECT_EQ(face.mNumIndices, 6);
}

TEST(VXVolumeFaceMeshTest, OptimizeRepairsOutOfRangeIndicesInPlace)
{
    VXVolumeFace face = makeFace(triangle(), {0, 1, 3});
    face.mNormals = nullptr;
    vxtest::LogCapture log;
    face.optimize(0.5f);
    EXPECT_EQ(face.mIndices[2], 2);
    // A flat face (all z equal) welds on its own as well.
    VXVolumeFace flat = makeFace(triangle(2.f), {0, 1, 2, 2, 1, 0});
    flat.optimize();
    EXPECT_EQ(flat.mNumVertices, 3);
}

TEST(VXVolumeFaceMeshTest, RemapDropsExactDuplicates)
{
    std::vector<V> vertices = triangle();
    vertices.push_back(vertices[1]);
    vertices.push_back({VXVector4a(1, 0, 0), UP, {1, 0.5f}}); // differs in texture only
    VXVolumeFace face = makeFace(vertices, {0, 3, 2, 1, 4, 2});
    face.createTangents();
    ASSERT_NE(face.mTangents, nullptr);
    face.remap();
    EXPECT_EQ(face.mNumVertices, 4);
    EXPECT_EQ(face.mVertexCapacity, 4);
    EXPECT_EQ(face.mTangents, nullptr);
    EXPECT_EQ(face.mIndices[1], face.mIndices[3]);
    EXPECT_NE(face.mIndices[3], face.mIndices[4]);
    EXPECT_EQ(face.mPositions[face.mIndices[1]], VXVector4a(1, 0, 0));
    EXPECT_EQ(face.mTexCoords[face.mIndices[4]].y, 0.5f);
}

TEST(VXVolumeFaceMeshTest, RemapCarriesWeightsToTheNewVertexNumbers)
{
    std::vector<V> vertices = triangle();
    vertices.insert(vertices.begin(), vertices[2]); // vertex 0 repeats vertex 3
    VXVolumeFace face = makeFace(vertices, {1, 2, 3, 0, 2, 1});
    face.allocateWeights(4);
    for (int32_t v = 0; v < 4; ++v)
    {
        face.mWeights[v] = VXVector4a(float(v) + 0.5f, 0, 0, 0);
    }
    face.remap();
    ASSERT_EQ(face.mNumVertices, 3);
    // First use numbers the vertices: old 1, 2, 3 become 0, 1, 2.
    EXPECT_EQ(face.mWeights[0].x, 1.5f);
    EXPECT_EQ(face.mWeights[1].x, 2.5f);
    EXPECT_EQ(face.mIndices[3], 2);
}

TEST(VXVolumeFaceMeshTest, TangentsFollowTextureAndFallBackWhereUndefined)
{
    struct Case
    {
        const char* name;
        std::vector<V> vertices;
        VXVector4a expected;
    };
    std::vector<V> mirrored = triangle();
    for (V& v : mirrored)
    {
        v.tc.x = -v.tc.x;
    }
    std::vector<V> flat_tc = triangle();
    for (V& v : flat_tc)
    {
        v.tc = {0.25f, 0.25f};
    }
    std::vector<V> along_normal = triangle();
    // Texture u runs along the normal's direction: the s-direction has no part across the normal.
    for (V& v : along_normal)
    {
        v.normal = VXVector4a(1.f, 0.f, 0.f, 0.f);
    }
    const Case cases[] = {
        {"plain", triangle(), VXVector4a(1, 0, 0, 1)},
        {"mirrored", mirrored, VXVector4a(-1, 0, 0, -1)},
        {"equal texture coordinates", flat_tc, VXVector4a(0, 0, 1, 1)},
        {"parallel to normal", along_normal, VXVector4a(0, 0, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXVolumeFace face = makeFace(c.vertices, {0, 1, 2});
        face.createTangents();
        ASSERT_NE(face.mTangents, nullptr);
        for (int32_t v = 0; v < 3; ++v)
        {
            EXPECT_TRUE(face.mTangents[v].equals4(c.expected, 2e-3f))
                << face.mTangents[v].x << " " << face.mTangents[v].y << " " << face.mTangents[v].z << " "
                << face.mTangents[v].w;
        }
    }
    // The degenerate texture case takes the fixed 1024 rather than dividing by zero.
    std::vector<VXVector4a> tangents(3);
    std::vector<V> v = flat_tc;
    const VXVector4a positions[3] = {v[0].pos, v[1].pos, v[2].pos};
    const VXVector4a normals[3] = {UP, UP, UP};
    const VXVector2 tcs[3] = {v[0].tc, v[1].tc, v[2].tc};
    const uint16_t idx[3] = {0, 1, 2};
    computeTangentArray(3, positions, normals, tcs, 1, idx, tangents.data());
    for (const VXVector4a& t : tangents)
    {
        EXPECT_TRUE(t.isFinite4());
    }
}

TEST(VXVolumeFaceMeshTest, CacheOptimizeRefusesBrokenFaces)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        VXVector3 scale;
        const char* warning;
    };
    const Case cases[] = {
        {"seven indices", {0, 1, 2, 0, 1, 2, 0}, {1, 1, 1}, "Non-triangulated mesh, mNumIndices=7"},
        {"index at vertex count",
         {0, 1, 2, 0, 3, 2},
         {1, 1, 1},
         "Out of bounds index detected: mIndices[4]=3 >= "
         "mNumVertices=3"},
        {"zero scale", {0, 1, 2}, {1, 0, 1}, "Invalid normalized scale: { 1, 0, 1 }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXVolumeFace face = makeFace(triangle(), c.indices);
        face.mPositionScale = c.scale;
        vxtest::LogCapture log;
        EXPECT_FALSE(face.cacheOptimize(true));
        EXPECT_TRUE(face.mCacheOptimized);
        EXPECT_TRUE(log.contains(c.warning)) << log.text();
        // Left as it was.
        EXPECT_EQ(face.mNumIndices, int32_t(c.indices.size()));
        EXPECT_EQ(face.mTangents, nullptr);
    }
}

TEST(VXVolumeFaceMeshTest, CacheOptimizeWithoutTangentStreamsOnlyReorders)
{
    VXVolumeFace empty;
    EXPECT_TRUE(empty.cacheOptimize(true));
    EXPECT_TRUE(empty.mCacheOptimized);

    VXVolumeFace face = makeFace(triangle(), {0, 1, 2});
    EXPECT_TRUE(face.cacheOptimize(false));
    EXPECT_EQ(face.mTangents, nullptr);
    EXPECT_EQ(face.mNumVertices, 3);
    // Indices beyond the vertices cannot be reordered and stay as they were.
    VXVolumeFace broken = makeFace(triangle(), {0, 1, 5});
    EXPECT_TRUE(broken.cacheOptimize(false));
    EXPECT_EQ(broken.mIndices[2], 5);
}

TEST(VXVolumeFaceMeshTest, CacheOptimizeWeldsCornersEqualInEveryStream)
{
    // A quad of two triangles sharing an edge: the shared corners become one vertex each.
    std::vector<V> quad = {{VXVector4a(0, 0, 0), UP, {0, 0}},
                           {VXVector4a(1, 0, 0), UP, {1, 0}},
                           {VXVector4a(1, 1, 0), UP, {1, 1}},
                           {VXVector4a(0, 1, 0), UP, {0, 1}}};
    VXVolumeFace face = makeFace(quad, {0, 1, 2, 0, 2, 3});
    face.mPositionScale = VXVector3(2.f, 2.f, 2.f);
    ASSERT_TRUE(face.cacheOptimize(true));
    EXPECT_EQ(face.mNumVertices, 4);
    for (int32_t v = 0; v < face.mNumVertices; ++v)
    {
        EXPECT_TRUE(face.mTangents[v].w == 1.f || face.mTangents[v].w == -1.f);
        EXPECT_TRUE(face.mTangents[v].equals3(VXVector4a(1, 0, 0), 1e-3f));
        // The scale handed to the tangent generator is taken off again.
        EXPECT_LE(face.mPositions[v].x, 1.f + 1e-5f);
        EXPECT_NEAR(face.mNormals[v].length3(), 1.f, 1e-5f);
    }

    // With weights, two corners that differ only in them stay apart.
    VXVolumeFace weighted = makeFace(quad, {0, 1, 2, 0, 2, 3});
    weighted.allocateWeights(4);
    for (int32_t v = 0; v < 4; ++v)
    {
        weighted.mWeights[v] = VXVector4a(0.999f, 0, 0, 0);
    }
    ASSERT_TRUE(weighted.cacheOptimize(true));
    EXPECT_EQ(weighted.mNumVertices, 4);
    VXVolumeFace split = makeFace({quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]}, {0, 1, 2, 3, 4, 5});
    split.allocateWeights(6);
    for (int32_t v = 0; v < 6; ++v)
    {
        split.mWeights[v] = VXVector4a(v == 3 ? 1.5f : 0.999f, 0, 0, 0);
    }
    ASSERT_TRUE(split.cacheOptimize(true));
    EXPECT_EQ(split.mNumVertices, 5);
}

TEST(VXVolumeFaceMeshTest, DummyFacePassesTangentGeneration)
{
    VXVolumeFace face = makeFace({{VXVector4a(0, 0, 0), VXVector4a(0, 0, 0), {0, 0}}}, {0, 0, 0});
    EXPECT_TRUE(face.cacheOptimize(true));
    EXPECT_EQ(face.mNumVertices, 1);
    EXPECT_TRUE(face.mTangents[0].isFinite4());
    EXPECT_TRUE(face.mNormals[0].isFinite4());
}

TEST(VXVolumeFaceMeshTest, WeldingThatNeeds65535VerticesKeepsTheDecodedOnes)
{
    // 21845 separate triangles: 65535 corners, none equal to another.
    std::vector<V> vertices;
    std::vector<uint16_t> indices;
    for (int t = 0; t < 21845; ++t)
    {
        const float x = float(t % 200), y = float(t / 200);
        vertices.push_back({VXVector4a(x, y, 0), UP, {x, y}});
        vertices.push_back({VXVector4a(x + 0.5f, y, 0), UP, {x + 0.5f, y}});
        vertices.push_back({VXVector4a(x, y + 0.5f, 0), UP, {x, y + 0.5f}});
        for (int k = 0; k < 3; ++k)
        {
            indices.push_back(uint16_t(t * 3 + k));
        }
    }
    VXVolumeFace face = makeFace(vertices, indices);
    ASSERT_TRUE(face.cacheOptimize(true));
    EXPECT_EQ(face.mNumVertices, 65535);
    ASSERT_NE(face.mTangents, nullptr);
    EXPECT_TRUE(face.mTangents[100].equals4(VXVector4a(1, 0, 0, 1), 2e-3f));
}
