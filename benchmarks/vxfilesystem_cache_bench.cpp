// Disk cache: finding an entry by id as the cache grows (1k, 10k, 100k entries), and the write rate of
// cache entries (temporary file then rename) against a plain write of the same bytes to the same disk.
#include "vxdiskcache.h"
#include "vxfile.h"
#include "vxfilesystem.h"
#include "vxstring.h"
#include "vxuuid.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One cache for the whole run, in a folder of its own on the temporary folder's disk; it grows as the
// lookup benchmarks ask for more entries.
struct BenchCache
{
    BenchCache()
    {
        folder = vx_format("%svxfs-bench-%d", VXFile::tempDirectory().c_str(), static_cast<int>(::getpid()));
        fs::create_directories(folder);
        cache = VXDiskCache::initParamSingleton(folder + "/assets", 1ull << 40, false, 95.0f, 70.0f);
    }
    ~BenchCache()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    void growTo(size_t count)
    {
        const std::string payload(64, 'e');
        while (ids.size() < count)
        {
            VXUUID id;
            id.generate();
            VXFileSystem file(id, VXAssetType::AT_TEXTURE, VXFileSystem::WRITE);
            file.write(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int32_t>(payload.size()));
            ids.push_back(id);
        }
    }

    std::string folder;
    VXDiskCache* cache = nullptr;
    std::vector<VXUUID> ids;
};

BenchCache& benchCache()
{
    static BenchCache sCache;
    return sCache;
}

// Picks entries in a scattered order without a costly generator.
struct Scatter
{
    explicit Scatter(size_t n) : mSize(n) {}
    size_t next()
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>(mState >> 33) % mSize;
    }
    uint64_t mState = 88172645463325252ull;
    size_t mSize;
};

void BM_CacheFindById(benchmark::State& state)
{
    BenchCache& bench = benchCache();
    const size_t entries = static_cast<size_t>(state.range(0));
    bench.growTo(entries);
    Scatter pick(entries);
    size_t found = 0;
    for (auto _ : state)
    {
        found += VXFileSystem::exists(bench.ids[pick.next()], VXAssetType::AT_TEXTURE);
    }
    if (found != static_cast<size_t>(state.iterations()))
    {
        state.SkipWithError("an entry was not found");
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_CacheFindById)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_CacheReadById(benchmark::State& state)
{
    BenchCache& bench = benchCache();
    const size_t entries = static_cast<size_t>(state.range(0));
    bench.growTo(entries);
    Scatter pick(entries);
    uint8_t buffer[64];
    size_t bytes = 0;
    for (auto _ : state)
    {
        VXFileSystem file(bench.ids[pick.next()], VXAssetType::AT_TEXTURE, VXFileSystem::READ);
        file.read(buffer, sizeof(buffer));
        bytes += static_cast<size_t>(file.getBytesRead());
    }
    if (bytes != state.iterations() * sizeof(buffer))
    {
        state.SkipWithError("an entry was not read whole");
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_CacheReadById)->Arg(1000)->Arg(10000)->Arg(100000);

// Each iteration writes one of 32 entries, replacing it, so both sides work on a fixed set of files.
constexpr size_t WRITE_SLOTS = 32;

void BM_CacheWrite(benchmark::State& state)
{
    benchCache();
    const std::string payload(static_cast<size_t>(state.range(0)), 'w');
    std::vector<VXUUID> slots(WRITE_SLOTS);
    for (VXUUID& id : slots)
    {
        id.generate();
    }
    size_t i = 0;
    for (auto _ : state)
    {
        VXFileSystem file(slots[i++ % WRITE_SLOTS], VXAssetType::AT_MESH, VXFileSystem::WRITE);
        if (!file.write(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int32_t>(payload.size())))
        {
            state.SkipWithError("cache write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CacheWrite)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();

void BM_PlainWrite(benchmark::State& state)
{
    BenchCache& bench = benchCache();
    const std::string payload(static_cast<size_t>(state.range(0)), 'w');
    const std::string folder = bench.folder + "/plain";
    fs::create_directories(folder);
    std::vector<std::string> slots;
    for (size_t s = 0; s < WRITE_SLOTS; ++s)
    {
        slots.push_back(vx_format("%s/%zu.bin", folder.c_str(), s));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        FILE* out = std::fopen(slots[i++ % WRITE_SLOTS].c_str(), "wb");
        if (!out || std::fwrite(payload.data(), 1, payload.size(), out) != payload.size())
        {
            state.SkipWithError("plain write failed");
            if (out)
            {
                std::fclose(out);
            }
            break;
        }
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainWrite)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();
} // namespace
