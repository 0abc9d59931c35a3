// VXMaterial: fixed-point structured-data form, hash and shader variant of the legacy material.
#include "vxmaterial.h"

#include "vxerror.h"
#include "vxsd.h"
#include "vxxxhash.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const NORMAL_MAP = "NormMap";
const char* const NORMAL_OFFSET_X = "NormOffsetX";
const char* const NORMAL_OFFSET_Y = "NormOffsetY";
const char* const NORMAL_REPEAT_X = "NormRepeatX";
const char* const NORMAL_REPEAT_Y = "NormRepeatY";
const char* const NORMAL_ROTATION = "NormRotation";
const char* const SPECULAR_MAP = "SpecMap";
const char* const SPECULAR_OFFSET_X = "SpecOffsetX";
const char* const SPECULAR_OFFSET_Y = "SpecOffsetY";
const char* const SPECULAR_REPEAT_X = "SpecRepeatX";
const char* const SPECULAR_REPEAT_Y = "SpecRepeatY";
const char* const SPECULAR_ROTATION = "SpecRotation";
const char* const SPECULAR_COLOR = "SpecColor";
const char* const SPECULAR_EXP = "SpecExp";
const char* const ENV_INTENSITY = "EnvIntensity";
const char* const DIFFUSE_ALPHA_MODE = "DiffuseAlphaMode";
const char* const ALPHA_MASK_CUTOFF = "AlphaMaskCutoff";

constexpr float MATERIALS_MULTIPLIER = 10000.f;

// Values that do not fit the integer (or are not numbers) are pinned rather than converted, which
// would be undefined.
int32_t toFixed(float value)
{
    const float scaled = std::floor(value * MATERIALS_MULTIPLIER + 0.5f);
    if (std::isnan(scaled))
    {
        return 0;
    }
    if (scaled >= 2147483648.f)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (scaled < -2147483648.f)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(scaled);
}

float fromFixed(int32_t value)
{
    return static_cast<float>(value) / MATERIALS_MULTIPLIER;
}

// The field of the expected kind, or an undefined value after a warning.
const VXSD& getMaterialField(const VXSD& data, const char* key, VXSD::Type type)
{
    if (data.has(key))
    {
        const VXSD& field = data[key];
        if (field.type() == type)
        {
            return field;
        }
    }
    VX_WARNS() << "Missing or mistyped field '" << key << "' in material definition" << VX_ENDL;
    return VXSD::sharedUndefined();
}

template <class Out>
void appendBytes(uint8_t*& out, const Out& value)
{
    std::memcpy(out, &value, sizeof(value));
    out += sizeof(value);
}
} // namespace

const VXMaterial VXMaterial::sNullMaterial;

VXMaterial::VXMaterial(const VXSD& data) : mSpecularLightColor(0, 0, 0, 255)
{
    fromVXSD(data);
}

VXSD VXMaterial::asVXSD() const
{
    VXSD data;
    data[NORMAL_MAP] = mNormalID;
    data[NORMAL_OFFSET_X] = toFixed(mNormalOffsetX);
    data[NORMAL_OFFSET_Y] = toFixed(mNormalOffsetY);
    data[NORMAL_REPEAT_X] = toFixed(mNormalRepeatX);
    data[NORMAL_REPEAT_Y] = toFixed(mNormalRepeatY);
    data[NORMAL_ROTATION] = toFixed(mNormalRotation);

    data[SPECULAR_MAP] = mSpecularID;
    data[SPECULAR_OFFSET_X] = toFixed(mSpecularOffsetX);
    data[SPECULAR_OFFSET_Y] = toFixed(mSpecularOffsetY);
    data[SPECULAR_REPEAT_X] = toFixed(mSpecularRepeatX);
    data[SPECULAR_REPEAT_Y] = toFixed(mSpecularRepeatY);
    data[SPECULAR_ROTATION] = toFixed(mSpecularRotation);

    VXSD color = VXSD::emptyArray(4);
    for (uint8_t component : mSpecularLightColor.mV)
    {
        color.append(VXSD(static_cast<int32_t>(component)));
    }
    data[SPECULAR_COLOR] = std::move(color);

    data[SPECULAR_EXP] = static_cast<int32_t>(mSpecularLightExponent);
    data[ENV_INTENSITY] = static_cast<int32_t>(mEnvironmentIntensity);
    data[DIFFUSE_ALPHA_MODE] = static_cast<int32_t>(mDiffuseAlphaMode);
    data[ALPHA_MASK_CUTOFF] = static_cast<int32_t>(mAlphaMaskCutoff);
    return data;
}

void VXMaterial::fromVXSD(const VXSD& data)
{
    auto fixedField = [&data](const char* key)
    { return fromFixed(getMaterialField(data, key, VXSD::TypeInteger).asInteger()); };
    auto byteField = [&data](const char* key)
    { return static_cast<uint8_t>(getMaterialField(data, key, VXSD::TypeInteger).asInteger()); };

    mNormalID = getMaterialField(data, NORMAL_MAP, VXSD::TypeUUID).asUUID();
    mNormalOffsetX = fixedField(NORMAL_OFFSET_X);
    mNormalOffsetY = fixedField(NORMAL_OFFSET_Y);
    mNormalRotation = fixedField(NORMAL_ROTATION);
    mNormalRepeatX = fixedField(NORMAL_REPEAT_X);
    mNormalRepeatY = fixedField(NORMAL_REPEAT_Y);

    mSpecularID = getMaterialField(data, SPECULAR_MAP, VXSD::TypeUUID).asUUID();
    mSpecularOffsetX = fixedField(SPECULAR_OFFSET_X);
    mSpecularOffsetY = fixedField(SPECULAR_OFFSET_Y);
    mSpecularRotation = fixedField(SPECULAR_ROTATION);
    mSpecularRepeatX = fixedField(SPECULAR_REPEAT_X);
    mSpecularRepeatY = fixedField(SPECULAR_REPEAT_Y);

    const VXSD& color = getMaterialField(data, SPECULAR_COLOR, VXSD::TypeArray);
    for (size_t i = 0; i < 4; ++i)
    {
        mSpecularLightColor.mV[i] = static_cast<uint8_t>(color[i].asInteger());
    }

    mSpecularLightExponent = byteField(SPECULAR_EXP);
    mEnvironmentIntensity = byteField(ENV_INTENSITY);
    mDiffuseAlphaMode = byteField(DIFFUSE_ALPHA_MODE);
    mAlphaMaskCutoff = byteField(ALPHA_MASK_CUTOFF);
}

bool VXMaterial::operator==(const VXMaterial& other) const
{
    return mNormalID == other.mNormalID && mNormalOffsetX == other.mNormalOffsetX &&
           mNormalOffsetY == other.mNormalOffsetY && mNormalRepeatX == other.mNormalRepeatX &&
           mNormalRepeatY == other.mNormalRepeatY && mNormalRotation == other.mNormalRotation &&
           mSpecularID == other.mSpecularID && mSpecularOffsetX == other.mSpecularOffsetX &&
           mSpecularOffsetY == other.mSpecularOffsetY && mSpecularRepeatX == other.mSpecularRepeatX &&
           mSpecularRepeatY == other.mSpecularRepeatY && mSpecularRotation == other.mSpecularRotation &&
           mSpecularLightColor == other.mSpecularLightColor && mSpecularLightExponent == other.mSpecularLightExponent &&
           mEnvironmentIntensity == other.mEnvironmentIntensity && mDiffuseAlphaMode == other.mDiffuseAlphaMode &&
           mAlphaMaskCutoff == other.mAlphaMaskCutoff;
}

VXUUID VXMaterial::getHash() const
{
    // Laid out explicitly so the digest does not depend on the class's padding.
    uint8_t bytes[80];
    uint8_t* out = bytes;
    appendBytes(out, mNormalID.mData);
    appendBytes(out, mNormalOffsetX);
    appendBytes(out, mNormalOffsetY);
    appendBytes(out, mNormalRepeatX);
    appendBytes(out, mNormalRepeatY);
    appendBytes(out, mNormalRotation);
    appendBytes(out, mSpecularID.mData);
    appendBytes(out, mSpecularOffsetX);
    appendBytes(out, mSpecularOffsetY);
    appendBytes(out, mSpecularRepeatX);
    appendBytes(out, mSpecularRepeatY);
    appendBytes(out, mSpecularRotation);
    appendBytes(out, mSpecularLightColor.mV);
    appendBytes(out, mSpecularLightExponent);
    appendBytes(out, mEnvironmentIntensity);
    appendBytes(out, mDiffuseAlphaMode);
    appendBytes(out, mAlphaMaskCutoff);
    vx_assert(out == bytes + sizeof(bytes));
    return WRXXH128::digestBuffer(bytes, sizeof(bytes));
}

uint32_t VXMaterial::shaderVariantIndex(uint32_t alphaMode, bool isAlpha) const
{
    if (alphaMode == DIFFUSE_ALPHA_MODE_DEFAULT)
    {
        alphaMode = mDiffuseAlphaMode;
        if (alphaMode == DIFFUSE_ALPHA_MODE_BLEND && !isAlpha)
        {
            alphaMode = DIFFUSE_ALPHA_MODE_NONE;
        }
    }
    uint32_t index = alphaMode;
    if (mSpecularID.notNull())
    {
        index += SHADER_SPEC;
    }
    if (mNormalID.notNull())
    {
        index += SHADER_NORMAL;
    }
    return index;
}
