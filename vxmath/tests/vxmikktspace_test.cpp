// Tests of the per-corner tangent-space generator.
#include "vxmikktspace.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
struct Corner
{
    std::array<float, 3> pos;
    std::array<float, 2> uv;
};

class TestMesh : public Mikktspace::MeshInterface
{
public:
    explicit TestMesh(std::vector<std::vector<Corner>> faces) : mFaces(std::move(faces))
    {
        for (const auto& f : mFaces)
        {
            mTangents.emplace_back(f.size(), std::array<float, 4>{0, 0, 0, 0});
        }
    }
    int getNumFaces() const override { return int(mFaces.size()); }
    int getNumVerticesOfFace(int face) const override { return int(mFaces[face].size()); }
    void getPosition(float out[3], int face, int vert) const override
    {
        for (int i = 0; i < 3; ++i)
        {
            out[i] = mFaces[face][vert].pos[i];
        }
    }
    void getNormal(float out[3], int, int) const override
    {
        out[0] = 0.f;
        out[1] = 0.f;
        out[2] = 1.f;
    }
    void getTexCoord(float out[2], int face, int vert) const override
    {
        out[0] = mFaces[face][vert].uv[0];
        out[1] = mFaces[face][vert].uv[1];
    }
    void setTSpaceBasic(const float tangent[3], bool preserving, int face, int vert) override
    {
        mTangents[face][vert] = {tangent[0], tangent[1], tangent[2], preserving ? 1.f : -1.f};
        ++mWrites;
    }

    std::vector<std::vector<Corner>> mFaces;
    std::vector<std::vector<std::array<float, 4>>> mTangents;
    int mWrites = 0;
};

// Two triangles of the unit square in the xy plane, texture coordinates from (x, y) through `uv`.
template <class UV>
std::vector<std::vector<Corner>> square(UV uv)
{
    auto c = [&](float x, float y) { return Corner{{x, y, 0.f}, uv(x, y)}; };
    return {{c(0, 0), c(1, 0), c(1, 1)}, {c(0, 0), c(1, 1), c(0, 1)}};
}

void expectAll(const TestMesh& mesh, std::array<float, 4> expected)
{
    for (const auto& face : mesh.mTangents)
    {
        for (const auto& t : face)
        {
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_NEAR(t[i], expected[i], 1e-5f) << "lane " << i;
            }
        }
    }
}
} // namespace

TEST(VXMikktspaceTest, TangentFollowsIncreasingUAndSignMarksMirroring)
{
    struct Case
    {
        const char* name;
        std::array<float, 2> (*uv)(float, float);
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {"plain",
         [](float x, float y) {
             return std::array<float, 2>{x, y};
         },
         {1, 0, 0, 1}},
        {"u mirrored",
         [](float x, float y) {
             return std::array<float, 2>{-x, y};
         },
         {-1, 0, 0, -1}},
        {"u along y",
         [](float x, float y) {
             return std::array<float, 2>{y, x};
         },
         {0, 1, 0, -1}},
        {"scaled",
         [](float x, float y) {
             return std::array<float, 2>{4.f * x, 0.5f * y};
         },
         {1, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMesh mesh(square(c.uv));
        ASSERT_TRUE(Mikktspace::genTangSpace(mesh));
        EXPECT_EQ(mesh.mWrites, 6);
        expectAll(mesh, c.expected);
    }
}

TEST(VXMikktspaceTest, SharedCornersAverageByAngle)
{
    // A fan around the origin whose texture space rotates from triangle to triangle: the shared centre
    // gets a unit tangent between those of its triangles.
    const std::vector<std::vector<Corner>> faces = {
        {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}},
        {{{0, 0, 0}, {0, 0}}, {{0, 1, 0}, {0, 1}}, {{-1, 0, 0}, {-1, 1}}},
    };
    TestMesh mesh(faces);
    ASSERT_TRUE(Mikktspace::genTangSpace(mesh));
    const auto& a = mesh.mTangents[0][0];
    const auto& b = mesh.mTangents[1][0];
    EXPECT_FLOAT_EQ(a[0], b[0]);
    EXPECT_FLOAT_EQ(a[1], b[1]);
    EXPECT_NEAR(std::hypot(a[0], a[1], a[2]), 1.f, 1e-5f);
    EXPECT_GT(a[1], 0.f);
    EXPECT_LT(a[1], std::sqrt(0.5f) + 1e-5f);
}

TEST(VXMikktspaceTest, FlatTextureAndDegenerateTrianglesStayFinite)
{
    // All texture coordinates equal: no texture direction; a zero-area triangle beside a good one.
    const std::vector<std::vector<Corner>> faces = {
        {{{0, 0, 0}, {0.5f, 0.5f}}, {{1, 0, 0}, {0.5f, 0.5f}}, {{0, 1, 0}, {0.5f, 0.5f}}},
        {{{2, 0, 0}, {0, 0}}, {{3, 0, 0}, {1, 0}}, {{2, 1, 0}, {0, 1}}},
        {{{2, 0, 0}, {0, 0}}, {{2, 0, 0}, {0, 0}}, {{3, 0, 0}, {1, 0}}},
    };
    TestMesh mesh(faces);
    ASSERT_TRUE(Mikktspace::genTangSpace(mesh));
    for (const auto& face : mesh.mTangents)
    {
        for (const auto& t : face)
        {
            EXPECT_TRUE(std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]));
            EXPECT_TRUE(t[3] == 1.f || t[3] == -1.f);
        }
    }
    // The degenerate triangle borrows the good triangle's corners of the same vertex.
    EXPECT_FLOAT_EQ(mesh.mTangents[2][0][0], mesh.mTangents[1][0][0]);
    EXPECT_FLOAT_EQ(mesh.mTangents[2][2][0], mesh.mTangents[1][1][0]);
}

TEST(VXMikktspaceTest, MeshWithoutTrianglesFails)
{
    TestMesh empty({});
    EXPECT_FALSE(Mikktspace::genTangSpace(empty));
    const std::vector<Corner> corners = {
        {{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}, {{0, 1, 0}, {0, 1}}};
    TestMesh quad(std::vector<std::vector<Corner>>{corners});
    EXPECT_FALSE(Mikktspace::genTangSpace(quad));
    EXPECT_EQ(quad.mWrites, 0);
}
