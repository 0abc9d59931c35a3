// Decoding of mesh level-of-detail blocks into volume faces.
#include "vxmeshlod_encoder.h"
#include "vxvolume.h"

#include "vxmeshoutofmemory.h"
#include "vxuuid.h"
#include "workqueue.h"

#include "vxlogcapture.h"
#include "vxpointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace
{
VXPointer<VXVolume> meshVolume(uint8_t flags = 0)
{
    VXVolumeParams params;
    params.mSculptID = VXUUID("01234567-89ab-cdef-0123-456789abcdef");
    params.mSculptType = VX_SCULPT_MESH | flags;
    return VXPointer<VXVolume>(new VXVolume(params, 1.f));
}

bool unpack(VXVolume* volume, const VXSD& faces)
{
    const std::string block = zip_vxsd(faces);
    return volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size()));
}

vxmeshlod::Face triangle()
{
    vxmeshlod::Face f;
    f.positions = {{-1.f, -2.f, -3.f}, {1.f, -2.f, -3.f}, {1.f, 2.f, 3.f}};
    f.normals = {{0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}};
    f.texcoords = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}};
    f.indices = {0, 1, 2};
    return f;
}

void expectFinite(const VXVolume& volume)
{
    for (int32_t i = 0; i < volume.getNumVolumeFaces(); ++i)
    {
        const VXVolumeFace& f = volume.getVolumeFace(i);
        for (int32_t v = 0; v < f.mNumVertices; ++v)
        {
            EXPECT_TRUE(f.mPositions[v].isFinite3());
            EXPECT_TRUE(f.mNormals[v].isFinite3());
            if (f.mTangents)
            {
                EXPECT_TRUE(f.mTangents[v].isFinite4());
            }
        }
        for (int32_t k = 0; k < f.mNumIndices; ++k)
        {
            EXPECT_LT(f.mIndices[k], f.mNumVertices);
        }
    }
}
} // namespace

TEST(VXMeshLODTest, ImplausibleSizesAreRejected)
{
    VXPointer<VXVolume> volume = meshVolume();
    const uint8_t byte = 0;
    for (int32_t size : {0, -5, 134217729})
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(volume->unpackVolumeFaces(&byte, size));
        EXPECT_TRUE(log.contains("Rejecting implausible compressed mesh size " + std::to_string(size) +
                                 " for mesh id 01234567-89ab-cdef-0123-456789abcdef"));
    }
    vxtest::LogCapture log;
    EXPECT_FALSE(volume->unpackVolumeFaces(nullptr, 10));
    EXPECT_TRUE(log.contains("Rejecting implausible compressed mesh size 10"));
    // The largest size passes the check and fails only in inflating.
    std::istringstream stream("not a zlib stream");
    EXPECT_FALSE(volume->unpackVolumeFaces(stream, 134217728));
    EXPECT_FALSE(log.contains("Rejecting implausible compressed mesh size 134217728"));
}

TEST(VXMeshLODTest, DecodesQuantisedStreamsToTheirDomains)
{
    VXPointer<VXVolume> volume = meshVolume();
    const std::string block = vxmeshlod::pack({triangle()});
    std::istringstream stream(block);
    ASSERT_TRUE(volume->unpackVolumeFaces(stream, int32_t(block.size())));
    EXPECT_EQ(volume->getSculptLevel(), 0);
    ASSERT_EQ(volume->getNumVolumeFaces(), 1);
    const VXVolumeFace& f = volume->getVolumeFace(0);
    ASSERT_EQ(f.mNumVertices, 3);
    ASSERT_EQ(f.mNumIndices, 3);
    EXPECT_TRUE(f.mCacheOptimized);
    // The three corners come back exactly at the domain's corners, in some vertex order.
    float min_x = 10.f, max_z = -10.f;
    for (int32_t v = 0; v < 3; ++v)
    {
        min_x = std::min(min_x, f.mPositions[v].x);
        max_z = std::max(max_z, f.mPositions[v].z);
        EXPECT_EQ(f.mPositions[v].w, 0.f);
        EXPECT_NEAR(f.mNormals[v].z, 1.f, 1e-4f);
        EXPECT_TRUE(f.mTangents[v].w == 1.f || f.mTangents[v].w == -1.f);
    }
    EXPECT_EQ(min_x, -1.f);
    EXPECT_EQ(max_z, 3.f);
    EXPECT_EQ(f.mBounds[0].x, -1.f);
    EXPECT_EQ(f.mBounds[1].y, 2.f);
    EXPECT_EQ(f.mTexCoordRange[1].x, 1.f);
    expectFinite(*volume);
}

TEST(VXMeshLODTest, BrokenFacesAreRepairedOrGivenUp)
{
    struct Case
    {
        const char* name;
        vxmeshlod::Face face;
        const char* warning;
        int32_t vertices;
        int32_t indices;
    };
    vxmeshlod::Face seven = triangle();
    seven.positions.push_back({0.f, 0.f, 0.f});
    seven.normals.push_back({0.f, 0.f, 1.f});
    seven.texcoords.push_back({0.f, 1.f});
    seven.indices = {0, 1, 2, 0, 2, 3, 1};
    vxmeshlod::Face two = triangle();
    two.indices = {0, 1};
    vxmeshlod::Face none;
    none.noGeometry = true;
    vxmeshlod::Face no_vertices = triangle();
    no_vertices.positions.clear();
    no_vertices.normals.clear();
    no_vertices.texcoords.clear();
    vxmeshlod::Face short_normals = triangle();
    short_normals.normals.resize(1);
    const Case cases[] = {
        {"seven indices", seven,
         "Incomplete triangle discarded from face! Indices count 7 was not divisible by 3. "
         "face index: 0 Total: 1",
         4, 6},
        {"two indices", two, "Empty face present! Face index: 0 Total: 1", 0, 0},
        {"no geometry", none, nullptr, 1, 3},
        {"no vertices", no_vertices, "Zero vertices for face index: 0", 1, 3},
        {"short normals", short_normals, nullptr, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXPointer<VXVolume> volume = meshVolume();
        vxtest::LogCapture log;
        ASSERT_TRUE(unpack(volume, vxmeshlod::encode({c.face})));
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning)) << log.text();
        }
        const VXVolumeFace& f = volume->getVolumeFace(0);
        EXPECT_EQ(f.mNumVertices, c.vertices);
        EXPECT_EQ(f.mNumIndices, c.indices);
        if (c.vertices == 1)
        {
            EXPECT_EQ(f.mPositions[0], VXVector4a(0.f, 0.f, 0.f, 0.f));
            EXPECT_EQ(f.mIndices[0] + f.mIndices[1] + f.mIndices[2], 0);
        }
        expectFinite(*volume);
    }
}

TEST(VXMeshLODTest, LevelFailsAsAWhole)
{
    struct Case
    {
        const char* name;
        VXSD faces;
        const char* warning;
    };
    vxmeshlod::Face bad_index = triangle();
    bad_index.indices = {0, 1, 3};
    VXSD too_many = vxmeshlod::encode({triangle()});
    too_many[0]["Position"] = VXSD(VXSD::Binary(65536 * 6, 0));
    VXSD max_ok = vxmeshlod::encode({triangle()});
    max_ok[0]["Position"] = VXSD(VXSD::Binary(65535 * 6, 0));
    const Case cases[] = {
        {"no faces", VXSD::emptyArray(), "found no faces!"},
        {"65536 vertices", too_many, "Invalid vertex count 65536 exceeds maximum for face index: 0"},
        {"index at vertex count", vxmeshlod::encode({triangle(), bad_index}), "Failed to optimize!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXPointer<VXVolume> volume = meshVolume();
        vxtest::LogCapture log;
        EXPECT_FALSE(unpack(volume, c.faces));
        EXPECT_TRUE(log.contains(c.warning)) << log.text();
        if (std::string(c.name) != "no faces")
        {
            EXPECT_EQ(volume->getNumVolumeFaces(), 0);
        }
    }
    VXPointer<VXVolume> volume = meshVolume();
    // 65535 vertices decode; welding the tangent frames then keeps only the corners in use.
    EXPECT_TRUE(unpack(volume, max_ok));
    EXPECT_LE(volume->getVolumeFace(0).mNumVertices, 3);
}

TEST(VXMeshLODTest, WeightsDecodePerVertexRecord)
{
    vxmeshlod::Face f = triangle();
    f.hasWeights = true;
    // Four influences (12 bytes, no terminator); two influences (7 bytes); none (0xFF).
    f.weights = {1, 0, 0, 2, 0xFF, 0xFF, 3, 0x00, 0x80, 4, 0x00, 0x80, 3, 0xFF, 0x7F, 7, 0x00, 0x00, 0xFF, 0xFF};
    VXPointer<VXVolume> volume = meshVolume();
    ASSERT_TRUE(unpack(volume, vxmeshlod::encode({f})));
    const VXVolumeFace& face = volume->getVolumeFace(0);
    ASSERT_NE(face.mWeights, nullptr);
    // Vertices may have been renumbered: find each weight vector among them.
    auto has = [&](VXVector4a w)
    {
        for (int32_t v = 0; v < face.mNumVertices; ++v)
        {
            if (face.mWeights[v].equals4(w, 1e-4f))
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(VXVector4a(1.001f, 2.999f, 3.50001f, 4.50001f)));
    EXPECT_TRUE(has(VXVector4a(3.49999f, 7.001f, 0.f, 0.f)));
    EXPECT_TRUE(has(VXVector4a(0.999f, 0.f, 0.f, 0.f)));

    // One record short, and one byte too many: warned, the face is kept.
    for (size_t size : {size_t(19), size_t(21)})
    {
        vxmeshlod::Face g = f;
        g.weights.resize(size, 0xFF);
        VXPointer<VXVolume> other = meshVolume();
        vxtest::LogCapture log;
        EXPECT_TRUE(unpack(other, vxmeshlod::encode({g})));
        EXPECT_TRUE(log.contains("Vertex weight count does not match vertex count!"));
        EXPECT_EQ(other->getVolumeFace(0).mNumVertices, 3);
    }
}

TEST(VXMeshLODTest, MirrorAndInvertFlipGeometryAndWinding)
{
    struct Case
    {
        uint8_t flags;
        float position_sign;
        float normal_sign;
        bool reversed;
    };
    const Case cases[] = {
        {0, 1.f, 1.f, false},
        {VX_SCULPT_MIRROR, -1.f, -1.f, true},
        {VX_SCULPT_INVERT, 1.f, -1.f, true},
        {VX_SCULPT_MIRROR | VX_SCULPT_INVERT, -1.f, 1.f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.flags));
        VXPointer<VXVolume> volume = meshVolume(c.flags);
        ASSERT_TRUE(unpack(volume, vxmeshlod::encode({triangle()})));
        const VXVolumeFace& f = volume->getVolumeFace(0);
        const VXVector4a p0 = f.mPositions[f.mIndices[0]];
        const VXVector4a p1 = f.mPositions[f.mIndices[1]];
        const VXVector4a p2 = f.mPositions[f.mIndices[2]];
        EXPECT_NEAR(f.mNormals[0].z, c.normal_sign, 1e-4f);
        EXPECT_NEAR(f.mBounds[1].z, 3.f, 1e-5f);
        EXPECT_NEAR(f.mBounds[0].x, -1.f, 1e-5f);
        // Winding as seen along the stored normal: positive without a reversal.
        const float winding = (p1 - p0).cross3(p2 - p0).dot3(VXVector4a(0.f, 0.f, 1.f, 0.f));
        const float original = 8.f; // (2, 0, 0) x (2, 4, 6) . z; negating both edges keeps it
        EXPECT_NEAR(winding, c.reversed ? -original : original, 1e-3f);
        // A mirrored triangle's corner (1, 2, 3) lands at (-1, -2, -3).
        bool found = false;
        for (int32_t v = 0; v < 3; ++v)
        {
            found = found || f.mPositions[v].equals3(
                                 VXVector4a(c.position_sign, 2.f * c.position_sign, 3.f * c.position_sign, 0.f), 1e-5f);
        }
        EXPECT_TRUE(found);
    }
}

TEST(VXMeshLODTest, SmallFacesGetAFixedBoxAndCopiesResetTheSculptLevel)
{
    vxmeshlod::Face two;
    two.positions = {{5.f, 5.f, 5.f}, {6.f, 6.f, 6.f}};
    two.normals = {{0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}};
    two.texcoords = {{0.f, 0.f}, {1.f, 1.f}};
    two.indices = {0, 1, 1};
    VXPointer<VXVolume> volume = meshVolume();
    ASSERT_TRUE(unpack(volume, vxmeshlod::encode({two})));
    const VXVolumeFace& f = volume->getVolumeFace(0);
    EXPECT_EQ(f.mBounds[0], VXVector4a::broadcast(-0.005f));
    EXPECT_EQ(f.mBounds[1], VXVector4a::broadcast(0.005f));

    std::vector<VXVolumeFace> copy;
    volume->copyFacesTo(copy);
    ASSERT_EQ(copy.size(), 1u);
    VXPointer<VXVolume> other = meshVolume();
    other->copyFacesFrom(copy);
    EXPECT_EQ(other->getSculptLevel(), 0);
    EXPECT_EQ(other->getVolumeFace(0).mNumVertices, f.mNumVertices);
}

TEST(VXMeshLODTest, OutOfMemoryOnASmallBlockGoesToTheMainLoop)
{
    const VXUUID id("01234567-89ab-cdef-0123-456789abcdef");
    {
        vxtest::LogCapture log;
        vxReportMeshOutOfMemory(id, 4000);
        EXPECT_TRUE(log.contains("Out of memory unpacking mesh id 01234567-89ab-cdef-0123-456789abcdef of "
                                 "compressed size 4000"));
        EXPECT_FALSE(log.contains("main queue unavailable"));
    }
    {
        // No main loop in this program.
        vxtest::LogCapture log;
        vxReportMeshOutOfMemory(id, 3999);
        EXPECT_TRUE(log.contains("of compressed size 3999 (main queue unavailable)"));
    }
    {
        auto mainloop = std::make_shared<VX::WorkQueue>("mainloop");
        vxtest::LogCapture log;
        vxReportMeshOutOfMemory(id, 3999);
        // The fatal report waits on the main loop (it is not run here: it ends the program).
        EXPECT_EQ(mainloop->size(), 1u);
        EXPECT_FALSE(log.contains("Out of memory unpacking"));
        mainloop->discardQueued();
        mainloop->close();
        vxReportMeshOutOfMemory(id, 3999);
        EXPECT_TRUE(log.contains("(main queue unavailable)"));
    }
}
