// Notecard assets: a versioned text document with inventory items embedded in it.
#pragma once

#include "vxinventory.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class VXNotecard
{
public:
    static constexpr int32_t MAX_SIZE = 65536;

    explicit VXNotecard(int32_t maxTextLength = MAX_SIZE) : mMaxText(maxTextLength) {}
    virtual ~VXNotecard() = default;

    bool importStream(std::istream& input);
    bool exportStream(std::ostream& output) const;
    bool importEmbeddedItemsStream(std::istream& input);
    bool exportEmbeddedItemsStream(std::ostream& output) const;

    const std::vector<VXPointer<VXInventoryItem>>& getItems() const { return mItems; }
    const std::string& getText() const { return mText; }
    void setItems(const std::vector<VXPointer<VXInventoryItem>>& items) { mItems = items; }
    void setText(const std::string& text) { mText = text; }
    int32_t getVersion() const { return mVersion; }
    int32_t getEmbeddedVersion() const { return mEmbeddedVersion; }

private:
    std::vector<VXPointer<VXInventoryItem>> mItems;
    std::string mText;
    int32_t mMaxText;
    int32_t mVersion = 0;
    int32_t mEmbeddedVersion = 0;
};
