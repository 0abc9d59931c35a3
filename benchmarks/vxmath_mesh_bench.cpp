// Mesh level-of-detail decoding of a 64k-triangle block and ray casts against the decoded face's octree.
#include "tests/vxmeshlod_encoder.h"
#include "vxpointer.h"
#include "vxvolume.h"

#include <benchmark/benchmark.h>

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

VXPointer<VXVolume> newMeshVolume()
{
    VXVolumeParams params;
    params.mSculptType = VX_SCULPT_MESH;
    return VXPointer<VXVolume>(new VXVolume(params, 1.f));
}

void BM_DecodeMeshLOD64kTriangles(benchmark::State& state)
{
    const std::string& block = block64k();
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
    state.counters["triangles"] = 65522;
    state.counters["block_bytes"] = double(block.size());
}
BENCHMARK(BM_DecodeMeshLOD64kTriangles)->Unit(benchmark::kMillisecond);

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
