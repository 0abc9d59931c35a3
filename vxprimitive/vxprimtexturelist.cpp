// VXPrimTextureList: creation, replacement and removal of a primitive's texture entries.
#include "vxprimtexturelist.h"

#include "vxerror.h"
#include "vxmaterial.h"
#include "vxtextureentry.h"

VXPrimTextureList::NewTextureEntryFunction VXPrimTextureList::sNewEntryFunction = &VXTextureEntry::createDefaultEntry;

VXPrimTextureList::VXPrimTextureList() = default;

VXPrimTextureList::~VXPrimTextureList()
{
    clear();
}

void VXPrimTextureList::clear()
{
    for (VXTextureEntry* entry : mEntryList)
    {
        delete entry;
    }
    mEntryList.clear();
}

VXTextureEntry* VXPrimTextureList::getTexture(uint8_t index) const
{
    return index < mEntryList.size() ? mEntryList[index] : nullptr;
}

VXTextureEntry& VXPrimTextureList::getTextureRef(uint8_t index) const
{
    if (index >= mEntryList.size())
    {
        VX_ERRS() << "Texture index out of bounds, index: " << static_cast<int>(index)
                  << " mEntryList.size(): " << mEntryList.size() << VX_ENDL;
    }
    return *mEntryList[index];
}

int32_t VXPrimTextureList::copyTexture(uint8_t index, const VXTextureEntry& entry)
{
    if (index >= mEntryList.size())
    {
        VX_WARNS() << "ignore copy of index = " << static_cast<int>(index)
                   << " into texture entry list of size = " << mEntryList.size() << VX_ENDL;
        return TE_CHANGE_NONE;
    }
    // Copied before the old entry goes: the caller may hand in the very entry being replaced.
    VXTextureEntry* replacement = entry != VXTextureEntry::sDefaultEntry ? entry.createCopy() : sNewEntryFunction();
    delete mEntryList[index];
    mEntryList[index] = replacement;
    return TE_CHANGE_TEXTURE;
}

void VXPrimTextureList::setSize(uint8_t newSize)
{
    const size_t target = newSize;
    const size_t current = mEntryList.size();
    if (target > current)
    {
        const VXTextureEntry* last = current > 0 ? mEntryList[current - 1] : nullptr;
        mEntryList.reserve(target);
        for (size_t i = current; i < target; ++i)
        {
            mEntryList.push_back(last ? last->createCopy() : sNewEntryFunction());
        }
    }
    else if (target < current)
    {
        for (size_t i = current; i-- > target;)
        {
            delete mEntryList[i];
        }
        mEntryList.resize(target);
    }
}

void VXPrimTextureList::setAllIDs(const VXUUID& id)
{
    for (VXTextureEntry* entry : mEntryList)
    {
        entry->setID(id);
    }
}

int32_t VXPrimTextureList::setBumpMap(uint8_t index, uint8_t bump)
{
    VXTextureEntry* entry = getTexture(index);
    return entry ? entry->setBumpmap(bump) : TE_CHANGE_NONE;
}

int32_t VXPrimTextureList::setBumpShiny(uint8_t index, uint8_t bumpShiny)
{
    VXTextureEntry* entry = getTexture(index);
    return entry ? entry->setBumpShiny(bumpShiny) : TE_CHANGE_NONE;
}

int32_t VXPrimTextureList::setBumpShinyFullbright(uint8_t index, uint8_t bump)
{
    VXTextureEntry* entry = getTexture(index);
    return entry ? entry->setBumpShinyFullbright(bump) : TE_CHANGE_NONE;
}

int32_t VXPrimTextureList::setMaterialParams(uint8_t index, const VXPointer<VXMaterial>& params)
{
    VXTextureEntry* entry = getTexture(index);
    return entry ? entry->setMaterialParams(params) : TE_CHANGE_NONE;
}
