// Outline generation: cut regular polygons, holes, caps and side faces of the profile kinds.
#include "vxprofile.h"

#include "vxerror.h"
#include "vxvolumeparams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kProfilePi = 3.14159265358979323846f;
// Sides of a full circle at detail scale 1.
constexpr float kProfileMinDetailFaces = 6.f;
// More sides than any legal parameter set asks for; bounds the work for values that bypassed validation.
constexpr int32_t kProfileMaxSides = 1024;

// Radius scale per total number of sides, so that small polygons roughly fill the unit box.
float profileRadiusScale(int32_t totalSides)
{
    static const float table[] = {1.f, 1.f, 1.f, 0.5f, 0.707107f, 0.53f, 0.525f, 0.5f};
    return totalSides >= 0 && totalSides < 8 ? table[totalSides] : 0.5f;
}

int32_t profileClampSides(float sides)
{
    if (!(sides >= 1.f))
    {
        return 1; // also NaN
    }
    return sides >= kProfileMaxSides ? kProfileMaxSides : static_cast<int32_t>(sides);
}

VXVector4a profilePolygonPoint(float t, float angle, float scale)
{
    return VXVector4a(std::cos(angle) * scale, std::sin(angle) * scale, t, 0.f);
}

// The grid of a square hole must line up with the corners of the outline.
bool profileSquareHole(const VXProfileParams& params)
{
    return (params.getCurveType() & VX_PCODE_HOLE_MASK) == VX_PCODE_HOLE_SQUARE;
}

float profileSanitizeDetail(float detail)
{
    return detail >= 0.f ? detail : 0.f; // NaN too
}

// The first outer side to append (floor(begin * sides)), kept inside 0 ... sides for unvalidated values.
int32_t profileSideStart(float begin, int32_t sides)
{
    const float f = std::floor(begin * sides);
    return f >= sides ? sides : (f > 0.f ? static_cast<int32_t>(f) : 0);
}

// One past the last outer side to append (floor(end * sides + 0.999)), bounded by the sides there are.
int32_t profileSideLimit(float end, int32_t sides)
{
    const float f = std::floor(end * sides + 0.999f);
    return f >= sides ? sides : (f > 0.f ? static_cast<int32_t>(f) : 0);
}
} // namespace

void VXProfile::generatePolygon(const VXProfileParams& params, int32_t sides, float offset, float angleScale,
                                int32_t split)
{
    sides = std::clamp(sides, 1, kProfileMaxSides);
    const float begin = params.getBegin();
    const float end = params.getEnd();

    const float scale = profileRadiusScale(static_cast<int32_t>(std::floor(sides / angleScale + 0.5f)));
    const float tStep = 1.f / sides;
    const float angleStep = 2.f * kProfilePi * tStep * angleScale;

    const float tFirst = std::floor(begin * sides) / sides;
    float t = tFirst;
    float angle = 2.f * kProfilePi * (t * angleScale + offset);
    VXVector4a p1 = profilePolygonPoint(t, angle, scale);
    t += tStep;
    angle += angleStep;

    auto appendSplit = [&](const VXVector4a& to)
    {
        if (mPoints.size() == 0)
        {
            return;
        }
        const VXVector4a from = mPoints[mPoints.size() - 1];
        for (int32_t i = 1; i <= split; ++i)
        {
            mPoints.push_back(from + (to - from) * (static_cast<float>(i) / (split + 1)));
        }
    };

    // The point exactly at the start of the cut, unless the cut starts (almost) on a corner.
    float fraction = (begin - tFirst) * sides;
    if (fraction < 0.9999f)
    {
        mPoints.push_back(VXVector4a::lerp(p1, profilePolygonPoint(t, angle, scale), fraction));
    }

    // A legal cut needs at most sides + 1 steps; the guard keeps unvalidated values from looping on.
    for (int32_t guard = 0; t < end && guard <= sides + 1; ++guard)
    {
        p1 = profilePolygonPoint(t, angle, scale);
        appendSplit(p1);
        mPoints.push_back(p1);
        t += tStep;
        angle += angleStep;
    }

    fraction = (end - (t - tStep)) * sides;
    if (fraction > 0.0001f)
    {
        const VXVector4a endPoint = VXVector4a::lerp(p1, profilePolygonPoint(t, angle, scale), fraction);
        appendSplit(endPoint);
        mPoints.push_back(endPoint);
    }

    if ((end - begin) * angleScale < 0.99f)
    {
        mConcave = (end - begin) * angleScale > 0.5f;
        mOpen = true;
        if (params.getHollow() <= 0.f)
        {
            mPoints.push_back(VXVector4a(0.f, 0.f, 0.f, 0.f));
        }
    }
    else
    {
        mOpen = false;
        mConcave = false;
    }
    mTotal = mPoints.size();
}

VXProfile::Face* VXProfile::appendCap(uint16_t faceID)
{
    Face face;
    face.mIndex = 0;
    face.mCount = mTotal;
    face.mScaleU = 1.f;
    face.mCap = true;
    face.mFlat = false;
    face.mFaceID = faceID;
    mFaces.push_back(face);
    return &mFaces.back();
}

VXProfile::Face* VXProfile::appendFace(int32_t index, int32_t count, float scaleU, uint16_t faceID, bool flat)
{
    Face face;
    face.mIndex = index;
    face.mCount = count;
    face.mScaleU = scaleU;
    face.mCap = false;
    face.mFlat = flat;
    face.mFaceID = faceID;
    mFaces.push_back(face);
    return &mFaces.back();
}

VXProfile::Face* VXProfile::appendHole(const VXProfileParams& params, bool flat, float sides, float offset,
                                       float boxHollow, float angleScale, int32_t split)
{
    mTotalOut = mTotal;
    generatePolygon(params, profileClampSides(std::floor(sides)), offset, angleScale, split);
    const int32_t holeCount = mTotal - mTotalOut;

    // The hole runs the other way round; the copy goes through scratch storage kept per thread.
    static thread_local VXAlignedArray<VXVector4a, 64> scratch;
    scratch.resize(holeCount);
    const VXVector4a hollowScale = VXVector4a::broadcast(boxHollow);
    for (int32_t i = 0; i < holeCount; ++i)
    {
        scratch[i] = mPoints[mTotalOut + i] * hollowScale;
    }
    for (int32_t i = 0; i < holeCount; ++i)
    {
        mPoints[mTotalOut + i] = scratch[holeCount - 1 - i];
    }

    for (Face& face : mFaces)
    {
        if (face.mCap)
        {
            face.mCount *= 2;
        }
    }
    return appendFace(mTotalOut, holeCount, 0.f, VX_FACE_INNER_SIDE, flat);
}

bool VXProfile::generate(const VXProfileParams& params, bool pathOpen, float detail, int32_t split, bool sculpted,
                         int32_t sculptSize)
{
    if (!mDirty && !sculpted)
    {
        return false;
    }
    mDirty = false;

    if (!(detail >= 0.f))
    {
        VX_INFOS() << "Generating profile with LOD < MIN_LOD.  CLAMPING" << VX_ENDL;
        detail = 0.f;
    }
    split = std::clamp(split, 0, kProfileMaxSides);

    mPoints.resize(0);
    mFaces.clear();
    mOpen = false;
    mConcave = false;
    mTotalOut = 0;
    mTotal = 0;

    const float begin = params.getBegin();
    const float end = params.getEnd();
    const float hollow = params.getHollow();

    if (!(begin <= end - 0.01f))
    {
        VX_WARNS() << "VXProfile::generate() assertion failed (begin >= end)" << VX_ENDL;
        return false;
    }

    const uint8_t holeType = params.getCurveType() & VX_PCODE_HOLE_MASK;
    int32_t faceNum = 0;

    switch (params.getCurveType() & VX_PCODE_PROFILE_MASK)
    {
    case VX_PCODE_PROFILE_SQUARE:
    {
        generatePolygon(params, 4, -0.375f, 1.f, split);
        if (pathOpen)
        {
            appendCap(VX_FACE_TOP_CAP);
        }
        const int32_t last = profileSideLimit(end, 4);
        for (int32_t i = profileSideStart(begin, 4); i < last; ++i)
        {
            appendFace((faceNum++) * (split + 1), split + 2, 1.f, static_cast<uint16_t>(VX_FACE_OUTER_SIDE_0 << i),
                       true);
        }
        // The outline parameter runs 0 to 4 round the square.
        const VXVector4a zScale(1.f, 1.f, 4.f, 1.f);
        for (int32_t i = 0; i < mPoints.size(); ++i)
        {
            mPoints[i] *= zScale;
        }
        if (hollow != 0.f)
        {
            switch (holeType)
            {
            case VX_PCODE_HOLE_CIRCLE:
                appendHole(params, false, kProfileMinDetailFaces * detail, -0.375f, hollow, 1.f, 0);
                break;
            case VX_PCODE_HOLE_TRIANGLE:
                appendHole(params, true, 3, -0.375f, hollow, 1.f, split);
                break;
            default:
                appendHole(params, true, 4, -0.375f, hollow, 1.f, split);
                break;
            }
        }
        if (pathOpen)
        {
            mFaces[0].mCount = mTotal;
        }
        break;
    }
    case VX_PCODE_PROFILE_TRIANGLE_A:
    case VX_PCODE_PROFILE_TRIANGLE_B:
    case VX_PCODE_PROFILE_TRIANGLE_C:
    {
        generatePolygon(params, 3, 0.f, 1.f, split);
        const VXVector4a zScale(1.f, 1.f, 3.f, 1.f);
        for (int32_t i = 0; i < mPoints.size(); ++i)
        {
            mPoints[i] *= zScale;
        }
        if (pathOpen)
        {
            appendCap(VX_FACE_TOP_CAP);
        }
        const int32_t last = profileSideLimit(end, 3);
        for (int32_t i = profileSideStart(begin, 3); i < last; ++i)
        {
            appendFace((faceNum++) * (split + 1), split + 2, 1.f, static_cast<uint16_t>(VX_FACE_OUTER_SIDE_0 << i),
                       true);
        }
        if (hollow != 0.f)
        {
            // A swept triangle does not fill its bounding box, so the same hollow would cut through it.
            const float triangleHollow = hollow / 2.f;
            switch (holeType)
            {
            case VX_PCODE_HOLE_CIRCLE:
                appendHole(params, false, kProfileMinDetailFaces * detail, 0.f, triangleHollow, 1.f, 0);
                break;
            case VX_PCODE_HOLE_SQUARE:
                appendHole(params, true, 4, 0.f, triangleHollow, 1.f, split);
                break;
            default:
                appendHole(params, true, 3, 0.f, triangleHollow, 1.f, split);
                break;
            }
        }
        break;
    }
    case VX_PCODE_PROFILE_CIRCLE:
    {
        float circleDetail = kProfileMinDetailFaces * detail;
        if (hollow != 0.f && profileSquareHole(params))
        {
            circleDetail = std::ceil(circleDetail / 4.f) * 4.f;
        }
        const int32_t sides = sculpted ? sculptSize : profileClampSides(circleDetail);
        generatePolygon(params, sides, 0.f, 1.f, 0);
        if (pathOpen)
        {
            appendCap(VX_FACE_TOP_CAP);
        }
        appendFace(0, (mOpen && hollow == 0.f) ? mTotal - 1 : mTotal, 0.f, VX_FACE_OUTER_SIDE_0, false);
        if (hollow != 0.f)
        {
            switch (holeType)
            {
            case VX_PCODE_HOLE_SQUARE:
                appendHole(params, true, 4, 0.f, hollow, 1.f, split);
                break;
            case VX_PCODE_HOLE_TRIANGLE:
                appendHole(params, true, 3, 0.f, hollow, 1.f, split);
                break;
            default:
                appendHole(params, false, circleDetail, 0.f, hollow, 1.f, 0);
                break;
            }
        }
        break;
    }
    case VX_PCODE_PROFILE_HALF_CIRCLE:
    {
        float circleDetail = kProfileMinDetailFaces * detail * 0.5f;
        if (hollow != 0.f && profileSquareHole(params))
        {
            circleDetail = std::ceil(circleDetail / 2.f) * 2.f;
        }
        generatePolygon(params, profileClampSides(std::floor(circleDetail)), 0.5f, 0.5f, 0);
        if (pathOpen)
        {
            appendCap(VX_FACE_TOP_CAP);
        }
        appendFace(0, (mOpen && hollow == 0.f) ? mTotal - 1 : mTotal, 0.f, VX_FACE_OUTER_SIDE_0, false);
        if (hollow != 0.f)
        {
            switch (holeType)
            {
            case VX_PCODE_HOLE_SQUARE:
                appendHole(params, true, 2, 0.5f, hollow, 0.5f, split);
                break;
            case VX_PCODE_HOLE_TRIANGLE:
                appendHole(params, true, 3, 0.5f, hollow, 0.5f, split);
                break;
            default:
                appendHole(params, false, circleDetail, 0.5f, hollow, 0.5f, 0);
                break;
            }
        }
        // A sphere's outline is open at the half-circle step; an uncut solid one closes on its first point.
        if (end - begin < 1.f)
        {
            mOpen = true;
        }
        else if (hollow == 0.f)
        {
            mOpen = false;
            mPoints.push_back(mPoints[0]);
            ++mTotal;
        }
        break;
    }
    default:
        // Only parameters that bypassed validation get here: an object with such a shape is drawn empty.
        VX_WARNS() << "Unknown profile: getCurveType()=" << static_cast<int>(params.getCurveType()) << VX_ENDL;
        mPoints.resize(0);
        mFaces.clear();
        mTotal = 0;
        mOpen = false;
        return false;
    }

    if (pathOpen)
    {
        appendCap(VX_FACE_BOTTOM_CAP);
    }
    if (mOpen)
    {
        appendFace(mTotal - 1, 2, 0.5f, VX_FACE_PROFILE_BEGIN, true);
        appendFace(hollow != 0.f ? mTotalOut - 1 : mTotal - 2, 2, 0.5f, VX_FACE_PROFILE_END, true);
    }
    return true;
}

int32_t VXProfile::getPolygonPointCount(const VXProfileParams& params, int32_t sides, float /*offset*/,
                                        float angleScale, int32_t /*split*/)
{
    sides = std::clamp(sides, 1, kProfileMaxSides);
    const float begin = params.getBegin();
    const float end = params.getEnd();
    const float tStep = 1.f / sides;
    const float tFirst = std::floor(begin * sides) / sides;
    float t = tFirst + tStep;

    int32_t count = 0;
    if ((begin - tFirst) * sides < 0.9999f)
    {
        ++count;
    }
    for (int32_t guard = 0; t < end && guard <= sides + 1; ++guard)
    {
        ++count;
        t += tStep;
    }
    if ((end - (t - tStep)) * sides > 0.0001f)
    {
        ++count;
    }
    if ((end - begin) * angleScale < 0.99f && params.getHollow() <= 0.f)
    {
        ++count;
    }
    return count;
}

int32_t VXProfile::getPointCount(const VXProfileParams& params, bool /*pathOpen*/, float detail, int32_t split,
                                 bool sculpted, int32_t sculptSize)
{
    detail = profileSanitizeDetail(detail);
    const float hollow = params.getHollow();
    int32_t count = 0;
    switch (params.getCurveType() & VX_PCODE_PROFILE_MASK)
    {
    case VX_PCODE_PROFILE_SQUARE:
        count = getPolygonPointCount(params, 4, -0.375f, 1.f, split);
        if (hollow != 0.f)
        {
            count *= 2;
        }
        break;
    case VX_PCODE_PROFILE_TRIANGLE_A:
    case VX_PCODE_PROFILE_TRIANGLE_B:
    case VX_PCODE_PROFILE_TRIANGLE_C:
        count = getPolygonPointCount(params, 3, 0.f, 1.f, split);
        if (hollow != 0.f)
        {
            count *= 2;
        }
        break;
    case VX_PCODE_PROFILE_CIRCLE:
    {
        float circleDetail = kProfileMinDetailFaces * detail;
        if (hollow != 0.f && profileSquareHole(params))
        {
            circleDetail = std::ceil(circleDetail / 4.f) * 4.f;
        }
        const int32_t sides = sculpted ? sculptSize : profileClampSides(circleDetail);
        count = getPolygonPointCount(params, sides, 0.f, 1.f, 0);
        if (hollow != 0.f)
        {
            count *= 2;
        }
        break;
    }
    case VX_PCODE_PROFILE_HALF_CIRCLE:
    {
        float circleDetail = kProfileMinDetailFaces * detail * 0.5f;
        if (hollow != 0.f && profileSquareHole(params))
        {
            circleDetail = std::ceil(circleDetail / 2.f) * 2.f;
        }
        count = getPolygonPointCount(params, profileClampSides(std::floor(circleDetail)), 0.5f, 0.5f, 0);
        if (hollow != 0.f)
        {
            count *= 2;
        }
        else if (params.getEnd() - params.getBegin() >= 1.f)
        {
            ++count;
        }
        break;
    }
    default:
        break;
    }
    return count;
}
