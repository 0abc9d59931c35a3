// Inventory records: items from already parsed structured data against parsing the cache file itself, the
// item text form against a plain getline and sscanf loop over the same text, and the permission tests.
#include "vxinventory.h"

#include "vxerrorcontrol.h"
#include "vxsdserialize.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int ITEM_COUNT = 100000;

void quiet()
{
    static const bool done = []
    {
        VXError::setDefaultLevel(VXError::LEVEL_WARN);
        return true;
    }();
    (void)done;
}

VXUUID numberedID(uint32_t n, uint32_t salt)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%08x-%04x-4%03x-8%03x-%012x", n * 2654435761u, salt, n & 0xFFF, salt & 0xFFF, n);
    return VXUUID(text);
}

VXPointer<VXInventoryItem> makeItem(uint32_t n)
{
    VXPermissions perm;
    perm.init(numberedID(n, 1), numberedID(7, 2), VXUUID::null, VXUUID::null);
    perm.initMasks(n % 3 ? PERM_FULL : 0x00082000, PERM_FULL, 0, 0, PERM_FULL);
    return new VXInventoryItem(numberedID(n, 3), numberedID(n / 100, 4), perm, numberedID(n, 5), VXAssetType::AT_OBJECT,
                               VXInventoryType::IT_OBJECT, "Item " + std::to_string(n),
                               "Description of item " + std::to_string(n), VXSaleInfo(), n, 1700000000 + n);
}

// The cache holds one array of item maps; a small and a large inventory.
VXSD makeCacheArray(int count)
{
    VXSD array = VXSD::emptyArray();
    for (int i = 0; i < count; ++i)
    {
        array.append(makeItem(uint32_t(i))->asVXSD());
    }
    return array;
}

const VXSD& cacheArray(int count)
{
    static const VXSD small = makeCacheArray(10000);
    static const VXSD large = makeCacheArray(ITEM_COUNT);
    return count == ITEM_COUNT ? large : small;
}

std::string xmlOf(const VXSD& value)
{
    std::ostringstream out;
    VXSDSerialize::toXML(value, out);
    return out.str();
}

const std::string& cacheFileXml(int count)
{
    static const std::string small = xmlOf(cacheArray(10000));
    static const std::string large = xmlOf(cacheArray(ITEM_COUNT));
    return count == ITEM_COUNT ? large : small;
}

const std::string& itemsText()
{
    static const std::string text = []
    {
        std::ostringstream out;
        for (int i = 0; i < 10000; ++i)
        {
            makeItem(uint32_t(i))->exportLegacyStream(out, true);
        }
        return out.str();
    }();
    return text;
}

const std::string& cacheFileBinary()
{
    static const std::string text = []
    {
        std::ostringstream out;
        VXSDSerialize::toBinary(cacheArray(ITEM_COUNT), out);
        return out.str();
    }();
    return text;
}

VXSD parseCache(const std::string& text)
{
    std::istringstream in(text);
    VXSD parsed;
    VXSDSerialize::fromXML(parsed, in, int64_t(text.size()));
    return parsed;
}

void BM_ItemsFromParsedStructuredData(benchmark::State& state)
{
    quiet();
    const int count = int(state.range(0));
    const VXSD& items = cacheArray(count);
    VXPointer<VXInventoryItem> item = new VXInventoryItem;
    for (auto _ : state)
    {
        for (auto it = items.beginArray(); it != items.endArray(); ++it)
        {
            item->fromVXSD(*it);
            benchmark::DoNotOptimize(item->getFlags());
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ItemsFromParsedStructuredData)->Arg(10000)->Arg(ITEM_COUNT)->Unit(benchmark::kMillisecond);

void BM_ParseCacheFileXml(benchmark::State& state)
{
    quiet();
    const int count = int(state.range(0));
    const std::string& text = cacheFileXml(count);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(parseCache(text).size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParseCacheFileXml)->Arg(10000)->Arg(ITEM_COUNT)->Unit(benchmark::kMillisecond);

// The whole load of a 100 000-item cache: parse, then build the items.
template <int32_t (*Parse)(VXSD&, std::istream&, int64_t, int32_t)>
void loadCache(benchmark::State& state, const std::string& text)
{
    quiet();
    for (auto _ : state)
    {
        std::istringstream in(text);
        VXSD parsed;
        Parse(parsed, in, int64_t(text.size()), -1);
        std::vector<VXPointer<VXInventoryItem>> items;
        items.reserve(ITEM_COUNT);
        for (auto it = parsed.beginArray(); it != parsed.endArray(); ++it)
        {
            VXPointer<VXInventoryItem> item = new VXInventoryItem;
            item->fromVXSD(*it);
            items.push_back(item);
        }
        benchmark::DoNotOptimize(items.size());
    }
    state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}

void BM_LoadCacheOf100000Items(benchmark::State& state)
{
    loadCache<&VXSDSerialize::fromXML>(state, cacheFileXml(ITEM_COUNT));
}
BENCHMARK(BM_LoadCacheOf100000Items)->Unit(benchmark::kMillisecond);

// The same load from the binary structured-data form of the cache.
void BM_LoadBinaryCacheOf100000Items(benchmark::State& state)
{
    loadCache<&VXSDSerialize::fromBinary>(state, cacheFileBinary());
}
BENCHMARK(BM_LoadBinaryCacheOf100000Items)->Unit(benchmark::kMillisecond);

void BM_ItemTextRead(benchmark::State& state)
{
    quiet();
    const std::string& text = itemsText();
    int64_t count = 0;
    std::string header;
    for (auto _ : state)
    {
        std::istringstream in(text);
        while (std::getline(in, header))
        {
            VXPointer<VXInventoryItem> item = new VXInventoryItem;
            item->importLegacyStream(in);
            benchmark::DoNotOptimize(item->getFlags());
            ++count;
        }
    }
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_ItemTextRead)->Unit(benchmark::kMillisecond);

// The floor: every line read with std::getline and split with sscanf, nothing stored.
void BM_ItemTextGetlineSscanfFloor(benchmark::State& state)
{
    const std::string& text = itemsText();
    int64_t count = 0;
    std::string line;
    char keyword[255];
    char value[255];
    for (auto _ : state)
    {
        std::istringstream in(text);
        while (std::getline(in, line))
        {
            keyword[0] = value[0] = '\0';
            std::sscanf(line.c_str(), " %254s %254s", keyword, value);
            benchmark::DoNotOptimize(keyword[0] + value[0]);
            count += line.compare(0, 10, "\tinv_item\t") == 0 ? 1 : 0;
        }
    }
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_ItemTextGetlineSscanfFloor)->Unit(benchmark::kMillisecond);

struct PermissionCase
{
    VXPermissions perm;
    VXUUID agents[4];
    VXUUID group;
    PermissionCase()
    {
        group = numberedID(9, 9);
        perm.init(numberedID(1, 1), numberedID(2, 2), VXUUID::null, group);
        perm.initMasks(PERM_FULL, PERM_FULL, PERM_COPY, PERM_MODIFY | PERM_COPY, PERM_FULL);
        agents[0] = numberedID(2, 2);
        agents[1] = numberedID(3, 3);
        agents[2] = VXUUID::null;
        agents[3] = numberedID(4, 4);
    }
};

void BM_AllowOperationBy(benchmark::State& state)
{
    PermissionCase c;
    const PermissionMask ops[] = {PERM_MODIFY, PERM_COPY, PERM_TRANSFER, PERM_MOVE};
    uint32_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.perm.allowOperationBy(ops[i & 3], c.agents[(i >> 2) & 3], c.group));
        ++i;
    }
}
BENCHMARK(BM_AllowOperationBy);

void BM_PermissionMaskTest(benchmark::State& state)
{
    PermissionCase c;
    const PermissionMask ops[] = {PERM_MODIFY, PERM_COPY, PERM_TRANSFER, PERM_ITEM_UNRESTRICTED};
    uint32_t i = 0;
    for (auto _ : state)
    {
        const PermissionMask op = ops[i & 3];
        benchmark::DoNotOptimize((c.perm.getMaskOwner() & op) == op);
        benchmark::DoNotOptimize((c.perm.getMaskNextOwner() & op) != 0);
        ++i;
    }
}
BENCHMARK(BM_PermissionMaskTest);
} // namespace
