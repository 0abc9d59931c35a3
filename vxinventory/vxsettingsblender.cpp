// Moves a settings object from initial settings toward final ones, by an explicit factor or over time, and
// signals when it gets there.
#include "vxsettingsblender.h"

#include "vxdate.h"
#include "vxerror.h"

#include <algorithm>
#include <cmath>

VXSettingsBlender::VXSettingsBlender(const VXSettingsBase::ptr_t& target, const VXSettingsBase::ptr_t& initsetting,
                                     const VXSettingsBase::ptr_t& endsetting)
    : mTarget(target), mInitial(initsetting), mFinal(endsetting)
{
    if (mInitial && mTarget)
    {
        mTarget->replaceSettings(mInitial->getSettings());
    }
    if (!mFinal)
    {
        mFinal = mInitial;
    }
}

void VXSettingsBlender::reset(const VXSettingsBase::ptr_t& initsetting, const VXSettingsBase::ptr_t& endsetting,
                              float)
{
    if (!initsetting)
    {
        VX_WARNS("BLENDER") << "Reseting blender with empty initial setting. Expect badness in the future."
                            << VX_ENDL;
    }
    mInitial = initsetting;
    mFinal = endsetting ? endsetting : mInitial;
    if (mInitial && mTarget)
    {
        mTarget->replaceSettings(mInitial->getSettings());
    }
}

void VXSettingsBlender::setBlendFactor(double blendf_in)
{
    float blendf = float(blendf_in);
    if (std::isnan(blendf))
    {
        // A factor of nothing would carry NaN into every blended value.
        blendf = 0.f;
    }
    if (blendf >= 1.f)
    {
        triggerComplete();
    }
    blendf = std::clamp(blendf, 0.f, 1.f);
    if (!mTarget)
    {
        VX_WARNS("SETTINGS") << "No target for settings blender." << VX_ENDL;
        return;
    }
    if (!mInitial || !mFinal)
    {
        // Nothing to blend between: the target stays as it is.
        return;
    }
    mTarget->replaceSettings(mInitial);
    mTarget->blend(mFinal, double(blendf));
}

void VXSettingsBlender::update(double blendf)
{
    setBlendFactor(blendf);
    if (mTarget && (mTarget->isDirty() || mTarget->isReplaced()))
    {
        mTarget->updateSettings();
    }
}

void VXSettingsBlender::triggerComplete()
{
    if (mTarget && mFinal)
    {
        mTarget->replaceSettings(mFinal);
    }
    // A finished callback may drop its owner's pointer to this blender.
    const ptr_t hold = shared_from_this();
    if (mTarget && (mTarget->isDirty() || mTarget->isReplaced()))
    {
        mTarget->updateSettings();
    }
    mOnFinished(hold);
}

VXSettingsBlenderTimeDelta::VXSettingsBlenderTimeDelta(const VXSettingsBase::ptr_t& target,
                                                       const VXSettingsBase::ptr_t& initsetting,
                                                       const VXSettingsBase::ptr_t& endsetting, double seconds)
    : VXSettingsBlender(target, initsetting, endsetting), mBlendSpan(float(seconds)),
      mLastUpdate(VXDate::now().secondsSinceEpoch()), mTimeStart(mLastUpdate)
{
}

void VXSettingsBlenderTimeDelta::reset(const VXSettingsBase::ptr_t& initsetting,
                                       const VXSettingsBase::ptr_t& endsetting, float span)
{
    VXSettingsBlender::reset(initsetting, endsetting, span);
    mBlendSpan = span;
    mTimeStart = mLastUpdate = VXDate::now().secondsSinceEpoch();
    mTimeSpent = 0.0;
    mLastBlendF = -1.0;
}

double VXSettingsBlenderTimeDelta::calculateBlend(float spanpos, float spanlen)
{
    return std::fmod(double(spanpos), double(spanlen)) / double(spanlen);
}

bool VXSettingsBlenderTimeDelta::applyTimeDelta(double timedelta)
{
    mTimeSpent += timedelta;
    // A blend of no length is over at once (its factor would divide by zero).
    if (mTimeSpent > mBlendSpan || !(mBlendSpan > 0.f))
    {
        triggerComplete();
        return false;
    }
    const double blendf = calculateBlend(float(mTimeSpent), mBlendSpan);
    if (std::fabs(mLastBlendF - blendf) < mBlendFMinDelta)
    {
        return false;
    }
    mLastBlendF = blendf;
    update(blendf);
    return true;
}
