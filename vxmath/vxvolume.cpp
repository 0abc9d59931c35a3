// Volume record, generation of the point grid and faces, triangle estimates and sculpted shapes.
#include "vxvolume.h"

#include "vxerror.h"
#include "vxpath.h"
#include "vxprofile.h"

#include <algorithm>
#include <cmath>

std::atomic<int32_t> VXVolume::sMeshPointCount{0};

namespace
{
constexpr float kSculptPi = 3.14159265358979323846f;
constexpr float kSculptMinArea = 0.002f;
constexpr float kSculptMaxArea = 384.f;
// The lowest level of detail is not area-tested, so that old content keeps its shape.
constexpr float kSculptMinAreaDetail = 1.f;
} // namespace

VXVolume::VXVolume(const VXVolumeParams& params, float detail, bool generateSingleFace, bool isUnique)
    : mUnique(isUnique), mDetail(detail), mParams(params), mSingleFace(generateSingleFace)
{
    if (mParams.getPathParams().getCurveType() == VX_PCODE_PATH_FLEXIBLE)
    {
        mPath = std::make_unique<VXDynamicPath>();
    }
    else
    {
        mPath = std::make_unique<VXPath>();
    }
    mProfile = std::make_unique<VXProfile>();

    generate();

    const uint8_t sculptType = mParams.getSculptType();
    if ((mParams.getSculptID().isNull() && sculptType == VX_SCULPT_NONE) || sculptType == VX_SCULPT_MESH)
    {
        createVolumeFaces();
    }
}

VXVolume::~VXVolume()
{
    sMeshPointCount.fetch_sub(mMesh.size(), std::memory_order_relaxed);
    mPath.reset();
    mProfile.reset();
    mVolumeFaces.clear();
    vxalign::release(mHullPoints);
    mHullPoints = nullptr;
    vxalign::release(mHullIndices);
    mHullIndices = nullptr;
}

void VXVolume::setMeshLoaded(bool loaded)
{
    mMeshLoaded = loaded;
    if (loaded)
    {
        mMeshMissing = false;
    }
}

void VXVolume::setMeshMissing(bool missing)
{
    if (!mMeshLoaded)
    {
        mMeshMissing = missing;
    }
}

void VXVolume::resizeMesh(int32_t n)
{
    sMeshPointCount.fetch_sub(mMesh.size(), std::memory_order_relaxed);
    mMesh.resize(n);
    sMeshPointCount.fetch_add(mMesh.size(), std::memory_order_relaxed);
}

bool VXVolume::generate()
{
    const VXPathParams& pathParams = mParams.getPathParams();
    const VXProfileParams& profileParams = mParams.getProfileParams();
    const uint8_t pathType = pathParams.getCurveType();
    const uint8_t profileType = profileParams.getCurveType();

    // Extra points on straight profile edges keep lighting and texture interpolation even on triangles
    // stretched by twist; a scaled straight path of flat-sided profiles does not need them.
    int32_t split = mDetail >= 0.f && mDetail < 1000.f ? static_cast<int32_t>(mDetail * 0.66f) : 0;
    if (pathType == VX_PCODE_PATH_LINE && (pathParams.getScaleX() != 1.f || pathParams.getScaleY() != 1.f) &&
        (profileType == VX_PCODE_PROFILE_SQUARE || profileType == VX_PCODE_PROFILE_TRIANGLE_A ||
         profileType == VX_PCODE_PROFILE_TRIANGLE_B || profileType == VX_PCODE_PROFILE_TRIANGLE_C))
    {
        split = 0;
    }

    mLodBias = VXVector3(0.5f, 0.5f, 0.5f);
    if ((mParams.getSculptType() & VX_SCULPT_KIND_MASK) != VX_SCULPT_MESH)
    {
        if (pathType == VX_PCODE_PATH_LINE && profileType == VX_PCODE_PROFILE_CIRCLE)
        {
            // Cylinders do not change along their axis.
            mLodBias = VXVector3(0.6f, 0.6f, 0.f);
        }
        else if (pathType == VX_PCODE_PATH_CIRCLE)
        {
            mLodBias = VXVector3(0.6f, 0.6f, 0.6f);
        }
    }

    const bool pathRegenerated = mPath->generate(pathParams, mDetail, split);
    const bool profileRegenerated = mProfile->generate(profileParams, mPath->isOpen(), mDetail, split);
    if (!pathRegenerated && !profileRegenerated)
    {
        return false;
    }

    const int32_t pathCount = mPath->mPoints.size();
    const int32_t profileCount = mProfile->mPoints.size();
    resizeMesh(pathCount * profileCount);

    VXVector4a* dst = mMesh.data();
    const VXVector4a* profile = mProfile->mPoints.data();
    for (int32_t s = 0; s < pathCount; ++s)
    {
        const VXPath::PathPt& pt = mPath->mPoints[s];
        // Scale first, then rotate (row vectors); the zero z scale drops the outline parameter kept in z.
        const VXVector4a row0 = pt.mRotation.mRow[0] * pt.mScale.splatX();
        const VXVector4a row1 = pt.mRotation.mRow[1] * pt.mScale.splatY();
        const VXVector4a row2 = pt.mRotation.mRow[2] * pt.mScale.splatZ();
        VXVector4a offset = pt.mPosition;
        if (!offset.isFinite3())
        {
            offset.clear();
        }
        for (int32_t t = 0; t < profileCount; ++t)
        {
            const VXVector4a& p = profile[t];
            *dst++ = p.splatX() * row0 + p.splatY() * row1 + p.splatZ() * row2 + offset;
        }
    }

    for (const VXProfile::Face& face : mProfile->mFaces)
    {
        mFaceMask |= face.mFaceID;
    }
    return true;
}

void VXVolume::createVolumeFaces()
{
    // Faces of a single-face volume, and of a loaded mesh, do not come from the profile.
    if (mSingleFace || mMeshLoaded)
    {
        return;
    }

    const int32_t faceCount = getFaceCount();
    bool partialBuild = true;
    if (static_cast<size_t>(faceCount) != mVolumeFaces.size())
    {
        partialBuild = false;
        mVolumeFaces.resize(faceCount);
    }

    const bool hollow = mParams.getProfileParams().getHollow() > 0.f;
    for (int32_t i = 0; i < faceCount; ++i)
    {
        VXVolumeFace& vf = mVolumeFaces[i];
        const VXProfile::Face& face = mProfile->mFaces[i];
        vf.mFaceIndex = i;
        vf.mFirstS = face.mIndex;
        vf.mCountS = face.mCount;
        if (vf.mCountS < 0)
        {
            VX_ERRS() << "Volume face corruption detected." << VX_ENDL;
        }
        vf.mFirstT = 0;
        vf.mCountT = mPath->mPoints.size();

        uint32_t flags = 0;
        if (hollow)
        {
            flags |= VXVolumeFace::FACE_HOLLOW;
        }
        if (mProfile->isOpen())
        {
            flags |= VXVolumeFace::FACE_OPEN;
        }
        if (face.mCap)
        {
            flags |= VXVolumeFace::FACE_CAP;
            flags |= face.mFaceID == VX_FACE_TOP_CAP ? VXVolumeFace::FACE_TOP : VXVolumeFace::FACE_BOTTOM;
        }
        else if (face.mFaceID & (VX_FACE_PROFILE_BEGIN | VX_FACE_PROFILE_END))
        {
            flags |= VXVolumeFace::FACE_FLAT | VXVolumeFace::FACE_END;
        }
        else
        {
            flags |= VXVolumeFace::FACE_SIDE;
            if (face.mFlat)
            {
                flags |= VXVolumeFace::FACE_FLAT;
            }
            if (face.mFaceID & VX_FACE_INNER_SIDE)
            {
                flags |= VXVolumeFace::FACE_INNER;
                // Flat inner faces do not share their vertices between segments.
                if (face.mFlat && vf.mCountS > 2)
                {
                    if (vf.mCountS > INT32_MAX / 2)
                    {
                        VX_ERRS() << "Volume face corruption detected." << VX_ENDL;
                    }
                    vf.mCountS *= 2;
                }
            }
            else
            {
                flags |= VXVolumeFace::FACE_OUTER;
            }
        }
        vf.mTypeFlags = flags;
    }

    for (VXVolumeFace& vf : mVolumeFaces)
    {
        vf.create(this, partialBuild);
    }
}

void VXVolume::regenerate()
{
    generate();
    createVolumeFaces();
}

void VXVolume::setPathLength(int32_t n)
{
    mPath->resizePoints(n);
    mVolumeFaces.clear();
    mPath->setDirty();
    mProfile->setDirty();
}

void VXVolume::getLODTriangleCounts(const VXVolumeParams& params, int32_t* counts)
{
    const VXProfileParams& profile = params.getProfileParams();
    if (mTriangleCountCache && mTriangleCountCache->mPathParams == params.getPathParams() &&
        mTriangleCountCache->mProfileParams.getCurveType() == profile.getCurveType() &&
        mTriangleCountCache->mProfileParams.getBegin() == profile.getBegin() &&
        mTriangleCountCache->mProfileParams.getEnd() == profile.getEnd() &&
        mTriangleCountCache->mProfileParams.getHollow() == profile.getHollow())
    {
        std::copy(mTriangleCountCache->mTriangles, mTriangleCountCache->mTriangles + 4, counts);
        return;
    }

    if (!mTriangleCountCache)
    {
        mTriangleCountCache = std::make_unique<TriangleCountCache>();
    }
    mTriangleCountCache->mPathParams = params.getPathParams();
    mTriangleCountCache->mProfileParams = profile;
    for (int i = 0; i < 4; ++i)
    {
        const int32_t pathPoints = VXPath::getPointCount(params.getPathParams(), sDetailScales[i]);
        const int32_t profilePoints = VXProfile::getPointCount(profile, false, sDetailScales[i]);
        const int32_t count = 2 * profilePoints + 2 * (profilePoints - 1) * (pathPoints - 1);
        counts[i] = count;
        mTriangleCountCache->mTriangles[i] = count;
    }
}

int32_t VXVolume::getFaceCount() const
{
    return mMeshLoaded ? static_cast<int32_t>(mVolumeFaces.size()) : mProfile->getNumFaces();
}

int32_t VXVolume::getTriangleCount(int32_t* vertexCount) const
{
    int32_t triangles = 0;
    int32_t vertices = 0;
    for (const VXVolumeFace& face : mVolumeFaces)
    {
        triangles += face.mNumIndices / 3;
        vertices += face.mNumVertices;
    }
    if (vertexCount)
    {
        *vertexCount = vertices;
    }
    return triangles;
}

void VXVolume::copyVolumeFaces(const VXVolume* other)
{
    if (other && other != this)
    {
        mVolumeFaces = other->mVolumeFaces;
    }
    mSculptLevel = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Sculpted shapes

namespace
{
int32_t sculptSidesForDetail(float detail)
{
    if (detail <= 1.f)
    {
        return 6;
    }
    if (detail <= 2.f)
    {
        return 8;
    }
    if (detail <= 3.f)
    {
        return 16;
    }
    return 32;
}

// Grid size from the detail and the image, keeping the image's aspect ratio.
void sculptGridResolution(uint16_t width, uint16_t height, float detail, int32_t& s, int32_t& t)
{
    const int32_t sides = sculptSidesForDetail(detail);
    const int32_t maxFromDetail = sides * sides;
    // 64-bit: two 16-bit sizes overflow a signed 32-bit product.
    const int64_t maxFromImage = int64_t(width) * int64_t(height) / 4;
    const int32_t vertices = maxFromImage > 0 ? int32_t(std::min<int64_t>(maxFromImage, maxFromDetail)) : maxFromDetail;
    const float ratio = (width != 0 && height != 0) ? float(width) / float(height) : 1.f;
    s = std::max(static_cast<int32_t>(std::sqrt(float(vertices) / ratio)), 4);
    t = std::max(vertices / s, 4);
    s = vertices / t;
}
} // namespace

void VXVolume::sculpt(uint16_t width, uint16_t height, int8_t components, const uint8_t* data, int32_t sculptLevel,
                      bool visiblePlaceholder)
{
    const uint8_t sculptType = mParams.getSculptType();
    bool unusable = false;
    if (width == 0 || height == 0 || components < 3 || data == nullptr)
    {
        sculptLevel = -1;
        unusable = true;
    }

    int32_t requestedS = 0;
    int32_t requestedT = 0;
    sculptGridResolution(width, height, mDetail, requestedS, requestedT);

    mPath->generate(mParams.getPathParams(), mDetail, 0, true, requestedS);
    mProfile->generate(mParams.getProfileParams(), mPath->isOpen(), mDetail, 0, true, requestedT);

    const int32_t sizeS = mPath->mPoints.size();
    const int32_t sizeT = mProfile->mPoints.size();
    if (sizeS == 0 || sizeT == 0)
    {
        VX_WARNS() << "sculpt bad mesh size " << sizeS << " " << sizeT << VX_ENDL;
    }
    resizeMesh(sizeS * sizeT);

    if (!unusable)
    {
        sculptGenerateMapVertices(width, height, components, data, sculptType);
        if (mDetail > kSculptMinAreaDetail)
        {
            const float area = sculptGetSurfaceArea();
            mSurfaceArea = area;
            if (!(area >= kSculptMinArea && area <= kSculptMaxArea))
            {
                unusable = true;
                visiblePlaceholder = true;
            }
        }
    }

    if (unusable)
    {
        if (visiblePlaceholder)
        {
            sculptGeneratePlaceholder();
        }
        else
        {
            sculptGenerateEmpty();
        }
    }

    for (const VXProfile::Face& face : mProfile->mFaces)
    {
        mFaceMask |= face.mFaceID;
    }
    mSculptLevel = sculptLevel;

    mVolumeFaces.clear();
    createVolumeFaces();
}

void VXVolume::sculptGenerateMapVertices(uint16_t width, uint16_t height, int8_t components, const uint8_t* data,
                                         uint8_t sculptType)
{
    const int32_t sizeS = mPath->mPoints.size();
    const int32_t sizeT = mProfile->mPoints.size();
    const uint8_t stitching = sculptType & VX_SCULPT_KIND_MASK;
    const bool mirror = (sculptType & VX_SCULPT_MIRROR) != 0;
    const bool reverse = ((sculptType & VX_SCULPT_INVERT) != 0) != mirror;
    const bool sphere = stitching == VX_SCULPT_SPHERE;
    const bool torus = stitching == VX_SCULPT_TORUS;
    const bool cylinder = stitching == VX_SCULPT_CYLINDER;
    const float lastS = float(std::max(sizeS - 1, 1));
    const float lastT = float(std::max(sizeT - 1, 1));
    const float toUnit = 1.f / 255.f;

    VXVector4a* dst = mMesh.data();
    for (int32_t s = 0; s < sizeS; ++s)
    {
        for (int32_t t = 0; t < sizeT; ++t)
        {
            const int32_t tt = reverse ? sizeT - t - 1 : t;
            uint32_t x = static_cast<uint32_t>(float(tt) / lastT * float(width));
            uint32_t y = static_cast<uint32_t>(float(s) / lastS * float(height));

            if (y == 0 && sphere)
            {
                x = width / 2; // the pole is one pixel
            }
            if (y >= height)
            {
                y = torus ? 0 : height - 1;
                if (sphere)
                {
                    x = width / 2;
                }
            }
            if (x >= width)
            {
                x = (sphere || torus || cylinder) ? 0 : width - 1;
            }

            const size_t index = (size_t(x) + size_t(y) * width) * size_t(components);
            VXVector4a pt(data[index] * toUnit - 0.5f, data[index + 1] * toUnit - 0.5f, data[index + 2] * toUnit - 0.5f,
                          0.f);
            if (mirror)
            {
                pt.x = -pt.x;
            }
            dst[s * sizeT + t] = pt;
        }
    }
}

void VXVolume::sculptGeneratePlaceholder()
{
    const int32_t sizeS = mPath->mPoints.size();
    const int32_t sizeT = mProfile->mPoints.size();
    const float lastS = float(std::max(sizeS - 1, 1));
    const float lastT = float(std::max(sizeT - 1, 1));
    const float radius = 0.3f;
    VXVector4a* dst = mMesh.data();
    for (int32_t s = 0; s < sizeS; ++s)
    {
        const float u = float(s) / lastS;
        for (int32_t t = 0; t < sizeT; ++t)
        {
            const float v = float(t) / lastT;
            dst[s * sizeT + t].set(std::sin(kSculptPi * v) * std::cos(2.f * kSculptPi * u) * radius,
                                   std::sin(kSculptPi * v) * std::sin(2.f * kSculptPi * u) * radius,
                                   std::cos(kSculptPi * v) * radius, 0.f);
        }
    }
}

void VXVolume::sculptGenerateEmpty()
{
    VXVector4a* dst = mMesh.data();
    for (int32_t i = 0; i < mMesh.size(); ++i)
    {
        dst[i].clear();
    }
}

float VXVolume::sculptGetSurfaceArea() const
{
    const int32_t sizeS = mPath->mPoints.size();
    const int32_t sizeT = mProfile->mPoints.size();
    if (mMesh.size() < sizeS * sizeT)
    {
        return 0.f;
    }
    const VXVector4a* grid = mMesh.data();
    float area = 0.f;
    for (int32_t s = 0; s + 1 < sizeS; ++s)
    {
        for (int32_t t = 0; t + 1 < sizeT; ++t)
        {
            const VXVector4a& p1 = grid[s * sizeT + t];
            const VXVector4a& p2 = grid[(s + 1) * sizeT + t];
            const VXVector4a& p3 = grid[s * sizeT + t + 1];
            const VXVector4a& p4 = grid[(s + 1) * sizeT + t + 1];
            const VXVector4a cross1 = (p1 - p3).cross3(p1 - p2);
            const VXVector4a cross2 = (p4 - p3).cross3(p4 - p2);
            area += (cross1.length3() + cross2.length3()) / 2.f;
        }
    }
    return area;
}

void VXVolume::updateSurfaceArea()
{
    mSurfaceArea = sculptGetSurfaceArea();
}
