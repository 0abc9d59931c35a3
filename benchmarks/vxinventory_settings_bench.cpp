// Environment settings: blending two full skies, validating a sky map and building the default day cycle
// from its map.
#include "vxsettingsdaycycle.h"
#include "vxsettingssky.h"
#include "vxsettingswater.h"

#include "vxerrorcontrol.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchSky : public VXSettingsSky
{
public:
    explicit BenchSky(const VXSD& settings) : VXSettingsSky(settings) {}
    BenchSky() = default;
    ptr_t buildClone() const override { return nullptr; }
};

class BenchDay : public VXSettingsDay
{
public:
    explicit BenchDay(const VXSD& settings) : VXSettingsDay(settings) {}
    ptr_t buildClone() const override { return nullptr; }
    ptr_t buildDeepClone() const override { return nullptr; }
    VXSettingsSky::ptr_t getDefaultSky() const override { return std::make_shared<BenchSky>(); }
    VXSettingsWater::ptr_t getDefaultWater() const override { return std::make_shared<VXSettingsWater>(); }
    VXSettingsSky::ptr_t buildSky(const VXSD& settings) const override
    {
        auto sky = std::make_shared<BenchSky>(settings);
        return sky->validate() ? sky : nullptr;
    }
    VXSettingsWater::ptr_t buildWater(const VXSD& settings) const override
    {
        auto water = std::make_shared<VXSettingsWater>(settings);
        return water->validate() ? water : nullptr;
    }
};

void quiet()
{
    VXError::setDefaultLevel(VXError::LEVEL_WARN);
}

void BM_BlendTwoSkies(benchmark::State& state)
{
    quiet();
    VXSD end_map = VXSettingsSky::defaults();
    end_map["gamma"] = VXSD(2.0);
    end_map["legacy_haze"]["haze_density"] = VXSD(3.0);
    auto start = std::make_shared<BenchSky>(VXSettingsSky::defaults());
    auto end = std::make_shared<BenchSky>(end_map);
    auto target = std::make_shared<BenchSky>();
    double f = 0.0;
    for (auto _ : state)
    {
        target->replaceSettings(start);
        target->blend(end, f);
        f = f < 0.99 ? f + 0.01 : 0.0;
        benchmark::DoNotOptimize(target->getGamma());
    }
}
BENCHMARK(BM_BlendTwoSkies)->Unit(benchmark::kMicrosecond);

void BM_ValidateSkyMap(benchmark::State& state)
{
    quiet();
    const VXSD map = VXSettingsSky::defaults();
    for (auto _ : state)
    {
        VXSD copy = map;
        const VXSD result = VXSettingsBase::settingValidation(copy, VXSettingsSky::validationList());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ValidateSkyMap)->Unit(benchmark::kMicrosecond);

void BM_BuildDefaultDayCycle(benchmark::State& state)
{
    quiet();
    const VXSD map = VXSettingsDay::defaults();
    for (auto _ : state)
    {
        auto day = std::make_shared<BenchDay>(map);
        const bool ok = day->initialize();
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_BuildDefaultDayCycle)->Unit(benchmark::kMicrosecond);
} // namespace
