// Path generation: straight, circular, alternating, bent and flexible sweeps.
#include "vxpath.h"

#include "vxerror.h"
#include "vxquaternion.h"
#include "vxvolumeparams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPathPi = 3.14159265358979323846f;
constexpr float kPathMinDetailFaces = 6.f;
// More points than any legal parameter set asks for; bounds the work for values that bypassed validation.
constexpr int32_t kPathMaxPoints = 4096;

float pathLerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// A count computed in floats; NaN and negative give 0, huge values the bound.
int32_t pathSafeCount(float f)
{
    if (!(f > 0.f))
    {
        return 0;
    }
    return f >= kPathMaxPoints ? kPathMaxPoints : static_cast<int32_t>(f);
}

float pathRadiusScale(int32_t sides)
{
    static const float table[] = {1.f, 1.f, 1.f, 0.5f, 0.707107f, 0.53f, 0.525f, 0.5f};
    return sides >= 0 && sides < 8 ? table[sides] : 0.5f;
}

VXMatrix4a pathRotationAbout(float angle, float ax, float ay, float az)
{
    VXQuaternion q;
    q.setAngleAxis(angle, ax, ay, az);
    return VXMatrix4a(q);
}

int32_t pathCircleSides(const VXPathParams& params, float detail)
{
    const float twistMag = std::fabs(params.getTwistBegin() - params.getTwist());
    return pathSafeCount(std::floor(std::floor(kPathMinDetailFaces * detail + twistMag * 3.5f * (detail - 0.5f)) *
                                params.getRevolutions()));
}

int32_t pathLinePoints(const VXPathParams& params, float detail)
{
    const float twistMag = std::fabs(params.getTwistBegin() - params.getTwist());
    return std::min(pathSafeCount(std::floor(twistMag * 3.5f * (detail - 0.5f))), kPathMaxPoints - 2) + 2;
}
} // namespace

bool VXPath::generate(const VXPathParams& params, float detail, int32_t split, bool sculpted, int32_t sculptSize)
{
    if (!mDirty && !sculpted)
    {
        return false;
    }
    if (!(detail >= 0.f))
    {
        VX_INFOS() << "Generating path with a detail below 0; using 0" << VX_ENDL;
        detail = 0.f;
    }

    mDirty = false;
    mPoints.resize(0);
    mOpen = true;

    switch (params.getCurveType() & 0xF0)
    {
    case VX_PCODE_PATH_CIRCLE:
    {
        const int32_t sides = sculpted ? std::clamp(sculptSize, 1, kPathMaxPoints) : pathCircleSides(params, detail);
        if (sides >= 1)
        {
            generateCircle(params, sides, 0.f, 1.f, 1.f);
        }
        break;
    }
    case VX_PCODE_PATH_CIRCLE_ZIGZAG:
    {
        generateCircle(params, std::max(1, pathSafeCount(std::floor(kPathMinDetailFaces * detail))), 0.f, 1.f, 1.f);
        float toggle = 0.5f;
        for (int32_t i = 0; i < mPoints.size(); ++i)
        {
            mPoints[i].mPosition[0] = toggle;
            toggle = -toggle;
        }
        break;
    }
    case VX_PCODE_PATH_BEND:
    {
        const int32_t np = 5;
        mStep = 1.f / (np - 1);
        mPoints.resize(np);
        const VXVector2& scale = params.getScale();
        for (int32_t i = 0; i < np; ++i)
        {
            const float t = i * mStep;
            const float angle = kPathPi * params.getTwist() * t;
            PathPt& pt = mPoints[i];
            pt.mPosition.set(0.f, pathLerp(0.f, -std::sin(angle) * 0.5f, t), pathLerp(-0.5f, std::cos(angle) * 0.5f, t),
                             0.f);
            pt.mScale.set(pathLerp(1.f, scale.mV[0], t), pathLerp(1.f, scale.mV[1], t), 0.f, 1.f);
            pt.mTexT = t;
            pt.mRotation = pathRotationAbout(angle, 1.f, 0.f, 0.f);
        }
        break;
    }
    default:
    {
        int32_t np = pathLinePoints(params, detail);
        np = std::max(np, std::clamp(split, 0, kPathMaxPoints - 2) + 2);
        mStep = 1.f / (np - 1);
        mPoints.resize(np);
        const VXVector2 beginScale = params.getBeginScale();
        const VXVector2 endScale = params.getEndScale();
        const VXVector2& shear = params.getShear();
        for (int32_t i = 0; i < np; ++i)
        {
            const float t = pathLerp(params.getBegin(), params.getEnd(), i * mStep);
            PathPt& pt = mPoints[i];
            pt.mPosition.set(pathLerp(0.f, shear.mV[0], t), pathLerp(0.f, shear.mV[1], t), t - 0.5f, 0.f);
            pt.mRotation = pathRotationAbout(pathLerp(kPathPi * params.getTwistBegin(), kPathPi * params.getTwist(), t),
                                             0.f, 0.f, 1.f);
            pt.mScale.set(pathLerp(beginScale.mV[0], endScale.mV[0], t), pathLerp(beginScale.mV[1], endScale.mV[1], t),
                          0.f, 1.f);
            pt.mTexT = t;
        }
        break;
    }
    }

    if (params.getTwist() != params.getTwistBegin())
    {
        mOpen = true;
    }
    return true;
}

void VXPath::generateCircle(const VXPathParams& params, int32_t sides, float /*startOffset*/, float endScale,
                            float twistScale)
{
    sides = std::clamp(sides, 1, kPathMaxPoints);
    const float revolutions = params.getRevolutions();
    const float skew = params.getSkew();
    const float skewMag = std::fabs(skew);
    const float holeX = params.getScaleX() * (1.f - skewMag);
    const float holeY = params.getScaleY();

    // A negative taper shrinks the start instead of the end.
    float taperXBegin = 1.f;
    float taperXEnd = 1.f - params.getTaperX();
    float taperYBegin = 1.f;
    float taperYEnd = 1.f - params.getTaperY();
    if (taperXEnd > 1.f)
    {
        taperXBegin = 2.f - taperXEnd;
        taperXEnd = 1.f;
    }
    if (taperYEnd > 1.f)
    {
        taperYBegin = 2.f - taperYEnd;
        taperYEnd = 1.f;
    }

    float radiusStart = pathRadiusScale(sides) * (1.f - holeY);
    float radiusEnd = radiusStart;
    const float radiusOffset = params.getRadiusOffset();
    if (radiusOffset < 0.f)
    {
        radiusStart *= 1.f + radiusOffset;
    }
    else
    {
        radiusEnd *= 1.f - radiusOffset;
    }

    mOpen = (params.getEnd() * endScale - params.getBegin() < 1.f) || skewMag > 0.001f ||
            std::fabs(taperXEnd - taperXBegin) > 0.001f || std::fabs(taperYEnd - taperYBegin) > 0.001f ||
            std::fabs(radiusEnd - radiusStart) > 0.001f;

    const float twistBegin = params.getTwistBegin() * twistScale;
    const float twistEnd = params.getTwist() * twistScale;
    const VXVector2& shear = params.getShear();

    auto appendPoint = [&](float t)
    {
        const float angle = 2.f * kPathPi * revolutions * t;
        const float radius = pathLerp(radiusStart, radiusEnd, t);
        const float s = std::sin(angle) * radius;
        const float c = std::cos(angle) * radius;
        PathPt pt;
        pt.mPosition.set(pathLerp(0.f, shear.mV[0], s) + pathLerp(-skew, skew, t) * 0.5f,
                         c + pathLerp(0.f, shear.mV[1], s), s, 0.f);
        pt.mScale.set(holeX * pathLerp(taperXBegin, taperXEnd, t), holeY * pathLerp(taperYBegin, taperYEnd, t), 0.f,
                      1.f);
        pt.mTexT = t;
        VXQuaternion twist;
        twist.setAngleAxis(pathLerp(twistBegin, twistEnd, t) * 2.f * kPathPi - kPathPi, 0.f, 0.f, 1.f);
        VXQuaternion around;
        around.setAngleAxis(angle, 1.f, 0.f, 0.f);
        pt.mRotation = VXMatrix4a(twist * around);
        mPoints.push_back(pt);
    };

    const float step = 1.f / sides;
    float t = params.getBegin();
    appendPoint(t);

    // Snap to the grid of sides so that a cut does not move the other points.
    t += step;
    t = (t >= 0.f && t < static_cast<float>(kPathMaxPoints))
            ? static_cast<int32_t>(t * sides) / static_cast<float>(sides)
            : t;
    for (int32_t guard = 0; t < params.getEnd() && guard <= kPathMaxPoints; ++guard)
    {
        appendPoint(t);
        t += step;
    }
    appendPoint(params.getEnd());

    mTotal = mPoints.size();
}

int32_t VXPath::getPointCount(const VXPathParams& params, float detail)
{
    if (!(detail >= 0.f))
    {
        detail = 0.f;
    }
    switch (params.getCurveType() & 0xF0)
    {
    case VX_PCODE_PATH_CIRCLE:
        return pathCircleSides(params, detail);
    case VX_PCODE_PATH_CIRCLE_ZIGZAG:
    {
        const int32_t sides = std::max(1, pathSafeCount(std::floor(kPathMinDetailFaces * detail)));
        const float step = 1.f / sides;
        float t = params.getBegin() + step;
        t = (t >= 0.f && t < static_cast<float>(kPathMaxPoints))
                ? static_cast<int32_t>(t * sides) / static_cast<float>(sides)
                : t;
        int32_t count = 2;
        for (int32_t guard = 0; t < params.getEnd() && guard <= kPathMaxPoints; ++guard)
        {
            ++count;
            t += step;
        }
        return count;
    }
    case VX_PCODE_PATH_BEND:
        return 5;
    default:
        return pathLinePoints(params, detail);
    }
}

bool VXDynamicPath::generate(const VXPathParams& /*params*/, float /*detail*/, int32_t /*split*/, bool /*sculpted*/,
                             int32_t /*sculptSize*/)
{
    mOpen = true;
    if (mPoints.size() == 0)
    {
        mPoints.resize(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            PathPt& pt = mPoints[i];
            pt.mPosition.set(0.f, 0.f, 0.f, 0.f);
            pt.mRotation.setIdentity();
            pt.mScale.set(1.f, 1.f, 0.f, 1.f);
            pt.mTexT = 0.f;
        }
    }
    return true;
}
