// The process-wide cache of generated volumes: one group per parameter set, four levels of detail each.
#pragma once

#include "vxpointer.h"
#include "vxvolumeparams.h"

#include <cstdint>
#include <map>
#include <memory>

class VXMutex;
class VXVolume;

// The volumes of one parameter set, one per level of detail, counted per level. A level's volume, once
// made, stays until the group goes.
class VXVolumeLODGroup
{
public:
    static constexpr int32_t NUM_LODS = 4;

    explicit VXVolumeLODGroup(const VXVolumeParams& params);
    VXVolumeLODGroup(const VXVolumeLODGroup&) = delete;
    VXVolumeLODGroup& operator=(const VXVolumeLODGroup&) = delete;
    ~VXVolumeLODGroup();

    // Counts a reference on the level and returns its volume, made on first use. Null (nothing counted)
    // for a level outside 0 to 3.
    VXVolume* refLOD(int32_t detail);
    // Gives back one reference; true when the volume is one of the group's levels.
    bool derefLOD(VXVolume* volume);
    // Drops leftover references and the volumes they held; true when there were none.
    bool cleanupRefs();

    const VXVolumeParams* getVolumeParams() const { return &mVolumeParams; }
    int32_t getNumRefs() const { return mRefs; }
    int32_t getNumLODRefs(int32_t detail) const { return mLODRefs[detail]; }
    VXVolume* getLODVolume(int32_t detail) const { return mVolumeLODs[detail].get(); }

    // Viewing ratio to level, detail scale to level, and level (clamped into 0 to 3) to detail scale.
    static int32_t getDetailFromTan(float tan_angle);
    static int32_t getVolumeDetailFromScale(float scale);
    static float getVolumeScaleFromDetail(int32_t detail);

private:
    const VXVolumeParams mVolumeParams;
    int32_t mRefs = 0;
    int32_t mLODRefs[NUM_LODS] = {0, 0, 0, 0};
    VXPointer<VXVolume> mVolumeLODs[NUM_LODS];
};

class VXVolumeMgr
{
public:
    VXVolumeMgr();
    VXVolumeMgr(const VXVolumeMgr&) = delete;
    VXVolumeMgr& operator=(const VXVolumeMgr&) = delete;
    virtual ~VXVolumeMgr();

    // From now on every access to the map holds the manager's mutex.
    void useMutex();

    virtual VXVolumeLODGroup* getGroup(const VXVolumeParams& params) const;
    // The shared volume of these parameters at a level of detail, one reference counted.
    virtual VXVolume* refVolume(const VXVolumeParams& params, int32_t detail);
    // Gives one reference back; a group goes with its last. Unique volumes are not managed here.
    virtual void unrefVolume(VXVolume* volume);
    virtual VXVolumeLODGroup* createNewGroup(const VXVolumeParams& params);

    // Releases every group; true when none still had references.
    bool cleanup();

    size_t getGroupCount() const;

protected:
    void lockMutex() const;
    void unlockMutex() const;

    // Ordered by the parameters the keys point at, so that lookups find a group by value.
    struct ParamsLess
    {
        bool operator()(const VXVolumeParams* a, const VXVolumeParams* b) const { return *a < *b; }
    };
    using group_map_t = std::map<const VXVolumeParams*, std::unique_ptr<VXVolumeLODGroup>, ParamsLess>;

    group_map_t mVolumeLODGroups;
    std::unique_ptr<VXMutex> mDataMutex;
};
