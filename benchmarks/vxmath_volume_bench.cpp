// Cost of generating a volume (profile, path, grid and faces) per shape and level of detail.
#include "vxpointer.h"
#include "vxvolume.h"

#include <benchmark/benchmark.h>

namespace
{
VXVolumeParams makeShape(int shape)
{
    VXVolumeParams p;
    switch (shape)
    {
    case 0: // box
        p.setType(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE);
        break;
    case 1: // cylinder
        p.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_LINE);
        break;
    case 2: // sphere
        p.setType(VX_PCODE_PROFILE_HALF_CIRCLE, VX_PCODE_PATH_CIRCLE);
        break;
    case 3: // torus
        p.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE);
        p.setPathScale(1.f, 0.25f);
        break;
    default: // twisted and tapered hollow box
        p.setType(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE);
        p.setHollow(0.5f);
        p.setPathScale(0.5f, 0.75f);
        p.setTwistBegin(-0.5f);
        p.setTwist(1.f);
        break;
    }
    return p;
}

const char* const kShapeNames[] = {"box", "cylinder", "sphere", "torus", "twisted_tapered"};

void BM_VolumeGenerate(benchmark::State& state)
{
    const VXVolumeParams params = makeShape(int(state.range(0)));
    const float detail = VXVolume::sDetailScales[state.range(1)];
    int64_t vertices = 0;
    for (auto _ : state)
    {
        VXPointer<VXVolume> volume(new VXVolume(params, detail));
        int32_t count = 0;
        volume->getTriangleCount(&count);
        vertices += count;
        benchmark::DoNotOptimize(volume.get());
    }
    state.SetLabel(std::string(kShapeNames[state.range(0)]) + " lod " + std::to_string(state.range(1)));
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
    state.counters["vertices"] = double(vertices) / double(state.iterations());
}
BENCHMARK(BM_VolumeGenerate)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);
} // namespace
