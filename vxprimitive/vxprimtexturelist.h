// VXPrimTextureList: the owned texture entries of one primitive, one per face.
#pragma once

#include "vxpointer.h"

#include <cstdint>
#include <vector>

class VXMaterial;
class VXTextureEntry;
class VXUUID;

class VXPrimTextureList
{
public:
    using NewTextureEntryFunction = VXTextureEntry* (*)();

    // Makes every fresh entry; points to VXTextureEntry::createDefaultEntry.
    static NewTextureEntryFunction sNewEntryFunction;

    VXPrimTextureList();
    virtual ~VXPrimTextureList();
    VXPrimTextureList(const VXPrimTextureList&) = delete;
    VXPrimTextureList& operator=(const VXPrimTextureList&) = delete;

    size_t size() const { return mEntryList.size(); }
    void clear();

    // Null for an index past the end.
    VXTextureEntry* getTexture(uint8_t index) const;
    // An index past the end is a fatal error.
    VXTextureEntry& getTextureRef(uint8_t index) const;

    // Replaces the entry by a copy; an entry equal to the default one arrives as a fresh default entry.
    int32_t copyTexture(uint8_t index, const VXTextureEntry& entry);
    // Grows with copies of the last entry, shrinks by deleting from the end.
    void setSize(uint8_t newSize);
    void setAllIDs(const VXUUID& id);

    int32_t setBumpMap(uint8_t index, uint8_t bump);
    int32_t setBumpShiny(uint8_t index, uint8_t bumpShiny);
    int32_t setBumpShinyFullbright(uint8_t index, uint8_t bump);
    int32_t setMaterialParams(uint8_t index, const VXPointer<VXMaterial>& params);

private:
    std::vector<VXTextureEntry*> mEntryList;
};
