// Interning known protocol names in the message string table, against a hash-map lookup of the same names.
#include "message_prehash.h"
#include "vxmessagestringtable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
// Copies of the names (not the interned pointers), as a caller with plain text holds them.
const std::vector<std::string>& names()
{
    static const std::vector<std::string> list = []
    {
        std::vector<std::string> out;
        const char* const interned[] = {_PREHASH_ObjectData,   _PREHASH_AgentData,     _PREHASH_TextureEntry,
                                        _PREHASH_PacketAck,    _PREHASH_UseCircuitCode, _PREHASH_ChatFromSimulator,
                                        _PREHASH_SessionID,    _PREHASH_AgentID,       _PREHASH_ImprovedInstantMessage,
                                        _PREHASH_Position,     _PREHASH_ID,            _PREHASH_RegionHandle,
                                        _PREHASH_ParcelProperties, _PREHASH_TransferInfo, _PREHASH_SendXferPacket,
                                        _PREHASH_UUIDNameReply};
        for (const char* name : interned)
        {
            out.emplace_back(name);
        }
        return out;
    }();
    return list;
}

void BM_InternKnownName(benchmark::State& state)
{
    VXMessageStringTable* table = VXMessageStringTable::getInstance();
    const auto& list = names();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table->getString(list[i].c_str()));
        if (++i == list.size())
        {
            i = 0;
        }
    }
}
BENCHMARK(BM_InternKnownName);

// The floor: the same names looked up by text in a standard hash map filled with the whole protocol table.
void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string_view, const char*> map;
    const VXMessageStringTable* table = VXMessageStringTable::getInstance();
    for (uint32_t slot = 0; slot < VXMessageStringTable::MESSAGE_NUMBER_OF_HASH_BUCKETS; ++slot)
    {
        if (const char* name = table->getSlot(slot))
        {
            map.emplace(name, name);
        }
    }
    const auto& list = names();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(std::string_view(list[i].c_str()))->second);
        if (++i == list.size())
        {
            i = 0;
        }
    }
}
BENCHMARK(BM_UnorderedMapLookup);
} // namespace
