// The category number a region reports in an object's properties, kept most significant byte first.
#pragma once

#include <cstdint>

class VXMessageSystem;

class VXObjectCategory
{
public:
    VXObjectCategory() = default;

    void unpackMessage(VXMessageSystem* msg, const char* block) { unpackMultiMessage(msg, block, 0); }
    void unpackMultiMessage(VXMessageSystem* msg, const char* block, int32_t blockNum);

    const uint8_t* getBytes() const { return mValue; }
    uint32_t getValue() const
    {
        return (uint32_t(mValue[0]) << 24) | (uint32_t(mValue[1]) << 16) | (uint32_t(mValue[2]) << 8) | mValue[3];
    }

private:
    uint8_t mValue[4] = {0, 0, 0, 0};
};
