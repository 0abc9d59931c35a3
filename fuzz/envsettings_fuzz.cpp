// Feeds arbitrary structured data, read from its notation form, to the environment settings: sky, water and
// day-cycle maps are validated, loaded, blended, saved and hashed, and legacy presets translated. Whatever the
// map holds, validation must leave values the settings can load, and a validated map must validate again
// without errors.
#include "vxfuzzcommon.h"

#include "vxsettingsdaycycle.h"
#include "vxsettingssky.h"
#include "vxsettingswater.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
class FuzzSky : public VXSettingsSky
{
public:
    explicit FuzzSky(const VXSD& settings) : VXSettingsSky(settings) {}
    FuzzSky() = default;
    ptr_t buildClone() const override { return nullptr; }
};

class FuzzDay : public VXSettingsDay
{
public:
    explicit FuzzDay(const VXSD& settings) : VXSettingsDay(settings) {}
    ptr_t buildClone() const override { return nullptr; }
    ptr_t buildDeepClone() const override { return nullptr; }
    VXSettingsSky::ptr_t getDefaultSky() const override { return std::make_shared<FuzzSky>(); }
    VXSettingsWater::ptr_t getDefaultWater() const override { return std::make_shared<VXSettingsWater>(); }
    VXSettingsSky::ptr_t buildSky(const VXSD& settings) const override
    {
        auto sky = std::make_shared<FuzzSky>(settings);
        return sky->validate() ? sky : nullptr;
    }
    VXSettingsWater::ptr_t buildWater(const VXSD& settings) const override
    {
        auto water = std::make_shared<VXSettingsWater>(settings);
        return water->validate() ? water : nullptr;
    }
};

// A validated map validates again with nothing left to correct.
void checkRevalidates(VXSettingsBase& settings)
{
    VXSD map = settings.getSettings();
    const VXSD result = VXSettingsBase::settingValidation(map, settings.getValidationList());
    if (result["errors"].size() != 0)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size < 1)
    {
        return 0;
    }
    const uint8_t kind = data[0] % 3;
    VXSD map;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (VXSDSerialize::fromNotation(map, in, int64_t(size - 1), 32) <= 0)
    {
        return 0;
    }

    if (kind == 0)
    {
        auto sky = std::make_shared<FuzzSky>(map);
        if (sky->validate())
        {
            checkRevalidates(*sky);
        }
        auto other = std::make_shared<FuzzSky>();
        sky->blend(other, 0.5);
        sky->getSunDiffuse();
        sky->getHash();
        FuzzSky(VXSettingsSky::translateLegacySettings(map)).getSettings();
    }
    else if (kind == 1)
    {
        auto water = std::make_shared<VXSettingsWater>(map);
        if (water->validate())
        {
            checkRevalidates(*water);
        }
        water->blend(std::make_shared<VXSettingsWater>(), 0.25);
        water->getModifiedWaterFogDensity(true);
        water->getHash();
        VXSettingsWater(VXSettingsWater::translateLegacySettings(map)).getSettings();
    }
    else
    {
        VXSD copy = map;
        const bool valid =
            VXSettingsBase::settingValidation(copy, VXSettingsDay::validationList())["success"].asBoolean();
        auto day = std::make_shared<FuzzDay>(copy);
        if (valid && day->initialize(size % 2 == 0))
        {
            day->getSettings();
            for (int32_t track = 0; track < VXSettingsDay::TRACK_COUNT; ++track)
            {
                if (!day->isTrackEmpty(track))
                {
                    day->getSettingsNearKeyframe(0.5f, track, VXSettingsDay::KEYFRAME_FUDGE);
                    day->getKeyframeAfter(track, 0.5f);
                    day->getKeyframeAtOrBefore(track, 0.5f);
                }
            }
        }
    }
    return 0;
}
