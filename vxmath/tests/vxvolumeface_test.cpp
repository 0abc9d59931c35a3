// Face storage: vertex blocks, growth by push, copies, vertex records and the aligned copy.
#include "vxvolumeface.h"

#include "vxalignedarray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
VXVolumeFace::VertexRecord record(float x, float y, float z, float u = 0.f, float v = 0.f)
{
    VXVolumeFace::VertexRecord r;
    r.setPosition(VXVector4a(x, y, z, 0.f));
    r.setNormal(VXVector4a(0.f, 0.f, 1.f, 0.f));
    r.mTexCoord = VXVector2(u, v);
    return r;
}

// A face of n vertices numbered into x, with one triangle per three vertices.
void fillFace(VXVolumeFace& face, int32_t n)
{
    std::vector<VXVolumeFace::VertexRecord> vertices;
    std::vector<uint16_t> indices;
    for (int32_t i = 0; i < n; ++i)
    {
        vertices.push_back(record(float(i), 0.f, 0.f, float(i) / n, 1.f));
        indices.push_back(uint16_t(i));
    }
    face.fillFromVertices(vertices, indices);
}
} // namespace

TEST(VXVolumeFaceTest, NewFaceHasUnitBoundsAndNoArrays)
{
    VXVolumeFace face;
    EXPECT_EQ(VXVector4a(-0.5f, -0.5f, -0.5f, -0.5f), face.mBounds[0]);
    EXPECT_EQ(VXVector4a(0.5f, 0.5f, 0.5f, 0.5f), face.mBounds[1]);
    EXPECT_EQ(face.mBounds + 2, face.mCenter);
    EXPECT_EQ(nullptr, face.mPositions);
    EXPECT_EQ(nullptr, face.mIndices);
    EXPECT_EQ(0, face.mNumVertices);
    EXPECT_EQ(VXVector3(1.f, 1.f, 1.f), face.mPositionScale);
    EXPECT_TRUE(face.mJointBounds.mNeedsUpdate);
    EXPECT_FALSE(face.mCacheOptimized);
}

TEST(VXVolumeFaceTest, VertexBlockHoldsPositionsNormalsAndTexCoordsInOrder)
{
    VXVolumeFace face;
    face.resizeVertices(5);
    ASSERT_EQ(5, face.mNumVertices);
    EXPECT_EQ(5, face.mVertexCapacity);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(face.mPositions) % 64);
    EXPECT_EQ(face.mPositions + 5, face.mNormals);
    EXPECT_EQ(reinterpret_cast<char*>(face.mPositions) + 160, reinterpret_cast<char*>(face.mTexCoords));
    // 5 * 32 + align16(40) = 208 bytes: the sixth texture coordinate slot exists.
    face.mTexCoords[5] = VXVector2(1.f, 2.f);
    EXPECT_EQ(1.f, face.mTexCoords[5].mV[0]);

    face.resizeVertices(0);
    EXPECT_EQ(nullptr, face.mPositions);
    EXPECT_EQ(nullptr, face.mNormals);
    EXPECT_EQ(nullptr, face.mTexCoords);
    EXPECT_EQ(nullptr, face.mTangents);
    EXPECT_EQ(0, face.mNumVertices);
    EXPECT_EQ(0, face.mVertexCapacity);
}

TEST(VXVolumeFaceTest, PushVertexGrowsToTwiceTheNeededCount)
{
    VXVolumeFace face;
    const int32_t expected[] = {2, 2, 6, 6, 6, 6, 14};
    for (int32_t i = 0; i < 7; ++i)
    {
        face.pushVertex(record(float(i), 1.f, 2.f, 0.5f, float(i)));
        EXPECT_EQ(expected[i], face.mVertexCapacity) << "push " << i;
    }
    ASSERT_EQ(7, face.mNumVertices);
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(float(i), face.mPositions[i].x);
        EXPECT_EQ(1.f, face.mNormals[i].z);
        EXPECT_EQ(float(i), face.mTexCoords[i].mV[1]);
    }
}

TEST(VXVolumeFaceTest, PushIndexReallocatesEveryEighthIndex)
{
    VXVolumeFace face;
    std::vector<int32_t> reallocations;
    const uint16_t* last = nullptr;
    for (int32_t i = 0; i < 9; ++i)
    {
        face.pushIndex(uint16_t(i));
        if (face.mIndices != last)
        {
            reallocations.push_back(i + 1);
            last = face.mIndices;
        }
    }
    EXPECT_EQ((std::vector<int32_t>{1, 9}), reallocations);
    for (int32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(i, face.mIndices[i]);
    }
}

TEST(VXVolumeFaceTest, CopiesAreIndependentAndCarryOptionalArrays)
{
    VXVolumeFace src;
    fillFace(src, 6);
    src.mTypeFlags = VXVolumeFace::FACE_SIDE;
    src.mTexCoordRange[1] = VXVector2(3.f, 3.f);
    src.mTangents = static_cast<VXVector4a*>(vxalign::allocate(6 * sizeof(VXVector4a), 16));
    src.mWeights = static_cast<VXVector4a*>(vxalign::allocate(6 * sizeof(VXVector4a), 16));
    for (int32_t i = 0; i < 6; ++i)
    {
        src.mTangents[i].set(1.f, 0.f, 0.f, 1.f);
        src.mWeights[i].set(float(i), 0.f, 0.f, 0.f);
    }
    src.mWeightsChecked = true;
    src.mCacheOptimized = true;

    VXVolumeFace copy(src);
    EXPECT_EQ(6, copy.mNumVertices);
    EXPECT_EQ(6, copy.mNumIndices);
    EXPECT_EQ(VXVolumeFace::FACE_SIDE, copy.mTypeFlags);
    ASSERT_NE(nullptr, copy.mTangents);
    ASSERT_NE(nullptr, copy.mWeights);
    EXPECT_NE(src.mTangents, copy.mTangents);
    EXPECT_EQ(5.f, copy.mWeights[5].x);
    EXPECT_TRUE(copy.mWeightsChecked);
    EXPECT_TRUE(copy.mCacheOptimized);
    EXPECT_EQ(VXVector2(0.f, 0.f), copy.mTexCoordRange[1]) << "the range is not copied";
    copy.mPositions[0].set(9.f, 9.f, 9.f, 0.f);
    EXPECT_EQ(0.f, src.mPositions[0].x);

    VXVolumeFace plain;
    fillFace(plain, 3);
    copy = plain;
    EXPECT_EQ(3, copy.mNumVertices);
    EXPECT_EQ(nullptr, copy.mTangents);
    EXPECT_EQ(nullptr, copy.mWeights);
    EXPECT_FALSE(copy.mWeightsChecked);

    copy = copy;
    EXPECT_EQ(3, copy.mNumVertices);
}

TEST(VXVolumeFaceTest, FaceWithoutIndicesCopiesWithoutIndexList)
{
    VXVolumeFace src;
    src.resizeVertices(2);
    src.mPositions[0].clear();
    src.mPositions[1].clear();
    VXVolumeFace copy(src);
    EXPECT_EQ(2, copy.mNumVertices);
    EXPECT_EQ(nullptr, copy.mIndices);
    EXPECT_EQ(0, copy.mNumIndices);
}

TEST(VXVolumeFaceTest, VertexRecordsCompareWithinPositionTolerance)
{
    struct Case
    {
        float dx;
        float du;
        bool equal;
    };
    const Case cases[] = {{0.000009f, 0.f, true}, {0.00001f, 0.f, false}, {0.f, 1e-7f, false}, {0.f, 0.f, true}};
    for (const Case& c : cases)
    {
        const VXVolumeFace::VertexRecord a = record(1.f, 2.f, 3.f, 0.25f, 0.5f);
        const VXVolumeFace::VertexRecord b = record(1.f + c.dx, 2.f, 3.f, 0.25f + c.du, 0.5f);
        EXPECT_EQ(c.equal, a == b) << c.dx << " " << c.du;
    }
    const VXVolumeFace::VertexRecord a = record(1.f, 2.f, 3.f);
    const VXVolumeFace::VertexRecord b = record(1.f, 2.f, 4.f);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);

    VXVolumeFace::VertexRecord c(a);
    c.setPosition(VXVector4a(7.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(1.f, a.getPosition().x) << "copies own their pair";
    c = b;
    EXPECT_EQ(4.f, c.getPosition().z);

    VXVolumeFace::VertexRecord::ComparePosition less;
    EXPECT_TRUE(less(VXVector3(0.f, 5.f, 5.f), VXVector3(1.f, 0.f, 0.f)));
    EXPECT_TRUE(less(VXVector3(1.f, 0.f, 5.f), VXVector3(1.f, 1.f, 0.f)));
    EXPECT_FALSE(less(VXVector3(1.f, 1.f, 1.f), VXVector3(1.f, 1.f, 1.f)));
}

TEST(VXVolumeFaceTest, FastCopyCopiesEverySize)
{
    for (size_t bytes : {16u, 48u, 64u, 80u, 144u, 1024u, 1040u})
    {
        // Source and destination start 16 bytes past a 64-byte boundary, so the copy has to align first.
        auto* src = static_cast<uint8_t*>(vxalign::allocate(bytes + 64, 64));
        auto* dst = static_cast<uint8_t*>(vxalign::allocate(bytes + 64, 64));
        for (size_t i = 0; i < bytes + 64; ++i)
        {
            src[i] = uint8_t(i * 7);
            dst[i] = 0;
        }
        fastCopy16(dst + 16, src + 16, bytes);
        EXPECT_EQ(0, std::memcmp(dst + 16, src + 16, bytes)) << bytes;
        EXPECT_EQ(0, dst[16 + bytes]) << "nothing beyond the count";
        vxalign::release(src);
        vxalign::release(dst);
    }
}
