// Colour of four byte components red, green, blue, alpha.
#pragma once

#include <cstdint>
#include <string>

class VXColor4U
{
public:
    VXColor4U() = default;
    VXColor4U(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : mV{r, g, b, a} {}
    bool operator==(const VXColor4U& other) const = default;

    // Exactly four whole numbers 0 to 255, "r, g, b, a" or "r g b a"; otherwise false and color unchanged.
    static bool parseColor4U(const std::string& text, VXColor4U* color);

    uint8_t mV[4] = {0, 0, 0, 255};
};
