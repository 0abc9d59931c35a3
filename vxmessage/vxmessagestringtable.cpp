// Interning of message names in a fixed table.
#include "vxmessagestringtable.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "vxerror.h"
#include "vxfile.h"
#include "vxmessagesystem.h"

VXMessageStringTable::VXMessageStringTable()
{
    for (uint32_t i = 0; i < MESSAGE_NUMBER_OF_HASH_BUCKETS; ++i)
    {
        mEmpty[i] = true;
        mLength[i] = 0;
        mString[i][0] = '\0';
    }
}

VXMessageStringTable::~VXMessageStringTable() = default;

namespace
{
// The start slot from a name's length: only the last 12 characters and the terminator can reach the low 13 bits
// of the sum, since each step doubles it.
// Equality of len bytes, a word at a time: names are short and a library call would cost more than the compare.
bool sameText(const char* a, const char* b, size_t len)
{
    size_t i = 0;
    for (; i + 8 <= len; i += 8)
    {
        uint64_t wa;
        uint64_t wb;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        if (wa != wb)
        {
            return false;
        }
    }
    for (; i < len; ++i)
    {
        if (a[i] != b[i])
        {
            return false;
        }
    }
    return true;
}

uint32_t hashOf(const char* str, size_t len)
{
    if (len == 0)
    {
        return 0;
    }
    // The doubling sum written out: the character k places before the terminator is doubled k + 1 times, and
    // from 13 doublings on it no longer reaches the start slot. The first character never counts. Fixed shifts
    // over a fixed window let the terms add up in parallel.
    uint32_t h = 0;
    const ptrdiff_t length = static_cast<ptrdiff_t>(len);
    for (ptrdiff_t k = 1; k <= 11; ++k)
    {
        ptrdiff_t p = length - k;
        uint32_t c = p >= 1 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(str[p]))) : 0;
        h += c << (k + 1);
    }
    return h % VXMessageStringTable::MESSAGE_NUMBER_OF_HASH_BUCKETS;
}
} // namespace

uint32_t VXMessageStringTable::hash(const char* str)
{
    return str ? hashOf(str, std::strlen(str)) : 0;
}

char* VXMessageStringTable::getString(const char* str)
{
    if (!str)
    {
        str = "";
    }
    size_t len = std::strlen(str);
    char cut[MAX_STRINGS_LENGTH];
    if (len >= MAX_STRINGS_LENGTH)
    {
        // A longer name is interned as its first 63 characters, so that asking again finds the same entry.
        std::memcpy(cut, str, MAX_STRINGS_LENGTH - 1);
        cut[MAX_STRINGS_LENGTH - 1] = '\0';
        str = cut;
        len = MAX_STRINGS_LENGTH - 1;
    }

    uint32_t slot = hashOf(str, len);
    for (uint32_t probes = 0; probes < MESSAGE_NUMBER_OF_HASH_BUCKETS; ++probes)
    {
        if (mEmpty[slot])
        {
            std::memcpy(mString[slot], str, len + 1);
            mLength[slot] = static_cast<uint8_t>(len);
            mEmpty[slot] = false;
            ++mUsed;
            if (mUsed >= MESSAGE_NUMBER_OF_HASH_BUCKETS - 1)
            {
                dumpTable();
            }
            return mString[slot];
        }
        if (mLength[slot] == len && sameText(str, mString[slot], len))
        {
            return mString[slot];
        }
        slot = (slot + 1) % MESSAGE_NUMBER_OF_HASH_BUCKETS;
    }
    VX_ERRS() << "Message string table is full: cannot intern " << str << VX_ENDL;
    return nullptr;
}

const char* VXMessageStringTable::findString(const char* str) const
{
    if (!str)
    {
        str = "";
    }
    size_t len = std::strlen(str);
    if (len >= MAX_STRINGS_LENGTH)
    {
        len = MAX_STRINGS_LENGTH - 1;
    }
    uint32_t slot = hashOf(str, len);
    for (uint32_t probes = 0; probes < MESSAGE_NUMBER_OF_HASH_BUCKETS && !mEmpty[slot]; ++probes)
    {
        if (mLength[slot] == len && sameText(str, mString[slot], len))
        {
            return mString[slot];
        }
        slot = (slot + 1) % MESSAGE_NUMBER_OF_HASH_BUCKETS;
    }
    return nullptr;
}

void VXMessageStringTable::dumpTable() const
{
    VX_INFOS() << "Dumping string table before crashing on HashTable full!" << VX_ENDL;
    for (uint32_t i = 0; i < MESSAGE_NUMBER_OF_HASH_BUCKETS; ++i)
    {
        VX_INFOS() << "Entry #" << i << ": " << mString[i] << VX_ENDL;
    }
}

namespace
{
void writeVersionComment(FILE* file, float version)
{
    std::fprintf(file, "/**\n * Generated from message template version number %.3f\n */\n", version);
}
} // namespace

bool writePrehashSourcesTo(const std::string& folder, float templateVersion)
{
    const VXMessageStringTable* table = VXMessageStringTable::getInstance();
    bool ok = true;
    FILE* header = VXFile::fopen(folder + "/message_prehash.h", "w");
    if (header)
    {
        std::fprintf(header, "// Interned protocol names, generated from the message string table.\n");
        std::fprintf(header, "#ifndef VX_MESSAGE_PREHASH_H\n#define VX_MESSAGE_PREHASH_H\n");
        writeVersionComment(header, templateVersion);
        // The generated form names the version's type as the protocol's own sources do; the header defines it.
        std::fprintf(header, "\ntypedef float F32;\n");
        std::fprintf(header, "\n\nextern F32 const gPrehashVersionNumber;\n\n");
        for (uint32_t i = 0; i < VXMessageStringTable::MESSAGE_NUMBER_OF_HASH_BUCKETS; ++i)
        {
            const char* name = table->getSlot(i);
            if (name && name[0] != '.')
            {
                std::fprintf(header, "extern char const* const _PREHASH_%s;\n", name);
            }
        }
        std::fprintf(header, "\n\n#endif\n");
        ok = std::fclose(header) == 0 && ok;
    }
    else
    {
        ok = false;
    }

    FILE* source = VXFile::fopen(folder + "/message_prehash.cpp", "w");
    if (!source)
    {
        return false;
    }
    std::fprintf(source, "// Definitions of the interned protocol names, generated from the message string table.\n");
    writeVersionComment(source, templateVersion);
    // The includes this tree compiles with.
    std::fprintf(source, "#include \"message_prehash.h\"\n#include \"vxmessagestringtable.h\"\n\n");
    std::fprintf(source, "\n\nF32 const gPrehashVersionNumber = %.3ff;\n\n", templateVersion);
    for (uint32_t i = 0; i < VXMessageStringTable::MESSAGE_NUMBER_OF_HASH_BUCKETS; ++i)
    {
        const char* name = table->getSlot(i);
        if (name && name[0] != '.')
        {
            std::fprintf(source,
                         "char const* const _PREHASH_%s = VXMessageStringTable::getInstance()->getString(\"%s\");\n",
                         name, name);
        }
    }
    return std::fclose(source) == 0 && ok;
}

void writePrehashSources()
{
    VXMessageSystem* msg = gMessageSystem;
    writePrehashSourcesTo("../../vxmessage", msg ? msg->getTemplateVersion() : 0.f);
}
