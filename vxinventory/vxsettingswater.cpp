// Water environment settings: fog above and below the surface, Fresnel terms, waves, normal-map scale,
// blur, refraction scales and textures.
#include "vxsettingswater.h"

#include "vxerror.h"

#include <algorithm>
#include <cmath>

const std::string VXSettingsWater::SETTING_BLUR_MULTIPLIER("blur_multiplier");
const std::string VXSettingsWater::SETTING_FOG_COLOR("water_fog_color");
const std::string VXSettingsWater::SETTING_FOG_DENSITY("water_fog_density");
const std::string VXSettingsWater::SETTING_FOG_MOD("underwater_fog_mod");
const std::string VXSettingsWater::SETTING_FRESNEL_OFFSET("fresnel_offset");
const std::string VXSettingsWater::SETTING_FRESNEL_SCALE("fresnel_scale");
const std::string VXSettingsWater::SETTING_TRANSPARENT_TEXTURE("transparent_texture");
const std::string VXSettingsWater::SETTING_NORMAL_MAP("normal_map");
const std::string VXSettingsWater::SETTING_NORMAL_SCALE("normal_scale");
const std::string VXSettingsWater::SETTING_SCALE_ABOVE("scale_above");
const std::string VXSettingsWater::SETTING_SCALE_BELOW("scale_below");
const std::string VXSettingsWater::SETTING_WAVE1_DIR("wave1_direction");
const std::string VXSettingsWater::SETTING_WAVE2_DIR("wave2_direction");

const VXUUID VXSettingsWater::DEFAULT_TRANSPARENT_WATER_TEXTURE("2bfd3884-7e27-69b9-ba3a-3e673f680004");
const VXUUID VXSettingsWater::DEFAULT_WATER_NORMAL("822ded49-9a6c-f61c-cb89-6df54f42cdf4");
const VXUUID VXSettingsWater::DEFAULT_OPAQUE_WATER_TEXTURE("43c32285-d658-1793-c123-bf86315de055");

namespace
{
// An array of reals from floats.
VXSD realArray(std::initializer_list<float> values)
{
    VXSD array = VXSD::emptyArray();
    for (float v : values)
    {
        array.append(VXSD(double(v)));
    }
    return array;
}

// The first `count` elements of an array, narrowed to floats, as an array of reals.
VXSD narrowedPrefix(const VXSD& values, size_t count)
{
    VXSD array = VXSD::emptyArray();
    for (size_t i = 0; i < count; ++i)
    {
        array.append(VXSD(double(float(values[i].asReal()))));
    }
    return array;
}

} // namespace

VXSettingsWater::VXSettingsWater() : VXSettingsBase()
{
    replaceSettings(defaults());
}

VXSettingsWater::VXSettingsWater(const VXSD& settings) : VXSettingsBase(settings)
{
    loadValuesFromSD();
}

VXSD VXSettingsWater::defaults(float position)
{
    static const VXSD map = [position]()
    {
        VXSD dfltsetting = VXSD::emptyMap();
        const float scale = (position * 0.5f - 0.25f) + 2.0f;
        dfltsetting[SETTING_BLUR_MULTIPLIER] = VXSD(double(0.04f));
        dfltsetting[SETTING_FOG_COLOR] = realArray({0.0156f, 0.149f, 0.2509f});
        dfltsetting[SETTING_FOG_DENSITY] = VXSD(double(2.0f));
        dfltsetting[SETTING_FOG_MOD] = VXSD(double(0.25f));
        dfltsetting[SETTING_FRESNEL_OFFSET] = VXSD(double(0.5f));
        dfltsetting[SETTING_FRESNEL_SCALE] = VXSD(0.3999);
        dfltsetting[SETTING_TRANSPARENT_TEXTURE] = VXSD(DEFAULT_TRANSPARENT_WATER_TEXTURE);
        dfltsetting[SETTING_NORMAL_MAP] = VXSD(DEFAULT_WATER_NORMAL);
        dfltsetting[SETTING_NORMAL_SCALE] = realArray({scale, scale, scale});
        dfltsetting[SETTING_SCALE_ABOVE] = VXSD(double(0.0299f));
        dfltsetting[SETTING_SCALE_BELOW] = VXSD(double(0.2f));
        dfltsetting[SETTING_WAVE1_DIR] = realArray({1.04999f, -0.42f});
        dfltsetting[SETTING_WAVE2_DIR] = realArray({1.10999f, -1.16f});
        dfltsetting[SETTING_TYPE] = "water";
        return dfltsetting;
    }();
    // Copies share the map until one of them is changed.
    return map;
}

VXSD VXSettingsWater::translateLegacySettings(const VXSD& legacy)
{
    VXSD newsettings = defaults();
    bool converted = false;
    auto real = [&](const char* from, const std::string& to)
    {
        if (legacy.has(from))
        {
            newsettings[to] = VXSD(legacy[from].asReal());
            converted = true;
        }
    };
    auto vector = [&](const char* from, const std::string& to, size_t count)
    {
        if (legacy.has(from))
        {
            newsettings[to] = narrowedPrefix(legacy[from], count);
            converted = true;
        }
    };
    real("blurMultiplier", SETTING_BLUR_MULTIPLIER);
    vector("waterFogColor", SETTING_FOG_COLOR, 3);
    real("waterFogDensity", SETTING_FOG_DENSITY);
    real("underWaterFogMod", SETTING_FOG_MOD);
    real("fresnelOffset", SETTING_FRESNEL_OFFSET);
    real("fresnelScale", SETTING_FRESNEL_SCALE);
    if (legacy.has("normalMap"))
    {
        newsettings[SETTING_NORMAL_MAP] = VXSD(legacy["normalMap"].asUUID());
        converted = true;
    }
    vector("normScale", SETTING_NORMAL_SCALE, 3);
    real("scaleAbove", SETTING_SCALE_ABOVE);
    real("scaleBelow", SETTING_SCALE_BELOW);
    vector("wave1Dir", SETTING_WAVE1_DIR, 2);
    vector("wave2Dir", SETTING_WAVE2_DIR, 2);
    return converted ? newsettings : VXSD();
}

const VXSettingsBase::validation_list_t& VXSettingsWater::validationList()
{
    static const validation_list_t validation = []()
    {
        validation_list_t list;
        auto bounds = [](std::initializer_list<double> values)
        {
            VXSD array = VXSD::emptyArray();
            for (double v : values)
            {
                array.append(VXSD(v));
            }
            return array;
        };
        list.push_back(Validator::floatRange(SETTING_BLUR_MULTIPLIER, true, -0.5, 0.5));
        list.push_back(Validator::vectorMinMax(SETTING_FOG_COLOR, true, bounds({0.0, 0.0, 0.0, 1.0}), bounds({1.0, 1.0, 1.0, 1.0})));
        list.push_back(Validator::floatRange(SETTING_FOG_DENSITY, true, 0.001, 100.0));
        list.push_back(Validator::floatRange(SETTING_FOG_MOD, true, 0.0, 20.0));
        list.push_back(Validator::floatRange(SETTING_FRESNEL_OFFSET, true, 0.0, 1.0));
        list.push_back(Validator::floatRange(SETTING_FRESNEL_SCALE, true, 0.0, 1.0));
        list.push_back(Validator(SETTING_NORMAL_MAP, true, VXSD::TypeUUID));
        list.push_back(Validator::vectorMinMax(SETTING_NORMAL_SCALE, true, bounds({0.0, 0.0, 0.0}), bounds({10.0, 10.0, 10.0})));
        list.push_back(Validator::floatRange(SETTING_SCALE_ABOVE, true, 0.0, 3.0));
        list.push_back(Validator::floatRange(SETTING_SCALE_BELOW, true, 0.0, 3.0));
        list.push_back(Validator::vectorMinMax(SETTING_WAVE1_DIR, true, bounds({-20.0, -20.0}), bounds({20.0, 20.0})));
        list.push_back(Validator::vectorMinMax(SETTING_WAVE2_DIR, true, bounds({-20.0, -20.0}), bounds({20.0, 20.0})));
        return list;
    }();
    return validation;
}

void VXSettingsWater::loadValuesFromSD()
{
    VXSettingsBase::loadValuesFromSD();
    const VXSD settings = getSettings();
    mBlurMultiplier = float(settings[SETTING_BLUR_MULTIPLIER].asReal());
    const VXSD& color = settings[SETTING_FOG_COLOR];
    mWaterFogColor.set(float(color[0].asReal()), float(color[1].asReal()), float(color[2].asReal()));
    mWaterFogDensity = float(settings[SETTING_FOG_DENSITY].asReal());
    mFogMod = float(settings[SETTING_FOG_MOD].asReal());
    mFresnelOffset = float(settings[SETTING_FRESNEL_OFFSET].asReal());
    mFresnelScale = float(settings[SETTING_FRESNEL_SCALE].asReal());
    mTransparentTextureID = settings[SETTING_TRANSPARENT_TEXTURE].asUUID();
    mNormalMapID = settings[SETTING_NORMAL_MAP].asUUID();
    const VXSD& scale = settings[SETTING_NORMAL_SCALE];
    mNormalScale.set(float(scale[0].asReal()), float(scale[1].asReal()), float(scale[2].asReal()));
    mScaleAbove = float(settings[SETTING_SCALE_ABOVE].asReal());
    mScaleBelow = float(settings[SETTING_SCALE_BELOW].asReal());
    const VXSD& wave1 = settings[SETTING_WAVE1_DIR];
    mWave1Dir.set(float(wave1[0].asReal()), float(wave1[1].asReal()));
    const VXSD& wave2 = settings[SETTING_WAVE2_DIR];
    mWave2Dir.set(float(wave2[0].asReal()), float(wave2[1].asReal()));
}

void VXSettingsWater::saveValuesToSD()
{
    VXSettingsBase::saveValuesToSD();
    mSettings[SETTING_BLUR_MULTIPLIER] = VXSD(double(mBlurMultiplier));
    mSettings[SETTING_FOG_COLOR] = realArray({mWaterFogColor.r, mWaterFogColor.g, mWaterFogColor.b});
    mSettings[SETTING_FOG_DENSITY] = VXSD(double(mWaterFogDensity));
    mSettings[SETTING_FOG_MOD] = VXSD(double(mFogMod));
    mSettings[SETTING_FRESNEL_OFFSET] = VXSD(double(mFresnelOffset));
    mSettings[SETTING_FRESNEL_SCALE] = VXSD(double(mFresnelScale));
    mSettings[SETTING_TRANSPARENT_TEXTURE] = VXSD(mTransparentTextureID);
    mSettings[SETTING_NORMAL_MAP] = VXSD(mNormalMapID);
    mSettings[SETTING_NORMAL_SCALE] = realArray({mNormalScale.x, mNormalScale.y, mNormalScale.z});
    mSettings[SETTING_SCALE_ABOVE] = VXSD(double(mScaleAbove));
    mSettings[SETTING_SCALE_BELOW] = VXSD(double(mScaleBelow));
    mSettings[SETTING_WAVE1_DIR] = realArray({mWave1Dir.x, mWave1Dir.y});
    mSettings[SETTING_WAVE2_DIR] = realArray({mWave2Dir.x, mWave2Dir.y});
}

void VXSettingsWater::replaceSettings(const VXSD& settings)
{
    VXSettingsBase::replaceSettings(settings);
    mNextNormalMapID.setNull();
    mNextTransparentTextureID.setNull();
}

void VXSettingsWater::replaceSettings(const VXSettingsBase::ptr_t& other_base)
{
    VXSettingsBase::replaceSettings(other_base);
    const auto other = std::dynamic_pointer_cast<VXSettingsWater>(other_base);
    if (other)
    {
        mTransparentTextureID = other->mTransparentTextureID;
        mNormalMapID = other->mNormalMapID;
        mBlurMultiplier = other->mBlurMultiplier;
        mWaterFogColor = other->mWaterFogColor;
        mWaterFogDensity = other->mWaterFogDensity;
        mFogMod = other->mFogMod;
        mFresnelOffset = other->mFresnelOffset;
        mFresnelScale = other->mFresnelScale;
        mNormalScale = other->mNormalScale;
        mScaleAbove = other->mScaleAbove;
        mScaleBelow = other->mScaleBelow;
        mWave1Dir = other->mWave1Dir;
        mWave2Dir = other->mWave2Dir;
    }
    else if (other_base)
    {
        VX_WARNS("SETTINGS") << "Water settings replaced by " << other_base->getSettingsType()
                             << " settings; the water values are kept." << VX_ENDL;
    }
    mNextNormalMapID.setNull();
    mNextTransparentTextureID.setNull();
}

void VXSettingsWater::blend(const VXSettingsBase::ptr_t& end, double blendf)
{
    const auto other = std::dynamic_pointer_cast<VXSettingsWater>(end);
    if (!other)
    {
        VX_WARNS("SETTINGS") << "Could not cast end settings to water. No blend performed." << VX_ENDL;
        mBlendedFactor = blendf;
        return;
    }
    mSettingFlags |= other->mSettingFlags;
    const float t = float(blendf);
    mBlurMultiplier = std::lerp(mBlurMultiplier, other->mBlurMultiplier, t);
    lerpVector3(&mWaterFogColor.r, &other->mWaterFogColor.r, t);
    mWaterFogDensity = std::lerp(mWaterFogDensity, other->mWaterFogDensity, t);
    mFogMod = std::lerp(mFogMod, other->mFogMod, t);
    mFresnelOffset = std::lerp(mFresnelOffset, other->mFresnelOffset, t);
    mFresnelScale = std::lerp(mFresnelScale, other->mFresnelScale, t);
    lerpVector3(mNormalScale.mV, other->mNormalScale.mV, t);
    mScaleAbove = std::lerp(mScaleAbove, other->mScaleAbove, t);
    mScaleBelow = std::lerp(mScaleBelow, other->mScaleBelow, t);
    lerpVector2(mWave1Dir.mV, other->mWave1Dir.mV, t);
    lerpVector2(mWave2Dir.mV, other->mWave2Dir.mV, t);
    mReplaced = true;
    markChanged();
    mNextNormalMapID = other->mNormalMapID;
    mNextTransparentTextureID = other->mTransparentTextureID;
    mBlendedFactor = blendf;
}

float VXSettingsWater::getModifiedWaterFogDensity(bool underwater) const
{
    float density = mWaterFogDensity;
    if (underwater && mFogMod > 0.f)
    {
        const float modifier = std::min(mFogMod, 10.f);
        // A negative base raised to a fractional power has no real value.
        if (density < 0.f && modifier != std::round(modifier))
        {
            density = 1.f;
        }
        return std::pow(density, modifier);
    }
    return density;
}

#define VX_WATER_SETTER(NAME, TYPE, MEMBER)                                                                              \
    void VXSettingsWater::NAME(TYPE value)                                                                             \
    {                                                                                                                  \
        MEMBER = value;                                                                                                \
        markChanged();                                                                                                 \
    }

VX_WATER_SETTER(setBlurMultiplier, float, mBlurMultiplier)
VX_WATER_SETTER(setWaterFogColor, const VXColor3&, mWaterFogColor)
VX_WATER_SETTER(setWaterFogDensity, float, mWaterFogDensity)
VX_WATER_SETTER(setFogMod, float, mFogMod)
VX_WATER_SETTER(setFresnelOffset, float, mFresnelOffset)
VX_WATER_SETTER(setFresnelScale, float, mFresnelScale)
VX_WATER_SETTER(setTransparentTextureID, const VXUUID&, mTransparentTextureID)
VX_WATER_SETTER(setNormalMapID, const VXUUID&, mNormalMapID)
VX_WATER_SETTER(setNormalScale, const VXVector3&, mNormalScale)
VX_WATER_SETTER(setScaleAbove, float, mScaleAbove)
VX_WATER_SETTER(setScaleBelow, float, mScaleBelow)
VX_WATER_SETTER(setWave1Dir, const VXVector2&, mWave1Dir)
VX_WATER_SETTER(setWave2Dir, const VXVector2&, mWave2Dir)
