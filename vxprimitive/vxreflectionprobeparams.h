// VXReflectionProbeParams: the extra-parameter block of a reflection probe.
#pragma once

#include "vxnetworkdata.h"

class VXReflectionProbeParams : public VXNetworkData
{
public:
    enum : uint8_t
    {
        // Box-shaped probe volume; clear means a sphere.
        PROBE_BOX = 1,
        PROBE_DYNAMIC = 2,
        PROBE_MIRROR = 4
    };
    static constexpr float MAX_AMBIANCE = 100.f;
    static constexpr float MAX_CLIP_DISTANCE = 1024.f;

    VXReflectionProbeParams() : VXNetworkData(PARAMS_REFLECTION_PROBE) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXReflectionProbeParams& other) const
    {
        return operator==(static_cast<const VXNetworkData&>(other));
    }
    void copy(const VXNetworkData& data) override;

    // Clamped to their ranges; a NaN takes the lower bound.
    void setAmbiance(float ambiance);
    void setClipDistance(float distance);
    void setIsBox(bool on) { setFlag(PROBE_BOX, on); }
    void setIsDynamic(bool on) { setFlag(PROBE_DYNAMIC, on); }
    void setIsMirror(bool on) { setFlag(PROBE_MIRROR, on); }
    bool getIsBox() const { return (mFlags & PROBE_BOX) != 0; }
    bool getIsDynamic() const { return (mFlags & PROBE_DYNAMIC) != 0; }
    bool getIsMirror() const { return (mFlags & PROBE_MIRROR) != 0; }

    float mAmbiance = 0.f;
    float mClipDistance = 0.f;
    uint8_t mFlags = 0;

private:
    void setFlag(uint8_t bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
};
