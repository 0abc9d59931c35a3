// Environment settings held both as a structured-data map and as typed members, with validation of maps
// against validator records, key-by-key interpolation of two maps, copies and a hash.
#include "vxsettingsbase.h"

#include "vxquaternion.h"

#include "vxdate.h"
#include "vxerror.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"
#include "vxuri.h"

#include <boost/container_hash/hash.hpp>

#include <cmath>
#include <limits>

const std::string VXSettingsBase::DEFAULT_SETTINGS_NAME("_default_");

const std::string VXSettingsBase::SETTING_ID("id");
const std::string VXSettingsBase::SETTING_NAME("name");
const std::string VXSettingsBase::SETTING_HASH("hash");
const std::string VXSettingsBase::SETTING_TYPE("type");
const std::string VXSettingsBase::SETTING_ASSETID("asset_id");
const std::string VXSettingsBase::SETTING_FLAGS("flags");

namespace
{
constexpr int32_t MAX_NAME_LENGTH = 63;

// Whether two reals differ by more than one unit in the last place.
bool differByMoreThanUlp(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
    {
        return !(a == b || (std::isnan(a) && std::isnan(b)));
    }
    return a != b && std::nextafter(a, b) != b;
}

bool withinOneFloatUlp(float value, float target)
{
    return value == target || std::nextafter(target, value) == value;
}

// A 32-bit integer of a real, halves away from zero, saturating at the ends of the range.
int32_t roundToInteger(float value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    const double rounded = std::round(double(value));
    if (rounded >= double(std::numeric_limits<int32_t>::max()))
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded <= double(std::numeric_limits<int32_t>::min()))
    {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(rounded);
}

// The checks every kind shares, for the common keys.
const VXSettingsBase::validation_list_t& commonValidators()
{
    static const VXSettingsBase::validation_list_t validators = {
        VXSettingsBase::Validator(VXSettingsBase::SETTING_NAME, false, VXSD::TypeString,
                                  [](VXSD& value, uint32_t flags)
                                  { return VXSettingsBase::Validator::verifyStringLength(value, flags, MAX_NAME_LENGTH); }),
        VXSettingsBase::Validator(VXSettingsBase::SETTING_ID, false, VXSD::TypeUUID),
        VXSettingsBase::Validator(VXSettingsBase::SETTING_HASH, false, VXSD::TypeInteger),
        VXSettingsBase::Validator(VXSettingsBase::SETTING_ASSETID, false, VXSD::TypeUUID),
        VXSettingsBase::Validator(VXSettingsBase::SETTING_TYPE, false, VXSD::TypeString),
        VXSettingsBase::Validator(VXSettingsBase::SETTING_FLAGS, false, VXSD::TypeInteger),
    };
    return validators;
}

const char* const COMMON_ERRORS[] = {"Unable to validate 'name'.", "Unable to validate 'id'.",
                                     "Unable to validate 'hash'.", "Invalid asset Id",
                                     "Unable to validate 'type'.", "Unable to validate 'flags'."};

void hashInto(std::size_t& seed, const VXSD& value)
{
    boost::hash_combine(seed, int32_t(value.type()));
    switch (value.type())
    {
    case VXSD::TypeBoolean:
        boost::hash_combine(seed, value.asBoolean());
        break;
    case VXSD::TypeInteger:
        boost::hash_combine(seed, value.asInteger());
        break;
    case VXSD::TypeReal:
    {
        const double real = value.asReal();
        boost::hash_combine(seed, real == 0.0 ? 0.0 : real);
        break;
    }
    case VXSD::TypeString:
    case VXSD::TypeURI:
        boost::hash_combine(seed, value.asString());
        break;
    case VXSD::TypeUUID:
    {
        const VXUUID id = value.asUUID();
        boost::hash_range(seed, id.mData, id.mData + sizeof(id.mData));
        break;
    }
    case VXSD::TypeDate:
        boost::hash_combine(seed, value.asDate().secondsSinceEpoch());
        break;
    case VXSD::TypeBinary:
    {
        const VXSD::Binary& bytes = value.asBinary();
        boost::hash_range(seed, bytes.begin(), bytes.end());
        break;
    }
    case VXSD::TypeMap:
        for (auto it = value.beginMap(); it != value.endMap(); ++it)
        {
            boost::hash_combine(seed, it->first);
            hashInto(seed, it->second);
        }
        break;
    case VXSD::TypeArray:
        for (auto it = value.beginArray(); it != value.endArray(); ++it)
        {
            hashInto(seed, *it);
        }
        break;
    case VXSD::TypeUndefined:
        break;
    }
}
} // namespace

VXSettingsBase::VXSettingsBase() : mSettings(VXSD::emptyMap()) {}

VXSettingsBase::VXSettingsBase(const VXSD& settings) : mSettings(settings) {}

void VXSettingsBase::markChanged()
{
    mDirty = true;
    mAssetId.setNull();
    mSDDirty = true;
    setSDDirty();
}

void VXSettingsBase::setName(const std::string& name)
{
    mSettingName = name;
    setSDDirty();
}

void VXSettingsBase::setFlags(uint32_t flags)
{
    mSettingFlags = flags;
    setSDDirty();
}

void VXSettingsBase::setAssetId(const VXUUID& id)
{
    mAssetId = id;
    setSDDirty();
}

VXSD VXSettingsBase::getSettings()
{
    if (mSDDirty)
    {
        saveValuesToSD();
    }
    return mSettings;
}

VXSD VXSettingsBase::getValue(const std::string& key, const VXSD& defaultValue)
{
    if (mSDDirty)
    {
        saveValuesToSD();
    }
    return mSettings.has(key) ? mSettings.get(key) : defaultValue;
}

void VXSettingsBase::loadValuesFromSD()
{
    mSDDirty = false;
    mAssetId = mSettings.get(SETTING_ASSETID).asUUID();
    mSettingId = getValue(SETTING_ID).asUUID();
    mSettingName = getValue(SETTING_NAME).asString();
    mSettingFlags = mSettings.has(SETTING_FLAGS) ? uint32_t(mSettings.get(SETTING_FLAGS).asInteger()) : 0;
}

void VXSettingsBase::saveValuesToSD()
{
    mSDDirty = false;
    mSettings[SETTING_NAME] = mSettingName;
    if (mAssetId.isNull())
    {
        mSettings.erase(SETTING_ASSETID);
    }
    else
    {
        mSettings[SETTING_ASSETID] = mAssetId;
    }
    mSettings[SETTING_FLAGS] = int32_t(mSettingFlags);
}

void VXSettingsBase::replaceSettings(const VXSD& settings)
{
    mBlendedFactor = 0.0;
    mDirty = true;
    mAssetId.setNull();
    mSDDirty = true;
    mReplaced = true;
    mSettings = settings;
    loadValuesFromSD();
}

void VXSettingsBase::replaceSettings(const ptr_t& other)
{
    mBlendedFactor = 0.0;
    mDirty = true;
    mAssetId.setNull();
    mSDDirty = true;
    mReplaced = true;
    if (other)
    {
        mSettingFlags = other->mSettingFlags;
        mSettingName = other->mSettingName;
        mSettingId = other->mSettingId;
        mAssetId = other->mAssetId;
    }
    setSDDirty();
}

void VXSettingsBase::replaceWith(const ptr_t& other)
{
    replaceSettings(other);
    if (other)
    {
        mBlendedFactor = other->mBlendedFactor;
    }
}

void VXSettingsBase::updateSettings()
{
    mDirty = false;
    mReplaced = false;
}

void VXSettingsBase::update()
{
    if (mDirty || mReplaced)
    {
        updateSettings();
    }
}

const VXSettingsBase::stringset_t& VXSettingsBase::getSkipInterpolateKeys() const
{
    static const stringset_t keys = {SETTING_FLAGS, SETTING_HASH};
    return keys;
}

const VXSettingsBase::stringset_t& VXSettingsBase::getSlerpKeys() const
{
    static const stringset_t keys;
    return keys;
}

const VXSettingsBase::parammapping_t& VXSettingsBase::getParameterMap() const
{
    static const parammapping_t empty;
    return empty;
}

bool VXSettingsBase::validate()
{
    const validation_list_t validations = getValidationList();
    if (!mSettings.has(SETTING_TYPE))
    {
        mSettings[SETTING_TYPE] = getSettingsType();
    }
    if (mSDDirty)
    {
        saveValuesToSD();
    }
    const VXSD result = settingValidation(mSettings, validations, false);
    loadValuesFromSD();
    if (result["errors"].size() > 0)
    {
        VX_WARNS("SETTINGS") << "Validation errors: " << result["errors"] << VX_ENDL;
    }
    if (result["warnings"].size() > 0)
    {
        VX_DEBUGS("SETTINGS") << "Validation warnings: " << result["warnings"] << VX_ENDL;
    }
    return result["success"].asBoolean();
}

VXSD VXSettingsBase::settingValidation(VXSD& settings, const validation_list_t& validations, bool partial)
{
    const uint32_t flags = partial ? VALIDATION_PARTIAL : 0;
    VXSD errors = VXSD::emptyArray();
    VXSD warnings = VXSD::emptyArray();
    bool success = true;
    stringset_t validated;

    const validation_list_t& common = commonValidators();
    for (size_t i = 0; i < common.size(); ++i)
    {
        if (!common[i].verify(settings, flags))
        {
            errors.append(VXSD(COMMON_ERRORS[i]));
            success = false;
        }
        validated.insert(common[i].getName());
    }
    for (const Validator& validator : validations)
    {
        if (!validator.verify(settings, flags))
        {
            errors.append(VXSD("Settings VXSD fails validation and could not be corrected for '" +
                               validator.getName() + "'!\n"));
            success = false;
        }
        validated.insert(validator.getName());
    }

    std::vector<std::string> strip;
    for (auto it = settings.beginMap(); it != settings.endMap(); ++it)
    {
        if (!validated.count(it->first))
        {
            warnings.append(VXSD("Stripping setting '" + it->first + "'"));
            strip.push_back(it->first);
        }
    }
    for (const std::string& key : strip)
    {
        settings.erase(key);
    }

    VXSD result = VXSD::emptyMap();
    result["success"] = success;
    result["errors"] = errors;
    result["warnings"] = warnings;
    return result;
}

bool VXSettingsBase::Validator::verify(VXSD& data, uint32_t flags) const
{
    if (data.has(mName) && data[mName].type() != VXSD::TypeUndefined)
    {
        VXSD& value = data[mName];
        if (value.type() != mType)
        {
            VX_WARNS("SETTINGS") << "Setting '" << mName << "' is incorrect type." << VX_ENDL;
            return false;
        }
        if (mVerify && !mVerify(value, flags))
        {
            VX_WARNS("SETTINGS") << "Setting '" << mName << "' fails validation." << VX_ENDL;
            return false;
        }
        return true;
    }
    if (flags & VALIDATION_PARTIAL)
    {
        return true;
    }
    if (mDefault.type() == VXSD::TypeUndefined)
    {
        if (mRequired)
        {
            VX_WARNS("SETTINGS") << "Missing required setting '" << mName << "' with no default." << VX_ENDL;
            return false;
        }
        return true;
    }
    data[mName] = mDefault;
    return true;
}

VXSettingsBase::Validator VXSettingsBase::Validator::floatRange(const std::string& name, bool required, double lower,
                                                                double upper, const VXSD& defval)
{
    VXSD range = VXSD::emptyArray();
    range.append(VXSD(lower));
    range.append(VXSD(upper));
    return Validator(
        name, required, VXSD::TypeReal, [range](VXSD& value, uint32_t flags) { return verifyFloatRange(value, flags, range); },
        defval);
}

VXSettingsBase::Validator VXSettingsBase::Validator::vectorMinMax(const std::string& name, bool required,
                                                                  const VXSD& minvals, const VXSD& maxvals)
{
    return Validator(name, required, VXSD::TypeArray, [minvals, maxvals](VXSD& value, uint32_t flags)
                     { return verifyVectorMinMax(value, flags, minvals, maxvals); });
}

bool VXSettingsBase::Validator::verifyFloatRange(VXSD& value, uint32_t, const VXSD& range)
{
    const double real = value.asReal();
    if (std::isnan(real))
    {
        return true;
    }
    double clamped = real;
    if (real < range[0].asReal())
    {
        clamped = range[0].asReal();
    }
    else if (range[1].asReal() < real)
    {
        clamped = range[1].asReal();
    }
    if (differByMoreThanUlp(clamped, real))
    {
        value = VXSD(clamped);
    }
    return true;
}

bool VXSettingsBase::Validator::verifyVectorMinMax(VXSD& value, uint32_t, const VXSD& minvals, const VXSD& maxvals)
{
    for (size_t i = 0; i < value.size(); ++i)
    {
        const VXSD& lower = minvals[i];
        if (!(lower.type() == VXSD::TypeString && lower.asStringRef() == "*") && lower.asReal() > value[i].asReal())
        {
            value[i] = VXSD(lower.asReal());
        }
        const VXSD& upper = maxvals[i];
        if (!(upper.type() == VXSD::TypeString && upper.asStringRef() == "*") && upper.asReal() < value[i].asReal())
        {
            value[i] = VXSD(upper.asReal());
        }
    }
    return true;
}

bool VXSettingsBase::Validator::verifyQuaternionNormal(VXSD& value, uint32_t)
{
    if (value.size() != 4)
    {
        return false;
    }
    float q[4] = {float(value[0].asReal()), float(value[1].asReal()), float(value[2].asReal()),
                  float(value[3].asReal())};
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (withinOneFloatUlp(length, 1.f))
    {
        return true;
    }
    if (length > 1e-7f)
    {
        if (std::fabs(1.f - length) > 1e-6f)
        {
            const float inverse = 1.f / length;
            for (float& component : q)
            {
                component *= inverse;
            }
        }
    }
    else
    {
        q[0] = q[1] = q[2] = 0.f;
        q[3] = 1.f;
    }
    for (size_t i = 0; i < 4; ++i)
    {
        value[i] = VXSD(double(q[i]));
    }
    return true;
}

bool VXSettingsBase::Validator::verifyStringLength(VXSD& value, uint32_t, int32_t length)
{
    const std::string& text = value.asStringRef();
    if (!text.empty() && length >= 0 && text.size() > size_t(length))
    {
        value = VXSD(text.substr(0, size_t(length)));
    }
    return true;
}

VXSD VXSettingsBase::interpolateSDMap(const VXSD& settings, const VXSD& other, const parammapping_t& defaults,
                                      double mix, const stringset_t& skipKeys, const stringset_t& slerpKeys)
{
    VXSD result = VXSD::emptyMap();
    for (auto it = settings.beginMap(); it != settings.endMap(); ++it)
    {
        const std::string& key = it->first;
        if (skipKeys.count(key))
        {
            continue;
        }
        VXSD end;
        if (other.has(key))
        {
            end = other[key];
        }
        else if (auto found = defaults.find(key); found != defaults.end())
        {
            end = found->second.mDefaultValue;
        }
        else if (it->second.type() == VXSD::TypeMap)
        {
            end = VXSD::emptyMap();
        }
        else
        {
            result[key] = it->second;
            continue;
        }
        result[key] = interpolateSDValue(key, it->second, end, defaults, mix, skipKeys, slerpKeys);
    }

    if (settings.has(SETTING_FLAGS))
    {
        const uint32_t flags = uint32_t(settings[SETTING_FLAGS].asInteger()) |
                               (other.has(SETTING_FLAGS) ? uint32_t(other[SETTING_FLAGS].asInteger()) : 0u);
        result[SETTING_FLAGS] = int32_t(flags);
    }

    for (auto it = other.beginMap(); it != other.endMap(); ++it)
    {
        const std::string& key = it->first;
        if (skipKeys.count(key) || settings.has(key))
        {
            continue;
        }
        if (auto found = defaults.find(key); found != defaults.end())
        {
            result[key] = interpolateSDValue(key, found->second.mDefaultValue, it->second, defaults, mix, skipKeys,
                                             slerpKeys);
        }
        else if (it->second.type() == VXSD::TypeMap)
        {
            result[key] = interpolateSDValue(key, VXSD::emptyMap(), it->second, defaults, mix, skipKeys, slerpKeys);
        }
    }

    for (auto it = other.beginMap(); it != other.endMap(); ++it)
    {
        if (skipKeys.count(it->first) && settings.has(it->first))
        {
            result[it->first] = it->second;
        }
    }
    return result;
}

VXSD VXSettingsBase::interpolateSDValue(const std::string& key, const VXSD& value, const VXSD& other,
                                        const parammapping_t& defaults, double mix, const stringset_t& skipKeys,
                                        const stringset_t& slerpKeys)
{
    if (value.type() != other.type())
    {
        VX_WARNS("SETTINGS") << "Setting lerp between mismatched types for '" << key << "'." << VX_ENDL;
    }
    const float t = float(mix);
    switch (value.type())
    {
    case VXSD::TypeInteger:
        return VXSD(roundToInteger(std::lerp(float(value.asReal()), float(other.asReal()), t)));
    case VXSD::TypeReal:
        return VXSD(double(std::lerp(float(value.asReal()), float(other.asReal()), t)));
    case VXSD::TypeUUID:
        return VXSD(value.asUUID());
    case VXSD::TypeMap:
        return interpolateSDMap(value, other, defaults, mix, skipKeys, slerpKeys);
    case VXSD::TypeArray:
    {
        if (slerpKeys.count(key))
        {
            const VXQuaternion q = VXQuaternion::slerp(t, VXQuaternion(value), VXQuaternion(other));
            VXSD result = VXSD::emptyArray();
            for (int i = 0; i < 4; ++i)
            {
                result.append(VXSD(double(q[i])));
            }
            return result;
        }
        const size_t length = std::max(value.size(), other.type() == VXSD::TypeArray ? other.size() : size_t(0));
        VXSD result = VXSD::emptyArray();
        for (size_t i = 0; i < length; ++i)
        {
            const VXSD& start = i < value.size() ? value[i] : VXSD::sharedUndefined();
            const VXSD& end = other.type() == VXSD::TypeArray && i < other.size() ? other[i] : VXSD::sharedUndefined();
            result.append(interpolateSDValue(key, start, end, defaults, mix, skipKeys, slerpKeys));
        }
        return result;
    }
    default:
        // Values without a meaningful midpoint switch over past the middle.
        return mix > 0.5 ? other : value;
    }
}

VXSD VXSettingsBase::combineSDMaps(const VXSD& settings, const VXSD& other)
{
    VXSD result = VXSD::emptyMap();
    auto copyInto = [&result](const VXSD& source)
    {
        for (auto it = source.beginMap(); it != source.endMap(); ++it)
        {
            if (it->second.type() == VXSD::TypeMap)
            {
                result[it->first] = combineSDMaps(it->second, VXSD());
            }
            else if (it->second.type() == VXSD::TypeArray)
            {
                VXSD array = VXSD::emptyArray();
                for (auto element = it->second.beginArray(); element != it->second.endArray(); ++element)
                {
                    array.append(*element);
                }
                result[it->first] = array;
            }
            else
            {
                result[it->first] = it->second;
            }
        }
    };
    copyInto(settings);
    if (other.type() != VXSD::TypeUndefined)
    {
        copyInto(other);
    }
    return result;
}

VXSD VXSettingsBase::cloneSettings()
{
    VXSD clone = combineSDMaps(getSettings(), VXSD());
    if (mSettingFlags != 0)
    {
        clone[SETTING_FLAGS] = int32_t(mSettingFlags);
    }
    return clone;
}

uint64_t VXSettingsBase::hashSD(const VXSD& value)
{
    std::size_t seed = 0;
    hashInto(seed, value);
    return uint64_t(seed);
}

uint64_t VXSettingsBase::getHash()
{
    static const VXSD filter = []()
    {
        VXSD f = VXSD::emptyMap();
        f[SETTING_NAME] = false;
        f[SETTING_ID] = false;
        f[SETTING_HASH] = false;
        f["*"] = true;
        return f;
    }();
    return hashSD(vxsd_shallow(getSettings(), filter));
}

void VXSettingsBase::lerpVector3(float* value, const float* end, float t)
{
    for (int i = 0; i < 3; ++i)
    {
        value[i] = std::lerp(value[i], end[i], t);
    }
}

void VXSettingsBase::lerpVector2(float* value, const float* end, float t)
{
    for (int i = 0; i < 2; ++i)
    {
        value[i] = std::lerp(value[i], end[i], t);
    }
}
