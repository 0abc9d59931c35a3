// Interning of message names in a fixed table.
#include "vxmessagestringtable.h"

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
        mString[i][0] = '\0';
    }
}

VXMessageStringTable::~VXMessageStringTable() = default;

uint32_t VXMessageStringTable::hash(const char* str)
{
    uint32_t h = 0;
    if (str && *str)
    {
        // The first character is skipped; the terminating NUL still doubles the sum once more.
        const char* p = str + 1;
        while (true)
        {
            h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            h <<= 1;
            if (*p == '\0')
            {
                break;
            }
            ++p;
        }
    }
    return h % MESSAGE_NUMBER_OF_HASH_BUCKETS;
}

char* VXMessageStringTable::getString(const char* str)
{
    // A longer name is interned as its first 63 characters, so that asking again finds the same entry.
    char name[MAX_STRINGS_LENGTH];
    std::strncpy(name, str ? str : "", MAX_STRINGS_LENGTH);
    name[MAX_STRINGS_LENGTH - 1] = '\0';

    uint32_t slot = hash(name);
    for (uint32_t probes = 0; probes < MESSAGE_NUMBER_OF_HASH_BUCKETS; ++probes)
    {
        if (mEmpty[slot])
        {
            std::memcpy(mString[slot], name, MAX_STRINGS_LENGTH);
            mEmpty[slot] = false;
            ++mUsed;
            if (mUsed >= MESSAGE_NUMBER_OF_HASH_BUCKETS - 1)
            {
                dumpTable();
            }
            return mString[slot];
        }
        if (std::strncmp(name, mString[slot], MAX_STRINGS_LENGTH) == 0)
        {
            return mString[slot];
        }
        slot = (slot + 1) % MESSAGE_NUMBER_OF_HASH_BUCKETS;
    }
    VX_ERRS() << "Message string table is full: cannot intern " << name << VX_ENDL;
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
        std::fprintf(header, "\n\nextern float const gPrehashVersionNumber;\n\n");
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
    std::fprintf(source, "\n\nfloat const gPrehashVersionNumber = %.3ff;\n\n", templateVersion);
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
