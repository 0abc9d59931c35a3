// Tests of the raw-array welding, remapping and vertex-cache wrappers.
#include "vxmeshoptimizer.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
struct Vertex
{
    float pos[4];
    float normal[4];
    float uv[2];
};

struct Arrays
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
};

Arrays split(const std::vector<Vertex>& vertices)
{
    Arrays a;
    for (const Vertex& v : vertices)
    {
        a.positions.insert(a.positions.end(), v.pos, v.pos + 4);
        a.normals.insert(a.normals.end(), v.normal, v.normal + 4);
        a.uvs.insert(a.uvs.end(), v.uv, v.uv + 2);
    }
    return a;
}
} // namespace

TEST(VXMeshOptimizerTest, VerticesEqualInAllStreamsShareANumberInOrderOfFirstUse)
{
    // Vertex 3 repeats vertex 1; vertex 2 differs from 0 only in its normal; the fourth lane of positions
    // and normals is not compared.
    const std::vector<Vertex> vertices = {
        {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0}},
        {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0}},
        {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0}},
        {{1, 0, 0, 7}, {0, 0, 1, 9}, {1, 0}},
    };
    const Arrays a = split(vertices);
    const std::vector<uint16_t> indices = {3, 2, 0, 1, 0, 2};
    std::vector<uint32_t> remap(vertices.size());
    const size_t unique =
        VXMeshOptimizer::generateRemapMultiU16(remap.data(), indices.data(), indices.size(), a.positions.data(),
                                               a.normals.data(), a.uvs.data(), vertices.size());
    EXPECT_EQ(unique, 3u);
    EXPECT_EQ(remap, (std::vector<uint32_t>{2, 0, 1, 0}));

    std::vector<uint16_t> out(indices.size());
    VXMeshOptimizer::remapIndexBufferU16(out.data(), indices.data(), indices.size(), remap.data());
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 2, 0, 2, 1}));

    std::vector<float> positions(unique * 4, -1.f);
    VXMeshOptimizer::remapVertexBuffer16(positions.data(), a.positions.data(), vertices.size(), remap.data());
    EXPECT_EQ(positions[0], 1.f);
    EXPECT_EQ(positions[4 * 2 + 0], 0.f);
    std::vector<float> uvs(unique * 2, -1.f);
    VXMeshOptimizer::remapVertexBuffer8(uvs.data(), a.uvs.data(), vertices.size(), remap.data());
    EXPECT_EQ(uvs, (std::vector<float>{1, 0, 0, 0, 0, 0}));
}

TEST(VXMeshOptimizerTest, OutOfRangeIndicesReadAsVertexZeroWithAWarning)
{
    const std::vector<Vertex> vertices = {
        {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0}},
        {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0}},
    };
    const Arrays a = split(vertices);
    const std::vector<uint16_t> indices = {1, 2, 65535};
    std::vector<uint32_t> remap(vertices.size());
    vxtest::LogCapture log;
    const size_t unique =
        VXMeshOptimizer::generateRemapMultiU16(remap.data(), indices.data(), indices.size(), a.positions.data(),
                                               a.normals.data(), a.uvs.data(), vertices.size());
    EXPECT_EQ(unique, 2u);
    EXPECT_EQ(remap, (std::vector<uint32_t>{1, 0}));
    EXPECT_TRUE(log.contains("2 indices are out of range."));
}

TEST(VXMeshOptimizerTest, UnusedVerticesAreDroppedFromTheRemappedBuffer)
{
    const std::vector<Vertex> vertices = {
        {{5, 0, 0, 0}, {0, 0, 1, 0}, {0, 0}},
        {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0}},
    };
    const Arrays a = split(vertices);
    const std::vector<uint16_t> indices = {1, 1, 1};
    std::vector<uint32_t> remap(vertices.size());
    ASSERT_EQ(VXMeshOptimizer::generateRemapMultiU16(remap.data(), indices.data(), indices.size(), a.positions.data(),
                                                     a.normals.data(), a.uvs.data(), vertices.size()),
              1u);
    EXPECT_EQ(remap[0], 0xFFFFFFFFu);
    std::vector<float> positions(4, -1.f);
    VXMeshOptimizer::remapVertexBuffer16(positions.data(), a.positions.data(), vertices.size(), remap.data());
    EXPECT_EQ(positions[0], 1.f);
}

TEST(VXMeshOptimizerTest, UnindexedStreamsWeldCorners)
{
    // Six corners, one 4-byte stream: corners 0, 2 and 4 are equal.
    const std::array<uint32_t, 6> values = {7, 8, 7, 9, 7, 8};
    const VXMeshOptimizer::Stream stream = {values.data(), 4, 4};
    std::array<uint32_t, 6> remap{};
    EXPECT_EQ(VXMeshOptimizer::generateRemapMulti(remap.data(), nullptr, 6, 6, &stream, 1), 3u);
    EXPECT_EQ(remap, (std::array<uint32_t, 6>{0, 1, 0, 2, 0, 1}));
    EXPECT_EQ(VXMeshOptimizer::generateRemapMulti(remap.data(), nullptr, 0, 0, &stream, 1), 0u);
    // Not a triangle list: refused rather than handed to the optimiser.
    vxtest::LogCapture log;
    EXPECT_EQ(VXMeshOptimizer::generateRemapMulti(remap.data(), nullptr, 5, 5, &stream, 1), 0u);
    EXPECT_TRUE(log.contains("needs whole triangles"));
}

TEST(VXMeshOptimizerTest, VertexCacheOrderKeepsEveryTriangle)
{
    // A strip of 8 quads, triangles listed in a scattered order.
    std::vector<uint32_t> indices;
    for (uint32_t q : {5u, 0u, 7u, 2u, 4u, 1u, 6u, 3u})
    {
        const uint32_t a = q * 2, b = a + 1, c = a + 2, d = a + 3;
        indices.insert(indices.end(), {a, b, c, c, b, d});
    }
    std::vector<uint32_t> out(indices.size());
    VXMeshOptimizer::optimizeVertexCache(out.data(), indices.data(), indices.size(), 18);

    auto triangles = [](const std::vector<uint32_t>& list)
    {
        std::vector<std::array<uint32_t, 3>> tris;
        for (size_t i = 0; i < list.size(); i += 3)
        {
            std::array<uint32_t, 3> t = {list[i], list[i + 1], list[i + 2]};
            // Keep the winding: rotate the smallest index first.
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            tris.push_back(t);
        }
        std::sort(tris.begin(), tris.end());
        return tris;
    };
    EXPECT_EQ(triangles(out), triangles(indices));
}
