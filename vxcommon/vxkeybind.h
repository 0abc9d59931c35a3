// Key combinations and the ordered list of combinations bound to one action, with their stored form.
#pragma once

#include "vxsd.h"

#include <cstdint>
#include <vector>

// One combination of a mouse button, a key and modifier keys.
class VXKeyCombo
{
public:
    static constexpr int32_t NO_MOUSE = -1;
    static constexpr uint8_t NO_KEY = 255;

    VXKeyCombo() = default;
    VXKeyCombo(int32_t mouse, uint8_t key, uint32_t mask, bool ignore)
        : mMouse(mouse), mKey(key), mMask(mask), mIgnore(ignore)
    {
    }

    // Neither a mouse button nor a key, whatever the modifiers.
    bool isEmpty() const { return mMouse == NO_MOUSE && mKey == NO_KEY; }

    bool operator==(const VXKeyCombo& other) const = default;

    int32_t mMouse = NO_MOUSE;
    uint8_t mKey = NO_KEY;
    uint32_t mMask = 0;
    // When set, modifiers beyond those of mMask do not prevent a match.
    bool mIgnore = false;
};

// The combinations bound to one action. Positions matter (they are the columns of the binding tables), so empty
// entries may stand between others.
class VXKeyComboList
{
public:
    // No table has nearly this many columns; it bounds what a damaged file or a stray index can make us allocate.
    static constexpr uint32_t MAX_ENTRIES = 256;

    VXKeyComboList() = default;
    // From the stored form: an array of maps with "mouse", "key", "mask" and "ignore_accelerators". Anything but
    // an array gives an empty list; entries beyond MAX_ENTRIES are left out with a warning.
    explicit VXKeyComboList(const VXSD& data);

    VXSD asVXSD() const;

    // True when an entry has this mouse button and key, and either the same mask or, with its ignore flag set,
    // every bit of its mask among the given ones. The empty combination matches nothing.
    bool matches(int32_t mouse, uint8_t key, uint32_t mask) const;
    // Appends the combination unless an equal one is there (the empty combination is always appended); false when
    // it was not appended.
    bool add(int32_t mouse, uint8_t key, uint32_t mask, bool ignore);
    bool add(const VXKeyCombo& combo);
    // Index of the first entry equal to the combination; -1 when none or when the combination is empty.
    int32_t find(const VXKeyCombo& combo) const;
    // The entry, or the empty combination past the end.
    VXKeyCombo get(uint32_t index) const;
    // Puts the combination at index, growing the list with empty entries when needed; a non-empty combination
    // first leaves the place it held, since it lives in one place only. False (with a warning) for an index at or
    // beyond MAX_ENTRIES.
    bool replace(const VXKeyCombo& combo, uint32_t index);
    // The entry becomes empty; past the end nothing happens.
    void reset(uint32_t index);
    void trimTrailingEmpty();
    // True when every entry is empty, so also for no entries.
    bool isEmpty() const;
    uint32_t count() const { return static_cast<uint32_t>(mData.size()); }

private:
    std::vector<VXKeyCombo> mData;
};
