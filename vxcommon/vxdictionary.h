// Index-keyed tables of named entries, the base of the asset-type table and the other type tables.
#pragma once

#include "vxerror.h"

#include <map>
#include <memory>
#include <string>

// A row of a dictionary: its name and a display form of it.
struct VXDictionaryEntry
{
    explicit VXDictionaryEntry(const std::string& entryName);
    virtual ~VXDictionaryEntry() = default;

    std::string name;
    // Dashes and underscores become blanks, and each word starts in upper case: "KEL_TEXT" reads "KEL TEXT".
    std::string capitalizedName;
};

// Owns its entries; iteration runs in ascending index order.
template <class Index, class Entry>
class VXDictionary
{
public:
    using map_t = std::map<Index, std::unique_ptr<Entry>>;
    using const_iterator = typename map_t::const_iterator;

    VXDictionary() = default;
    virtual ~VXDictionary() = default;
    VXDictionary(const VXDictionary&) = delete;
    VXDictionary& operator=(const VXDictionary&) = delete;

    // The index type must hold -1 (an enumeration with a negative value or a fixed underlying type).
    virtual Index notFound() const { return static_cast<Index>(-1); }

    // A duplicate index is a programming error in the table's construction and ends the program.
    void addEntry(Index index, std::unique_ptr<Entry> entry)
    {
        const auto [position, inserted] = mEntries.try_emplace(index, std::move(entry));
        if (!inserted)
        {
            VX_ERRS() << "Dictionary entry already added (attempted to add duplicate entry)" << VX_ENDL;
        }
    }

    // Null when the index has no entry.
    const Entry* lookup(Index index) const
    {
        const auto found = mEntries.find(index);
        return found == mEntries.end() ? nullptr : found->second.get();
    }

    // The lowest index whose entry's name equals the text exactly; notFound() when none does.
    Index lookup(const std::string& name) const
    {
        for (const auto& [index, entry] : mEntries)
        {
            if (entry && entry->name == name)
            {
                return index;
            }
        }
        return notFound();
    }

    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }
    size_t size() const { return mEntries.size(); }

private:
    map_t mEntries;
};
