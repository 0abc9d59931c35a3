// Mesh level-of-detail decoding of a 64k-triangle and a 5k-triangle block against the floor of that work
// (inflating, reading the structured data, turning the 16-bit values into floats), the octree build and
// ray casts against the decoded face's octree.
#include "tests/vxmeshlod_encoder.h"
#include "vxmeshoptimizer.h"
#include "vxpointer.h"
#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxvolume.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// 181 x 181 squares: 65,522 triangles over 33,124 vertices, on a gently curved sheet.
const std::string& block64k()
{
    static const std::string block = []()
    {
        vxmeshlod::Face face = vxmeshlod::grid(181);
        for (VXVector3& p : face.positions)
        {
            p.z = 0.1f * std::sin(p.x * 6.f) * std::cos(p.y * 5.f);
        }
        return vxmeshlod::pack({face});
    }();
    return block;
}

// A sphere of 50 x 50 quads with a texture seam and skin weights: 5,000 triangles, a typical upload.
const std::string& block5k()
{
    static const std::string block = []()
    {
        vxmeshlod::Face face = vxmeshlod::sphere(50, 50);
        face.hasWeights = true;
        face.weights = vxmeshlod::weightsFor(face.positions.size());
        return vxmeshlod::pack({face});
    }();
    return block;
}

const std::string& blockFor(int which)
{
    return which == 0 ? block64k() : block5k();
}

const char* const BLOCK_NAMES[] = {"64k", "5k"};

VXPointer<VXVolume> newMeshVolume()
{
    VXVolumeParams params;
    params.mSculptType = VX_SCULPT_MESH;
    return VXPointer<VXVolume>(new VXVolume(params, 1.f));
}

// What any decoder of the block must do at least, into plain arrays.
struct PlainFace
{
    std::vector<float> positions, normals, texcoords;
    std::vector<uint16_t> indices;
};

uint16_t u16(const std::vector<uint8_t>& b, size_t i)
{
    return uint16_t(b[i] | (b[i + 1] << 8));
}

void dequantise(const VXSD& sd, PlainFace& out)
{
    const std::vector<uint8_t>& pos = sd["Position"].asBinary();
    const std::vector<uint8_t>& norm = sd["Normal"].asBinary();
    const std::vector<uint8_t>& tc = sd["TexCoord0"].asBinary();
    const std::vector<uint8_t>& idx = sd["TriangleList"].asBinary();
    const VXSD& pd = sd["PositionDomain"];
    const float pmin[3] = {float(pd["Min"][0].asReal()), float(pd["Min"][1].asReal()), float(pd["Min"][2].asReal())};
    const float pmax[3] = {float(pd["Max"][0].asReal()), float(pd["Max"][1].asReal()), float(pd["Max"][2].asReal())};
    const VXSD& td = sd["TexCoord0Domain"];
    const float tmin[2] = {float(td["Min"][0].asReal()), float(td["Min"][1].asReal())};
    const float tmax[2] = {float(td["Max"][0].asReal()), float(td["Max"][1].asReal())};
    out.positions.resize(pos.size() / 2);
    for (size_t i = 0; i < out.positions.size(); ++i)
    {
        const size_t c = i % 3;
        out.positions[i] = float(u16(pos, i * 2)) / 65535.f * (pmax[c] - pmin[c]) + pmin[c];
    }
    out.normals.resize(norm.size() / 2);
    for (size_t i = 0; i < out.normals.size(); ++i)
    {
        out.normals[i] = float(u16(norm, i * 2)) / 65535.f * 2.f - 1.f;
    }
    out.texcoords.resize(tc.size() / 2);
    for (size_t i = 0; i < out.texcoords.size(); ++i)
    {
        const size_t c = i % 2;
        out.texcoords[i] = float(u16(tc, i * 2)) / 65535.f * (tmax[c] - tmin[c]) + tmin[c];
    }
    out.indices.resize(idx.size() / 2);
    for (size_t i = 0; i < out.indices.size(); ++i)
    {
        out.indices[i] = u16(idx, i * 2);
    }
}

void BM_Floor(benchmark::State& state)
{
    const std::string& block = blockFor(int(state.range(0)));
    PlainFace face;
    for (auto _ : state)
    {
        VXSD mdl;
        if (unzip_vxsd(mdl, reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())) != UNZIP_OK)
        {
            state.SkipWithError("block did not inflate");
            break;
        }
        for (size_t i = 0; i < mdl.size(); ++i)
        {
            dequantise(mdl[i], face);
        }
        benchmark::DoNotOptimize(face.positions.data());
    }
    state.SetLabel(BLOCK_NAMES[state.range(0)]);
}
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Stages of the floor: zlib alone, then zlib and the structured-data reader.
void BM_Stage_Inflate(benchmark::State& state)
{
    const std::string& block = blockFor(int(state.range(0)));
    std::vector<uint8_t> out(16u << 20);
    for (auto _ : state)
    {
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(block.data()), uLong(block.size())) != Z_OK)
        {
            state.SkipWithError("block did not inflate");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(BLOCK_NAMES[state.range(0)]);
}
BENCHMARK(BM_Stage_Inflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Stage_InflateAndRead(benchmark::State& state)
{
    const std::string& block = blockFor(int(state.range(0)));
    for (auto _ : state)
    {
        VXSD mdl;
        if (unzip_vxsd(mdl, reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())) != UNZIP_OK)
        {
            state.SkipWithError("block did not inflate");
            break;
        }
        benchmark::DoNotOptimize(mdl);
    }
    state.SetLabel(BLOCK_NAMES[state.range(0)]);
}
BENCHMARK(BM_Stage_InflateAndRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two library passes the decode makes after the tangents: the corner welding over positions, normals,
// tangents and texture coordinates, and the vertex-cache ordering of the welded triangles.
void BM_Stage_MeshOptimizerPasses(benchmark::State& state)
{
    const std::string& block = blockFor(int(state.range(0)));
    VXPointer<VXVolume> volume = newMeshVolume();
    if (!volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())))
    {
        state.SkipWithError("block did not decode");
        return;
    }
    const VXVolumeFace& face = volume->getVolumeFace(0);
    const size_t corners = size_t(face.mNumIndices);
    std::vector<VXVector3> p(corners), n(corners);
    std::vector<VXVector4a> t(corners);
    std::vector<VXVector2> tc(corners);
    for (size_t i = 0; i < corners; ++i)
    {
        const uint16_t v = face.mIndices[i];
        p[i].set(face.mPositions[v].getF32ptr());
        n[i].set(face.mNormals[v].getF32ptr());
        t[i] = face.mTangents ? face.mTangents[v] : VXVector4a(1.f, 0.f, 0.f, 1.f);
        tc[i] = face.mTexCoords[v];
    }
    const VXMeshOptimizer::Stream streams[] = {
        {p.data(), sizeof(VXVector3), sizeof(VXVector3)},
        {n.data(), sizeof(VXVector3), sizeof(VXVector3)},
        {t.data(), sizeof(VXVector4a), sizeof(VXVector4a)},
        {tc.data(), sizeof(VXVector2), sizeof(VXVector2)},
    };
    std::vector<uint32_t> remap(corners), ordered(corners);
    for (auto _ : state)
    {
        const size_t unique = VXMeshOptimizer::generateRemapMulti(remap.data(), nullptr, corners, corners, streams, 4);
        VXMeshOptimizer::optimizeVertexCache(ordered.data(), remap.data(), corners, unique);
        benchmark::DoNotOptimize(ordered.data());
    }
    state.SetLabel(BLOCK_NAMES[state.range(0)]);
}
BENCHMARK(BM_Stage_MeshOptimizerPasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeMeshLOD(benchmark::State& state)
{
    const std::string& block = blockFor(int(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        VXPointer<VXVolume> volume = newMeshVolume();
        state.ResumeTiming();
        const bool ok =
            volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size()));
        benchmark::DoNotOptimize(ok);
        if (!ok)
        {
            state.SkipWithError("block did not decode");
            break;
        }
        state.PauseTiming();
        volume = nullptr;
        state.ResumeTiming();
    }
    state.SetLabel(BLOCK_NAMES[state.range(0)]);
    state.counters["block_bytes"] = double(block.size());
}
BENCHMARK(BM_DecodeMeshLOD)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The octree a ray cast builds over a decoded face on first use (not part of the decode).
void BM_OctreeBuild(benchmark::State& state)
{
    const std::string& block = blockFor(int(state.range(0)));
    VXPointer<VXVolume> volume = newMeshVolume();
    if (!volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())))
    {
        state.SkipWithError("block did not decode");
        return;
    }
    VXVolumeFace& face = volume->getVolumeFace(0);
    for (auto _ : state)
    {
        face.createOctree(0.25f, VXVector4a(0.f, 0.f, 0.f, 0.f), VXVector4a(0.5f, 0.5f, 0.5f, 0.f));
        state.PauseTiming();
        face.destroyOctree();
        state.ResumeTiming();
    }
    state.SetLabel(BLOCK_NAMES[state.range(0)]);
}
BENCHMARK(BM_OctreeBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RayCastOctree64kTriangles(benchmark::State& state)
{
    const std::string& block = block64k();
    VXPointer<VXVolume> volume = newMeshVolume();
    if (!volume->unpackVolumeFaces(reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size())))
    {
        state.SkipWithError("block did not decode");
        return;
    }
    // Segments from above the sheet to below it, through random points of it.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-0.45f, 0.45f);
    std::vector<std::pair<VXVector4a, VXVector4a>> segments(1024);
    for (auto& s : segments)
    {
        const float x = coord(rng), y = coord(rng);
        s.first = VXVector4a(x + coord(rng) * 0.2f, y + coord(rng) * 0.2f, 1.f, 0.f);
        s.second = VXVector4a(x, y, -1.f, 0.f);
    }
    // The first cast builds the octree; it is not part of the figure.
    volume->lineSegmentIntersect(segments[0].first, segments[0].second);
    size_t i = 0;
    int64_t hits = 0;
    VXVector4a point;
    for (auto _ : state)
    {
        const auto& s = segments[i++ & 1023];
        hits += volume->lineSegmentIntersect(s.first, s.second, -1, &point) >= 0;
        benchmark::DoNotOptimize(point);
    }
    state.counters["hit_ratio"] = double(hits) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_RayCastOctree64kTriangles)->Unit(benchmark::kNanosecond);
} // namespace
