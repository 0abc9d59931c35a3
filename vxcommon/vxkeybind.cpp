// Key combinations and the ordered list of combinations bound to one action, with their stored form.
#include "vxkeybind.h"

#include "vxerror.h"

#include <algorithm>

VXKeyComboList::VXKeyComboList(const VXSD& data)
{
    if (data.type() != VXSD::TypeArray)
    {
        return;
    }
    if (data.size() > MAX_ENTRIES)
    {
        VX_WARNS("Keybindings") << "Key binding list of " << data.size() << " entries: only the first " << MAX_ENTRIES
                                << " are read" << VX_ENDL;
    }
    const size_t count = std::min<size_t>(data.size(), MAX_ENTRIES);
    mData.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const VXSD& entry = data[i];
        VXKeyCombo combo;
        if (entry.type() == VXSD::TypeMap)
        {
            if (entry.has("mouse"))
            {
                combo.mMouse = entry["mouse"].asInteger();
            }
            if (entry.has("key"))
            {
                combo.mKey = static_cast<uint8_t>(entry["key"].asInteger() & 0xFF);
            }
            if (entry.has("ignore_accelerators"))
            {
                combo.mIgnore = entry["ignore_accelerators"].asBoolean();
            }
            if (entry.has("mask"))
            {
                combo.mMask = static_cast<uint32_t>(entry["mask"].asInteger());
            }
        }
        mData.push_back(combo);
    }
}

VXSD VXKeyComboList::asVXSD() const
{
    VXSD data = VXSD::emptyArray(mData.size());
    for (const VXKeyCombo& combo : mData)
    {
        VXSD entry = VXSD::emptyMap();
        entry["mouse"] = combo.mMouse;
        entry["key"] = static_cast<int32_t>(combo.mKey);
        entry["mask"] = static_cast<int32_t>(combo.mMask);
        if (combo.mIgnore)
        {
            entry["ignore_accelerators"] = true;
        }
        data.append(std::move(entry));
    }
    return data;
}

bool VXKeyComboList::matches(int32_t mouse, uint8_t key, uint32_t mask) const
{
    if (mouse == VXKeyCombo::NO_MOUSE && key == VXKeyCombo::NO_KEY)
    {
        return false;
    }
    return std::any_of(mData.begin(), mData.end(),
                       [&](const VXKeyCombo& combo)
                       {
                           return combo.mMouse == mouse && combo.mKey == key &&
                                  ((combo.mIgnore && (combo.mMask & mask) == combo.mMask) || combo.mMask == mask);
                       });
}

bool VXKeyComboList::add(int32_t mouse, uint8_t key, uint32_t mask, bool ignore)
{
    return add(VXKeyCombo(mouse, key, mask, ignore));
}

bool VXKeyComboList::add(const VXKeyCombo& combo)
{
    if (mData.size() >= MAX_ENTRIES)
    {
        VX_WARNS("Keybindings") << "Key binding list is full (" << MAX_ENTRIES << " entries): combination not added"
                                << VX_ENDL;
        return false;
    }
    if (!combo.isEmpty() && find(combo) >= 0)
    {
        return false;
    }
    mData.push_back(combo);
    return true;
}

int32_t VXKeyComboList::find(const VXKeyCombo& combo) const
{
    if (combo.isEmpty())
    {
        return -1;
    }
    const auto it = std::find(mData.begin(), mData.end(), combo);
    return it == mData.end() ? -1 : static_cast<int32_t>(it - mData.begin());
}

VXKeyCombo VXKeyComboList::get(uint32_t index) const
{
    return index < mData.size() ? mData[index] : VXKeyCombo();
}

bool VXKeyComboList::replace(const VXKeyCombo& combo, uint32_t index)
{
    if (index >= MAX_ENTRIES)
    {
        VX_WARNS("Keybindings") << "Key binding position " << index << " is beyond the last one (" << MAX_ENTRIES - 1
                                << "): combination not placed" << VX_ENDL;
        return false;
    }
    if (!combo.isEmpty())
    {
        const int32_t previous = find(combo);
        if (previous >= 0)
        {
            mData[previous] = VXKeyCombo();
        }
    }
    if (index >= mData.size())
    {
        mData.resize(index + 1);
    }
    mData[index] = combo;
    return true;
}

void VXKeyComboList::reset(uint32_t index)
{
    if (index < mData.size())
    {
        mData[index] = VXKeyCombo();
    }
}

void VXKeyComboList::trimTrailingEmpty()
{
    while (!mData.empty() && mData.back().isEmpty())
    {
        mData.pop_back();
    }
}

bool VXKeyComboList::isEmpty() const
{
    return std::all_of(mData.begin(), mData.end(), [](const VXKeyCombo& combo) { return combo.isEmpty(); });
}
