// Sky environment settings: sun and moon, clouds, atmosphere profiles and the older haze model, with
// defaults, validation, blending, the derived light values and the translation of legacy presets.
#include "vxsettingssky.h"

#include "vxerror.h"
#include "vxsdserialize.h"

#include <algorithm>
#include <cmath>

const std::string VXSettingsSky::SETTING_AMBIENT("ambient");
const std::string VXSettingsSky::SETTING_BLOOM_TEXTUREID("bloom_id");
const std::string VXSettingsSky::SETTING_RAINBOW_TEXTUREID("rainbow_id");
const std::string VXSettingsSky::SETTING_HALO_TEXTUREID("halo_id");
const std::string VXSettingsSky::SETTING_BLUE_DENSITY("blue_density");
const std::string VXSettingsSky::SETTING_BLUE_HORIZON("blue_horizon");
const std::string VXSettingsSky::SETTING_DENSITY_MULTIPLIER("density_multiplier");
const std::string VXSettingsSky::SETTING_DISTANCE_MULTIPLIER("distance_multiplier");
const std::string VXSettingsSky::SETTING_HAZE_DENSITY("haze_density");
const std::string VXSettingsSky::SETTING_HAZE_HORIZON("haze_horizon");
const std::string VXSettingsSky::SETTING_CLOUD_COLOR("cloud_color");
const std::string VXSettingsSky::SETTING_CLOUD_POS_DENSITY1("cloud_pos_density1");
const std::string VXSettingsSky::SETTING_CLOUD_POS_DENSITY2("cloud_pos_density2");
const std::string VXSettingsSky::SETTING_CLOUD_SCALE("cloud_scale");
const std::string VXSettingsSky::SETTING_CLOUD_SCROLL_RATE("cloud_scroll_rate");
const std::string VXSettingsSky::SETTING_CLOUD_SHADOW("cloud_shadow");
const std::string VXSettingsSky::SETTING_CLOUD_TEXTUREID("cloud_id");
const std::string VXSettingsSky::SETTING_CLOUD_VARIANCE("cloud_variance");
const std::string VXSettingsSky::SETTING_DOME_OFFSET("dome_offset");
const std::string VXSettingsSky::SETTING_DOME_RADIUS("dome_radius");
const std::string VXSettingsSky::SETTING_GAMMA("gamma");
const std::string VXSettingsSky::SETTING_GLOW("glow");
const std::string VXSettingsSky::SETTING_LIGHT_NORMAL("lightnorm");
const std::string VXSettingsSky::SETTING_MAX_Y("max_y");
const std::string VXSettingsSky::SETTING_MOON_ROTATION("moon_rotation");
const std::string VXSettingsSky::SETTING_MOON_SCALE("moon_scale");
const std::string VXSettingsSky::SETTING_MOON_TEXTUREID("moon_id");
const std::string VXSettingsSky::SETTING_MOON_BRIGHTNESS("moon_brightness");
const std::string VXSettingsSky::SETTING_STAR_BRIGHTNESS("star_brightness");
const std::string VXSettingsSky::SETTING_SUNLIGHT_COLOR("sunlight_color");
const std::string VXSettingsSky::SETTING_SUN_ROTATION("sun_rotation");
const std::string VXSettingsSky::SETTING_SUN_SCALE("sun_scale");
const std::string VXSettingsSky::SETTING_SUN_TEXTUREID("sun_id");
const std::string VXSettingsSky::SETTING_PLANET_RADIUS("planet_radius");
const std::string VXSettingsSky::SETTING_SKY_BOTTOM_RADIUS("sky_bottom_radius");
const std::string VXSettingsSky::SETTING_SKY_TOP_RADIUS("sky_top_radius");
const std::string VXSettingsSky::SETTING_SUN_ARC_RADIANS("sun_arc_radians");
const std::string VXSettingsSky::SETTING_MIE_ANISOTROPY_FACTOR("anisotropy");
const std::string VXSettingsSky::SETTING_RAYLEIGH_CONFIG("rayleigh_config");
const std::string VXSettingsSky::SETTING_MIE_CONFIG("mie_config");
const std::string VXSettingsSky::SETTING_ABSORPTION_CONFIG("absorption_config");
const std::string VXSettingsSky::SETTING_DENSITY_PROFILE_WIDTH("width");
const std::string VXSettingsSky::SETTING_DENSITY_PROFILE_EXP_TERM("exp_term");
const std::string VXSettingsSky::SETTING_DENSITY_PROFILE_EXP_SCALE_FACTOR("exp_scale");
const std::string VXSettingsSky::SETTING_DENSITY_PROFILE_LINEAR_TERM("linear_term");
const std::string VXSettingsSky::SETTING_DENSITY_PROFILE_CONSTANT_TERM("constant_term");
const std::string VXSettingsSky::SETTING_SKY_MOISTURE_LEVEL("moisture_level");
const std::string VXSettingsSky::SETTING_SKY_DROPLET_RADIUS("droplet_radius");
const std::string VXSettingsSky::SETTING_SKY_ICE_LEVEL("ice_level");
const std::string VXSettingsSky::SETTING_REFLECTION_PROBE_AMBIANCE("reflection_probe_ambiance");
const std::string VXSettingsSky::SETTING_LEGACY_HAZE("legacy_haze");

const VXUUID VXSettingsSky::DEFAULT_SUN_ID("32bfbcea-24b1-fb9d-1ef9-48a28a63730f");
const VXUUID VXSettingsSky::DEFAULT_MOON_ID("d07f6eed-b96a-47cd-b51d-400ad4a1c428");
const VXUUID VXSettingsSky::DEFAULT_CLOUD_ID("1dc1368f-e8fe-f02d-a08d-9d9f11c1af6b");
const VXUUID VXSettingsSky::DEFAULT_BLOOM_ID("3c59f7fe-9dc8-47f9-8aaf-a9dd1fbc3bef");
const VXUUID VXSettingsSky::DEFAULT_RAINBOW_ID("11b4c57c-56b3-04ed-1f82-2004363882e4");
const VXUUID VXSettingsSky::DEFAULT_HALO_ID("12149143-f599-91a7-77ac-b52a3c0f59cd");

float VXSettingsSky::sAutoAdjustProbeAmbiance = 1.f;

namespace
{
// Load defaults of the older haze model.
const float DEFAULT_HAZE_HORIZON = 0.19f;
const float DEFAULT_HAZE_DENSITY = 0.7f;
const float DEFAULT_DISTANCE_MULTIPLIER = 0.8f;
const float DEFAULT_DENSITY_MULTIPLIER = 0.0001f;
const VXColor3 DEFAULT_AMBIENT(0.25f, 0.25f, 0.25f);
const VXColor3 DEFAULT_BLUE_HORIZON(0.4954f, 0.4954f, 0.6399f);
const VXColor3 DEFAULT_BLUE_DENSITY(0.2447f, 0.4487f, 0.7599f);

const VXVector3 X_AXIS(1.f, 0.f, 0.f);
const VXVector3 LIGHT_FALLBACK(0.f, 0.f, -1.f);

VXSD real(float value)
{
    return VXSD(double(value));
}

VXSD reals(std::initializer_list<double> values)
{
    VXSD array = VXSD::emptyArray();
    for (double v : values)
    {
        array.append(VXSD(v));
    }
    return array;
}

VXSD floats(std::initializer_list<float> values)
{
    VXSD array = VXSD::emptyArray();
    for (float v : values)
    {
        array.append(VXSD(double(v)));
    }
    return array;
}

// Bounds with "*" for an element that is not checked.
VXSD bounds(std::initializer_list<VXSD> values)
{
    VXSD array = VXSD::emptyArray();
    for (const VXSD& v : values)
    {
        array.append(v);
    }
    return array;
}

VXSD colorValue(const VXColor3& c)
{
    return floats({c.r, c.g, c.b});
}

VXColor3 colorFrom(const VXSD& value)
{
    return VXColor3(float(value[0].asReal()), float(value[1].asReal()), float(value[2].asReal()));
}

VXSD rotationValue(const VXQuaternion& q)
{
    return floats({q.x, q.y, q.z, q.w});
}

VXQuaternion rotationFrom(const VXSD& value)
{
    return VXQuaternion(float(value[0].asReal()), float(value[1].asReal()), float(value[2].asReal()),
                        float(value[3].asReal()));
}

// The first `count` elements of a legacy array as an array of reals.
VXSD prefix(const VXSD& value, size_t count)
{
    VXSD array = VXSD::emptyArray();
    for (size_t i = 0; i < count; ++i)
    {
        array.append(VXSD(value[i].asReal()));
    }
    return array;
}

VXColor3 lerpColor(const VXColor3& a, const VXColor3& b, float t)
{
    return VXColor3(std::lerp(a.r, b.r, t), std::lerp(a.g, b.g, t), std::lerp(a.b, b.b, t));
}

float lerpValue(float a, float b, float t)
{
    return std::lerp(a, b, t);
}

VXColor3 lerpValue(const VXColor3& a, const VXColor3& b, float t)
{
    return lerpColor(a, b, t);
}

VXVector3 normalizedOrZero(VXVector3 v)
{
    const float length = v.length();
    if (length > 1e-7f)
    {
        v *= 1.f / length;
    }
    else
    {
        v.set(0.f, 0.f, 0.f);
    }
    return v;
}

const VXSettingsBase::validation_list_t& layerValidators(bool mie)
{
    static const VXSettingsBase::validation_list_t plain = {
        VXSettingsBase::Validator::floatRange(VXSettingsSky::SETTING_DENSITY_PROFILE_WIDTH, false, 0.0, 32768.0),
        VXSettingsBase::Validator::floatRange(VXSettingsSky::SETTING_DENSITY_PROFILE_EXP_TERM, false, 0.0, 2.0),
        VXSettingsBase::Validator::floatRange(VXSettingsSky::SETTING_DENSITY_PROFILE_EXP_SCALE_FACTOR, false, -1.0, 1.0),
        VXSettingsBase::Validator::floatRange(VXSettingsSky::SETTING_DENSITY_PROFILE_LINEAR_TERM, false, 0.0, 2.0),
        VXSettingsBase::Validator::floatRange(VXSettingsSky::SETTING_DENSITY_PROFILE_CONSTANT_TERM, false, 0.0, 1.0),
    };
    static const VXSettingsBase::validation_list_t with_anisotropy = []()
    {
        VXSettingsBase::validation_list_t list = plain;
        list.push_back(
            VXSettingsBase::Validator::floatRange(VXSettingsSky::SETTING_MIE_ANISOTROPY_FACTOR, false, 0.0, 1.0));
        return list;
    }();
    return mie ? with_anisotropy : plain;
}

// A profile is an array of layer maps; a lone map is checked as one layer.
bool validateLayers(VXSD& value, uint32_t flags, bool mie, const char* label)
{
    if (value.type() == VXSD::TypeArray)
    {
        bool all = true;
        for (size_t i = 0; i < value.size(); ++i)
        {
            VXSD& element = value[i];
            if (element.type() == VXSD::TypeMap)
            {
                all = validateLayers(element, flags, mie, label) && all;
            }
            else if (element.type() == VXSD::TypeArray)
            {
                return validateLayers(element, flags, mie, label);
            }
            else
            {
                return VXSettingsBase::settingValidation(value, layerValidators(mie), flags != 0)["success"].asBoolean();
            }
        }
        return all;
    }
    const VXSD result = VXSettingsBase::settingValidation(value, layerValidators(mie), flags != 0);
    if (result["errors"].size() > 0)
    {
        VX_WARNS("SETTINGS") << label << " Config Validation errors: " << result["errors"] << VX_ENDL;
        return false;
    }
    if (result["warnings"].size() > 0)
    {
        VX_WARNS("SETTINGS") << label << " Config Validation warnings: " << result["warnings"] << VX_ENDL;
        return false;
    }
    return true;
}

VXSD defaultRayleigh()
{
    return VXSettingsSky::createSingleLayerProfile(0.f, 1.f, -1.f / 8000.f, 0.f, 0.f);
}

VXSD defaultMie()
{
    return VXSettingsSky::createSingleLayerProfile(0.f, 1.f, -1.f / 1200.f, 0.f, 0.f, 0.8f);
}

VXSD defaultAbsorption()
{
    VXSD profile = VXSD::emptyArray();
    profile.append(VXSettingsSky::createDensityLayer(25000.f, 0.f, 0.f, -1.f / 25000.f, -2.f / 3.f));
    profile.append(VXSettingsSky::createDensityLayer(0.f, 0.f, 0.f, -1.f / 15000.f, 8.f / 3.f));
    return profile;
}
} // namespace

VXSettingsSky::VXSettingsSky() : VXSettingsBase(defaults())
{
    clearMembers();
    replaceSettings(defaults());
}

VXSettingsSky::VXSettingsSky(const VXSD& settings) : VXSettingsBase(settings)
{
    clearMembers();
    loadValuesFromSD();
}

void VXSettingsSky::clearMembers()
{
    mSunTextureId.setNull();
    mMoonTextureId.setNull();
    mCloudTextureId.setNull();
    mBloomTextureId.setNull();
    mRainbowTextureId.setNull();
    mHaloTextureId.setNull();
    clearNextTextures();
    mSunRotation = VXQuaternion();
    mMoonRotation = VXQuaternion();
    mSunDirection.set(0.f, 0.f, 0.f);
    mMoonDirection.set(0.f, 0.f, 0.f);
    mSunDiffuse = VXColor3();
    mTotalAmbient = VXColor4(0.f, 0.f, 0.f, 0.f);
}

void VXSettingsSky::clearNextTextures()
{
    mNextSunTextureId.setNull();
    mNextMoonTextureId.setNull();
    mNextCloudTextureId.setNull();
    mNextBloomTextureId.setNull();
    mNextRainbowTextureId.setNull();
    mNextHaloTextureId.setNull();
}

VXQuaternion VXSettingsSky::rotationFromAzimuthAltitude(float azimuth, float altitude)
{
    const VXVector3 direction(std::cos(azimuth) * std::cos(altitude), std::sin(azimuth) * std::cos(altitude),
                              std::sin(altitude));
    const VXVector3 axis = normalizedOrZero(VXVector3(0.f, -direction.z, direction.y));
    const float dot = X_AXIS.x * direction.x + X_AXIS.y * direction.y + X_AXIS.z * direction.z;
    const float angle = std::acos(std::clamp(dot, -1.f, 1.f));
    VXQuaternion rotation;
    rotation.setAngleAxis(angle, axis);
    return rotation;
}

VXSD VXSettingsSky::createDensityLayer(float width, float exponential_term, float exponential_scale_factor,
                                       float linear_term, float constant_term, float aniso_factor)
{
    VXSD layer = VXSD::emptyMap();
    layer[SETTING_DENSITY_PROFILE_WIDTH] = real(width);
    layer[SETTING_DENSITY_PROFILE_EXP_TERM] = real(exponential_term);
    layer[SETTING_DENSITY_PROFILE_EXP_SCALE_FACTOR] = real(exponential_scale_factor);
    layer[SETTING_DENSITY_PROFILE_LINEAR_TERM] = real(linear_term);
    layer[SETTING_DENSITY_PROFILE_CONSTANT_TERM] = real(constant_term);
    if (aniso_factor != 0.f)
    {
        layer[SETTING_MIE_ANISOTROPY_FACTOR] = real(aniso_factor);
    }
    return layer;
}

VXSD VXSettingsSky::createSingleLayerProfile(float width, float exponential_term, float exponential_scale_factor,
                                             float linear_term, float constant_term, float aniso_factor)
{
    VXSD profile = VXSD::emptyArray();
    profile.append(
        createDensityLayer(width, exponential_term, exponential_scale_factor, linear_term, constant_term, aniso_factor));
    return profile;
}

VXSD VXSettingsSky::defaults(float position)
{
    static const VXSD map = [position]()
    {
        VXSD dflt = VXSD::emptyMap();
        const float angle = position * 3.1415927f;
        const float altitude = angle + 1.3962634f;
        const float moon_offset = 0.3926991f;
        dflt[SETTING_SUN_ROTATION] = rotationValue(rotationFromAzimuthAltitude(angle, altitude));
        dflt[SETTING_MOON_ROTATION] =
            rotationValue(rotationFromAzimuthAltitude(angle + moon_offset, altitude + moon_offset));
        dflt[SETTING_SUN_TEXTUREID] = VXSD(VXUUID());
        dflt[SETTING_MOON_TEXTUREID] = VXSD(DEFAULT_MOON_ID);
        dflt[SETTING_CLOUD_TEXTUREID] = VXSD(DEFAULT_CLOUD_ID);
        dflt[SETTING_BLOOM_TEXTUREID] = VXSD(DEFAULT_BLOOM_ID);
        dflt[SETTING_RAINBOW_TEXTUREID] = VXSD(DEFAULT_RAINBOW_ID);
        dflt[SETTING_HALO_TEXTUREID] = VXSD(DEFAULT_HALO_ID);
        dflt[SETTING_MOON_BRIGHTNESS] = real(0.5f);
        dflt[SETTING_SUNLIGHT_COLOR] = floats({0.7342f, 0.7815f, 0.8999f, 0.f});
        dflt[SETTING_SUN_ARC_RADIANS] = real(0.00045f);
        dflt[SETTING_STAR_BRIGHTNESS] = real(250.f);
        dflt[SETTING_GLOW] = floats({5.f, 0.001f, -0.4799f, 1.f});
        dflt[SETTING_CLOUD_COLOR] = floats({0.4099f, 0.4099f, 0.4099f, 0.f});
        dflt[SETTING_CLOUD_POS_DENSITY1] = floats({1.f, 0.526f, 1.f, 0.f});
        dflt[SETTING_CLOUD_POS_DENSITY2] = floats({1.f, 0.526f, 1.f, 0.f});
        dflt[SETTING_CLOUD_SCALE] = real(0.4199f);
        dflt[SETTING_CLOUD_SCROLL_RATE] = floats({0.2f, 0.01f});
        dflt[SETTING_CLOUD_SHADOW] = real(0.2699f);
        dflt[SETTING_CLOUD_VARIANCE] = real(0.f);
        dflt[SETTING_DOME_OFFSET] = real(0.96f);
        dflt[SETTING_DOME_RADIUS] = real(15000.f);
        dflt[SETTING_GAMMA] = real(1.f);
        dflt[SETTING_MAX_Y] = real(1605.f);
        dflt[SETTING_PLANET_RADIUS] = real(6360.f);
        dflt[SETTING_SKY_BOTTOM_RADIUS] = real(6360.f);
        dflt[SETTING_SKY_TOP_RADIUS] = real(6420.f);
        dflt[SETTING_SKY_MOISTURE_LEVEL] = real(0.f);
        dflt[SETTING_SKY_DROPLET_RADIUS] = real(800.f);
        dflt[SETTING_SKY_ICE_LEVEL] = real(0.f);
        dflt[SETTING_REFLECTION_PROBE_AMBIANCE] = real(0.f);
        dflt[SETTING_RAYLEIGH_CONFIG] = defaultRayleigh();
        dflt[SETTING_MIE_CONFIG] = defaultMie();
        dflt[SETTING_ABSORPTION_CONFIG] = defaultAbsorption();
        dflt[SETTING_TYPE] = "sky";
        return dflt;
    }();
    return map;
}

bool VXSettingsSky::validateRayleighLayers(VXSD& value, uint32_t flags)
{
    return validateLayers(value, flags, false, "Rayleigh");
}

bool VXSettingsSky::validateAbsorptionLayers(VXSD& value, uint32_t flags)
{
    return validateLayers(value, flags, false, "Absorption");
}

bool VXSettingsSky::validateMieLayers(VXSD& value, uint32_t flags)
{
    return validateLayers(value, flags, true, "Mie");
}

bool VXSettingsSky::validateLegacyHaze(VXSD& value, uint32_t flags)
{
    static const validation_list_t legacy = []()
    {
        const VXSD any("*");
        const VXSD colour_min = bounds({VXSD(0.0), VXSD(0.0), VXSD(0.0), any});
        const VXSD colour_max = bounds({VXSD(3.0), VXSD(3.0), VXSD(3.0), any});
        return validation_list_t{
            Validator::vectorMinMax(SETTING_AMBIENT, false, colour_min, colour_max),
            Validator::vectorMinMax(SETTING_BLUE_DENSITY, false, colour_min, colour_max),
            Validator::vectorMinMax(SETTING_BLUE_HORIZON, false, colour_min, colour_max),
            Validator::floatRange(SETTING_HAZE_DENSITY, false, 0.0, 5.0),
            Validator::floatRange(SETTING_HAZE_HORIZON, false, 0.0, 5.0),
            Validator::floatRange(SETTING_DENSITY_MULTIPLIER, false, 0.0000001, 2.0),
            Validator::floatRange(SETTING_DISTANCE_MULTIPLIER, false, 0.0001, 1000.0),
        };
    }();
    const VXSD result = settingValidation(value, legacy, flags != 0);
    if (result["errors"].size() > 0)
    {
        VX_WARNS("SETTINGS") << "Legacy Haze Config Validation errors: " << result["errors"] << VX_ENDL;
        return false;
    }
    if (result["warnings"].size() > 0)
    {
        VX_WARNS("SETTINGS") << "Legacy Haze Config Validation warnings: " << result["warnings"] << VX_ENDL;
        return false;
    }
    return true;
}

const VXSettingsBase::validation_list_t& VXSettingsSky::validationList()
{
    static const validation_list_t list = []()
    {
        const VXSD any("*");
        auto triple = [&any](double lower, double upper)
        {
            return std::make_pair(bounds({VXSD(lower), VXSD(lower), VXSD(lower), any}),
                                  bounds({VXSD(upper), VXSD(upper), VXSD(upper), any}));
        };
        auto quaternion = [](const std::string& key)
        { return Validator(key, true, VXSD::TypeArray, &Validator::verifyQuaternionNormal); };
        auto profile = [](const std::string& key, bool (*check)(VXSD&, uint32_t))
        { return Validator(key, true, VXSD::TypeArray, check); };
        const auto unit_colour = triple(0.0, 1.0);
        const auto light_colour = triple(0.0, 3.0);
        validation_list_t validators;
        validators.emplace_back(SETTING_BLOOM_TEXTUREID, true, VXSD::TypeUUID);
        validators.emplace_back(SETTING_RAINBOW_TEXTUREID, false, VXSD::TypeUUID);
        validators.emplace_back(SETTING_HALO_TEXTUREID, false, VXSD::TypeUUID);
        validators.push_back(Validator::vectorMinMax(SETTING_CLOUD_COLOR, true, unit_colour.first, unit_colour.second));
        validators.push_back(Validator::vectorMinMax(SETTING_CLOUD_POS_DENSITY1, true,
                                                     bounds({VXSD(0.0), VXSD(0.0), VXSD(0.0), any}),
                                                     bounds({VXSD(1.0), VXSD(1.0), VXSD(3.0), any})));
        validators.push_back(
            Validator::vectorMinMax(SETTING_CLOUD_POS_DENSITY2, true, unit_colour.first, unit_colour.second));
        validators.push_back(Validator::floatRange(SETTING_CLOUD_SCALE, true, 0.001, 3.0));
        validators.push_back(Validator::vectorMinMax(SETTING_CLOUD_SCROLL_RATE, true, bounds({VXSD(-50.0), VXSD(-50.0)}),
                                                     bounds({VXSD(50.0), VXSD(50.0)})));
        validators.push_back(Validator::floatRange(SETTING_CLOUD_SHADOW, true, 0.0, 1.0));
        validators.emplace_back(SETTING_CLOUD_TEXTUREID, false, VXSD::TypeUUID);
        validators.push_back(Validator::floatRange(SETTING_CLOUD_VARIANCE, false, 0.0, 1.0));
        validators.push_back(Validator::floatRange(SETTING_DOME_OFFSET, false, 0.0, 1.0));
        validators.push_back(Validator::floatRange(SETTING_DOME_RADIUS, false, 1000.0, 2000.0));
        validators.push_back(Validator::floatRange(SETTING_GAMMA, true, 0.0, 20.0));
        validators.push_back(Validator::vectorMinMax(SETTING_GLOW, true, bounds({VXSD(0.2), any, VXSD(-10.0), any}),
                                                     bounds({VXSD(40.0), any, VXSD(10.0), any})));
        validators.push_back(Validator::floatRange(SETTING_MAX_Y, true, 0.0, 10000.0));
        validators.push_back(quaternion(SETTING_MOON_ROTATION));
        validators.push_back(Validator::floatRange(SETTING_MOON_SCALE, false, 0.25, 20.0, VXSD(1.0)));
        validators.emplace_back(SETTING_MOON_TEXTUREID, false, VXSD::TypeUUID);
        validators.push_back(Validator::floatRange(SETTING_MOON_BRIGHTNESS, false, 0.0, 1.0));
        validators.push_back(Validator::floatRange(SETTING_STAR_BRIGHTNESS, true, 0.0, 500.0));
        validators.push_back(
            Validator::vectorMinMax(SETTING_SUNLIGHT_COLOR, true, light_colour.first, light_colour.second));
        validators.push_back(quaternion(SETTING_SUN_ROTATION));
        validators.push_back(Validator::floatRange(SETTING_SUN_SCALE, false, 0.25, 20.0, VXSD(1.0)));
        validators.emplace_back(SETTING_SUN_TEXTUREID, false, VXSD::TypeUUID);
        validators.push_back(Validator::floatRange(SETTING_PLANET_RADIUS, true, 1000.0, 32768.0));
        validators.push_back(Validator::floatRange(SETTING_SKY_BOTTOM_RADIUS, true, 1000.0, 32768.0));
        validators.push_back(Validator::floatRange(SETTING_SKY_TOP_RADIUS, true, 1000.0, 32768.0));
        validators.push_back(Validator::floatRange(SETTING_SUN_ARC_RADIANS, true, 0.0, 0.1));
        validators.push_back(Validator::floatRange(SETTING_SKY_MOISTURE_LEVEL, false, 0.0, 1.0));
        validators.push_back(Validator::floatRange(SETTING_SKY_DROPLET_RADIUS, false, 5.0, 1000.0));
        validators.push_back(Validator::floatRange(SETTING_SKY_ICE_LEVEL, false, 0.0, 1.0));
        validators.push_back(Validator::floatRange(SETTING_REFLECTION_PROBE_AMBIANCE, false, 0.0, 10.0));
        validators.push_back(profile(SETTING_RAYLEIGH_CONFIG, &validateRayleighLayers));
        validators.push_back(profile(SETTING_ABSORPTION_CONFIG, &validateAbsorptionLayers));
        validators.push_back(profile(SETTING_MIE_CONFIG, &validateMieLayers));
        validators.emplace_back(SETTING_LEGACY_HAZE, false, VXSD::TypeMap, &validateLegacyHaze);
        return validators;
    }();
    return list;
}

const VXSettingsBase::stringset_t& VXSettingsSky::getSkipInterpolateKeys() const
{
    static const stringset_t keys = [this]()
    {
        stringset_t set = VXSettingsBase::getSkipInterpolateKeys();
        set.insert({SETTING_RAYLEIGH_CONFIG, SETTING_MIE_CONFIG, SETTING_ABSORPTION_CONFIG, SETTING_CLOUD_SHADOW});
        return set;
    }();
    return keys;
}

const VXSettingsBase::stringset_t& VXSettingsSky::getSlerpKeys() const
{
    static const stringset_t keys = {SETTING_SUN_ROTATION, SETTING_MOON_ROTATION};
    return keys;
}

void VXSettingsSky::loadValuesFromSD()
{
    VXSettingsBase::loadValuesFromSD();
    const VXSD settings = getSettings();

    mCanAutoAdjust = !settings.has(SETTING_REFLECTION_PROBE_AMBIANCE);
    mReflectionProbeAmbiance = float(settings[SETTING_REFLECTION_PROBE_AMBIANCE].asReal());
    mExposureRangeUp = 2.f;
    mExposureRangeDown = 0.5f;
    mExposure = 1.f;
    mTonemapMix = 1.f;

    mSunTextureId = settings[SETTING_SUN_TEXTUREID].asUUID();
    mMoonTextureId = settings[SETTING_MOON_TEXTUREID].asUUID();
    mCloudTextureId = settings[SETTING_CLOUD_TEXTUREID].asUUID();
    mBloomTextureId = settings[SETTING_BLOOM_TEXTUREID].asUUID();
    mRainbowTextureId = settings[SETTING_RAINBOW_TEXTUREID].asUUID();
    mHaloTextureId = settings[SETTING_HALO_TEXTUREID].asUUID();
    mSunScale = float(settings[SETTING_SUN_SCALE].asReal());
    mSunRotation = rotationFrom(settings[SETTING_SUN_ROTATION]);
    mSunlightColor = colorFrom(settings[SETTING_SUNLIGHT_COLOR]);
    mStarBrightness = float(settings[SETTING_STAR_BRIGHTNESS].asReal());
    mMoonBrightness = float(settings[SETTING_MOON_BRIGHTNESS].asReal());
    mMoonScale = float(settings[SETTING_MOON_SCALE].asReal());
    mMoonRotation = rotationFrom(settings[SETTING_MOON_ROTATION]);
    mMaxY = float(settings[SETTING_MAX_Y].asReal());
    mGlow = colorFrom(settings[SETTING_GLOW]);
    mGamma = float(settings[SETTING_GAMMA].asReal());
    mCloudVariance = float(settings[SETTING_CLOUD_VARIANCE].asReal());
    mCloudShadow = float(settings[SETTING_CLOUD_SHADOW].asReal());
    const VXSD& scroll = settings[SETTING_CLOUD_SCROLL_RATE];
    mCloudScrollRate.set(float(scroll[0].asReal()), float(scroll[1].asReal()));
    mCloudScale = float(settings[SETTING_CLOUD_SCALE].asReal());
    mCloudPosDensity1 = colorFrom(settings[SETTING_CLOUD_POS_DENSITY1]);
    mCloudPosDensity2 = colorFrom(settings[SETTING_CLOUD_POS_DENSITY2]);
    mCloudColor = colorFrom(settings[SETTING_CLOUD_COLOR]);
    mAbsorptionConfig = settings[SETTING_ABSORPTION_CONFIG];
    mMieConfig = settings[SETTING_MIE_CONFIG];
    mRayleighConfig = settings[SETTING_RAYLEIGH_CONFIG];
    mSunArcRadians = float(settings[SETTING_SUN_ARC_RADIANS].asReal());
    mSkyTopRadius = float(settings[SETTING_SKY_TOP_RADIUS].asReal());
    mSkyBottomRadius = float(settings[SETTING_SKY_BOTTOM_RADIUS].asReal());
    mMoistureLevel = float(settings[SETTING_SKY_MOISTURE_LEVEL].asReal());
    mDropletRadius = float(settings[SETTING_SKY_DROPLET_RADIUS].asReal());
    mIceLevel = float(settings[SETTING_SKY_ICE_LEVEL].asReal());
    mPlanetRadius = float(settings[SETTING_PLANET_RADIUS].asReal());

    // Haze values live under "legacy_haze"; older data holds them at the top level; missing ones take the load
    // defaults and belong under "legacy_haze" from now on.
    const bool has_legacy = settings.has(SETTING_LEGACY_HAZE);
    const VXSD& legacy = settings[SETTING_LEGACY_HAZE];
    mLegacyHaze = has_legacy;
    auto source = [&](const std::string& key, bool& flag) -> const VXSD*
    {
        if (has_legacy && legacy.has(key))
        {
            flag = true;
            return &legacy[key];
        }
        if (settings.has(key))
        {
            flag = false;
            return &settings[key];
        }
        flag = true;
        return nullptr;
    };
    auto scalar = [&](const std::string& key, bool& flag, float& member, float dflt)
    {
        const VXSD* value = source(key, flag);
        member = value ? float(value->asReal()) : dflt;
    };
    auto colour = [&](const std::string& key, bool& flag, VXColor3& member, const VXColor3& dflt)
    {
        const VXSD* value = source(key, flag);
        member = value ? colorFrom(*value) : dflt;
    };
    scalar(SETTING_DISTANCE_MULTIPLIER, mLegacyDistanceMultiplier, mDistanceMultiplier, DEFAULT_DISTANCE_MULTIPLIER);
    scalar(SETTING_DENSITY_MULTIPLIER, mLegacyDensityMultiplier, mDensityMultiplier, DEFAULT_DENSITY_MULTIPLIER);
    scalar(SETTING_HAZE_HORIZON, mLegacyHazeHorizon, mHazeHorizon, DEFAULT_HAZE_HORIZON);
    scalar(SETTING_HAZE_DENSITY, mLegacyHazeDensity, mHazeDensity, DEFAULT_HAZE_DENSITY);
    colour(SETTING_BLUE_HORIZON, mLegacyBlueHorizon, mBlueHorizon, DEFAULT_BLUE_HORIZON);
    colour(SETTING_BLUE_DENSITY, mLegacyBlueDensity, mBlueDensity, DEFAULT_BLUE_DENSITY);
    colour(SETTING_AMBIENT, mLegacyAmbient, mAmbientColor, DEFAULT_AMBIENT);
    mLegacyHaze = mLegacyHaze || mLegacyDistanceMultiplier || mLegacyDensityMultiplier || mLegacyHazeHorizon ||
                  mLegacyHazeDensity || mLegacyBlueHorizon || mLegacyBlueDensity || mLegacyAmbient;
}

void VXSettingsSky::saveValuesToSD()
{
    VXSettingsBase::saveValuesToSD();
    VXSD& settings = mSettings;
    if (mCanAutoAdjust)
    {
        settings.erase(SETTING_REFLECTION_PROBE_AMBIANCE);
    }
    else
    {
        settings[SETTING_REFLECTION_PROBE_AMBIANCE] = real(mReflectionProbeAmbiance);
    }
    settings[SETTING_SUN_TEXTUREID] = VXSD(mSunTextureId);
    settings[SETTING_MOON_TEXTUREID] = VXSD(mMoonTextureId);
    settings[SETTING_CLOUD_TEXTUREID] = VXSD(mCloudTextureId);
    settings[SETTING_BLOOM_TEXTUREID] = VXSD(mBloomTextureId);
    settings[SETTING_RAINBOW_TEXTUREID] = VXSD(mRainbowTextureId);
    settings[SETTING_HALO_TEXTUREID] = VXSD(mHaloTextureId);
    settings[SETTING_SUN_SCALE] = real(mSunScale);
    settings[SETTING_SUN_ROTATION] = rotationValue(mSunRotation);
    settings[SETTING_SUNLIGHT_COLOR] = colorValue(mSunlightColor);
    settings[SETTING_STAR_BRIGHTNESS] = real(mStarBrightness);
    settings[SETTING_MOON_BRIGHTNESS] = real(mMoonBrightness);
    settings[SETTING_MOON_SCALE] = real(mMoonScale);
    settings[SETTING_MOON_ROTATION] = rotationValue(mMoonRotation);
    settings[SETTING_MAX_Y] = real(mMaxY);
    settings[SETTING_GLOW] = colorValue(mGlow);
    settings[SETTING_GAMMA] = real(mGamma);
    settings[SETTING_CLOUD_VARIANCE] = real(mCloudVariance);
    settings[SETTING_CLOUD_SHADOW] = real(mCloudShadow);
    settings[SETTING_CLOUD_SCROLL_RATE] = floats({mCloudScrollRate.x, mCloudScrollRate.y});
    settings[SETTING_CLOUD_SCALE] = real(mCloudScale);
    settings[SETTING_CLOUD_POS_DENSITY1] = colorValue(mCloudPosDensity1);
    settings[SETTING_CLOUD_POS_DENSITY2] = colorValue(mCloudPosDensity2);
    settings[SETTING_CLOUD_COLOR] = colorValue(mCloudColor);
    settings[SETTING_ABSORPTION_CONFIG] = mAbsorptionConfig;
    settings[SETTING_MIE_CONFIG] = mMieConfig;
    settings[SETTING_RAYLEIGH_CONFIG] = mRayleighConfig;
    settings[SETTING_SUN_ARC_RADIANS] = real(mSunArcRadians);
    settings[SETTING_SKY_TOP_RADIUS] = real(mSkyTopRadius);
    settings[SETTING_SKY_BOTTOM_RADIUS] = real(mSkyBottomRadius);
    settings[SETTING_SKY_MOISTURE_LEVEL] = real(mMoistureLevel);
    settings[SETTING_SKY_DROPLET_RADIUS] = real(mDropletRadius);
    settings[SETTING_SKY_ICE_LEVEL] = real(mIceLevel);
    settings[SETTING_PLANET_RADIUS] = real(mPlanetRadius);

    VXSD legacy = settings.has(SETTING_LEGACY_HAZE) ? settings.get(SETTING_LEGACY_HAZE) : VXSD::emptyMap();
    if (legacy.type() != VXSD::TypeMap)
    {
        legacy = VXSD::emptyMap();
    }
    auto place = [&](const std::string& key, bool flag, const VXSD& value)
    {
        if (flag)
        {
            legacy[key] = value;
        }
        else
        {
            settings[key] = value;
            legacy.erase(key);
        }
    };
    place(SETTING_DISTANCE_MULTIPLIER, mLegacyDistanceMultiplier, real(mDistanceMultiplier));
    place(SETTING_DENSITY_MULTIPLIER, mLegacyDensityMultiplier, real(mDensityMultiplier));
    place(SETTING_HAZE_HORIZON, mLegacyHazeHorizon, real(mHazeHorizon));
    place(SETTING_HAZE_DENSITY, mLegacyHazeDensity, real(mHazeDensity));
    place(SETTING_BLUE_HORIZON, mLegacyBlueHorizon, colorValue(mBlueHorizon));
    place(SETTING_BLUE_DENSITY, mLegacyBlueDensity, colorValue(mBlueDensity));
    place(SETTING_AMBIENT, mLegacyAmbient, colorValue(mAmbientColor));
    settings[SETTING_LEGACY_HAZE] = legacy;
}

void VXSettingsSky::replaceSettings(const VXSD& settings)
{
    VXSettingsBase::replaceSettings(settings);
    clearNextTextures();
}

void VXSettingsSky::replaceSettings(const VXSettingsBase::ptr_t& other_base)
{
    VXSettingsBase::replaceSettings(other_base);
    const auto other = std::dynamic_pointer_cast<VXSettingsSky>(other_base);
    if (other)
    {
        mSunTextureId = other->mSunTextureId;
        mMoonTextureId = other->mMoonTextureId;
        mCloudTextureId = other->mCloudTextureId;
        mBloomTextureId = other->mBloomTextureId;
        mRainbowTextureId = other->mRainbowTextureId;
        mHaloTextureId = other->mHaloTextureId;
        mCanAutoAdjust = other->mCanAutoAdjust;
        mSunRotation = other->mSunRotation;
        mMoonRotation = other->mMoonRotation;
        mSunlightColor = other->mSunlightColor;
        mGlow = other->mGlow;
        mReflectionProbeAmbiance = other->mReflectionProbeAmbiance;
        mSunScale = other->mSunScale;
        mStarBrightness = other->mStarBrightness;
        mMoonBrightness = other->mMoonBrightness;
        mMoonScale = other->mMoonScale;
        mMaxY = other->mMaxY;
        mGamma = other->mGamma;
        mCloudVariance = other->mCloudVariance;
        mCloudShadow = other->mCloudShadow;
        mCloudScale = other->mCloudScale;
        mCloudScrollRate = other->mCloudScrollRate;
        mCloudPosDensity1 = other->mCloudPosDensity1;
        mCloudPosDensity2 = other->mCloudPosDensity2;
        mCloudColor = other->mCloudColor;
        mAbsorptionConfig = other->mAbsorptionConfig;
        mMieConfig = other->mMieConfig;
        mRayleighConfig = other->mRayleighConfig;
        mSunArcRadians = other->mSunArcRadians;
        mSkyTopRadius = other->mSkyTopRadius;
        mSkyBottomRadius = other->mSkyBottomRadius;
        mMoistureLevel = other->mMoistureLevel;
        mDropletRadius = other->mDropletRadius;
        mIceLevel = other->mIceLevel;
        mPlanetRadius = other->mPlanetRadius;
        mHazeHorizon = other->mHazeHorizon;
        mHazeDensity = other->mHazeDensity;
        mDistanceMultiplier = other->mDistanceMultiplier;
        mDensityMultiplier = other->mDensityMultiplier;
        mBlueHorizon = other->mBlueHorizon;
        mBlueDensity = other->mBlueDensity;
        mAmbientColor = other->mAmbientColor;
        mLegacyHaze = other->mLegacyHaze;
        mLegacyHazeHorizon = other->mLegacyHazeHorizon;
        mLegacyHazeDensity = other->mLegacyHazeDensity;
        mLegacyDistanceMultiplier = other->mLegacyDistanceMultiplier;
        mLegacyDensityMultiplier = other->mLegacyDensityMultiplier;
        mLegacyBlueHorizon = other->mLegacyBlueHorizon;
        mLegacyBlueDensity = other->mLegacyBlueDensity;
        mLegacyAmbient = other->mLegacyAmbient;
    }
    else if (other_base)
    {
        VX_WARNS("SETTINGS") << "Sky settings replaced by " << other_base->getSettingsType()
                             << " settings; the sky values are kept." << VX_ENDL;
    }
    clearNextTextures();
}

void VXSettingsSky::blend(const VXSettingsBase::ptr_t& end, double blendf)
{
    const auto other = std::dynamic_pointer_cast<VXSettingsSky>(end);
    if (!other)
    {
        VX_WARNS("SETTINGS") << "Could not cast end settings to sky. No blend performed." << VX_ENDL;
        mBlendedFactor = blendf;
        return;
    }
    const float f = float(blendf);

    VXUUID next_cloud;
    if (mCloudTextureId.notNull() && other->mCloudTextureId.isNull())
    {
        // The present clouds fade out.
        mCloudShadow = std::lerp(mCloudShadow, 0.f, f);
        next_cloud = mCloudTextureId;
    }
    else if (mCloudTextureId.isNull() && other->mCloudTextureId.notNull())
    {
        mCloudShadow = std::lerp(0.f, mCloudShadow, f);
        mCloudTextureId = other->mCloudTextureId;
        markChanged();
        next_cloud = other->mCloudTextureId;
    }
    else
    {
        mCloudShadow = std::lerp(mCloudShadow, other->mCloudShadow, f);
        next_cloud = other->mCloudTextureId;
    }

    mSettingFlags |= other->mSettingFlags;
    mCanAutoAdjust = other->mCanAutoAdjust;

    mSunRotation = VXQuaternion::slerp(f, mSunRotation, other->mSunRotation);
    mMoonRotation = VXQuaternion::slerp(f, mMoonRotation, other->mMoonRotation);

    mSunlightColor = lerpColor(mSunlightColor, other->mSunlightColor, f);
    mGlow = lerpColor(mGlow, other->mGlow, f);

    mReflectionProbeAmbiance = std::lerp(mReflectionProbeAmbiance, other->mReflectionProbeAmbiance, f);
    mSunScale = std::lerp(mSunScale, other->mSunScale, f);
    mStarBrightness = std::lerp(mStarBrightness, other->mStarBrightness, f);
    mMoonBrightness = std::lerp(mMoonBrightness, other->mMoonBrightness, f);
    mMoonScale = std::lerp(mMoonScale, other->mMoonScale, f);
    mMaxY = std::lerp(mMaxY, other->mMaxY, f);
    mGamma = std::lerp(mGamma, other->mGamma, f);
    mCloudVariance = std::lerp(mCloudVariance, other->mCloudVariance, f);
    mCloudShadow = std::lerp(mCloudShadow, other->mCloudShadow, f);
    mCloudScale = std::lerp(mCloudScale, other->mCloudScale, f);

    lerpVector2(mCloudScrollRate.mV, other->mCloudScrollRate.mV, f);
    mCloudPosDensity1 = lerpColor(mCloudPosDensity1, other->mCloudPosDensity1, f);
    mCloudPosDensity2 = lerpColor(mCloudPosDensity2, other->mCloudPosDensity2, f);
    mCloudColor = lerpColor(mCloudColor, other->mCloudColor, f);

    mSunArcRadians = std::lerp(mSunArcRadians, other->mSunArcRadians, f);
    mSkyTopRadius = std::lerp(mSkyTopRadius, other->mSkyTopRadius, f);
    mSkyBottomRadius = std::lerp(mSkyBottomRadius, other->mSkyBottomRadius, f);
    mMoistureLevel = std::lerp(mMoistureLevel, other->mMoistureLevel, f);
    mDropletRadius = std::lerp(mDropletRadius, other->mDropletRadius, f);
    mIceLevel = std::lerp(mIceLevel, other->mIceLevel, f);
    mPlanetRadius = std::lerp(mPlanetRadius, other->mPlanetRadius, f);

    if (other->mLegacyHaze)
    {
        if (!mLegacyHaze || !mLegacyAmbient)
        {
            mAmbientColor = other->mAmbientColor;
            mLegacyAmbient = true;
            markChanged();
            mLegacyHaze = true;
        }
    }
    else
    {
        mLegacyAmbient = false;
    }

    // A value of the older haze model that only one of the two skies has blends from or to its load default.
    auto legacyValue = [&](auto& value, bool& flag, const auto& other_value, bool other_flag, const auto& dflt)
    {
        if (other_flag && flag)
        {
            value = lerpValue(value, other_value, f);
        }
        else if (other_flag)
        {
            value = lerpValue(dflt, other_value, f);
            flag = true;
        }
        else
        {
            value = lerpValue(value, flag ? dflt : other_value, f);
        }
        mLegacyHaze = mLegacyHaze || flag;
    };
    legacyValue(mHazeHorizon, mLegacyHazeHorizon, other->mHazeHorizon, other->mLegacyHazeHorizon,
                DEFAULT_HAZE_HORIZON);
    legacyValue(mHazeDensity, mLegacyHazeDensity, other->mHazeDensity, other->mLegacyHazeDensity,
                DEFAULT_HAZE_DENSITY);
    legacyValue(mDistanceMultiplier, mLegacyDistanceMultiplier, other->mDistanceMultiplier,
                other->mLegacyDistanceMultiplier, DEFAULT_DISTANCE_MULTIPLIER);
    legacyValue(mDensityMultiplier, mLegacyDensityMultiplier, other->mDensityMultiplier,
                other->mLegacyDensityMultiplier, DEFAULT_DENSITY_MULTIPLIER);
    legacyValue(mAmbientColor, mLegacyAmbient, other->mAmbientColor, other->mLegacyAmbient, DEFAULT_AMBIENT);
    legacyValue(mBlueHorizon, mLegacyBlueHorizon, other->mBlueHorizon, other->mLegacyBlueHorizon,
                DEFAULT_BLUE_HORIZON);
    legacyValue(mBlueDensity, mLegacyBlueDensity, other->mBlueDensity, other->mLegacyBlueDensity,
                DEFAULT_BLUE_DENSITY);

    const parammapping_t& defaults = other->getParameterMap();
    mAbsorptionConfig = interpolateSDValue(SETTING_ABSORPTION_CONFIG, mAbsorptionConfig, other->mAbsorptionConfig,
                                           defaults, blendf, getSkipInterpolateKeys(), getSlerpKeys());
    mMieConfig = interpolateSDValue(SETTING_MIE_CONFIG, mMieConfig, other->mMieConfig, defaults, blendf,
                                    getSkipInterpolateKeys(), getSlerpKeys());
    mRayleighConfig = interpolateSDValue(SETTING_RAYLEIGH_CONFIG, mRayleighConfig, other->mRayleighConfig, defaults,
                                         blendf, getSkipInterpolateKeys(), getSlerpKeys());

    mReplaced = true;
    markChanged();
    mNextSunTextureId = other->mSunTextureId;
    mNextMoonTextureId = other->mMoonTextureId;
    mNextBloomTextureId = other->mBloomTextureId;
    mNextRainbowTextureId = other->mRainbowTextureId;
    mNextHaloTextureId = other->mHaloTextureId;
    mNextCloudTextureId = next_cloud;
    mBlendedFactor = blendf;
}

void VXSettingsSky::updateSettings()
{
    VXSettingsBase::updateSettings();
    calculateHeavenlyBodyPositions();
    calculateLightSettings();
}

void VXSettingsSky::updateWhenChanged()
{
    if (mDirty || mReplaced)
    {
        updateSettings();
    }
}

void VXSettingsSky::calculateHeavenlyBodyPositions()
{
    mSunDirection = normalizedOrZero(X_AXIS * mSunRotation);
    mMoonDirection = normalizedOrZero(X_AXIS * mMoonRotation);
    if (mSunDirection.lengthSquared() < 0.01f)
    {
        VX_WARNS("SETTINGS") << "Zero length sun direction. Wailing and gnashing of teeth may follow... or not."
                             << VX_ENDL;
    }
    if (mMoonDirection.lengthSquared() < 0.01f)
    {
        VX_WARNS("SETTINGS") << "Zero length moon direction. Wailing and gnashing of teeth may follow... or not."
                             << VX_ENDL;
    }
}

void VXSettingsSky::calculateLightSettings()
{
    const VXVector3 light = getLightDirection();
    const float k = mDensityMultiplier * mMaxY;
    const float z = std::fabs(light.z);
    constexpr float min_distance = 1.f / 1048576.f; // 2^-20
    float distance = z >= min_distance ? 1.f / z : z;
    distance = std::max(distance, min_distance);
    for (int c = 0; c < 3; ++c)
    {
        const float attenuation = (mBlueDensity.mV[c] + 0.25f * mHazeDensity) * k;
        const float extinction = std::exp(-(mHazeDensity + mBlueDensity.mV[c]) * k);
        const float transmittance = std::exp(-attenuation * distance);
        mSunDiffuse.mV[c] = mSunlightColor.mV[c] * transmittance * extinction;
    }
    mTotalAmbient = VXColor4(mAmbientColor.r, mAmbientColor.g, mAmbientColor.b, 1.f);
}

VXVector3 VXSettingsSky::getSunDirection()
{
    updateWhenChanged();
    return mSunDirection;
}

VXVector3 VXSettingsSky::getMoonDirection()
{
    updateWhenChanged();
    return mMoonDirection;
}

bool VXSettingsSky::getIsSunUp()
{
    updateWhenChanged();
    return mSunDirection.z >= 0.f;
}

bool VXSettingsSky::getIsMoonUp()
{
    updateWhenChanged();
    return mMoonDirection.z >= 0.f;
}

VXVector3 VXSettingsSky::getLightDirection()
{
    updateWhenChanged();
    if (mSunDirection.z >= 0.f)
    {
        return mSunDirection;
    }
    if (mMoonDirection.z >= 0.f)
    {
        return mMoonDirection;
    }
    return LIGHT_FALLBACK;
}

VXColor3 VXSettingsSky::getSunDiffuse()
{
    updateWhenChanged();
    return mSunDiffuse;
}

VXColor4 VXSettingsSky::getTotalAmbient()
{
    updateWhenChanged();
    return mTotalAmbient;
}

float VXSettingsSky::getSunMoonGlowFactor()
{
    updateWhenChanged();
    if (mSunDirection.z >= 0.f)
    {
        return 1.f;
    }
    if (mMoonDirection.z >= 0.f)
    {
        return mMoonBrightness * 0.25f;
    }
    return 0.f;
}

VXColor3 VXSettingsSky::getLightAttenuation(float distance) const
{
    VXColor3 result;
    for (int c = 0; c < 3; ++c)
    {
        result.mV[c] = (mBlueDensity.mV[c] + 0.25f * mHazeDensity) * mDensityMultiplier * distance;
    }
    return result;
}

VXColor3 VXSettingsSky::getLightTransmittance(float distance) const
{
    VXColor3 result;
    for (int c = 0; c < 3; ++c)
    {
        result.mV[c] = std::exp(-(mHazeDensity + mBlueDensity.mV[c]) * mDensityMultiplier * distance);
    }
    return result;
}

VXColor3 VXSettingsSky::getLightTransmittanceFast(const VXColor3& total_density, float density_multiplier,
                                                  float distance)
{
    VXColor3 result;
    for (int c = 0; c < 3; ++c)
    {
        result.mV[c] = std::exp(-(density_multiplier * distance) * total_density.mV[c]);
    }
    return result;
}

VXColor3 VXSettingsSky::getTotalDensity() const
{
    return VXColor3(mBlueDensity.r + mHazeDensity, mBlueDensity.g + mHazeDensity, mBlueDensity.b + mHazeDensity);
}

VXColor3 VXSettingsSky::doubleAndClampColor(const VXColor3& color)
{
    return VXColor3(std::clamp(color.r * 2.f, 0.f, 1.f), std::clamp(color.g * 2.f, 0.f, 1.f),
                    std::clamp(color.b * 2.f, 0.f, 1.f));
}

float VXSettingsSky::getReflectionProbeAmbiance(bool auto_adjust) const
{
    return mCanAutoAdjust && auto_adjust ? sAutoAdjustProbeAmbiance : mReflectionProbeAmbiance;
}

float VXSettingsSky::getTonemapMix(bool auto_adjust) const
{
    return mCanAutoAdjust && !auto_adjust ? 0.f : mTonemapMix;
}

float VXSettingsSky::getExposure(bool auto_adjust) const
{
    return mCanAutoAdjust && !auto_adjust ? 1.f : mExposure;
}

float VXSettingsSky::getExposureRangeUp(bool auto_adjust) const
{
    return mCanAutoAdjust && !auto_adjust ? 0.f : mExposureRangeUp;
}

float VXSettingsSky::getExposureRangeDown(bool auto_adjust) const
{
    return mCanAutoAdjust && !auto_adjust ? 0.f : mExposureRangeDown;
}

void VXSettingsSky::setReflectionProbeAmbiance(float value)
{
    mReflectionProbeAmbiance = value;
    mCanAutoAdjust = false;
    setSDDirty();
}

void VXSettingsSky::setMoistureLevel(float value)
{
    mMoistureLevel = value;
    mDirty = true;
    mAssetId.setNull();
    mSDDirty = true;
}

void VXSettingsSky::setDropletRadius(float value)
{
    mDropletRadius = value;
    mDirty = true;
    mAssetId.setNull();
    mSDDirty = true;
}

void VXSettingsSky::setIceLevel(float value)
{
    mIceLevel = value;
    mDirty = true;
    mAssetId.setNull();
    mSDDirty = true;
}

// Setters whose change the renderer must pick up.
#define VX_SKY_CHANGED_SETTER(NAME, TYPE, MEMBER)                                                                        \
    void VXSettingsSky::NAME(TYPE value)                                                                               \
    {                                                                                                                  \
        MEMBER = value;                                                                                                \
        markChanged();                                                                                                 \
    }
// Setters of values that belong to the older haze model.
#define VX_SKY_LEGACY_SETTER(NAME, TYPE, MEMBER, FLAG)                                                                   \
    void VXSettingsSky::NAME(TYPE value)                                                                               \
    {                                                                                                                  \
        MEMBER = value;                                                                                                \
        FLAG = true;                                                                                                   \
        markChanged();                                                                                                 \
    }
// Setters that only leave the map to be rewritten.
#define VX_SKY_MAP_SETTER(NAME, TYPE, MEMBER)                                                                            \
    void VXSettingsSky::NAME(TYPE value)                                                                               \
    {                                                                                                                  \
        MEMBER = value;                                                                                                \
        setSDDirty();                                                                                                  \
    }

VX_SKY_CHANGED_SETTER(setSunTextureId, const VXUUID&, mSunTextureId)
VX_SKY_CHANGED_SETTER(setMoonTextureId, const VXUUID&, mMoonTextureId)
VX_SKY_CHANGED_SETTER(setCloudNoiseTextureId, const VXUUID&, mCloudTextureId)
VX_SKY_CHANGED_SETTER(setSunRotation, const VXQuaternion&, mSunRotation)
VX_SKY_CHANGED_SETTER(setMoonRotation, const VXQuaternion&, mMoonRotation)
VX_SKY_CHANGED_SETTER(setSunlightColor, const VXColor3&, mSunlightColor)
VX_SKY_CHANGED_SETTER(setSunScale, float, mSunScale)
VX_SKY_CHANGED_SETTER(setMoonScale, float, mMoonScale)
VX_SKY_CHANGED_SETTER(setMoonBrightness, float, mMoonBrightness)
VX_SKY_CHANGED_SETTER(setMaxY, float, mMaxY)
VX_SKY_CHANGED_SETTER(setGamma, float, mGamma)
VX_SKY_CHANGED_SETTER(setCloudShadow, float, mCloudShadow)
VX_SKY_CHANGED_SETTER(setCloudScrollRate, const VXVector2&, mCloudScrollRate)
VX_SKY_MAP_SETTER(setStarBrightness, float, mStarBrightness)
VX_SKY_MAP_SETTER(setGlow, const VXColor3&, mGlow)
VX_SKY_MAP_SETTER(setCloudColor, const VXColor3&, mCloudColor)
VX_SKY_MAP_SETTER(setCloudPosDensity1, const VXColor3&, mCloudPosDensity1)
VX_SKY_MAP_SETTER(setCloudPosDensity2, const VXColor3&, mCloudPosDensity2)
VX_SKY_MAP_SETTER(setCloudScale, float, mCloudScale)
VX_SKY_MAP_SETTER(setCloudVariance, float, mCloudVariance)
VX_SKY_MAP_SETTER(setAbsorptionConfig, const VXSD&, mAbsorptionConfig)
VX_SKY_MAP_SETTER(setMieConfig, const VXSD&, mMieConfig)
VX_SKY_MAP_SETTER(setRayleighConfig, const VXSD&, mRayleighConfig)
VX_SKY_LEGACY_SETTER(setHazeHorizon, float, mHazeHorizon, mLegacyHazeHorizon)
VX_SKY_LEGACY_SETTER(setHazeDensity, float, mHazeDensity, mLegacyHazeDensity)
VX_SKY_LEGACY_SETTER(setDistanceMultiplier, float, mDistanceMultiplier, mLegacyDistanceMultiplier)
VX_SKY_LEGACY_SETTER(setDensityMultiplier, float, mDensityMultiplier, mLegacyDensityMultiplier)
VX_SKY_LEGACY_SETTER(setBlueHorizon, const VXColor3&, mBlueHorizon, mLegacyBlueHorizon)
VX_SKY_LEGACY_SETTER(setBlueDensity, const VXColor3&, mBlueDensity, mLegacyBlueDensity)
VX_SKY_LEGACY_SETTER(setAmbientColor, const VXColor3&, mAmbientColor, mLegacyAmbient)

VXSD VXSettingsSky::translateLegacyHazeSettings(const VXSD& legacy)
{
    VXSD haze = VXSD::emptyMap();
    for (const std::string* key : {&SETTING_AMBIENT, &SETTING_BLUE_DENSITY, &SETTING_BLUE_HORIZON})
    {
        if (legacy.has(*key))
        {
            haze[*key] = prefix(legacy[*key], 3);
        }
    }
    for (const std::string* key :
         {&SETTING_DENSITY_MULTIPLIER, &SETTING_DISTANCE_MULTIPLIER, &SETTING_HAZE_DENSITY, &SETTING_HAZE_HORIZON})
    {
        if (legacy.has(*key))
        {
            haze[*key] = VXSD(legacy[*key][0].asReal());
        }
    }
    return haze;
}

VXSD VXSettingsSky::translateLegacySettings(const VXSD& legacy)
{
    VXSD result = defaults();
    bool converted = false;

    const VXSD haze = translateLegacyHazeSettings(legacy);
    if (haze.size() > 0)
    {
        result[SETTING_LEGACY_HAZE] = haze;
        converted = true;
    }
    for (const std::string* key : {&SETTING_CLOUD_COLOR, &SETTING_CLOUD_POS_DENSITY1, &SETTING_CLOUD_POS_DENSITY2})
    {
        if (legacy.has(*key))
        {
            result[*key] = prefix(legacy[*key], 3);
            converted = true;
        }
    }
    if (legacy.has(SETTING_CLOUD_SCALE))
    {
        result[SETTING_CLOUD_SCALE] = VXSD(legacy[SETTING_CLOUD_SCALE][0].asReal());
        converted = true;
    }
    if (legacy.has(SETTING_CLOUD_SCROLL_RATE))
    {
        const VXSD& rate = legacy[SETTING_CLOUD_SCROLL_RATE];
        double x = rate[0].asReal() - 10.0;
        double y = rate[1].asReal() - 10.0;
        if (legacy.has("enable_cloud_scroll"))
        {
            const VXSD& enabled = legacy["enable_cloud_scroll"];
            if (!enabled[0].asBoolean())
            {
                x = 0.0;
            }
            if (!enabled[1].asBoolean())
            {
                y = 0.0;
            }
        }
        result[SETTING_CLOUD_SCROLL_RATE] = reals({x, y});
        converted = true;
    }
    for (const std::string* key : {&SETTING_CLOUD_SHADOW, &SETTING_GAMMA, &SETTING_MAX_Y})
    {
        if (legacy.has(*key))
        {
            result[*key] = VXSD(legacy[*key][0].asReal());
            converted = true;
        }
    }
    if (legacy.has(SETTING_GLOW))
    {
        result[SETTING_GLOW] = prefix(legacy[SETTING_GLOW], 3);
        converted = true;
    }
    if (legacy.has(SETTING_STAR_BRIGHTNESS))
    {
        result[SETTING_STAR_BRIGHTNESS] = VXSD(legacy[SETTING_STAR_BRIGHTNESS].asReal() * 250.0);
        converted = true;
    }
    if (legacy.has(SETTING_SUNLIGHT_COLOR))
    {
        result[SETTING_SUNLIGHT_COLOR] = prefix(legacy[SETTING_SUNLIGHT_COLOR], 4);
        converted = true;
    }
    for (const std::string* key :
         {&SETTING_PLANET_RADIUS, &SETTING_SKY_BOTTOM_RADIUS, &SETTING_SKY_TOP_RADIUS, &SETTING_SUN_ARC_RADIANS})
    {
        if (legacy.has(*key))
        {
            result[*key] = VXSD(legacy[*key].asReal());
            converted = true;
        }
    }
    if (legacy.has("east_angle") && legacy.has("sun_angle"))
    {
        const float azimuth = -float(legacy["east_angle"].asReal());
        const float altitude = float(legacy["sun_angle"].asReal());
        result[SETTING_SUN_ROTATION] = rotationValue(rotationFromAzimuthAltitude(azimuth, altitude));
        result[SETTING_MOON_ROTATION] = rotationValue(rotationFromAzimuthAltitude(azimuth + 3.1415927f, -altitude));
        converted = true;
    }
    return converted ? result : VXSD();
}
