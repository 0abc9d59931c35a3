// Colour of four components.
#include "v4color.h"

#include "vxerror.h"
#include "vxmathsd.h"
#include "vxmathtext.h"
#include "vxstring.h"

#include <iterator>
#include <ostream>
#include <string_view>
#include <vector>

const VXColor4 VXColor4::white(1.f, 1.f, 1.f, 1.f);
const VXColor4 VXColor4::black(0.f, 0.f, 0.f, 1.f);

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

// 1/255 as the colour code has always written it; stored colours were scaled with this value.
constexpr float kByteToFloat = 0.003921569f;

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

bool VXColor4::parseColor4(const std::string& text, VXColor4* color)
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
    return out << "{ " << color.mV[0] << ", " << color.mV[1] << ", " << color.mV[2] << ", " << color.mV[3] << " }";
}
