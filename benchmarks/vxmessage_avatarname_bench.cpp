// Avatar-name lookups against a bare hash-map find and copy, and the avatar-name cache file against the
// structured-data XML reader and writer on the same file alone.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "vxavatarnamecache.h"
#include "vxerrorcontrol.h"
#include "vxframetimer.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

namespace
{
VXUUID idFor(uint32_t i)
{
    VXUUID id;
    id.generate(std::to_string(i));
    return id;
}

VXAvatarName nameFor(uint32_t i)
{
    VXAvatarName n;
    n.mUsername = "resident" + std::to_string(i) + ".holm";
    n.mDisplayName = "Resident " + std::to_string(i);
    n.mLegacyFirstName = "Resident" + std::to_string(i);
    n.mLegacyLastName = "Holm";
    n.mExpires = VXFrameTimer::getTotalSeconds() + 1.0e6;
    return n;
}

VXAvatarNameCache* filledCache(uint32_t count)
{
    VXError::setDefaultLevel(VXError::LEVEL_WARN);
    VXAvatarNameCache* cache = VXAvatarNameCache::getInstance();
    cache->clearCache();
    for (uint32_t i = 0; i < count; ++i)
    {
        cache->insert(idFor(i), nameFor(i));
    }
    cache->idle();
    return cache;
}

void BM_AvatarNameGet(benchmark::State& state)
{
    filledCache(10000);
    const VXUUID id = idFor(1234);
    VXAvatarName out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(VXAvatarNameCache::get(id, &out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AvatarNameGet);

void BM_HashMapFindAndCopy(benchmark::State& state)
{
    std::unordered_map<VXUUID, VXAvatarName> map;
    for (uint32_t i = 0; i < 10000; ++i)
    {
        map[idFor(i)] = nameFor(i);
    }
    const VXUUID id = idFor(1234);
    VXAvatarName out;
    for (auto _ : state)
    {
        auto it = map.find(id);
        out = it->second;
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashMapFindAndCopy);

constexpr uint32_t kRecords = 100000;

std::string exportedFile()
{
    static const std::string text = []
    {
        std::ostringstream out;
        filledCache(kRecords)->exportFile(out);
        return out.str();
    }();
    return text;
}

void BM_AvatarNameCacheImport(benchmark::State& state)
{
    const std::string text = exportedFile();
    VXAvatarNameCache* cache = VXAvatarNameCache::getInstance();
    for (auto _ : state)
    {
        cache->clearCache();
        std::istringstream in(text);
        benchmark::DoNotOptimize(cache->importFile(in));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AvatarNameCacheImport)->Unit(benchmark::kMillisecond);

void BM_XMLParseSameFile(benchmark::State& state)
{
    const std::string text = exportedFile();
    for (auto _ : state)
    {
        std::istringstream in(text);
        VXSD data;
        VXSDXMLParser parser(false);
        benchmark::DoNotOptimize(parser.parseLines(in, data));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLParseSameFile)->Unit(benchmark::kMillisecond);

void BM_AvatarNameCacheExport(benchmark::State& state)
{
    const std::string text = exportedFile();
    VXAvatarNameCache* cache = VXAvatarNameCache::getInstance();
    cache->clearCache();
    std::istringstream in(text);
    cache->importFile(in);
    for (auto _ : state)
    {
        std::ostringstream out;
        cache->exportFile(out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_AvatarNameCacheExport)->Unit(benchmark::kMillisecond);

void BM_XMLWriteSameFile(benchmark::State& state)
{
    const std::string text = exportedFile();
    std::istringstream in(text);
    VXSD data;
    VXSDXMLParser parser(false);
    parser.parseLines(in, data);
    for (auto _ : state)
    {
        std::ostringstream out;
        VXSDSerialize::toPrettyXML(data, out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_XMLWriteSameFile)->Unit(benchmark::kMillisecond);
} // namespace
