// Day cycles: a water track and four sky tracks of keyframes that place shared settings objects in the day,
// with their structured-data form, validation and the default day.
#include "vxsettingsdaycycle.h"

#include "vxerror.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"

#include <algorithm>
#include <cmath>
#include <string>

const std::string VXSettingsDay::SETTING_KEYID("key_id");
const std::string VXSettingsDay::SETTING_KEYNAME("key_name");
const std::string VXSettingsDay::SETTING_KEYKFRAME("key_keyframe");
const std::string VXSettingsDay::SETTING_KEYHASH("key_hash");
const std::string VXSettingsDay::SETTING_TRACKS("tracks");
const std::string VXSettingsDay::SETTING_FRAMES("frames");

const VXUUID VXSettingsDay::DEFAULT_ASSET_ID("5646d39e-d3d7-6aff-ed71-30fc87d64a91");

namespace
{
const VXSettingsDay::CycleTrack& emptyTrack()
{
    static const VXSettingsDay::CycleTrack empty;
    return empty;
}

float clampedPosition(float keyframe)
{
    return std::clamp(keyframe, 0.f, 1.f);
}
} // namespace

VXSettingsDay::VXSettingsDay(const VXSD& settings)
    : VXSettingsBase(settings), mTracks(TRACK_COUNT), mExportCache(VXSD::emptyMap())
{
    loadValuesFromSD();
}

void VXSettingsDay::markDayChanged()
{
    mAssetId.setNull();
    mDirty = true;
    mSDDirty = true;
}

void VXSettingsDay::setSDDirty()
{
    mExportCache = VXSD::emptyMap();
    mSDDirty = true;
}

void VXSettingsDay::blend(const VXSettingsBase::ptr_t&, double)
{
    VX_ERRS("DAYCYCLE") << "Day cycles are not blendable!" << VX_ENDL;
}

const VXSettingsDay::CycleTrack& VXSettingsDay::getCycleTrack(int32_t track) const
{
    return validTrack(track) ? mTracks[size_t(track)] : emptyTrack();
}

VXSettingsDay::CycleTrack& VXSettingsDay::getCycleTrack(int32_t track)
{
    if (validTrack(track))
    {
        return mTracks[size_t(track)];
    }
    // Callers must not change it; a fresh empty track each time keeps a careless one harmless.
    static thread_local CycleTrack scratch;
    scratch.clear();
    return scratch;
}

bool VXSettingsDay::isTrackEmpty(int32_t track) const
{
    if (!validTrack(track))
    {
        VX_WARNS("DAYCYCLE") << "Attempt to test track (#" << track << ") out of range!" << VX_ENDL;
        return true;
    }
    return mTracks[size_t(track)].empty();
}

bool VXSettingsDay::clearCycleTrack(int32_t track)
{
    if (!validTrack(track))
    {
        VX_WARNS("DAYCYCLE") << "Attempt to clear track (#" << track << ") out of range!" << VX_ENDL;
        return false;
    }
    mTracks[size_t(track)].clear();
    markDayChanged();
    return true;
}

bool VXSettingsDay::replaceCycleTrack(int32_t track, const CycleTrack& source)
{
    if (source.empty())
    {
        VX_WARNS("DAYCYCLE") << "Attempt to copy an empty track." << VX_ENDL;
        return false;
    }
    const std::string type = source.begin()->second ? source.begin()->second->getSettingsType() : std::string();
    if ((track != WATER_TRACK && type == "water") || (track == WATER_TRACK && type == "sky"))
    {
        VX_WARNS("DAYCYCLE") << "Attempt to copy track missmatch" << VX_ENDL;
        return false;
    }
    if (!clearCycleTrack(track))
    {
        return false;
    }
    mTracks[size_t(track)] = source;
    return true;
}

void VXSettingsDay::setSettingsAtKeyframe(const VXSettingsBase::ptr_t& settings, float keyframe, int32_t track)
{
    if (!validTrack(track))
    {
        VX_WARNS("DAYCYCLE") << "Attempt to set track (#" << track << ") out of range!" << VX_ENDL;
        return;
    }
    if (!settings)
    {
        VX_WARNS("DAYCYCLE") << "Attempt to add an empty frame to track #" << track << VX_ENDL;
        return;
    }
    const std::string type = settings->getSettingsType();
    if (track != WATER_TRACK && type != "sky")
    {
        VX_WARNS("DAYCYCLE") << "Attempt to add frame of type '" << type << "' to sky track!" << VX_ENDL;
        return;
    }
    if (track == WATER_TRACK && type != "water")
    {
        VX_WARNS("DAYCYCLE") << "Attempt to add frame of type '" << type << "' to water track!" << VX_ENDL;
        return;
    }
    mTracks[size_t(track)][clampedPosition(keyframe)] = settings;
    markDayChanged();
}

void VXSettingsDay::setSkyAtKeyframe(const VXSettingsSky::ptr_t& sky, float keyframe, int32_t track)
{
    if (track < 1 || track >= TRACK_COUNT)
    {
        VX_WARNS("DAYCYCLE") << "Attempt to set sky track (#" << track << ") out of range!" << VX_ENDL;
        return;
    }
    setSettingsAtKeyframe(sky, keyframe, track);
}

void VXSettingsDay::setWaterAtKeyframe(const VXSettingsWater::ptr_t& water, float keyframe)
{
    setSettingsAtKeyframe(water, keyframe, WATER_TRACK);
}

bool VXSettingsDay::moveTrackKeyframe(int32_t track, float old_frame, float new_frame)
{
    if (!validTrack(track))
    {
        VX_WARNS("DAYCYCLE") << "Attempt get track (#" << track << ") out of range!" << VX_ENDL;
        return false;
    }
    if (std::fabs(old_frame - new_frame) < 0.00001f)
    {
        return false;
    }
    CycleTrack& frames = mTracks[size_t(track)];
    const auto found = frames.find(old_frame);
    if (found == frames.end())
    {
        return false;
    }
    VXSettingsBase::ptr_t settings = found->second;
    frames.erase(found);
    frames[clampedPosition(new_frame)] = settings;
    return true;
}

bool VXSettingsDay::removeTrackKeyframe(int32_t track, float frame)
{
    if (!validTrack(track))
    {
        VX_WARNS("DAYCYCLE") << "Attempt get track (#" << track << ") out of range!" << VX_ENDL;
        return false;
    }
    return mTracks[size_t(track)].erase(frame) > 0;
}

VXSettingsDay::TrackBound VXSettingsDay::getSettingsNearKeyframe(float keyframe, int32_t track, float fudge) const
{
    if (!validTrack(track))
    {
        VX_WARNS("DAYCYCLE") << "Attempt to get track (#" << track << ") out of range!" << VX_ENDL;
        return TrackBound(INVALID_POSITION, nullptr);
    }
    const CycleTrack& frames = mTracks[size_t(track)];
    if (frames.empty())
    {
        VX_INFOS("DAYCYCLE") << "Empty track" << VX_ENDL;
        return TrackBound(INVALID_POSITION, nullptr);
    }
    float start = keyframe - fudge;
    if (start < 0.f)
    {
        start += 1.f;
    }
    auto candidate = frames.upper_bound(start);
    if (candidate == frames.end())
    {
        candidate = frames.begin();
    }
    float distance = 0.f;
    if (candidate->first > start)
    {
        distance = candidate->first - start;
    }
    else if (candidate->first < start)
    {
        distance = 1.f - (start - candidate->first);
    }
    if (distance <= KEYFRAME_SNAP_DISTANCE)
    {
        // A keyframe right at the window's start belongs to the window before: take the next one.
        const auto next = std::next(candidate);
        if (next != frames.end())
        {
            return TrackBound(next->first, next->second);
        }
    }
    if (distance <= 2.f * fudge)
    {
        return TrackBound(candidate->first, candidate->second);
    }
    return TrackBound(INVALID_POSITION, nullptr);
}

float VXSettingsDay::getKeyframeAtOrBefore(int32_t track, float keyframe) const
{
    const CycleTrack& frames = getCycleTrack(track);
    if (frames.empty())
    {
        return INVALID_POSITION;
    }
    if (frames.count(keyframe))
    {
        return keyframe;
    }
    const auto after = frames.lower_bound(keyframe);
    if (after == frames.begin())
    {
        return frames.rbegin()->first;
    }
    return std::prev(after)->first;
}

float VXSettingsDay::getKeyframeAfter(int32_t track, float keyframe) const
{
    const CycleTrack& frames = getCycleTrack(track);
    if (frames.empty())
    {
        return INVALID_POSITION;
    }
    const auto after = frames.upper_bound(keyframe);
    return after == frames.end() ? frames.begin()->first : after->first;
}

float VXSettingsDay::spacedPosition(float keyframe, int32_t track) const
{
    const TrackBound near = getSettingsNearKeyframe(keyframe, track, KEYFRAME_FUDGE);
    if (!near.second)
    {
        return keyframe;
    }
    const CycleTrack& frames = mTracks[size_t(track)];
    const float existing = near.first;
    float position = existing;
    float total = 0.f;
    auto it = frames.find(existing);
    const bool backward = (existing > keyframe && existing - keyframe <= KEYFRAME_FUDGE) ||
                          (existing < keyframe && keyframe - existing > KEYFRAME_FUDGE);
    for (;;)
    {
        const float k = it->first;
        float next_k = 0.f;
        bool go_on = false;
        if (backward)
        {
            total += (position + KEYFRAME_SPACING) - (position >= k ? k : k - 1.f);
            position = k - KEYFRAME_SPACING;
            if (position < 0.f)
            {
                position += 1.f;
            }
            it = it == frames.begin() ? std::prev(frames.end()) : std::prev(it);
            next_k = it->first;
            go_on = (next_k <= position + KEYFRAME_SNAP_DISTANCE && next_k >= position - KEYFRAME_FUDGE) ||
                    (next_k > position && next_k - 1.f >= position - KEYFRAME_FUDGE);
        }
        else
        {
            total += (k >= position ? k : k + 1.f) + KEYFRAME_SPACING - position;
            position = k + KEYFRAME_SPACING;
            if (position > 1.f)
            {
                position -= 1.f;
            }
            it = std::next(it);
            if (it == frames.end())
            {
                it = frames.begin();
            }
            next_k = it->first;
            go_on = (next_k >= position - KEYFRAME_SNAP_DISTANCE && next_k <= position + KEYFRAME_FUDGE) ||
                    (position > next_k && position + KEYFRAME_FUDGE >= next_k + 1.f);
        }
        if (!(total < 1.f && go_on))
        {
            break;
        }
    }
    if (total >= 1.f)
    {
        VX_WARNS("SETTINGS") << "Could not fix frame position, adding as is to position: " << keyframe << VX_ENDL;
        return keyframe;
    }
    return position;
}

bool VXSettingsDay::initialize(bool spacing)
{
    const VXSD tracks = mSettings.get(SETTING_TRACKS);
    const VXSD frames = mSettings.get(SETTING_FRAMES);
    const VXUUID assetid = mSettings.has(SETTING_ASSETID) ? mSettings.get(SETTING_ASSETID).asUUID() : VXUUID();

    std::map<std::string, VXSettingsBase::ptr_t> cache;
    for (auto it = frames.beginMap(); it != frames.endMap(); ++it)
    {
        const std::string type = it->second[SETTING_TYPE].asString();
        VXSettingsBase::ptr_t setting;
        if (type == "sky")
        {
            setting = buildSky(it->second);
        }
        else if (type == "water")
        {
            setting = buildWater(it->second);
        }
        else
        {
            VX_WARNS("DAYCYCLE") << "Unknown child setting type '" << type << "' named '" << it->first << "'"
                                 << VX_ENDL;
        }
        if (!setting)
        {
            VX_WARNS("DAYCYCLE") << "Invalid frame data" << VX_ENDL;
            continue;
        }
        cache[it->first] = setting;
    }

    bool has_water = false;
    bool has_sky = false;
    const size_t track_arrays = tracks.type() == VXSD::TypeArray ? tracks.size() : 0;
    for (size_t i = 0; i < size_t(TRACK_COUNT) && i < track_arrays; ++i)
    {
        CycleTrack& track = mTracks[i];
        track.clear();
        const VXSD& entries = tracks[i];
        for (auto entry = entries.beginArray(); entry != entries.endArray(); ++entry)
        {
            float kf = clampedPosition(float((*entry)[SETTING_KEYKFRAME].asReal()));
            if (!entry->has(SETTING_KEYNAME))
            {
                continue;
            }
            const auto found = cache.find((*entry)[SETTING_KEYNAME].asString());
            if (found == cache.end())
            {
                continue;
            }
            const std::string type = found->second->getSettingsType();
            if (i == size_t(WATER_TRACK) && type != "water")
            {
                VX_WARNS("DAYCYCLE") << "Water track referencing " << type << " frame at " << kf << "." << VX_ENDL;
                continue;
            }
            if (i != size_t(WATER_TRACK) && type != "sky")
            {
                VX_WARNS("DAYCYCLE") << "Sky track #" << i << " referencing " << type << " frame at " << kf << "."
                                     << VX_ENDL;
                continue;
            }
            (i == size_t(WATER_TRACK) ? has_water : has_sky) = true;
            if (spacing && !track.empty())
            {
                kf = spacedPosition(kf, int32_t(i));
            }
            track[kf] = found->second;
        }
    }

    if (!has_water || !has_sky)
    {
        VX_WARNS("DAYCYCLE") << "Must have at least one water and one sky frame!" << VX_ENDL;
        return false;
    }
    mSettings.erase(SETTING_TRACKS);
    mSettings.erase(SETTING_FRAMES);
    if (assetid.notNull())
    {
        mSettings[SETTING_ASSETID] = assetid;
    }
    loadValuesFromSD();
    return true;
}

VXSD VXSettingsDay::getSettings()
{
    mExportCache = VXSD::emptyMap();
    const VXSD base = VXSettingsBase::getSettings();
    for (const std::string* key : {&SETTING_NAME, &SETTING_ID, &SETTING_ASSETID})
    {
        if (base.has(*key))
        {
            mExportCache[*key] = base[*key];
        }
    }
    mExportCache[SETTING_TYPE] = getSettingsType();

    std::map<std::string, VXSettingsBase::ptr_t> frames;
    VXSD tracks = VXSD::emptyArray();
    for (const CycleTrack& track : mTracks)
    {
        VXSD entries = VXSD::emptyArray();
        for (const auto& [position, settings] : track)
        {
            const std::string name = std::to_string(settings->getHash());
            VXSD entry = VXSD::emptyMap();
            entry[SETTING_KEYKFRAME] = VXSD(double(position));
            entry[SETTING_KEYNAME] = name;
            entries.append(std::move(entry));
            frames[name] = settings;
        }
        tracks.append(std::move(entries));
    }
    mExportCache[SETTING_TRACKS] = tracks;

    static const VXSD filter = []()
    {
        VXSD f = VXSD::emptyMap();
        f["*"] = true;
        f[SETTING_NAME] = false;
        f[SETTING_ID] = false;
        f[SETTING_HASH] = false;
        return f;
    }();
    VXSD frame_maps = VXSD::emptyMap();
    for (const auto& [name, settings] : frames)
    {
        frame_maps[name] = vxsd_clone(settings->getSettings(), filter);
    }
    mExportCache[SETTING_FRAMES] = frame_maps;
    return mExportCache;
}

const VXSettingsBase::validation_list_t& VXSettingsDay::validationList()
{
    static const validation_list_t list = {
        Validator(SETTING_TRACKS, true, VXSD::TypeArray, &validateDayCycleTrack),
        Validator(SETTING_FRAMES, true, VXSD::TypeMap, &validateDayCycleFrames),
    };
    return list;
}

bool VXSettingsDay::validateDayCycleTrack(VXSD& value, uint32_t)
{
    while (value.size() > size_t(TRACK_COUNT))
    {
        value.erase(int32_t(value.size() - 1));
    }
    for (size_t t = 0; t < value.size(); ++t)
    {
        VXSD& track = value[t];
        if (track.type() != VXSD::TypeArray)
        {
            track = VXSD::emptyArray();
            continue;
        }
        size_t index = 0;
        while (index < track.size())
        {
            VXSD& entry = track[index];
            const bool keep = index < size_t(MAX_TRACK_KEYFRAMES) && entry.has(SETTING_KEYKFRAME) &&
                              entry[SETTING_KEYKFRAME].type() == VXSD::TypeReal &&
                              (entry.has(SETTING_KEYNAME) || entry.has(SETTING_KEYID));
            if (!keep)
            {
                track.erase(int32_t(index));
                continue;
            }
            const double kf = entry[SETTING_KEYKFRAME].asReal();
            if (kf < 0.0 || kf > 1.0)
            {
                entry[SETTING_KEYKFRAME] = VXSD(std::clamp(kf, 0.0, 1.0));
            }
            ++index;
        }
    }
    if (value.size() == 0 || value[0].size() == 0)
    {
        VX_WARNS("SETTINGS") << "Missing water track" << VX_ENDL;
        return false;
    }
    size_t sky_entries = 0;
    for (size_t t = 1; t < value.size(); ++t)
    {
        sky_entries += value[t].size();
    }
    if (sky_entries == 0)
    {
        VX_WARNS("SETTINGS") << "Missing sky tracks" << VX_ENDL;
        return false;
    }
    return true;
}

bool VXSettingsDay::validateDayCycleFrames(VXSD& value, uint32_t flags)
{
    bool has_sky = false;
    bool has_water = false;
    for (auto it = value.beginMap(); it != value.endMap(); ++it)
    {
        VXSD frame = it->second;
        const std::string type = frame[SETTING_TYPE].asString();
        const bool sky = type == "sky";
        if (!sky && type != "water")
        {
            VX_WARNS("SETTINGS") << "Unknown settings block of type '" << type << "' named '" << it->first << "'"
                                 << VX_ENDL;
            return false;
        }
        const VXSD result = settingValidation(
            frame, sky ? VXSettingsSky::validationList() : VXSettingsWater::validationList(), flags != 0);
        if (!result["success"].asBoolean())
        {
            VX_WARNS("SETTINGS") << (sky ? "Sky" : "Water") << " setting named '" << it->first
                                 << "' validation failed!: " << result << VX_ENDL;
            VX_WARNS("SETTINGS") << (sky ? "Sky: " : "Water: ") << frame << VX_ENDL;
            continue;
        }
        (sky ? has_sky : has_water) = true;
    }
    if (flags & VALIDATION_PARTIAL)
    {
        return true;
    }
    if (!has_sky)
    {
        VX_WARNS("SETTINGS") << "No skies defined." << VX_ENDL;
        return false;
    }
    if (!has_water)
    {
        VX_WARNS("SETTINGS") << "No waters defined." << VX_ENDL;
        return false;
    }
    return true;
}

VXSD VXSettingsDay::defaults()
{
    static const VXSD map = []()
    {
        VXSD dflt = VXSD::emptyMap();
        dflt[SETTING_NAME] = DEFAULT_SETTINGS_NAME;
        dflt[SETTING_TYPE] = "daycycle";
        VXSD water_track = VXSD::emptyArray();
        VXSD sky_track = VXSD::emptyArray();
        VXSD frames = VXSD::emptyMap();
        for (int i = 0; i < 8; ++i)
        {
            const float position = float(i) * 0.125f;
            const std::string letter(1, char('a' + i));
            const std::string water_name = "water:" + DEFAULT_SETTINGS_NAME + letter;
            const std::string sky_name = "sky:" + DEFAULT_SETTINGS_NAME + letter;
            frames[water_name] = VXSettingsWater::defaults(position);
            frames[sky_name] = VXSettingsSky::defaults(position);
            VXSD water_entry = VXSD::emptyMap();
            water_entry[SETTING_KEYKFRAME] = VXSD(double(position));
            water_entry[SETTING_KEYNAME] = water_name;
            water_track.append(water_entry);
            VXSD sky_entry = VXSD::emptyMap();
            sky_entry[SETTING_KEYKFRAME] = VXSD(double(position));
            sky_entry[SETTING_KEYNAME] = sky_name;
            sky_track.append(sky_entry);
        }
        VXSD tracks = VXSD::emptyArray();
        tracks.append(water_track);
        tracks.append(sky_track);
        dflt[SETTING_TRACKS] = tracks;
        dflt[SETTING_FRAMES] = frames;
        return dflt;
    }();
    return map;
}
