// VXMessageStringTable: interns message, block and variable names so that they compare by pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vxsingleton.h"

// A fixed open-addressing table: it never grows, rehashes or forgets, so an interned pointer stays valid and equal
// for the same text as long as the table lives. Filled during static initialisation and then used on the main
// thread only.
class VXMessageStringTable : public VXSingleton<VXMessageStringTable>
{
    VX_SINGLETON(VXMessageStringTable);
    VXMessageStringTable();
    ~VXMessageStringTable() override;

public:
    static constexpr uint32_t MESSAGE_NUMBER_OF_HASH_BUCKETS = 8192;
    static constexpr size_t MAX_STRINGS_LENGTH = 64;

    // The interned pointer of the name (at most 63 characters are kept). Interning into a full table is a
    // programming error: the protocol's names fill a fraction of it.
    char* getString(const char* str);
    // The interned pointer when the name is already in the table, else null; never adds. For names that come
    // from outside, which must not fill the table.
    const char* findString(const char* str) const;

    uint32_t getUsedCount() const { return mUsed; }
    // The text stored in a slot, or null for a free slot.
    const char* getSlot(uint32_t slot) const { return mEmpty[slot] ? nullptr : mString[slot]; }
    // The start slot of a name's probe.
    static uint32_t hash(const char* str);

private:
    void dumpTable() const;

    uint32_t mUsed = 0;
    bool mEmpty[MESSAGE_NUMBER_OF_HASH_BUCKETS];
    char mString[MESSAGE_NUMBER_OF_HASH_BUCKETS][MAX_STRINGS_LENGTH];
    // Each slot's text length, so that a probe past another name rarely compares texts.
    uint8_t mLength[MESSAGE_NUMBER_OF_HASH_BUCKETS];
};

// Writes message_prehash.h and message_prehash.cpp into folder: one constant per interned name in slot order
// (names beginning with "." left out), stamped with the template version. False when a file cannot be written.
bool writePrehashSourcesTo(const std::string& folder, float templateVersion);
// The message library's source folder as seen from a build folder two levels down.
void writePrehashSources();
