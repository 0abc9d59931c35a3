// Hashed tables of shared, reference-counted short strings (element names, registry names).
#include "vxstringtable.h"

#include "vxerror.h"

#include <cstring>

namespace
{
constexpr size_t kMaxStoredBytes = 256; // 255 characters and the terminator
constexpr int32_t kDefaultBuckets = 4096;
// Bucket arrays are sized by programmers, but a slip should not ask for gigabytes.
constexpr int32_t kMaxBuckets = 1 << 24;

bool sameString(const char* stored, const char* text)
{
    return std::strncmp(stored, text, kMaxStoredBytes) == 0;
}
} // namespace

VXStringTable gStringTable(32768);

VXStringTableEntry::VXStringTableEntry(const char* text) : mString(nullptr), mCount(1)
{
    size_t bytes = std::min(std::strlen(text) + 1, kMaxStoredBytes);
    mText.reset(new char[bytes]);
    std::memcpy(mText.get(), text, bytes - 1);
    mText[bytes - 1] = '\0';
    mString = mText.get();
}

int32_t VXStringTable::roundBucketCount(int32_t requested)
{
    if (requested <= 0)
    {
        requested = kDefaultBuckets;
    }
    if (requested >= kMaxBuckets)
    {
        return kMaxBuckets;
    }
    if (requested == 1)
    {
        return 1;
    }
    int n = 31;
    while (n > 1 && !(requested & (1 << n)))
    {
        --n;
    }
    // Nearest power of two; exactly half-way (3 * 2^(n-1)) goes up.
    return requested < 3 * (1 << (n - 1)) ? (1 << n) : (1 << (n + 1));
}

VXStringTable::VXStringTable(int32_t requestedBuckets)
    : mBucketCount(roundBucketCount(requestedBuckets)), mBuckets(static_cast<size_t>(mBucketCount))
{
}

VXStringTable::~VXStringTable() = default;

uint32_t VXStringTable::hashString(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p; ++p)
    {
        // Bytes above 0x7F count as negative numbers; the unsigned wrap gives the same bits.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        uint32_t g = h & 0xF0000000u;
        if (g)
        {
            h ^= g >> 24;
        }
        h &= ~g;
    }
    return h;
}

VXStringTable::EntryList* VXStringTable::bucketFor(const char* text) const
{
    return mBuckets[hashString(text) & static_cast<uint32_t>(mBucketCount - 1)].get();
}

VXStringTableEntry* VXStringTable::addEntry(const char* text)
{
    if (!text)
    {
        return nullptr;
    }
    std::unique_ptr<EntryList>& bucket = mBuckets[hashString(text) & static_cast<uint32_t>(mBucketCount - 1)];
    if (bucket)
    {
        for (const std::unique_ptr<VXStringTableEntry>& entry : *bucket)
        {
            if (sameString(entry->mString, text))
            {
                ++entry->mCount;
                return entry.get();
            }
        }
    }
    else
    {
        bucket = std::make_unique<EntryList>();
    }
    bucket->push_front(std::make_unique<VXStringTableEntry>(text));
    ++mUniqueEntries;
    return bucket->front().get();
}

const char* VXStringTable::addString(const char* text)
{
    VXStringTableEntry* entry = addEntry(text);
    return entry ? entry->mString : nullptr;
}

VXStringTableEntry* VXStringTable::findEntry(const char* text) const
{
    if (!text)
    {
        return nullptr;
    }
    const EntryList* bucket = bucketFor(text);
    if (!bucket)
    {
        return nullptr;
    }
    for (const std::unique_ptr<VXStringTableEntry>& entry : *bucket)
    {
        if (sameString(entry->mString, text))
        {
            return entry.get();
        }
    }
    return nullptr;
}

const char* VXStringTable::findString(const char* text) const
{
    VXStringTableEntry* entry = findEntry(text);
    return entry ? entry->mString : nullptr;
}

void VXStringTable::removeString(const char* text)
{
    VXStringTableEntry* entry = findEntry(text);
    if (!entry)
    {
        return;
    }
    if (--entry->mCount > 0)
    {
        return;
    }
    if (--mUniqueEntries < 0)
    {
        VX_ERRS() << "VXStringTable:removeString trying to remove too many strings!" << VX_ENDL;
    }
    bucketFor(text)->remove_if([entry](const std::unique_ptr<VXStringTableEntry>& e) { return e.get() == entry; });
}
