// Interning of message names in a fixed table.
#include "vxmessagestringtable.h"

#include <cstring>

#include "vxerror.h"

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
