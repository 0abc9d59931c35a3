// The process-wide cache of generated volumes: one group per parameter set, four levels of detail each.
#include "vxvolumemgr.h"

#include "vxerror.h"
#include "vxmutex.h"
#include "vxvolume.h"

#include <cmath>

namespace
{
constexpr float DETAIL_SCALES[VXVolumeLODGroup::NUM_LODS] = {1.f, 1.5f, 2.5f, 4.f};
constexpr float TAN_THRESHOLDS[VXVolumeLODGroup::NUM_LODS - 1] = {0.03f, 0.06f, 0.24f};

bool validDetail(int32_t detail)
{
    return detail >= 0 && detail < VXVolumeLODGroup::NUM_LODS;
}
} // namespace

VXVolumeLODGroup::VXVolumeLODGroup(const VXVolumeParams& params) : mVolumeParams(params) {}

VXVolumeLODGroup::~VXVolumeLODGroup()
{
    VX_LOG_CLASS(VXVolumeLODGroup);
    for (int32_t i = 0; i < NUM_LODS; ++i)
    {
        vx_assert(mLODRefs[i] == 0);
        mVolumeLODs[i] = nullptr;
    }
}

VXVolume* VXVolumeLODGroup::refLOD(int32_t detail)
{
    VX_LOG_CLASS(VXVolumeLODGroup);
    if (!validDetail(detail))
    {
        VX_WARNS() << "Refusing volume level of detail " << detail << VX_ENDL;
        return nullptr;
    }
    ++mRefs;
    if (mVolumeLODs[detail].isNull())
    {
        mVolumeLODs[detail] = new VXVolume(mVolumeParams, DETAIL_SCALES[detail], false, false);
    }
    ++mLODRefs[detail];
    return mVolumeLODs[detail].get();
}

bool VXVolumeLODGroup::derefLOD(VXVolume* volume)
{
    VX_LOG_CLASS(VXVolumeLODGroup);
    vx_assert(mRefs > 0);
    --mRefs;
    for (int32_t i = 0; i < NUM_LODS; ++i)
    {
        if (mVolumeLODs[i].get() == volume)
        {
            vx_assert(mLODRefs[i] > 0);
            --mLODRefs[i];
            return true;
        }
    }
    VX_ERRS() << "Deref of non-matching LOD in volume LOD group" << VX_ENDL;
    return false;
}

bool VXVolumeLODGroup::cleanupRefs()
{
    VX_LOG_CLASS(VXVolumeLODGroup);
    if (mRefs == 0)
    {
        return true;
    }
    VX_WARNS() << "Volume group has remaining refs:" << mRefs << VX_ENDL;
    mRefs = 0;
    for (int32_t i = 0; i < NUM_LODS; ++i)
    {
        if (mLODRefs[i] > 0)
        {
            VX_WARNS() << " LOD " << i << " refs = " << mLODRefs[i] << VX_ENDL;
            mLODRefs[i] = 0;
            mVolumeLODs[i] = nullptr;
        }
    }
    VX_WARNS() << mVolumeParams << VX_ENDL;
    return false;
}

int32_t VXVolumeLODGroup::getDetailFromTan(float tan_angle)
{
    for (int32_t i = 0; i < NUM_LODS - 1; ++i)
    {
        if (tan_angle <= TAN_THRESHOLDS[i])
        {
            return i;
        }
    }
    return NUM_LODS - 1;
}

int32_t VXVolumeLODGroup::getVolumeDetailFromScale(float scale)
{
    for (int32_t i = 0; i < NUM_LODS - 1; ++i)
    {
        if (scale < DETAIL_SCALES[i + 1])
        {
            return i;
        }
    }
    return NUM_LODS - 1;
}

float VXVolumeLODGroup::getVolumeScaleFromDetail(int32_t detail)
{
    return DETAIL_SCALES[detail < 0 ? 0 : (detail >= NUM_LODS ? NUM_LODS - 1 : detail)];
}

VXVolumeMgr::VXVolumeMgr() = default;

VXVolumeMgr::~VXVolumeMgr()
{
    lockMutex();
    mVolumeLODGroups.clear();
    unlockMutex();
    mDataMutex.reset();
}

void VXVolumeMgr::useMutex()
{
    if (!mDataMutex)
    {
        mDataMutex = std::make_unique<VXMutex>();
    }
}

void VXVolumeMgr::lockMutex() const
{
    if (mDataMutex)
    {
        mDataMutex->lock();
    }
}

void VXVolumeMgr::unlockMutex() const
{
    if (mDataMutex)
    {
        mDataMutex->unlock();
    }
}

VXVolumeLODGroup* VXVolumeMgr::getGroup(const VXVolumeParams& params) const
{
    lockMutex();
    auto found = mVolumeLODGroups.find(&params);
    VXVolumeLODGroup* group = found == mVolumeLODGroups.end() ? nullptr : found->second.get();
    unlockMutex();
    return group;
}

VXVolume* VXVolumeMgr::refVolume(const VXVolumeParams& params, int32_t detail)
{
    VX_LOG_CLASS(VXVolumeMgr);
    if (!validDetail(detail))
    {
        VX_WARNS() << "Refusing volume level of detail " << detail << VX_ENDL;
        return nullptr;
    }
    lockMutex();
    auto found = mVolumeLODGroups.find(&params);
    VXVolumeLODGroup* group = found == mVolumeLODGroups.end() ? createNewGroup(params) : found->second.get();
    unlockMutex();
    return group->refLOD(detail);
}

void VXVolumeMgr::unrefVolume(VXVolume* volume)
{
    VX_LOG_CLASS(VXVolumeMgr);
    if (!volume || volume->isUnique())
    {
        return;
    }
    lockMutex();
    auto found = mVolumeLODGroups.find(&volume->getParams());
    if (found == mVolumeLODGroups.end())
    {
        VX_ERRS() << "Warning! Tried to cleanup unknown volume type! " << volume->getParams() << VX_ENDL;
        unlockMutex();
        return;
    }
    found->second->derefLOD(volume);
    if (found->second->getNumRefs() == 0)
    {
        // The group's destructor releases its levels' volumes, the caller's among them.
        mVolumeLODGroups.erase(found);
    }
    unlockMutex();
}

VXVolumeLODGroup* VXVolumeMgr::createNewGroup(const VXVolumeParams& params)
{
    auto group = std::make_unique<VXVolumeLODGroup>(params);
    VXVolumeLODGroup* raw = group.get();
    lockMutex();
    mVolumeLODGroups.emplace(raw->getVolumeParams(), std::move(group));
    unlockMutex();
    return raw;
}

bool VXVolumeMgr::cleanup()
{
    bool no_refs = true;
    lockMutex();
    for (auto& [params, group] : mVolumeLODGroups)
    {
        if (!group->cleanupRefs())
        {
            no_refs = false;
        }
    }
    mVolumeLODGroups.clear();
    unlockMutex();
    return no_refs;
}

size_t VXVolumeMgr::getGroupCount() const
{
    lockMutex();
    const size_t count = mVolumeLODGroups.size();
    unlockMutex();
    return count;
}
