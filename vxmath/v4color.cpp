// Colour of four components.
#include "v4color.h"

#include "v3color.h"
#include "v4coloru.h"
#include "vxerror.h"
#include "vxmathsd.h"
#include "vxmathtext.h"
#include "vxstring.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <string_view>
#include <vector>

const VXColor4 VXColor4::white(1.f, 1.f, 1.f, 1.f);
const VXColor4 VXColor4::black(0.f, 0.f, 0.f, 1.f);
const VXColor4 VXColor4::transparent(0.f, 0.f, 0.f, 0.f);

namespace
{
// 1/255 as the colour code has always written it; stored colours were scaled with this value.
constexpr float kByteToFloat = 0.003921569f;
constexpr float kOneThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

uint8_t toByte(float c)
{
    const float n = std::floor(255.f * c + 0.5f);
    // Written as positive tests so that NaN becomes 0 rather than an undefined conversion.
    if (!(n > 0.f))
    {
        return 0;
    }
    if (n > 255.f)
    {
        return 255;
    }
    return static_cast<uint8_t>(n);
}

float hueToRGB(float low, float high, float hue)
{
    if (hue < 0.f)
    {
        hue += 1.f;
    }
    if (hue > 1.f)
    {
        hue -= 1.f;
    }
    if (6.f * hue < 1.f)
    {
        return low + (high - low) * 6.f * hue;
    }
    if (2.f * hue < 1.f)
    {
        return high;
    }
    if (3.f * hue < 2.f)
    {
        return low + (high - low) * (kTwoThirds - hue) * 6.f;
    }
    return low;
}
} // namespace

VXColor4::VXColor4(const VXColor4U& c)
    : r(c.r * kByteToFloat), g(c.g * kByteToFloat), b(c.b * kByteToFloat), a(c.a * kByteToFloat)
{
}

VXColor4::VXColor4(const VXColor3& c, float alpha) : r(c.r), g(c.g), b(c.b), a(alpha) {}

VXColor4U VXColor4::toColor4U() const
{
    return VXColor4U(toByte(r), toByte(g), toByte(b), toByte(a));
}

void VXColor4::getHSL(float* hue, float* saturation, float* lightness) const
{
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float d = mx - mn;
    const float l = (mx + mn) * 0.5f;
    float h = 0.f;
    float s = 0.f;
    if (d != 0.f)
    {
        s = l < 0.5f ? d / (mx + mn) : d / (2.f - mx - mn);
        const float dr = ((mx - r) / 6.f + d / 2.f) / d;
        const float dg = ((mx - g) / 6.f + d / 2.f) / d;
        const float db = ((mx - b) / 6.f + d / 2.f) / d;
        if (r >= mx)
        {
            h = db - dg;
        }
        else if (g >= mx)
        {
            h = kOneThird + dr - db;
        }
        else if (b >= mx)
        {
            h = kTwoThirds + dg - dr;
        }
        if (h < 0.f)
        {
            h += 1.f;
        }
        if (h > 1.f)
        {
            h -= 1.f;
        }
    }
    if (hue)
    {
        *hue = h;
    }
    if (saturation)
    {
        *saturation = s;
    }
    if (lightness)
    {
        *lightness = l;
    }
}

void VXColor4::setHSL(float hue, float saturation, float lightness)
{
    if (saturation < 0.00001f)
    {
        r = g = b = lightness;
        return;
    }
    const float high =
        lightness < 0.5f ? lightness * (1.f + saturation) : (lightness + saturation) - saturation * lightness;
    const float low = 2.f * lightness - high;
    r = hueToRGB(low, high, hue + kOneThird);
    g = hueToRGB(low, high, hue);
    b = hueToRGB(low, high, hue - kOneThird);
}

VXSD VXColor4::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXColor4::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}

namespace
{
struct NamedColor
{
    std::string_view name;
    float r, g, b, a;
};

// Names are matched exactly: case matters and only these numbered variants exist.
constexpr NamedColor kNamedColors[] = {
    {"red", 1.f, 0.f, 0.f, 1.f},        {"red1", 1.f, 0.f, 0.f, 1.f},        {"red2", 0.6f, 0.f, 0.f, 1.f},
    {"red3", 1.f, 0.2f, 0.2f, 1.f},     {"red4", 0.5f, 0.1f, 0.1f, 1.f},     {"red5", 0.8f, 0.1f, 0.f, 1.f},
    {"green", 0.f, 1.f, 0.f, 1.f},      {"green1", 0.f, 1.f, 0.f, 1.f},      {"green2", 0.f, 0.6f, 0.f, 1.f},
    {"green3", 0.f, 0.4f, 0.f, 1.f},    {"green4", 0.f, 1.f, 0.4f, 1.f},     {"green5", 0.2f, 0.6f, 0.4f, 1.f},
    {"green6", 0.4f, 0.6f, 0.2f, 1.f},  {"blue", 0.f, 0.f, 1.f, 1.f},        {"blue1", 0.f, 0.f, 1.f, 1.f},
    {"blue2", 0.f, 0.4f, 1.f, 1.f},     {"blue3", 0.2f, 0.2f, 0.8f, 1.f},    {"blue4", 0.f, 0.f, 0.6f, 1.f},
    {"blue5", 0.4f, 0.2f, 1.f, 1.f},    {"blue6", 0.4f, 0.5f, 1.f, 1.f},     {"black", 0.f, 0.f, 0.f, 1.f},
    {"white", 1.f, 1.f, 1.f, 1.f},      {"yellow", 1.f, 1.f, 0.f, 1.f},      {"yellow1", 1.f, 1.f, 0.f, 1.f},
    {"yellow2", 0.6f, 0.6f, 0.f, 1.f},  {"yellow3", 0.8f, 1.f, 0.2f, 1.f},   {"yellow4", 1.f, 1.f, 0.4f, 1.f},
    {"yellow5", 0.6f, 0.4f, 0.2f, 1.f}, {"yellow6", 1.f, 0.8f, 0.4f, 1.f},   {"magenta", 1.f, 0.f, 1.f, 1.f},
    {"magenta1", 1.f, 0.f, 1.f, 1.f},   {"magenta2", 0.6f, 0.2f, 0.4f, 1.f}, {"magenta3", 1.f, 0.4f, 0.6f, 1.f},
    {"magenta4", 1.f, 0.2f, 0.8f, 1.f}, {"purple", 0.6f, 0.2f, 0.8f, 1.f},   {"purple1", 0.6f, 0.2f, 0.8f, 1.f},
    {"purple2", 0.8f, 0.2f, 1.f, 1.f},  {"purple3", 0.6f, 0.f, 1.f, 1.f},    {"purple4", 0.4f, 0.f, 0.8f, 1.f},
    {"purple5", 0.6f, 0.f, 0.8f, 1.f},  {"purple6", 0.8f, 0.f, 0.6f, 1.f},   {"pink", 1.f, 0.5f, 0.8f, 1.f},
    {"pink1", 1.f, 0.5f, 0.8f, 1.f},    {"pink2", 1.f, 0.8f, 0.9f, 1.f},     {"cyan", 0.f, 1.f, 1.f, 1.f},
    {"cyan1", 0.f, 1.f, 1.f, 1.f},      {"cyan2", 0.4f, 0.8f, 0.8f, 1.f},    {"cyan3", 0.f, 1.f, 0.6f, 1.f},
    {"cyan4", 0.6f, 1.f, 1.f, 1.f},     {"cyan5", 0.2f, 0.6f, 1.f, 1.f},     {"cyan6", 0.2f, 0.6f, 0.6f, 1.f},
    {"smoke", 0.5f, 0.5f, 0.5f, 0.5f},  {"grey", 0.5f, 0.5f, 0.5f, 1.f},     {"grey1", 0.8f, 0.8f, 0.8f, 1.f},
    {"grey2", 0.6f, 0.6f, 0.6f, 1.f},   {"grey3", 0.4f, 0.4f, 0.4f, 1.f},    {"grey4", 0.3f, 0.3f, 0.3f, 1.f},
    {"orange", 1.f, 0.5f, 0.f, 1.f},    {"orange1", 1.f, 0.8f, 0.f, 1.f},    {"orange2", 1.f, 0.6f, 0.f, 1.f},
    {"orange3", 1.f, 0.4f, 0.2f, 1.f},  {"orange4", 0.8f, 0.4f, 0.f, 1.f},   {"orange5", 0.9f, 0.5f, 0.f, 1.f},
    {"orange6", 1.f, 0.8f, 0.2f, 1.f},  {"clear", 0.f, 0.f, 0.f, 0.f},
};
static_assert(std::size(kNamedColors) == 65);

std::vector<std::string> splitAtCommasAndSpaces(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t begin = text.find_first_not_of(", ", start);
        if (begin == std::string::npos)
        {
            break;
        }
        size_t end = text.find_first_of(", ", begin);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        tokens.push_back(text.substr(begin, end - begin));
        start = end;
    }
    return tokens;
}

// A token that is not a number in float range leaves the component at its starting value.
void readComponent(const std::string& token, float& component)
{
    float value = 0.f;
    if (VXStringUtil::convertToNumber(token, value))
    {
        component = value;
    }
}
} // namespace

bool VXColor4::parseColor(const std::string& text, VXColor4* color)
{
    if (text.empty() || !color)
    {
        return false;
    }
    const std::vector<std::string> tokens = splitAtCommasAndSpaces(text);
    if (tokens.empty())
    {
        return false;
    }
    if (tokens.size() == 1)
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (named.name == tokens[0])
            {
                *color = VXColor4(named.r, named.g, named.b, named.a);
                return true;
            }
        }
        VX_WARNS() << "invalid color " << tokens[0] << VX_ENDL;
        return true;
    }

    float v[4] = {0.f, 0.f, 0.f, 1.f};
    readComponent(tokens[0], v[0]);
    readComponent(tokens[1], v[1]);
    if (tokens.size() < 3)
    {
        VX_WARNS() << "VXColor4::parseColor() malformed color " << text << VX_ENDL;
    }
    else
    {
        readComponent(tokens[2], v[2]);
        if (tokens.size() > 3)
        {
            readComponent(tokens[3], v[3]);
        }
    }
    // Any component above 1 means the list is on the byte scale; alpha is kept as written, as stored
    // colours have always been read that way.
    if (v[0] > 1.f || v[1] > 1.f || v[2] > 1.f || v[3] > 1.f)
    {
        for (int i = 0; i < 3; ++i)
        {
            v[i] *= kByteToFloat;
        }
    }
    *color = VXColor4(v[0], v[1], v[2], v[3]);
    return true;
}

bool VXColor4::parseNumbers(const std::string& text, VXColor4* color)
{
    if (text.empty() || !color)
    {
        return false;
    }
    float values[4] = {0.f, 0.f, 0.f, 0.f};
    int count = vxmath::scanNumbers(text, vxmath::Separator::Comma, values, 4);
    if (count == 1)
    {
        count = vxmath::scanNumbers(text, vxmath::Separator::Space, values, 4);
    }
    if (count != 4)
    {
        return false;
    }
    *color = VXColor4(values[0], values[1], values[2], values[3]);
    return true;
}

std::ostream& operator<<(std::ostream& out, const VXColor4& color)
{
    return out << "{ " << color.r << ", " << color.g << ", " << color.b << ", " << color.a << " }";
}
