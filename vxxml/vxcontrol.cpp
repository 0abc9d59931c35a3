// Settings variables and groups: value stacks, signals, sanity checks, declarations, lookup profile and
// typed access.
#include "vxcontrol.h"

#include "vxfile.h"
#include "vxsdserialize.h"
#include "vxtimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

namespace
{
const std::string sTypeNames[TYPE_COUNT] = {"U32",      "S32",        "F32",  "Boolean", "String", "Vector3",
                                            "Vector3D", "Quaternion", "Rect", "Color4",  "Color3", "VXSD"};
const char* const sSanityNames[SANITY_TYPE_COUNT] = {"None",        "Equals",         "NotEquals",         "LessThan",
                                                     "GreaterThan", "LessThanEquals", "GreaterThanEquals", "Between",
                                                     "NotBetween"};

// Lookup counts shared by every profiling group.
struct ProfileState
{
    VXSD counts = VXSD::emptyMap();
    double startSeconds = 0.0;
    std::string folder;
};

ProfileState& profileState()
{
    static ProfileState state;
    return state;
}

// The text-to-boolean rule: only the listed spellings count; anything else reads as false.
bool textToBool(std::string text, bool& value)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
    {
        return false;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    static const char* const trues[] = {"1", "T", "t", "TRUE", "true", "True"};
    static const char* const falses[] = {"0", "F", "f", "FALSE", "false", "False"};
    for (const char* t : trues)
    {
        if (text == t)
        {
            value = true;
            return true;
        }
    }
    for (const char* f : falses)
    {
        if (text == f)
        {
            value = false;
            return true;
        }
    }
    return false;
}

template <size_t N>
bool floatsEqual(const VXSD& a, const VXSD& b)
{
    for (int32_t i = 0; i < static_cast<int32_t>(N); ++i)
    {
        if (static_cast<float>(a.get(i).asReal()) != static_cast<float>(b.get(i).asReal()))
        {
            return false;
        }
    }
    return true;
}

std::string notation(const VXSD& value)
{
    std::ostringstream out;
    VXSDSerialize::toNotation(value, out);
    return out.str();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------

VXControlVariable::VXControlVariable(const std::string& name, eSettingType type, const VXSD& initial,
                                     const std::string& comment, eSanityCheck sanityType, const VXSD& sanityValues,
                                     const std::string& sanityComment, ePersist persist, bool backup,
                                     bool hideFromSettingsEditor)
    : mName(name), mComment(comment), mType(type), mSanityType(sanityType), mSanityComment(sanityComment),
      mPersist(persist), mBackup(backup), mHideFromSettingsEditor(hideFromSettingsEditor)
{
    if (mPersist != PERSIST_NO && mComment.empty())
    {
        VXError::showUserWarning(
            "Orrelis failed to initialize settings. Setting " + mName +
                " is invalid. Either settings files were supplied incorrectly or default files were corrupted.\n\n"
                "Please reinstall the viewer from the download page. If the problem persists after the "
                "reinstall, please contact the support page.",
            -1);
        VX_ERRS() << "Must supply a comment for control " << mName << VX_ENDL;
    }
    mValues.push_back(initial);
    const bool isArray = sanityValues.type() == VXSD::TypeArray;
    mSanityValues.push_back(isArray ? sanityValues.get(0) : VXSD());
    mSanityValues.push_back(isArray ? sanityValues.get(1) : VXSD());
}

VXControlVariable::~VXControlVariable() = default;

void VXControlVariable::setComment(const std::string& comment)
{
    if (&comment != &mComment)
    {
        mComment = comment;
    }
}

VXSD VXControlVariable::getComparableValue(const VXSD& value) const
{
    if (mType == TYPE_BOOLEAN && value.type() == VXSD::TypeString)
    {
        bool result = false;
        textToBool(value.asString(), result);
        return VXSD(result);
    }
    return value;
}

bool VXControlVariable::compareValues(const VXSD& a, const VXSD& b) const
{
    switch (mType)
    {
    case TYPE_U32:
    case TYPE_S32:
        return a.asInteger() == b.asInteger();
    case TYPE_F32:
        return a.asReal() == b.asReal();
    case TYPE_BOOLEAN:
        return a.asBoolean() == b.asBoolean();
    case TYPE_STRING:
        return a.asString() == b.asString();
    case TYPE_VEC3:
    case TYPE_VEC3D:
        for (int32_t i = 0; i < 3; ++i)
        {
            if (a.get(i).asReal() != b.get(i).asReal())
            {
                return false;
            }
        }
        return true;
    case TYPE_QUAT:
    case TYPE_COL4:
        return floatsEqual<4>(a, b);
    case TYPE_COL3:
        return floatsEqual<3>(a, b);
    case TYPE_RECT:
        for (int32_t i = 0; i < 4; ++i)
        {
            if (a.get(i).asInteger() != b.get(i).asInteger())
            {
                return false;
            }
        }
        return true;
    case TYPE_VXSD:
    default:
        return false;
    }
}

bool VXControlVariable::isSane() const
{
    if (mSanityType <= SANITY_TYPE_NONE)
    {
        return true;
    }
    if (mValues.size() < 2 || !mValues[1].asBoolean())
    {
        return true;
    }
    const VXSD& saved = mValues[1];
    const double v = saved.asReal();
    const double s0 = mSanityValues[0].asReal();
    const double s1 = mSanityValues[1].asReal();
    switch (mSanityType)
    {
    case SANITY_TYPE_EQUALS:
        return compareValues(saved, mSanityValues[0]);
    case SANITY_TYPE_NOT_EQUALS:
        return !compareValues(saved, mSanityValues[0]);
    case SANITY_TYPE_LESS_THAN:
        return v < s0;
    case SANITY_TYPE_GREATER_THAN:
        return v > s0;
    case SANITY_TYPE_LESS_THAN_EQUALS:
        return v <= s0;
    case SANITY_TYPE_GREATER_THAN_EQUALS:
        return v >= s0;
    case SANITY_TYPE_BETWEEN:
        return s0 <= v && v <= s1;
    case SANITY_TYPE_NOT_BETWEEN:
        return v <= s0 || v >= s1;
    default:
        return false;
    }
}

void VXControlVariable::setValue(const VXSD& value, bool saved)
{
    if (!mValidateSignal(this, value))
    {
        return;
    }
    const VXSD comparable = getComparableValue(value);
    const VXSD previous = getValue();
    const bool changed = !compareValues(previous, comparable);

    if (saved)
    {
        mValues.resize(1);
        if (!compareValues(mValues[0], comparable))
        {
            mValues.push_back(comparable);
        }
    }
    else if (!compareValues(getValue(), comparable))
    {
        if (mValues.size() > 2)
        {
            mValues.resize(2);
        }
        if (mValues.size() == 1)
        {
            mValues.push_back(mValues[0]);
        }
        mValues.push_back(comparable);
    }

    if (changed)
    {
        mCommitSignal(this, getValue(), previous);
        mSanitySignal(this, VXSD(isSane()));
    }
}

void VXControlVariable::setDefaultValue(const VXSD& value)
{
    const VXSD comparable = getComparableValue(value);
    const VXSD previous = getValue();
    const bool changed = !compareValues(previous, comparable);
    mValues.resize(1);
    mValues[0] = comparable;
    if (changed)
    {
        mSanitySignal(this, VXSD(isSane()));
        mCommitSignal(this, comparable, previous);
    }
}

void VXControlVariable::resetToDefault(bool fireSignal)
{
    const VXSD previous = getValue();
    mValues.resize(1);
    if (fireSignal)
    {
        mCommitSignal(this, getValue(), previous);
    }
}

bool VXControlVariable::setValueFromNotation(const std::string& text, bool saved)
{
    if (mType != TYPE_VXSD)
    {
        VX_WARNS("Controls") << "setValueFromNotation() called on non-VXSD control '" << mName << "' (type "
                             << VXControlGroup::typeEnumToString(mType) << "); ignoring." << VX_ENDL;
        return false;
    }
    VXSD parsed;
    std::istringstream in(text);
    if (VXSDSerialize::fromNotation(parsed, in, VXSDParser::BYTES_UNLIMITED) == VXSDParser::PARSE_FAILED)
    {
        VX_WARNS("Controls") << "Failed to parse VXSD notation for control '" << mName << "': " << text << VX_ENDL;
        return false;
    }
    setValue(parsed, saved);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

const char* const VXControlGroup::sProfileFileName = "settings_profile.log";

VXControlGroup gSavedSettings("Global");
VXControlGroup gSavedPerAccountSettings("PerAccount");
VXControlGroup gCrashSettings("CrashSettings");

VXControlGroup::VXControlGroup(const std::string& name) : tracker_t(name), mName(name)
{
    mSettingsProfile = std::getenv("VX_SETTINGS_PROFILE") != nullptr;
}

VXControlGroup::~VXControlGroup()
{
    cleanup();
}

bool VXControlGroup::setKey(const std::string& name)
{
    if (name == mName)
    {
        return true;
    }
    if (tracker_t::getInstance(name))
    {
        VX_WARNS("Settings") << "Settings group name " << name << " is already taken" << VX_ENDL;
        return false;
    }
    tracker_t::setKey(name);
    mName = name;
    return true;
}

VXControlGroup* VXControlGroup::getInstance(const std::string& name)
{
    return tracker_t::getInstance(name).get();
}

const std::string& VXControlGroup::typeEnumToString(eSettingType type)
{
    static const std::string empty;
    if (type < 0 || type >= TYPE_COUNT)
    {
        VX_WARNS("Settings") << "Invalid control type " << static_cast<int>(type) << VX_ENDL;
        return empty;
    }
    return sTypeNames[type];
}

eSettingType VXControlGroup::typeStringToEnum(const std::string& name)
{
    for (int i = 0; i < TYPE_COUNT; ++i)
    {
        if (sTypeNames[i] == name)
        {
            return static_cast<eSettingType>(i);
        }
    }
    return TYPE_COUNT;
}

std::string VXControlGroup::sanityTypeEnumToString(eSanityCheck check)
{
    if (check < 0 || check >= SANITY_TYPE_COUNT)
    {
        return "Unknown";
    }
    return sSanityNames[check];
}

eSanityCheck VXControlGroup::sanityTypeStringToEnum(const std::string& name)
{
    for (int i = 0; i < SANITY_TYPE_COUNT; ++i)
    {
        if (name == sSanityNames[i])
        {
            return static_cast<eSanityCheck>(i);
        }
    }
    return SANITY_TYPE_NONE;
}

VXControlVariablePtr VXControlGroup::getControl(std::string_view name)
{
    if (mSettingsProfile)
    {
        ProfileState& profile = profileState();
        if (profile.startSeconds == 0.0)
        {
            profile.startSeconds = total_time_seconds();
        }
        VXSD& count = profile.counts[name];
        count = VXSD(count.asInteger() + 1);
    }
    auto it = mNameTable.find(name);
    return it == mNameTable.end() ? VXControlVariablePtr() : it->second;
}

bool VXControlGroup::controlExists(std::string_view name) const
{
    return mNameTable.find(name) != mNameTable.end();
}

VXControlVariable* VXControlGroup::declareControl(const std::string& name, eSettingType type, const VXSD& initial,
                                                  const std::string& comment, eSanityCheck sanityType,
                                                  const VXSD& sanityValues, const std::string& sanityComment,
                                                  VXControlVariable::ePersist persist, bool backup,
                                                  bool hideFromSettingsEditor)
{
    if (type < 0 || type >= TYPE_COUNT)
    {
        VX_WARNS("Settings") << "Invalid type for control " << name << VX_ENDL;
        return nullptr;
    }
    VXControlVariablePtr existing = getControl(name);
    if (existing.notNull())
    {
        if (persist != VXControlVariable::PERSIST_NO && existing->type() == type)
        {
            if (!existing->compareValues(existing->getDefault(), initial))
            {
                // A value loaded before the declaration survives; the code's default replaces the file's.
                const VXSD current = existing->getValue();
                existing->setDefaultValue(initial);
                existing->setValue(current, true);
            }
        }
        else
        {
            VX_WARNS("Settings") << "Control named " << name << " already exists, ignoring new declaration." << VX_ENDL;
        }
        return existing.get();
    }
    VXControlVariablePtr control(new VXControlVariable(name, type, initial, comment, sanityType, sanityValues,
                                                       sanityComment, persist, backup, hideFromSettingsEditor));
    mNameTable[name] = control;
    return control.get();
}

VXControlVariable* VXControlGroup::declareBOOL(const std::string& name, bool value, const std::string& comment,
                                               VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_BOOLEAN, VXSD(value), comment, SANITY_TYPE_NONE, VXSD(), std::string(), persist);
}

VXControlVariable* VXControlGroup::declareU32(const std::string& name, uint32_t value, const std::string& comment,
                                              VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_U32, VXSD(static_cast<int32_t>(value)), comment, SANITY_TYPE_NONE, VXSD(),
                          std::string(), persist);
}

VXControlVariable* VXControlGroup::declareS32(const std::string& name, int32_t value, const std::string& comment,
                                              VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_S32, VXSD(value), comment, SANITY_TYPE_NONE, VXSD(), std::string(), persist);
}

VXControlVariable* VXControlGroup::declareF32(const std::string& name, float value, const std::string& comment,
                                              VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_F32, VXSD(static_cast<double>(value)), comment, SANITY_TYPE_NONE, VXSD(),
                          std::string(), persist);
}

VXControlVariable* VXControlGroup::declareString(const std::string& name, const std::string& value,
                                                 const std::string& comment, VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_STRING, VXSD(value), comment, SANITY_TYPE_NONE, VXSD(), std::string(), persist);
}

VXControlVariable* VXControlGroup::declareRect(const std::string& name, const VXRect& value, const std::string& comment,
                                               VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_RECT, value.getValue(), comment, SANITY_TYPE_NONE, VXSD(), std::string(), persist);
}

VXControlVariable* VXControlGroup::declareVector3(const std::string& name, const VXVector3& value,
                                                  const std::string& comment, VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_VEC3, value.getValue(), comment, SANITY_TYPE_NONE, VXSD(), std::string(), persist);
}

VXControlVariable* VXControlGroup::declareVector3d(const std::string& name, const VXVector3d& value,
                                                   const std::string& comment, VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_VEC3D, value.getValue(), comment, SANITY_TYPE_NONE, VXSD(), std::string(),
                          persist);
}

VXControlVariable* VXControlGroup::declareVXSD(const std::string& name, const VXSD& value, const std::string& comment,
                                               VXControlVariable::ePersist persist)
{
    return declareControl(name, TYPE_VXSD, value, comment, SANITY_TYPE_NONE, VXSD(), std::string(), persist);
}

void VXControlGroup::applyToAll(ApplyFunctor* func)
{
    for (auto& [name, control] : mNameTable)
    {
        func->apply(name, control.get());
    }
}

void VXControlGroup::resetToDefaults()
{
    for (auto& entry : mNameTable)
    {
        if (entry.second.notNull())
        {
            entry.second->resetToDefault(false);
        }
    }
}

VXSD VXControlGroup::asVXSD(bool diffsOnly)
{
    VXSD result = VXSD::emptyMap();
    for (auto& [name, control] : mNameTable)
    {
        if (control.isNull() || control->type() == TYPE_STRING || (diffsOnly && control->isDefault()))
        {
            continue;
        }
        result[name] = get<VXSD>(name);
    }
    return result;
}

void VXControlGroup::setProfileFolder(const std::string& folder)
{
    profileState().folder = folder;
}

std::string VXControlGroup::profileText(const VXSD& counts, uint32_t runtime)
{
    char line[512];
    std::snprintf(line, sizeof(line), "Runtime (seconds): %d\n\n No. accesses   Avg. accesses/sec  Name\n",
                  static_cast<int>(runtime));
    std::string text = line;
    if (runtime == 0)
    {
        return text;
    }
    std::vector<std::pair<std::string, int32_t>> rows;
    for (auto it = counts.beginMap(); it != counts.endMap(); ++it)
    {
        rows.emplace_back(it->first, it->second.asInteger());
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [name, count] : rows)
    {
        const uint32_t rate = static_cast<uint32_t>(count) / runtime;
        if (rate < 2)
        {
            continue;
        }
        // The name goes in whole: a row is not limited to the buffer.
        std::snprintf(line, sizeof(line), "%13d        %7d       ", count, static_cast<int>(rate));
        text += line;
        text += name;
        text += "\n";
    }
    return text;
}

void VXControlGroup::writeProfile()
{
    ProfileState& profile = profileState();
    std::string path = sProfileFileName;
    if (!profile.folder.empty())
    {
        path = profile.folder + "/" + path;
    }
    const double elapsed = total_time_seconds() - profile.startSeconds;
    const uint32_t runtime = elapsed > 0.0 ? static_cast<uint32_t>(elapsed) : 0;
    const std::string text = profileText(profile.counts, runtime);
    profile.counts = VXSD::emptyMap();

    std::error_code ec;
    if (!VXFile::writeAll(path, text, ec))
    {
        VX_WARNS("SettingsProfile") << "Error opening " << sProfileFileName << VX_ENDL;
    }
}

void VXControlGroup::cleanup()
{
    if (mSettingsProfile && profileState().counts.size() > 0)
    {
        writeProfile();
    }
    mNameTable.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Typed values

template <>
eSettingType controlTypeOf<bool>()
{
    return TYPE_BOOLEAN;
}
template <>
eSettingType controlTypeOf<int32_t>()
{
    return TYPE_S32;
}
template <>
eSettingType controlTypeOf<uint32_t>()
{
    return TYPE_U32;
}
template <>
eSettingType controlTypeOf<float>()
{
    return TYPE_F32;
}
template <>
eSettingType controlTypeOf<std::string>()
{
    return TYPE_STRING;
}
template <>
eSettingType controlTypeOf<VXVector3>()
{
    return TYPE_VEC3;
}
template <>
eSettingType controlTypeOf<VXVector3d>()
{
    return TYPE_VEC3D;
}
template <>
eSettingType controlTypeOf<VXQuaternion>()
{
    return TYPE_QUAT;
}
template <>
eSettingType controlTypeOf<VXRect>()
{
    return TYPE_RECT;
}
template <>
eSettingType controlTypeOf<VXColor4>()
{
    return TYPE_COL4;
}
template <>
eSettingType controlTypeOf<VXColor3>()
{
    return TYPE_COL3;
}
template <>
eSettingType controlTypeOf<VXSD>()
{
    return TYPE_VXSD;
}

template <>
VXSD convert_to_vxsd<bool>(const bool& v)
{
    return VXSD(v);
}
template <>
VXSD convert_to_vxsd<int32_t>(const int32_t& v)
{
    return VXSD(v);
}
template <>
VXSD convert_to_vxsd<uint32_t>(const uint32_t& v)
{
    return VXSD(static_cast<int32_t>(v));
}
template <>
VXSD convert_to_vxsd<float>(const float& v)
{
    return VXSD(static_cast<double>(v));
}
template <>
VXSD convert_to_vxsd<std::string>(const std::string& v)
{
    return VXSD(v);
}
template <>
VXSD convert_to_vxsd<VXVector3>(const VXVector3& v)
{
    return v.getValue();
}
template <>
VXSD convert_to_vxsd<VXVector3d>(const VXVector3d& v)
{
    return v.getValue();
}
template <>
VXSD convert_to_vxsd<VXQuaternion>(const VXQuaternion& v)
{
    return v.getValue();
}
template <>
VXSD convert_to_vxsd<VXRect>(const VXRect& v)
{
    return v.getValue();
}
template <>
VXSD convert_to_vxsd<VXColor4>(const VXColor4& v)
{
    return v.getValue();
}
template <>
VXSD convert_to_vxsd<VXColor3>(const VXColor3& v)
{
    return v.getValue();
}
template <>
VXSD convert_to_vxsd<VXSD>(const VXSD& v)
{
    return v;
}

namespace
{
template <class T>
T mismatched(const char* what, const T& fallback, const VXSD& sd, eSettingType type, const std::string& name)
{
    VX_WARNS("ControlErrors") << "Invalid " << what << " value for " << name << ": "
                              << VXControlGroup::typeEnumToString(type) << " " << notation(sd) << VX_ENDL;
    return fallback;
}
} // namespace

template <>
bool convert_from_vxsd<bool>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_BOOLEAN ? sd.asBoolean() : mismatched("bool", false, sd, type, name);
}

template <>
int32_t convert_from_vxsd<int32_t>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_S32 ? sd.asInteger() : mismatched<int32_t>("S32", 0, sd, type, name);
}

template <>
uint32_t convert_from_vxsd<uint32_t>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_U32 ? static_cast<uint32_t>(sd.asInteger()) : mismatched<uint32_t>("U32", 0, sd, type, name);
}

template <>
float convert_from_vxsd<float>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_F32 ? static_cast<float>(sd.asReal()) : mismatched("F32", 0.f, sd, type, name);
}

template <>
std::string convert_from_vxsd<std::string>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_STRING ? sd.asString() : mismatched("string", std::string(), sd, type, name);
}

template <>
VXVector3 convert_from_vxsd<VXVector3>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_VEC3 ? VXVector3(sd) : mismatched("VXVector3", VXVector3(), sd, type, name);
}

template <>
VXVector3d convert_from_vxsd<VXVector3d>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_VEC3D ? VXVector3d(sd) : mismatched("VXVector3d", VXVector3d(), sd, type, name);
}

template <>
VXQuaternion convert_from_vxsd<VXQuaternion>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_QUAT ? VXQuaternion(sd) : mismatched("VXQuaternion", VXQuaternion(), sd, type, name);
}

template <>
VXRect convert_from_vxsd<VXRect>(const VXSD& sd, eSettingType type, const std::string& name)
{
    if (type != TYPE_RECT)
    {
        return mismatched("rect", VXRect(), sd, type, name);
    }
    return VXRect(sd.get(0).asInteger(), sd.get(1).asInteger(), sd.get(2).asInteger(), sd.get(3).asInteger());
}

template <>
VXColor3 convert_from_vxsd<VXColor3>(const VXSD& sd, eSettingType type, const std::string& name)
{
    return type == TYPE_COL3 ? VXColor3(sd) : mismatched("VXColor3", VXColor3(1.f, 1.f, 1.f), sd, type, name);
}

template <>
VXColor4 convert_from_vxsd<VXColor4>(const VXSD& sd, eSettingType type, const std::string& name)
{
    if (type != TYPE_COL4)
    {
        VX_WARNS("ControlErrors") << "Control " << name << " not a color" << VX_ENDL;
        return VXColor4::white;
    }
    const VXColor4 color(sd);
    static const char* const parts[4] = {" red", " green", " blue", " alpha"};
    for (int i = 0; i < 4; ++i)
    {
        // Written so that NaN is also reported.
        if (!(color.mV[i] >= 0.f && color.mV[i] <= 1.f))
        {
            VX_WARNS("Settings") << "Color " << name << parts[i] << " value out of range: " << color << VX_ENDL;
            break;
        }
    }
    return color;
}

template <>
VXSD convert_from_vxsd<VXSD>(const VXSD& sd, eSettingType, const std::string&)
{
    return sd;
}

namespace
{
template <class T>
T missingDefault()
{
    return T();
}
template <>
bool missingDefault<bool>()
{
    return false;
}
template <>
int32_t missingDefault<int32_t>()
{
    return 0;
}
template <>
uint32_t missingDefault<uint32_t>()
{
    return 0;
}
template <>
float missingDefault<float>()
{
    return 0.f;
}
template <>
VXColor4 missingDefault<VXColor4>()
{
    return VXColor4::black;
}
} // namespace

template <class T>
T VXControlGroup::get(std::string_view name)
{
    VXControlVariablePtr control = getControl(name);
    if (control.isNull())
    {
        VX_WARNS() << "Control " << name << " not found." << VX_ENDL;
        return missingDefault<T>();
    }
    return convert_from_vxsd<T>(control->getValue(), control->type(), control->getName());
}

template <class T>
void VXControlGroup::set(std::string_view name, const T& value)
{
    VXControlVariablePtr control = getControl(name);
    if (control.notNull() && control->type() == controlTypeOf<T>())
    {
        control->setValue(convert_to_vxsd<T>(value), true);
        return;
    }
    VX_WARNS() << "Invalid control " << name << VX_ENDL;
}

#define VX_CONTROL_INSTANTIATE(T)                                                                                      \
    template T VXControlGroup::get<T>(std::string_view name);                                                          \
    template void VXControlGroup::set<T>(std::string_view name, const T& value);

VX_CONTROL_INSTANTIATE(bool)
VX_CONTROL_INSTANTIATE(int32_t)
VX_CONTROL_INSTANTIATE(uint32_t)
VX_CONTROL_INSTANTIATE(float)
VX_CONTROL_INSTANTIATE(std::string)
VX_CONTROL_INSTANTIATE(VXVector3)
VX_CONTROL_INSTANTIATE(VXVector3d)
VX_CONTROL_INSTANTIATE(VXQuaternion)
VX_CONTROL_INSTANTIATE(VXRect)
VX_CONTROL_INSTANTIATE(VXColor4)
VX_CONTROL_INSTANTIATE(VXColor3)
VX_CONTROL_INSTANTIATE(VXSD)
