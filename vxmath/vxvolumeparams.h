// VXProfileParams, VXPathParams and VXVolumeParams: the shape of a procedural primitive and its validating setters.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "v2math.h"
#include "vxuuid.h"

class VXSD;

// Profile curve byte: the low nibble is the profile kind, the high nibble the hole kind.
constexpr uint8_t VX_PCODE_PROFILE_MASK = 0x0f;
constexpr uint8_t VX_PCODE_HOLE_MASK = 0xf0;

constexpr uint8_t VX_PCODE_PROFILE_CIRCLE = 0;
constexpr uint8_t VX_PCODE_PROFILE_SQUARE = 1;
constexpr uint8_t VX_PCODE_PROFILE_TRIANGLE_A = 2;
constexpr uint8_t VX_PCODE_PROFILE_TRIANGLE_B = 3;
constexpr uint8_t VX_PCODE_PROFILE_TRIANGLE_C = 4;
constexpr uint8_t VX_PCODE_PROFILE_HALF_CIRCLE = 5;

constexpr uint8_t VX_PCODE_HOLE_SAME = 0x00;
constexpr uint8_t VX_PCODE_HOLE_CIRCLE = 0x10;
constexpr uint8_t VX_PCODE_HOLE_SQUARE = 0x20;
constexpr uint8_t VX_PCODE_HOLE_TRIANGLE = 0x30;

// Path curve byte: valid values are 0x10 to 0x8F; generation looks only at the high nibble.
constexpr uint8_t VX_PCODE_PATH_IGNORE = 0x00;
constexpr uint8_t VX_PCODE_PATH_MIN = 0x01;
constexpr uint8_t VX_PCODE_PATH_LINE = 0x10;
constexpr uint8_t VX_PCODE_PATH_CIRCLE = 0x20;
constexpr uint8_t VX_PCODE_PATH_CIRCLE_ZIGZAG = 0x30;
constexpr uint8_t VX_PCODE_PATH_BEND = 0x40;
constexpr uint8_t VX_PCODE_PATH_FLEXIBLE = 0x80;
constexpr uint8_t VX_PCODE_PATH_MAX = 0x08;

// Sculpt type byte: the low three bits are the kind, the two high bits flags.
constexpr uint8_t VX_SCULPT_KIND_MASK = 7;
constexpr uint8_t VX_SCULPT_NONE = 0;
constexpr uint8_t VX_SCULPT_SPHERE = 1;
constexpr uint8_t VX_SCULPT_TORUS = 2;
constexpr uint8_t VX_SCULPT_PLANE = 3;
constexpr uint8_t VX_SCULPT_CYLINDER = 4;
constexpr uint8_t VX_SCULPT_MESH = 5;
constexpr uint8_t VX_SCULPT_INVERT = 0x40;
constexpr uint8_t VX_SCULPT_MIRROR = 0x80;

// Limits shared by the validating setters and the generators.
constexpr float VX_MIN_CUT_DELTA = 0.02f;
constexpr float VX_MIN_HOLLOW = 0.f;
constexpr float VX_MAX_HOLLOW = 0.99f;
constexpr float VX_MAX_HOLLOW_SQUARE = 0.7f;
constexpr float VX_MIN_TWIST = -1.f;
constexpr float VX_MAX_TWIST = 1.f;
constexpr float VX_MIN_SHEAR = -0.5f;
constexpr float VX_MAX_SHEAR = 0.5f;
constexpr float VX_MIN_TAPER = -1.f;
constexpr float VX_MAX_TAPER = 1.f;
constexpr float VX_MIN_REVOLUTIONS = 1.f;
constexpr float VX_MAX_REVOLUTIONS = 4.f;
constexpr float VX_MAX_SKEW = 0.95f;
constexpr float VX_MIN_SCALE = 0.f;
constexpr float VX_MAX_SCALE = 2.f;
constexpr float VX_MIN_HOLE_SCALE = 0.01f;
constexpr float VX_MAX_HOLE_SCALE_X = 1.f;
constexpr float VX_MAX_HOLE_SCALE_Y = 0.5f;

// The cross-section swept along the path: its kind, cut and hole.
class VXProfileParams
{
public:
    VXProfileParams() = default;
    VXProfileParams(uint8_t curve, float begin, float end, float hollow)
        : mCurve(curve), mBegin(begin), mEnd(end), mHollow(hollow)
    {
    }

    // The three setters keep five decimals, truncated toward zero, so that values survive the wire unchanged.
    // A begin of 1 or more becomes 0 and an end of 0 or less becomes 1.
    void setBegin(float begin);
    void setEnd(float end);
    void setHollow(float hollow);
    void setCurveType(uint8_t curve) { mCurve = curve; }

    uint8_t getCurveType() const { return mCurve; }
    float getBegin() const { return mBegin; }
    float getEnd() const { return mEnd; }
    float getHollow() const { return mHollow; }

    bool operator==(const VXProfileParams& other) const;
    bool operator!=(const VXProfileParams& other) const { return !(*this == other); }
    bool operator<(const VXProfileParams& other) const;

    VXSD asVXSD() const;
    bool fromVXSD(const VXSD& sd);

    uint8_t mCurve = VX_PCODE_PROFILE_SQUARE;
    float mBegin = 0.f;
    float mEnd = 1.f;
    float mHollow = 0.f;
};

// The sweep of the profile: cut, scale, shear, twist, taper, radius offset, revolutions and skew.
class VXPathParams
{
public:
    VXPathParams() = default;

    // Stored unchanged: validation happens in VXVolumeParams.
    void setCurveType(uint8_t curve) { mCurve = curve; }
    void setBegin(float begin) { mBegin = begin; }
    void setEnd(float end) { mEnd = end; }
    void setScale(float x, float y) { mScale = VXVector2(x, y); }
    void setScaleX(float x) { mScale.mV[0] = x; }
    void setScaleY(float y) { mScale.mV[1] = y; }
    void setShear(float x, float y) { mShear = VXVector2(x, y); }
    void setShearX(float x) { mShear.mV[0] = x; }
    void setShearY(float y) { mShear.mV[1] = y; }
    void setTwistBegin(float twist) { mTwistBegin = twist; }
    void setTwistEnd(float twist) { mTwist = twist; }
    void setRadiusOffset(float offset) { mRadiusOffset = offset; }
    void setTaper(float x, float y) { mTaper = VXVector2(x, y); }
    void setTaperX(float x) { mTaper.mV[0] = x; }
    void setTaperY(float y) { mTaper.mV[1] = y; }
    void setRevolutions(float revolutions) { mRevolutions = revolutions; }
    void setSkew(float skew) { mSkew = skew; }

    uint8_t getCurveType() const { return mCurve; }
    float getBegin() const { return mBegin; }
    float getEnd() const { return mEnd; }
    const VXVector2& getScale() const { return mScale; }
    float getScaleX() const { return mScale.mV[0]; }
    float getScaleY() const { return mScale.mV[1]; }
    const VXVector2& getShear() const { return mShear; }
    float getShearX() const { return mShear.mV[0]; }
    float getShearY() const { return mShear.mV[1]; }
    float getTwistBegin() const { return mTwistBegin; }
    float getTwistEnd() const { return mTwist; }
    float getTwist() const { return mTwist; }
    float getRadiusOffset() const { return mRadiusOffset; }
    const VXVector2& getTaper() const { return mTaper; }
    float getTaperX() const { return mTaper.mV[0]; }
    float getTaperY() const { return mTaper.mV[1]; }
    float getRevolutions() const { return mRevolutions; }
    float getSkew() const { return mSkew; }

    // Straight paths: a scale above 1 shrinks the start to 2 - scale, below 1 shrinks the end to the scale.
    VXVector2 getBeginScale() const;
    VXVector2 getEndScale() const;

    bool operator==(const VXPathParams& other) const;
    bool operator!=(const VXPathParams& other) const;
    bool operator<(const VXPathParams& other) const;

    VXSD asVXSD() const;
    bool fromVXSD(const VXSD& sd);

    uint8_t mCurve = VX_PCODE_PATH_LINE;
    float mBegin = 0.f;
    float mEnd = 1.f;
    VXVector2 mScale{1.f, 1.f};
    VXVector2 mShear{0.f, 0.f};
    float mTwistBegin = 0.f;
    float mTwist = 0.f;
    float mRadiusOffset = 0.f;
    VXVector2 mTaper{0.f, 0.f};
    float mRevolutions = 1.f;
    float mSkew = 0.f;
};

std::ostream& operator<<(std::ostream& s, const VXPathParams& params);

// The whole shape of a primitive: the key of the shared volume cache and the value sent in object updates.
// Every setter stores a corrected value and returns whether the requested one was acceptable.
class VXVolumeParams
{
public:
    VXVolumeParams() = default;
    VXVolumeParams(const VXProfileParams& profile, const VXPathParams& path, const VXUUID& sculptID = VXUUID(),
                   uint8_t sculptType = VX_SCULPT_NONE)
        : mProfileParams(profile), mPathParams(path), mSculptID(sculptID), mSculptType(sculptType)
    {
    }

    bool setType(uint8_t profile, uint8_t path);
    bool setProfileCut(float begin, float end);
    bool setPathCut(float begin, float end);
    // Limited to 0.7 for a square hole in a round or triangle-B profile; reads the curve byte.
    bool setHollow(float hollow);
    // Reads the path code and the profile kind: circular paths take the scale as a hole size.
    bool setPathScale(float x, float y);
    bool setShear(float x, float y);
    bool setTaperX(float taper);
    bool setTaperY(float taper);
    bool setTwistBegin(float twist);
    bool setTwist(float twist);
    bool setRevolutions(float revolutions);
    // Reads the path code, the profile kind, the scale y and the taper y: set those first.
    bool setRadiusOffset(float offset);
    // Reads the revolutions and the scale x: set those first.
    bool setSkew(float skew);
    bool setSculpt(const VXUUID& sculptID, uint8_t sculptType);

    const VXProfileParams& getProfileParams() const { return mProfileParams; }
    VXProfileParams& getProfileParams() { return mProfileParams; }
    const VXPathParams& getPathParams() const { return mPathParams; }
    VXPathParams& getPathParams() { return mPathParams; }
    const VXUUID& getSculptID() const { return mSculptID; }
    uint8_t getSculptType() const { return mSculptType; }

    float getBeginS() const { return mProfileParams.getBegin(); }
    float getBeginT() const { return mPathParams.getBegin(); }
    float getEndS() const { return mProfileParams.getEnd(); }
    float getEndT() const { return mPathParams.getEnd(); }
    float getHollow() const { return mProfileParams.getHollow(); }
    float getTwist() const { return mPathParams.getTwistEnd(); }
    float getTwistBegin() const { return mPathParams.getTwistBegin(); }
    float getRatioX() const { return mPathParams.getScaleX(); }
    float getRatioY() const { return mPathParams.getScaleY(); }
    float getShearX() const { return mPathParams.getShearX(); }
    float getShearY() const { return mPathParams.getShearY(); }
    float getTaperX() const { return mPathParams.getTaperX(); }
    float getTaperY() const { return mPathParams.getTaperY(); }
    float getRevolutions() const { return mPathParams.getRevolutions(); }
    float getRadiusOffset() const { return mPathParams.getRadiusOffset(); }
    float getSkew() const { return mPathParams.getSkew(); }

    bool isSculpt() const { return (mSculptType & VX_SCULPT_KIND_MASK) != VX_SCULPT_NONE; }
    bool isMeshSculpt() const { return (mSculptType & VX_SCULPT_KIND_MASK) == VX_SCULPT_MESH; }
    // Conservative: false means only that convexity is not established.
    bool isConvex() const;

    bool operator==(const VXVolumeParams& other) const;
    bool operator!=(const VXVolumeParams& other) const { return !(*this == other); }
    // Strict weak order: the key order of the volume cache.
    bool operator<(const VXVolumeParams& other) const;

    VXSD asVXSD() const;
    // No range validation: callers that need it run the wire codec's constraint step.
    bool fromVXSD(const VXSD& sd);

    VXProfileParams mProfileParams;
    VXPathParams mPathParams;
    VXUUID mSculptID;
    uint8_t mSculptType = VX_SCULPT_NONE;
};

std::ostream& operator<<(std::ostream& s, const VXVolumeParams& params);
