// Environment settings held both as a structured-data map and as typed members, with validation of maps
// against validator records, key-by-key interpolation of two maps, copies and a hash.
#pragma once

#include "vxsettingstype.h"

#include "vxsd.h"
#include "vxuuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VXSettingsBase : public std::enable_shared_from_this<VXSettingsBase>
{
public:
    typedef std::shared_ptr<VXSettingsBase> ptr_t;
    typedef std::set<std::string> stringset_t;

    // The name the environment manager gives to built-in default settings.
    static const std::string DEFAULT_SETTINGS_NAME;

    static const std::string SETTING_ID;
    static const std::string SETTING_NAME;
    static const std::string SETTING_HASH;
    static const std::string SETTING_TYPE;
    static const std::string SETTING_ASSETID;
    static const std::string SETTING_FLAGS;

    // Missing keys are accepted and no defaults are filled in.
    static const uint32_t VALIDATION_PARTIAL = 1;

    struct DefaultParam
    {
        int32_t mShaderKey = -1;
        VXSD mDefaultValue;
    };
    typedef std::map<std::string, DefaultParam> parammapping_t;

    class Validator
    {
    public:
        typedef std::function<bool(VXSD&, uint32_t)> verify_pr;

        Validator(const std::string& name, bool required, VXSD::Type type, verify_pr verify = verify_pr(),
                  const VXSD& defval = VXSD())
            : mName(name), mRequired(required), mType(type), mVerify(std::move(verify)), mDefault(defval)
        {
        }

        const std::string& getName() const { return mName; }
        bool isRequired() const { return mRequired; }
        VXSD::Type getType() const { return mType; }

        // Checks the key in the map, correcting the value in place where the verify function can, and
        // writing the default when the key is missing.
        bool verify(VXSD& data, uint32_t flags) const;

        // Validators of a real clamped into [lower, upper] and of an array clamped element by element
        // (bounds "*" leave an element unchecked).
        static Validator floatRange(const std::string& name, bool required, double lower, double upper,
                                    const VXSD& defval = VXSD());
        static Validator vectorMinMax(const std::string& name, bool required, const VXSD& minvals,
                                      const VXSD& maxvals);

        static bool verifyFloatRange(VXSD& value, uint32_t flags, const VXSD& range);
        static bool verifyVectorMinMax(VXSD& value, uint32_t flags, const VXSD& minvals, const VXSD& maxvals);
        static bool verifyQuaternionNormal(VXSD& value, uint32_t flags);
        static bool verifyStringLength(VXSD& value, uint32_t flags, int32_t length);

    private:
        std::string mName;
        bool mRequired;
        VXSD::Type mType;
        verify_pr mVerify;
        VXSD mDefault;
    };
    typedef std::vector<Validator> validation_list_t;

    virtual ~VXSettingsBase() = default;

    virtual std::string getSettingsType() const = 0;
    virtual VXSettingsType::type_e getSettingsTypeValue() const = 0;
    virtual bool isDirty() const { return mDirty; }
    virtual bool isReplaced() const { return mReplaced; }
    virtual void replaceSettings(const ptr_t& other);
    virtual void replaceSettings(const VXSD& settings);
    // The map, refreshed from the members first when they changed.
    virtual VXSD getSettings();
    virtual void setSDDirty() { mSDDirty = true; }
    virtual void blend(const ptr_t& end, double blendf) = 0;
    virtual bool validate();
    virtual ptr_t buildBaseClone() const = 0;
    virtual void updateSettings();
    virtual const stringset_t& getSkipInterpolateKeys() const;
    virtual const stringset_t& getSlerpKeys() const;
    virtual validation_list_t getValidationList() const = 0;
    // Renderer hooks, filled in by the environment manager's classes.
    virtual void applyToUniforms(void* target) {}
    virtual void applySpecial(void* target, bool force = false) {}
    virtual const parammapping_t& getParameterMap() const;
    virtual void replaceWith(const ptr_t& other);

    VXSD getValue(const std::string& key, const VXSD& defaultValue = VXSD());
    double getBlendFactor() const { return mBlendedFactor; }
    void update();
    VXSD cloneSettings();
    uint64_t getHash();

    const VXUUID& getAssetId() const { return mAssetId; }
    const VXUUID& getId() const { return mSettingId; }
    const std::string& getName() const { return mSettingName; }
    uint32_t getFlags() const { return mSettingFlags; }
    void setName(const std::string& name);
    void setFlags(uint32_t flags);
    void setAssetId(const VXUUID& id);

    static VXSD combineSDMaps(const VXSD& settings, const VXSD& other);
    static VXSD interpolateSDMap(const VXSD& settings, const VXSD& other, const parammapping_t& defaults, double mix,
                                 const stringset_t& skipKeys, const stringset_t& slerpKeys);
    static VXSD interpolateSDValue(const std::string& key, const VXSD& value, const VXSD& other,
                                   const parammapping_t& defaults, double mix, const stringset_t& skipKeys,
                                   const stringset_t& slerpKeys);
    static VXSD settingValidation(VXSD& settings, const validation_list_t& validations, bool partial = false);

    // Component-wise linear interpolation in place.
    static void lerpVector3(float* value, const float* end, float t);
    static void lerpVector2(float* value, const float* end, float t);
    // The hash of any structured value, the same for equal values within one run.
    static uint64_t hashSD(const VXSD& value);

protected:
    VXSettingsBase();
    explicit VXSettingsBase(const VXSD& settings);

    virtual void loadValuesFromSD();
    virtual void saveValuesToSD();

    // What a setter of a kind does after storing its value: the owner must apply the change, the map is
    // stale, and the values no longer match the asset they came from.
    void markChanged();

    VXUUID mAssetId;
    VXUUID mSettingId;
    std::string mSettingName;
    uint32_t mSettingFlags = 0;
    bool mSDDirty = true;
    bool mDirty = true;
    bool mReplaced = false;
    VXSD mSettings;
    double mBlendedFactor = 0.0;
};
