// Decoded mesh faces pinned vertex for vertex: any change to the decoder must give the same faces.
#include "vxmeshlod_encoder.h"
#include "vxvolume.h"

#include "vxpointer.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Faces of different shapes, one weighted, one scaled, in one block.
std::string fixtureBlock()
{
    vxmeshlod::Face sphere = vxmeshlod::sphere(12, 16);
    sphere.hasWeights = true;
    sphere.weights = vxmeshlod::weightsFor(sphere.positions.size());

    // A curved sheet whose stored normals all face +z, as exporters that do not smooth write them.
    vxmeshlod::Face sheet = vxmeshlod::grid(14);
    for (VXVector3& p : sheet.positions)
    {
        p.z = 0.1f * std::sin(p.x * 6.f) * std::cos(p.y * 5.f);
    }
    sheet.hasScale = true;
    sheet.scale.set(2.f, 0.5f, 1.f);

    // Normals and texture coordinates shorter than the positions.
    vxmeshlod::Face partial = vxmeshlod::grid(3);
    partial.normals.resize(5);
    partial.texcoords.clear();
    // A cone of 80 triangles around one apex: more faces meet at a vertex than usual.
    vxmeshlod::Face fan;
    fan.positions.emplace_back(0.f, 0.f, 0.3f);
    fan.normals.emplace_back(0.f, 0.f, 1.f);
    fan.texcoords.emplace_back(0.5f, 0.5f);
    for (int k = 0; k < 80; ++k)
    {
        const float a = float(k) * 6.2831853f / 80.f;
        fan.positions.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a), 0.f);
        fan.normals.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a), 0.7f);
        fan.texcoords.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        fan.indices.insert(fan.indices.end(), {0, uint16_t(1 + k), uint16_t(1 + (k + 1) % 80)});
    }
    return vxmeshlod::pack({sphere, sheet, partial, fan});
}

template <class T>
void put(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void putFloats(std::string& out, const float* values, size_t count)
{
    out.append(reinterpret_cast<const char*>(values), count * sizeof(float));
}

// Every decoded value of the volume's faces, bit for bit.
std::string dump(const VXVolume& volume)
{
    std::string out;
    put(out, int32_t(volume.getNumVolumeFaces()));
    for (int32_t i = 0; i < volume.getNumVolumeFaces(); ++i)
    {
        const VXVolumeFace& f = volume.getVolumeFace(i);
        put(out, f.mNumVertices);
        put(out, f.mNumIndices);
        const size_t v = size_t(f.mNumVertices);
        for (size_t j = 0; j < v; ++j)
        {
            putFloats(out, f.mPositions[j].getF32ptr(), 4);
            putFloats(out, f.mNormals[j].getF32ptr(), 4);
            put(out, f.mTexCoords[j].x);
            put(out, f.mTexCoords[j].y);
        }
        put(out, uint8_t(f.mTangents != nullptr));
        for (size_t j = 0; f.mTangents && j < v; ++j)
        {
            putFloats(out, f.mTangents[j].getF32ptr(), 4);
        }
        put(out, uint8_t(f.mWeights != nullptr));
        for (size_t j = 0; f.mWeights && j < v; ++j)
        {
            putFloats(out, f.mWeights[j].getF32ptr(), 4);
        }
        out.append(reinterpret_cast<const char*>(f.mIndices), size_t(f.mNumIndices) * sizeof(uint16_t));
        for (int b = 0; b < 3; ++b)
        {
            putFloats(out, f.mBounds[b].getF32ptr(), 4);
        }
        put(out, f.mTexCoordRange[0].x);
        put(out, f.mTexCoordRange[0].y);
        put(out, f.mTexCoordRange[1].x);
        put(out, f.mTexCoordRange[1].y);
    }
    return out;
}
} // namespace

// The pinned file was written from the decoder as it was before its speed-up, with
// VX_WRITE_PINNED_MESH=<path> set.
TEST(VXMeshLODPinTest, DecodedFacesMatchThePinnedFacesForEveryMirrorAndInvertFlag)
{
    const std::string block = fixtureBlock();
    std::string all;
    for (uint8_t flags : {uint8_t(0), uint8_t(VX_SCULPT_MIRROR), uint8_t(VX_SCULPT_INVERT),
                          uint8_t(VX_SCULPT_MIRROR | VX_SCULPT_INVERT)})
    {
        VXVolumeParams params;
        params.mSculptType = VX_SCULPT_MESH | flags;
        VXPointer<VXVolume> volume(new VXVolume(params, 1.f));
        ASSERT_TRUE(volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())))
            << "flags " << int(flags);
        all += dump(*volume);
    }

    if (const char* path = std::getenv("VX_WRITE_PINNED_MESH"))
    {
        ASSERT_TRUE(vxtest::writeFile(path, all));
        GTEST_SKIP() << "pinned faces written to " << path;
    }
    const std::string pinned = vxtest::readFile(vx_test_data("meshlod_pinned_faces.bin"));
    ASSERT_FALSE(pinned.empty()) << "missing fixture meshlod_pinned_faces.bin";
    ASSERT_EQ(all.size(), pinned.size());
    const auto diff = std::mismatch(all.begin(), all.end(), pinned.begin());
    EXPECT_TRUE(diff.first == all.end()) << "first difference at byte " << (diff.first - all.begin());
}
