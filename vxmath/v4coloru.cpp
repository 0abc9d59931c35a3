// Colour of four byte components.
#include "v4coloru.h"

#include "vxmathtext.h"

const VXColor4U VXColor4U::white(255, 255, 255, 255);
const VXColor4U VXColor4U::black(0, 0, 0, 255);

bool VXColor4U::parse(const std::string& text, VXColor4U* color)
{
    if (text.empty() || !color)
    {
        return false;
    }
    uint32_t values[4] = {0, 0, 0, 0};
    int count = vxmath::scanNumbers(text, vxmath::Separator::Comma, values, 4);
    if (count == 1)
    {
        count = vxmath::scanNumbers(text, vxmath::Separator::Space, values, 4);
    }
    if (count != 4)
    {
        return false;
    }
    for (uint32_t value : values)
    {
        if (value > 255)
        {
            return false;
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        color->mV[i] = static_cast<uint8_t>(values[i]);
    }
    return true;
}
