// Day cycles: a water track and four sky tracks of keyframes that place shared settings objects in the day,
// with their structured-data form, validation and the default day.
#pragma once

#include "vxsettingsbase.h"
#include "vxsettingssky.h"
#include "vxsettingswater.h"

#include <map>
#include <utility>
#include <vector>

class VXSettingsDay : public VXSettingsBase
{
public:
    typedef std::shared_ptr<VXSettingsDay> ptr_t;
    // Keyframes by position in the day, 0 to 1.
    typedef std::map<float, VXSettingsBase::ptr_t> CycleTrack;
    typedef std::vector<CycleTrack> CycleList;
    typedef std::pair<float, VXSettingsBase::ptr_t> TrackBound;

    static const std::string SETTING_KEYID;
    static const std::string SETTING_KEYNAME;
    static const std::string SETTING_KEYKFRAME;
    static const std::string SETTING_KEYHASH;
    static const std::string SETTING_TRACKS;
    static const std::string SETTING_FRAMES;

    static const int32_t TRACK_COUNT = 5;
    static const int32_t WATER_TRACK = 0;
    static const int32_t MAX_TRACK_KEYFRAMES = 56;
    static constexpr float INVALID_POSITION = -1.f;
    static constexpr float KEYFRAME_SNAP_DISTANCE = 0.005f;
    static constexpr float KEYFRAME_FUDGE = 0.02501f;
    static constexpr float KEYFRAME_SPACING = 0.03001f;

    static const VXUUID DEFAULT_ASSET_ID;

    explicit VXSettingsDay(const VXSD& settings);

    std::string getSettingsType() const override { return "daycycle"; }
    VXSettingsType::type_e getSettingsTypeValue() const override { return VXSettingsType::TYPE_DAY; }
    // The map form, built from the tracks on every call.
    VXSD getSettings() override;
    void setSDDirty() override;
    // Day cycles are played by blending between the keyframes of a track, never as a whole.
    void blend(const VXSettingsBase::ptr_t& end, double blendf) override;
    VXSettingsBase::ptr_t buildBaseClone() const override { return buildClone(); }
    // Leaves the changed and replaced flags for the environment manager.
    void updateSettings() override {}
    validation_list_t getValidationList() const override { return validationList(); }

    // What the environment manager's day class supplies.
    virtual ptr_t buildClone() const = 0;
    virtual ptr_t buildDeepClone() const = 0;
    virtual VXSettingsSky::ptr_t getDefaultSky() const = 0;
    virtual VXSettingsWater::ptr_t getDefaultWater() const = 0;
    virtual VXSettingsSky::ptr_t buildSky(const VXSD& settings) const = 0;
    virtual VXSettingsWater::ptr_t buildWater(const VXSD& settings) const = 0;

    // Builds the tracks from the map's "tracks" and "frames"; with spacing, a keyframe that lands close to one
    // already on its track is moved away from it.
    bool initialize(bool spacing = false);

    static const validation_list_t& validationList();
    static bool validateDayCycleTrack(VXSD& value, uint32_t flags);
    static bool validateDayCycleFrames(VXSD& value, uint32_t flags);
    static VXSD defaults();
    static const VXUUID& getDefaultAssetId() { return DEFAULT_ASSET_ID; }

    const CycleTrack& getCycleTrack(int32_t track) const;
    CycleTrack& getCycleTrack(int32_t track);
    bool isTrackEmpty(int32_t track) const;
    bool clearCycleTrack(int32_t track);
    bool replaceCycleTrack(int32_t track, const CycleTrack& source);

    void setSettingsAtKeyframe(const VXSettingsBase::ptr_t& settings, float keyframe, int32_t track);
    void setSkyAtKeyframe(const VXSettingsSky::ptr_t& sky, float keyframe, int32_t track);
    void setWaterAtKeyframe(const VXSettingsWater::ptr_t& water, float keyframe);
    bool moveTrackKeyframe(int32_t track, float old_frame, float new_frame);
    bool removeTrackKeyframe(int32_t track, float frame);

    // The keyframe within 2 x fudge forward of position - fudge, skipping one that lies right at the start
    // of that window; (INVALID_POSITION, null) when there is none.
    TrackBound getSettingsNearKeyframe(float keyframe, int32_t track, float fudge) const;
    // For a track that holds keyframes: the keyframe at or before the position, wrapping to the last one.
    float getKeyframeAtOrBefore(int32_t track, float keyframe) const;
    // The first keyframe after the position, wrapping to the first one.
    float getKeyframeAfter(int32_t track, float keyframe) const;

protected:
    // The asset no longer describes this day.
    void markDayChanged();

    CycleList mTracks;
    VXSD mExportCache;

private:
    static bool validTrack(int32_t track) { return track >= 0 && track < TRACK_COUNT; }
    float spacedPosition(float keyframe, int32_t track) const;
};
