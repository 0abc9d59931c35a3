// Integer rectangle left, top, right, bottom.
#pragma once

#include <cstdint>

class VXSD;

class VXRect
{
public:
    VXRect() = default;
    VXRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : mLeft(left), mTop(top), mRight(right), mBottom(bottom)
    {
    }
    // An array of four integers left, top, right, bottom.
    VXSD getValue() const;
    bool operator==(const VXRect& other) const = default;

    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};
