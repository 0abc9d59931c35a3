// Moves a settings object from initial settings toward final ones, by an explicit factor or over time, and
// signals when it gets there.
#pragma once

#include "vxsettingsbase.h"

#include <boost/signals2/signal.hpp>

#include <memory>

class VXSettingsBlender : public std::enable_shared_from_this<VXSettingsBlender>
{
public:
    typedef std::shared_ptr<VXSettingsBlender> ptr_t;
    typedef boost::signals2::signal<void(const ptr_t&)> finish_signal_t;
    typedef boost::signals2::connection connection_t;

    VXSettingsBlender(const VXSettingsBase::ptr_t& target, const VXSettingsBase::ptr_t& initsetting,
                      const VXSettingsBase::ptr_t& endsetting);
    virtual ~VXSettingsBlender() = default;

    virtual void reset(const VXSettingsBase::ptr_t& initsetting, const VXSettingsBase::ptr_t& endsetting,
                       float span = 0.f);
    virtual void update(double blendf);
    // False when nothing was applied.
    virtual bool applyTimeDelta(double timedelta) { return false; }
    virtual void setBlendFactor(double blendf);
    virtual void switchTrack(int32_t trackno, float position) {}

    connection_t setOnFinished(const finish_signal_t::slot_type& onfinished) { return mOnFinished.connect(onfinished); }

    const VXSettingsBase::ptr_t& getTarget() const { return mTarget; }
    const VXSettingsBase::ptr_t& getInitial() const { return mInitial; }
    const VXSettingsBase::ptr_t& getFinal() const { return mFinal; }

protected:
    void triggerComplete();

    finish_signal_t mOnFinished;
    VXSettingsBase::ptr_t mTarget;
    VXSettingsBase::ptr_t mInitial;
    VXSettingsBase::ptr_t mFinal;
};

class VXSettingsBlenderTimeDelta : public VXSettingsBlender
{
public:
    VXSettingsBlenderTimeDelta(const VXSettingsBase::ptr_t& target, const VXSettingsBase::ptr_t& initsetting,
                               const VXSettingsBase::ptr_t& endsetting, double seconds);

    void reset(const VXSettingsBase::ptr_t& initsetting, const VXSettingsBase::ptr_t& endsetting,
               float span = 0.f) override;
    bool applyTimeDelta(double timedelta) override;

    static double calculateBlend(float spanpos, float spanlen);

protected:
    float mBlendSpan;
    double mLastUpdate;
    double mTimeSpent = 0.0;
    double mTimeStart;
    // Smaller changes of the factor are not applied.
    double mBlendFMinDelta = 1.1920928955078125e-07;
    double mLastBlendF = -1.0;
};
