// Hashed tables of shared, reference-counted short strings (element names, registry names).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// One shared string: its text (cut to 255 characters) and the number of holders.
class VXStringTableEntry
{
public:
    explicit VXStringTableEntry(const char* text);
    VXStringTableEntry(const VXStringTableEntry&) = delete;
    VXStringTableEntry& operator=(const VXStringTableEntry&) = delete;

    // Zero-terminated, at most 256 bytes with the terminator.
    const char* mString;
    int32_t mCount;

private:
    std::unique_ptr<char[]> mText;
};

// Chained hash table with a power-of-two bucket count. Entries and their texts stay valid until their
// count drops to zero through removeString or the table goes away. Not locked: one thread at a time.
class VXStringTable
{
public:
    // The request is rounded to the nearest power of two (ties up); 0 means 4096.
    explicit VXStringTable(int32_t requestedBuckets);
    ~VXStringTable();
    VXStringTable(const VXStringTable&) = delete;
    VXStringTable& operator=(const VXStringTable&) = delete;

    // The string's entry with one more holder, made when new; null for null.
    VXStringTableEntry* addEntry(const char* text);
    VXStringTableEntry* addEntry(const std::string& text) { return addEntry(text.c_str()); }
    const char* addString(const char* text);
    const char* addString(const std::string& text) { return addString(text.c_str()); }
    // Lookups leave the counts alone.
    VXStringTableEntry* findEntry(const char* text) const;
    const char* findString(const char* text) const;
    const char* findString(const std::string& text) const { return findString(text.c_str()); }
    // Drops one holder; the last one frees the entry. Unknown strings and null are ignored.
    void removeString(const char* text);

    int32_t getBucketCount() const { return mBucketCount; }
    int32_t getUniqueCount() const { return mUniqueEntries; }
    // The 28-bit hash over the whole string, bytes taken as signed values.
    static uint32_t hashString(const char* text);
    static int32_t roundBucketCount(int32_t requested);

private:
    typedef std::list<std::unique_ptr<VXStringTableEntry>> EntryList;

    EntryList* bucketFor(const char* text) const;

    int32_t mBucketCount;
    int32_t mUniqueEntries = 0;
    // A bucket's list is made on its first use.
    std::vector<std::unique_ptr<EntryList>> mBuckets;
};

// The process-wide table of XML element and attribute names; names stay until program exit.
extern VXStringTable gStringTable;
