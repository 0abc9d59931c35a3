// Avatar-name lookups against a bare hash-map find and copy, and the three name and experience cache files
// against the structured-data XML reader and writer on the same file alone.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "vxavatarnamecache.h"
#include "vxcachename.h"
#include "vxexperiencecache.h"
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

namespace
{
// The legacy name cache file and the experience cache file, each of 100,000 records, against the XML reader
// and writer on the same text.
std::string nameCacheFile()
{
    static const std::string text = []
    {
        VXFrameTimer::updateFrameTime(1'800'000'000'000'000ull);
        std::ostringstream file;
        file << "<vxsd><map><key>agents</key><map>";
        for (uint32_t i = 0; i < kRecords; ++i)
        {
            file << "<key>" << idFor(i).asString() << "</key><map><key>first</key><string>Resident" << i
                 << "</string><key>last</key><string>Holm</string><key>ctime</key><integer>1799990000</integer></map>";
        }
        file << "</map></map></vxsd>";
        VXCacheName names(nullptr);
        std::istringstream in(file.str());
        names.importFile(in);
        std::ostringstream out;
        names.writeFile(out);
        return out.str();
    }();
    return text;
}

std::string experienceFile()
{
    static const std::string text = []
    {
        VXExperienceCache::setGrid("bench-grid-without-file", true);
        VXExperienceCache* cache = VXExperienceCache::getInstance();
        for (uint32_t i = 0; i < kRecords; ++i)
        {
            VXSD record;
            record[VXExperienceCache::PUBLIC_ID] = idFor(i);
            record[VXExperienceCache::NAME] = "Experience " + std::to_string(i);
            record[VXExperienceCache::DESCRIPTION] = "A maze with many rooms";
            record[VXExperienceCache::EXPIRES] = 3600.0;
            record[VXExperienceCache::PROPERTIES] = 2;
            cache->insert(record);
        }
        std::ostringstream out;
        cache->exportFile(out);
        return out.str();
    }();
    return text;
}

void BM_NameCacheImport(benchmark::State& state)
{
    const std::string text = nameCacheFile();
    for (auto _ : state)
    {
        VXCacheName names(nullptr);
        std::istringstream in(text);
        benchmark::DoNotOptimize(names.importFile(in));
    }
}
BENCHMARK(BM_NameCacheImport)->Unit(benchmark::kMillisecond);

void BM_NameCacheExport(benchmark::State& state)
{
    const std::string text = nameCacheFile();
    VXCacheName names(nullptr);
    std::istringstream in(text);
    names.importFile(in);
    for (auto _ : state)
    {
        std::ostringstream out;
        names.writeFile(out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_NameCacheExport)->Unit(benchmark::kMillisecond);

void BM_ExperienceCacheImport(benchmark::State& state)
{
    const std::string text = experienceFile();
    for (auto _ : state)
    {
        VXExperienceCache::deleteSingleton();
        VXExperienceCache* cache = VXExperienceCache::getInstance();
        std::istringstream in(text);
        cache->importFile(in);
        benchmark::DoNotOptimize(cache->getCacheSize());
    }
}
BENCHMARK(BM_ExperienceCacheImport)->Unit(benchmark::kMillisecond);

void BM_ExperienceCacheExport(benchmark::State& state)
{
    const std::string text = experienceFile();
    VXExperienceCache::deleteSingleton();
    VXExperienceCache* cache = VXExperienceCache::getInstance();
    std::istringstream in(text);
    cache->importFile(in);
    for (auto _ : state)
    {
        std::ostringstream out;
        cache->exportFile(out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_ExperienceCacheExport)->Unit(benchmark::kMillisecond);

void xmlParse(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        std::istringstream in(text);
        VXSD data;
        VXSDXMLParser parser(false);
        benchmark::DoNotOptimize(parser.parseLines(in, data));
    }
}

void xmlWrite(benchmark::State& state, const std::string& text)
{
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

void BM_XMLParseNameCacheFile(benchmark::State& state) { xmlParse(state, nameCacheFile()); }
void BM_XMLWriteNameCacheFile(benchmark::State& state) { xmlWrite(state, nameCacheFile()); }
void BM_XMLParseExperienceFile(benchmark::State& state) { xmlParse(state, experienceFile()); }
void BM_XMLWriteExperienceFile(benchmark::State& state) { xmlWrite(state, experienceFile()); }
BENCHMARK(BM_XMLParseNameCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLWriteNameCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLParseExperienceFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLWriteExperienceFile)->Unit(benchmark::kMillisecond);
} // namespace
