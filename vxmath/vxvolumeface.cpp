// Face storage (allocation, copies, growth) and building faces from a volume's profile and path.
#include "vxvolumeface.h"

#include "vxalignedarray.h"
#include "vxerror.h"
#include "vxpath.h"
#include "vxprofile.h"
#include "vxvolume.h"
#include "vxvolumeoctree.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr size_t faceAlign16(size_t n)
{
    return (n + 15) & ~size_t(15);
}

// Bytes of a vertex block of n slots: positions, normals, then texture coordinates.
size_t faceVertexBlockSize(size_t n)
{
    return n * 32 + faceAlign16(n * 8);
}

VXVector4a* faceAllocateVectors(int32_t n)
{
    return n > 0 ? static_cast<VXVector4a*>(vxalign::allocate(size_t(n) * sizeof(VXVector4a), 16)) : nullptr;
}

uint16_t* faceAllocateIndices(int32_t n)
{
    return n > 0 ? static_cast<uint16_t*>(vxalign::allocate(faceAlign16(size_t(n) * 2), 16)) : nullptr;
}

// Cap normal: a degenerate cross product falls back to +z or -z by its sign.
VXVector4a faceCapNormal(const VXVector4a& n)
{
    if (n.dot3(n) > 0.00001f)
    {
        return n.getNormalized3fast();
    }
    return n.z >= 0.f ? VXVector4a(0.f, 0.f, 1.f, 0.f) : VXVector4a(0.f, 0.f, -1.f, 0.f);
}

// Triangle normals of side faces, kept per thread so that building does not allocate per face.
VXAlignedArray<VXVector4a, 64>& faceTriangleNormals()
{
    static thread_local VXAlignedArray<VXVector4a, 64> normals;
    return normals;
}
} // namespace

void fastCopy16(void* dst, const void* src, size_t bytes)
{
    auto* d = static_cast<char*>(dst);
    const auto* s = static_cast<const char*>(src);
    if (bytes > 64)
    {
        while ((reinterpret_cast<uintptr_t>(d) & 63) != 0 && bytes >= 16)
        {
            _mm_store_ps(reinterpret_cast<float*>(d), _mm_load_ps(reinterpret_cast<const float*>(s)));
            d += 16;
            s += 16;
            bytes -= 16;
        }
        while (bytes > 64)
        {
            const float* sf = reinterpret_cast<const float*>(s);
            float* df = reinterpret_cast<float*>(d);
            const __m128 a = _mm_load_ps(sf);
            const __m128 b = _mm_load_ps(sf + 4);
            const __m128 c = _mm_load_ps(sf + 8);
            const __m128 e = _mm_load_ps(sf + 12);
            _mm_store_ps(df, a);
            _mm_store_ps(df + 4, b);
            _mm_store_ps(df + 8, c);
            _mm_store_ps(df + 12, e);
            d += 64;
            s += 64;
            bytes -= 64;
        }
    }
    if (bytes > 0)
    {
        std::memcpy(d, s, bytes);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// VertexRecord

VXVolumeFace::VertexRecord::VertexRecord()
{
    mPositionNormal = new VXVector4a[2];
}

VXVolumeFace::VertexRecord::VertexRecord(const VertexRecord& other) : mTexCoord(other.mTexCoord)
{
    mPositionNormal = new VXVector4a[2];
    mPositionNormal[0] = other.mPositionNormal[0];
    mPositionNormal[1] = other.mPositionNormal[1];
}

VXVolumeFace::VertexRecord& VXVolumeFace::VertexRecord::operator=(const VertexRecord& other)
{
    if (this != &other)
    {
        if (!mPositionNormal)
        {
            mPositionNormal = new VXVector4a[2];
        }
        mPositionNormal[0] = other.mPositionNormal[0];
        mPositionNormal[1] = other.mPositionNormal[1];
        mTexCoord = other.mTexCoord;
    }
    return *this;
}

VXVolumeFace::VertexRecord::~VertexRecord()
{
    delete[] mPositionNormal;
}

void VXVolumeFace::VertexRecord::setPosition(const VXVector4a& pos)
{
    mPositionNormal[0] = pos;
}

void VXVolumeFace::VertexRecord::setNormal(const VXVector4a& norm)
{
    mPositionNormal[1] = norm;
}

bool VXVolumeFace::VertexRecord::operator==(const VertexRecord& other) const
{
    const VXVector4a dp = (getPosition() - other.getPosition()).abs();
    const VXVector4a dn = (getNormal() - other.getNormal()).abs();
    const VXVector4a tolerance = VXVector4a::broadcast(0.00001f);
    // Strictly less in x, y and z; a NaN difference is never close.
    const bool closePosition = (dp.lessThanMask(tolerance) & 0x7) == 0x7;
    const bool closeNormal = (dn.lessThanMask(tolerance) & 0x7) == 0x7;
    return closePosition && closeNormal && mTexCoord.mV[0] == other.mTexCoord.mV[0] &&
           mTexCoord.mV[1] == other.mTexCoord.mV[1];
}

bool VXVolumeFace::VertexRecord::operator<(const VertexRecord& other) const
{
    const float a[8] = {getPosition().x, getPosition().y, getPosition().z, getNormal().x,
                        getNormal().y,   getNormal().z,   mTexCoord.mV[0], mTexCoord.mV[1]};
    const float b[8] = {other.getPosition().x, other.getPosition().y, other.getPosition().z, other.getNormal().x,
                        other.getNormal().y,   other.getNormal().z,   other.mTexCoord.mV[0], other.mTexCoord.mV[1]};
    for (int i = 0; i < 8; ++i)
    {
        if (a[i] != b[i])
        {
            return a[i] < b[i];
        }
    }
    return false;
}

bool VXVolumeFace::VertexRecord::ComparePosition::operator()(const VXVector3& a, const VXVector3& b) const
{
    if (a.mV[0] != b.mV[0])
    {
        return a.mV[0] < b.mV[0];
    }
    if (a.mV[1] != b.mV[1])
    {
        return a.mV[1] < b.mV[1];
    }
    return a.mV[2] < b.mV[2];
}

// ---------------------------------------------------------------------------------------------------------------
// Storage

void VXVolumeFace::initBounds()
{
    mBounds = static_cast<VXVector4a*>(vxalign::allocate(3 * sizeof(VXVector4a), 16));
    if (!mBounds)
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS("VXVolume") << "Bad memory allocation in VXVolumeFace" << VX_ENDL;
        throw std::bad_alloc();
    }
    mCenter = mBounds + 2;
}

VXVolumeFace::VXVolumeFace()
{
    initBounds();
    mBounds[0].splat(-0.5f);
    mBounds[1].splat(0.5f);
    mBounds[2].clear();
}

VXVolumeFace::VXVolumeFace(const VXVolumeFace& src)
{
    initBounds();
    *this = src;
}

VXVolumeFace& VXVolumeFace::operator=(const VXVolumeFace& src)
{
    if (&src == this)
    {
        return *this;
    }

    mFaceIndex = src.mFaceIndex;
    mTypeFlags = src.mTypeFlags;
    mFirstS = src.mFirstS;
    mFirstT = src.mFirstT;
    mCountS = src.mCountS;
    mCountT = src.mCountT;
    mBounds[0] = src.mBounds[0];
    mBounds[1] = src.mBounds[1];
    *mCenter = *src.mCenter;

    mNumVertices = 0;
    mNumIndices = 0;
    freeData();

    auto outOfMemory = []()
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS("VXVolume") << "Bad memory allocation in VXVolumeFace" << VX_ENDL;
        throw std::bad_alloc();
    };

    resizeVertices(src.mNumVertices);
    if (src.mNumVertices > 0 && mNumVertices == 0)
    {
        outOfMemory();
    }
    resizeIndices(src.mNumIndices);
    if (src.mNumIndices > 0 && mNumIndices == 0)
    {
        outOfMemory();
    }

    if (mNumVertices > 0)
    {
        const size_t n = size_t(mNumVertices);
        fastCopy16(mPositions, src.mPositions, n * 16);
        if (src.mNormals)
        {
            fastCopy16(mNormals, src.mNormals, n * 16);
        }
        if (src.mTexCoords)
        {
            fastCopy16(mTexCoords, src.mTexCoords, faceAlign16(n * 8));
        }

        if (src.mTangents)
        {
            vxalign::release(mTangents);
            mTangents = faceAllocateVectors(mNumVertices);
            if (!mTangents)
            {
                outOfMemory();
            }
            fastCopy16(mTangents, src.mTangents, n * 16);
        }
        else
        {
            vxalign::release(mTangents);
            mTangents = nullptr;
        }

        if (src.mWeights)
        {
            vxalign::release(mWeights);
            mWeights = faceAllocateVectors(mNumVertices);
            if (!mWeights)
            {
                outOfMemory();
            }
            fastCopy16(mWeights, src.mWeights, n * 16);
            mWeightsChecked = src.mWeightsChecked;
        }
        else
        {
            vxalign::release(mWeights);
            mWeights = nullptr;
            mWeightsChecked = false;
        }
    }

    if (mNumIndices > 0)
    {
        fastCopy16(mIndices, src.mIndices, faceAlign16(size_t(mNumIndices) * 2));
    }
    else
    {
        vxalign::release(mIndices);
        mIndices = nullptr;
    }

    mCacheOptimized = src.mCacheOptimized;
    mPositionScale = src.mPositionScale;
    return *this;
}

VXVolumeFace::~VXVolumeFace()
{
    vxalign::release(mBounds);
    mBounds = nullptr;
    mCenter = nullptr;
    freeData();
    mJointBounds.clear();
}

void VXVolumeFace::freeData()
{
    vxalign::release(mPositions);
    mPositions = nullptr;
    mNormals = nullptr;
    mTexCoords = nullptr;
    vxalign::release(mIndices);
    mIndices = nullptr;
    vxalign::release(mTangents);
    mTangents = nullptr;
    vxalign::release(mWeights);
    mWeights = nullptr;
    destroyOctree();
}

void VXVolumeFace::resizeVertices(int32_t numVerts)
{
    vxalign::release(mPositions);
    mPositions = nullptr;
    mNormals = nullptr;
    mTexCoords = nullptr;
    vxalign::release(mTangents);
    mTangents = nullptr;

    if (numVerts > 0)
    {
        void* block = vxalign::allocate(faceVertexBlockSize(size_t(numVerts)), 64);
        if (block)
        {
            mPositions = static_cast<VXVector4a*>(block);
            mNormals = mPositions + numVerts;
            mTexCoords = reinterpret_cast<VXVector2*>(mNormals + numVerts);
        }
    }
    mNumVertices = mPositions ? numVerts : 0;
    mVertexCapacity = mNumVertices;
    mJointBounds.clear();
}

void VXVolumeFace::resizeIndices(int32_t numIndices)
{
    vxalign::release(mIndices);
    mIndices = faceAllocateIndices(numIndices);
    mNumIndices = mIndices ? numIndices : 0;
}

void VXVolumeFace::pushVertex(const VertexRecord& v)
{
    if (mNumVertices + 1 > mVertexCapacity)
    {
        const int32_t capacity = 2 * (mNumVertices + 1);
        auto* block = static_cast<VXVector4a*>(vxalign::allocate(size_t(capacity) * 40, 64));
        if (!block)
        {
            VXError::showOutOfMemoryWarning();
            VX_ERRS("VXVolume") << "Bad memory allocation in VXVolumeFace::pushVertex" << VX_ENDL;
            throw std::bad_alloc();
        }
        VXVector4a* normals = block + capacity;
        auto* texCoords = reinterpret_cast<VXVector2*>(normals + capacity);
        if (mNumVertices > 0)
        {
            const size_t n = size_t(mNumVertices);
            fastCopy16(block, mPositions, n * 16);
            fastCopy16(normals, mNormals, n * 16);
            fastCopy16(texCoords, mTexCoords, faceAlign16(n * 8));
        }
        vxalign::release(mTangents);
        mTangents = nullptr;
        vxalign::release(mPositions);
        mPositions = block;
        mNormals = normals;
        mTexCoords = texCoords;
        mVertexCapacity = capacity;
    }

    mPositions[mNumVertices] = v.getPosition();
    mNormals[mNumVertices] = v.getNormal();
    mTexCoords[mNumVertices] = v.mTexCoord;
    ++mNumVertices;
}

void VXVolumeFace::pushIndex(uint16_t idx)
{
    const size_t newSize = faceAlign16(size_t(mNumIndices + 1) * 2);
    const size_t oldSize = faceAlign16(size_t(mNumIndices) * 2);
    if (newSize != oldSize)
    {
        auto* list = static_cast<uint16_t*>(vxalign::allocate(newSize, 16));
        if (!list)
        {
            VXError::showOutOfMemoryWarning();
            VX_ERRS("VXVolume") << "Bad memory allocation in VXVolumeFace::pushIndex" << VX_ENDL;
            throw std::bad_alloc();
        }
        if (mNumIndices > 0)
        {
            fastCopy16(list, mIndices, oldSize);
        }
        vxalign::release(mIndices);
        mIndices = list;
    }
    mIndices[mNumIndices++] = idx;
}

void VXVolumeFace::fillFromVertices(const std::vector<VertexRecord>& vertices, const std::vector<uint16_t>& indices)
{
    resizeVertices(static_cast<int32_t>(vertices.size()));
    resizeIndices(static_cast<int32_t>(indices.size()));
    for (int32_t i = 0; i < mNumVertices; ++i)
    {
        mPositions[i] = vertices[i].getPosition();
        mNormals[i] = vertices[i].getNormal();
        mTexCoords[i] = vertices[i].mTexCoord;
    }
    if (mNumIndices > 0)
    {
        std::memcpy(mIndices, indices.data(), size_t(mNumIndices) * 2);
    }
}

void VXVolumeFace::destroyOctree()
{
    delete mOctree;
    delete[] mTriangleArray;
    mOctree = nullptr;
    mTriangleArray = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Building from profile and path

bool VXVolumeFace::create(VXVolume* volume, bool partialBuild)
{
    destroyOctree();
    if (mTypeFlags & FACE_CAP)
    {
        return createCap(volume, partialBuild);
    }
    if (mTypeFlags & (FACE_END | FACE_SIDE))
    {
        return createSide(volume, partialBuild);
    }
    VX_ERRS() << "Unknown/uninitialized face type!" << VX_ENDL;
    return false;
}

namespace
{
// The cap of an uncut box can be a regular grid.
bool faceIsBoxCap(const VXVolume* volume, uint32_t typeFlags)
{
    const VXVolumeParams& params = volume->getParams();
    return !(typeFlags & VXVolumeFace::FACE_HOLLOW) && !(typeFlags & VXVolumeFace::FACE_OPEN) &&
           params.getPathParams().getBegin() == 0.f && params.getPathParams().getEnd() == 1.f &&
           params.getProfileParams().getCurveType() == VX_PCODE_PROFILE_SQUARE &&
           params.getPathParams().getCurveType() == VX_PCODE_PATH_LINE;
}

// Signed doubled area of the triangle a, b, c in the profile plane.
float faceCross2(const VXVector4a& a, const VXVector4a& b, const VXVector4a& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// "At least 0", with a NaN comparison counting as passing.
bool faceNotNegative(float f)
{
    return !(f < 0.f);
}
} // namespace

bool VXVolumeFace::createCap(VXVolume* volume, bool partialBuild)
{
    const VXProfile& profile = volume->getProfile();
    const int32_t numPoints = profile.mPoints.size();
    if (faceIsBoxCap(volume, mTypeFlags) && (numPoints - 1) / 4 >= 1)
    {
        return createBoxCap(volume, partialBuild);
    }

    const bool top = (mTypeFlags & FACE_TOP) != 0;
    const bool closed = !(mTypeFlags & FACE_HOLLOW) && !(mTypeFlags & FACE_OPEN);
    const int32_t total = profile.getTotal();
    const int32_t pathCount = volume->getPath().mPoints.size();
    const int32_t offset = top ? (pathCount - 1) * total : mFirstS;
    const VXAlignedArray<VXVector4a, 64>& mesh = volume->getMesh();

    // A cap needs at least an edge; anything less (a profile cut away, a path without points) is empty.
    if (numPoints < 2 || pathCount < 1 || offset < 0 || offset + numPoints > mesh.size())
    {
        resizeVertices(0);
        resizeIndices(0);
        mBounds[0].clear();
        mBounds[1].clear();
        mCenter->clear();
        return true;
    }

    if (closed)
    {
        resizeVertices(numPoints + 1);
        resizeIndices(3 * numPoints - 3);
    }
    else
    {
        resizeVertices(numPoints);
        resizeIndices(3 * numPoints - 6);
    }
    if (mNumVertices == 0)
    {
        return true;
    }

    const VXVector4a* src = mesh.data() + offset;
    VXVector4a& minPos = mBounds[0];
    VXVector4a& maxPos = mBounds[1];
    minPos = maxPos = src[0];
    const VXVector4a& p0 = profile.mPoints[0];
    VXVector2 minUV(p0.x + 0.5f, top ? p0.y + 0.5f : 0.5f - p0.y);
    VXVector2 maxUV = minUV;
    for (int32_t i = 0; i < numPoints; ++i)
    {
        const VXVector4a& p = profile.mPoints[i];
        const VXVector2 uv(p.x + 0.5f, top ? p.y + 0.5f : 0.5f - p.y);
        mPositions[i] = src[i];
        mTexCoords[i] = uv;
        minPos.setMin(minPos, src[i]);
        maxPos.setMax(maxPos, src[i]);
        minUV.set(std::min(minUV.mV[0], uv.mV[0]), std::min(minUV.mV[1], uv.mV[1]));
        maxUV.set(std::max(maxUV.mV[0], uv.mV[0]), std::max(maxUV.mV[1], uv.mV[1]));
    }
    *mCenter = (minPos + maxPos) * 0.5f;

    if (closed)
    {
        mPositions[numPoints] = *mCenter;
        mTexCoords[numPoints] = VXVector2((minUV.mV[0] + maxUV.mV[0]) * 0.5f, (minUV.mV[1] + maxUV.mV[1]) * 0.5f);
    }

    const int32_t n = mNumVertices;
    if (mNumIndices > 0)
    {
        uint16_t* out = mIndices;
        if (mTypeFlags & FACE_HOLLOW)
        {
            // Zip the outer outline (the start of the point list) to the hole (its end).
            int32_t i = 0;
            int32_t j = numPoints - 1;
            while (j - i > 1)
            {
                const VXVector4a& p1 = profile.mPoints[i];
                const VXVector4a& p2 = profile.mPoints[j];
                const VXVector4a& p3 = profile.mPoints[i + 1];
                const VXVector4a& p4 = profile.mPoints[j - 1];
                const bool testA = faceNotNegative(faceCross2(p1, p3, p2)) && faceNotNegative(faceCross2(p2, p3, p4));
                const bool testB = faceNotNegative(faceCross2(p1, p4, p2)) && faceNotNegative(faceCross2(p1, p4, p3));
                const VXVector4a dj = p2 - p4;
                const VXVector4a di = p1 - p3;
                const bool advanceI = testA && (!testB || dj.dot3(dj) > di.dot3(di));
                if (advanceI)
                {
                    *out++ = uint16_t(i);
                    *out++ = uint16_t(top ? i + 1 : j);
                    *out++ = uint16_t(top ? j : i + 1);
                    ++i;
                }
                else
                {
                    *out++ = uint16_t(i);
                    *out++ = uint16_t(top ? j - 1 : j);
                    *out++ = uint16_t(top ? j : j - 1);
                    --j;
                }
            }
        }
        else
        {
            const uint16_t c = uint16_t(n - 1);
            for (int32_t i = 0; i < n - 2; ++i)
            {
                *out++ = c;
                *out++ = uint16_t(top ? i : i + 1);
                *out++ = uint16_t(top ? i + 1 : i);
            }
        }
    }

    // Caps are flat: one normal from the first triangle serves every vertex.
    VXVector4a normal = top ? VXVector4a(0.f, 0.f, 1.f, 0.f) : VXVector4a(0.f, 0.f, -1.f, 0.f);
    if (mNumIndices >= 3)
    {
        const VXVector4a& a = mPositions[mIndices[0]];
        const VXVector4a& b = mPositions[mIndices[1]];
        const VXVector4a& c = mPositions[mIndices[2]];
        normal = faceCapNormal((b - a).cross3(c - a));
    }
    for (int32_t i = 0; i < n; ++i)
    {
        mNormals[i] = normal;
    }
    return true;
}

bool VXVolumeFace::createBoxCap(VXVolume* volume, bool partialBuild)
{
    const VXProfile& profile = volume->getProfile();
    const VXAlignedArray<VXVector4a, 64>& mesh = volume->getMesh();
    const int32_t total = profile.getTotal();
    const int32_t pathCount = volume->getPath().mPoints.size();
    const int32_t grid = (profile.mPoints.size() - 1) / 4;
    const bool top = (mTypeFlags & FACE_TOP) != 0;
    const int32_t offset = top ? (pathCount - 1) * total : mFirstS;

    VXVector4a corners[4];
    VXVector2 uv[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        corners[k] = mesh[offset + k * grid];
        const VXVector4a& p = profile.mPoints[k * grid];
        uv[k] = VXVector2(p.x + 0.5f, 0.5f - p.y);
    }

    VXVector4a normal = faceCapNormal((corners[1] - corners[0]).cross3(corners[2] - corners[1]));
    if (top)
    {
        std::swap(uv[0], uv[3]);
        std::swap(uv[1], uv[2]);
    }
    else
    {
        normal = -normal;
    }

    const int32_t side = grid + 1;
    resizeVertices(side * side);
    if (mNumVertices == 0)
    {
        return true;
    }
    const VXVector4a dx = corners[1] - corners[0];
    const VXVector4a dy = corners[3] - corners[0];
    for (int32_t x = 0; x <= grid; ++x)
    {
        const float fx = float(x) / float(grid);
        for (int32_t y = 0; y <= grid; ++y)
        {
            const float fy = float(y) / float(grid);
            const int32_t v = x * side + y;
            mPositions[v] = corners[0] + dy * fy + dx * fx;
            mTexCoords[v] =
                VXVector2(uv[0].mV[0] + (uv[1].mV[0] - uv[0].mV[0]) * fx + (uv[3].mV[0] - uv[0].mV[0]) * fy,
                          uv[0].mV[1] + (uv[1].mV[1] - uv[0].mV[1]) * fx + (uv[3].mV[1] - uv[0].mV[1]) * fy);
            mNormals[v] = normal;
            if (v == 0)
            {
                mBounds[0] = mBounds[1] = mPositions[v];
            }
            else
            {
                mBounds[0].setMin(mBounds[0], mPositions[v]);
                mBounds[1].setMax(mBounds[1], mPositions[v]);
            }
        }
    }
    *mCenter = (mBounds[0] + mBounds[1]) * 0.5f;

    if (partialBuild)
    {
        return true;
    }

    resizeIndices(6 * grid * grid);
    if (mNumIndices == 0)
    {
        return true;
    }
    uint16_t* out = mIndices;
    for (int32_t a = 0; a < grid; ++a)
    {
        for (int32_t b = 0; b < grid; ++b)
        {
            const int32_t base = b * side + a;
            if (top)
            {
                *out++ = uint16_t(base);
                *out++ = uint16_t(base + side);
                *out++ = uint16_t(base + side + 1);
                *out++ = uint16_t(base + side + 1);
                *out++ = uint16_t(base + 1);
                *out++ = uint16_t(base);
            }
            else
            {
                *out++ = uint16_t(base);
                *out++ = uint16_t(base + 1);
                *out++ = uint16_t(base + side + 1);
                *out++ = uint16_t(base + side + 1);
                *out++ = uint16_t(base + side);
                *out++ = uint16_t(base);
            }
        }
    }
    return true;
}

bool VXVolumeFace::createSide(VXVolume* volume, bool partialBuild)
{
    const VXVolumeParams& params = volume->getParams();
    const VXProfile& profile = volume->getProfile();
    const VXPath& path = volume->getPath();
    const VXAlignedArray<VXVector4a, 64>& mesh = volume->getMesh();

    const bool flat = (mTypeFlags & FACE_FLAT) != 0;
    const uint8_t sculptType = params.getSculptType();
    const uint8_t sculptKind = sculptType & VX_SCULPT_KIND_MASK;
    const bool flipS = ((sculptType & VX_SCULPT_INVERT) != 0) != ((sculptType & VX_SCULPT_MIRROR) != 0);

    const int32_t total = profile.getTotal();
    const int32_t numProfilePoints = profile.mPoints.size();
    const int32_t S = std::max(mCountS, 0);
    const int32_t T = std::max(mCountT, 0);
    const int64_t vertexCount = int64_t(S) * T;
    const int64_t indexCount = S > 1 && T > 1 ? int64_t(6) * (S - 1) * (T - 1) : 0;
    // Indices are 16 bits: a face cannot address more vertices.
    if (vertexCount > 65536 || indexCount > INT32_MAX)
    {
        VX_WARNS("VXVOLUME") << "Side face of " << S << " by " << T << " vertices is too large; left empty" << VX_ENDL;
        resizeVertices(0);
        resizeIndices(0);
        return false;
    }

    if (!partialBuild || vertexCount > mNumVertices || indexCount > mNumIndices)
    {
        partialBuild = false;
        resizeVertices(int32_t(vertexCount));
        resizeIndices(int32_t(indexCount));
    }
    if (mNumVertices == 0 || vertexCount == 0)
    {
        mBounds[0].clear();
        mBounds[1].clear();
        mCenter->clear();
        return true;
    }

    const float baseS = std::floor(profile.mPoints[mFirstS].z);
    const bool splitRows = (mTypeFlags & FACE_INNER) && flat && S > 2;
    const int32_t walk = splitRows ? S / 2 : S;

    VXVector4a* pos = mPositions;
    VXVector2* tc = mTexCoords;
    int32_t v = 0;
    const int32_t endT = mFirstT + T;
    for (int32_t t = mFirstT; t < endT; ++t)
    {
        const float tt = path.mPoints[t].mTexT;
        const int32_t row = t * total;
        for (int32_t k = 0; k < walk; ++k)
        {
            float ss;
            if (mTypeFlags & FACE_END)
            {
                ss = k ? 1.f : 0.f;
            }
            else if (mFirstS + k < numProfilePoints)
            {
                ss = profile.mPoints[mFirstS + k].z;
                if (flat)
                {
                    ss -= baseS;
                }
            }
            else
            {
                ss = flat ? 1.f - baseS : 1.f;
            }
            if (flipS)
            {
                ss = 1.f - ss;
            }

            int32_t g = mFirstS + k + row;
            if (mFirstS + k >= total)
            {
                g -= total; // the profile wraps around
            }
            pos[v] = mesh[g];
            tc[v] = VXVector2(ss, tt);
            ++v;
            if (splitRows && k > 0)
            {
                pos[v] = mesh[g];
                tc[v] = VXVector2(ss, tt);
                ++v;
            }
        }
        if (splitRows)
        {
            const int32_t m = (mTypeFlags & FACE_OPEN) ? walk - 1 : 0;
            pos[v] = mesh[row + mFirstS + m];
            tc[v] = VXVector2(profile.mPoints[mFirstS + m].z - baseS, tt);
            ++v;
        }
    }

    VXVector4a minPos = pos[0];
    VXVector4a maxPos = pos[0];
    for (int32_t i = 1; i < mNumVertices; ++i)
    {
        minPos.setMin(minPos, pos[i]);
        maxPos.setMax(maxPos, pos[i]);
    }
    mBounds[0] = minPos;
    mBounds[1] = maxPos;
    *mCenter = (minPos + maxPos) * 0.5f;

    // An odd count leaves one texture coordinate slot at the end of the block; keep it meaningful.
    if (mNumVertices & 1)
    {
        tc[mNumVertices] = tc[mNumVertices - 1];
    }
    VXVector2 minUV = tc[0];
    VXVector2 maxUV = tc[0];
    for (int32_t i = 1; i < mNumVertices; ++i)
    {
        minUV.set(std::min(minUV.mV[0], tc[i].mV[0]), std::min(minUV.mV[1], tc[i].mV[1]));
        maxUV.set(std::max(maxUV.mV[0], tc[i].mV[0]), std::max(maxUV.mV[1], tc[i].mV[1]));
    }
    mTexCoordRange[0] = minUV;
    mTexCoordRange[1] = maxUV;

    if (!partialBuild && mNumIndices > 0)
    {
        uint16_t* out = mIndices;
        for (int32_t t = 0; t < T - 1; ++t)
        {
            for (int32_t s = 0; s < S - 1; ++s)
            {
                const uint16_t q00 = uint16_t(t * S + s);
                const uint16_t q10 = uint16_t(q00 + 1);
                const uint16_t q01 = uint16_t(q00 + S);
                const uint16_t q11 = uint16_t(q01 + 1);
                *out++ = q00;
                *out++ = q11;
                *out++ = q01;
                *out++ = q00;
                *out++ = q10;
                *out++ = q11;
            }
        }
    }

    // Area-weighted normals: triangle normals are left unnormalised and summed per vertex.
    VXVector4a* norm = mNormals;
    for (int32_t i = 0; i < mNumVertices; ++i)
    {
        norm[i].clear();
    }
    const int32_t triangles = mNumIndices / 3;
    VXAlignedArray<VXVector4a, 64>& triNormals = faceTriangleNormals();
    try
    {
        // Grows to the request plus twice the old capacity.
        triNormals.resize(triangles);
    }
    catch (const std::bad_alloc&)
    {
        VX_WARNS("VXVOLUME") << "Resize of triangle_normals to " << triangles << " failed" << VX_ENDL;
        return false;
    }

    const uint16_t* idx = mIndices;
    VXVector4a* tri = triNormals.data();
    for (int32_t k = 0; k < triangles; ++k)
    {
        const VXVector4a& a = pos[idx[3 * k]];
        const VXVector4a& b = pos[idx[3 * k + 1]];
        const VXVector4a& c = pos[idx[3 * k + 2]];
        tri[k] = (b - a).cross3(c - a);
    }
    for (int32_t k = 0; k < triangles; ++k)
    {
        const VXVector4a& n = tri[k];
        norm[idx[3 * k]] += n;
        norm[idx[3 * k + 1]] += n;
        norm[idx[3 * k + 2]] += n;
        // Even out the two triangles of a quad: both give their shared corner one more share.
        norm[idx[3 * k + ((k & 1) ? 2 : 1)]] += n;
    }

    // Seams: sum the normals of points that meet across the grid's edges.
    auto sum = [norm](int32_t a, int32_t b)
    {
        const VXVector4a n = norm[a] + norm[b];
        norm[a] = n;
        norm[b] = n;
    };
    if (T < 2)
    {
        return true;
    }
    const VXVector4a firstColumn = pos[0] - pos[(T - 2) * S];
    const bool firstDegenerate = firstColumn.dot3(firstColumn) < 0.000001f;
    const VXVector4a lastColumn = pos[S - 1] - pos[(T - 1) * S - 1];
    const bool lastDegenerate = lastColumn.dot3(lastColumn) < 0.000001f;

    if (sculptKind != VX_SCULPT_NONE)
    {
        const bool sphere = sculptKind == VX_SCULPT_SPHERE;
        const bool torus = sculptKind == VX_SCULPT_TORUS;
        const bool cylinder = sculptKind == VX_SCULPT_CYLINDER;
        if (sphere)
        {
            // Each pole gathers the normals of its whole row.
            for (int32_t r : {0, T - 1})
            {
                VXVector4a average = VXVector4a::zero();
                for (int32_t s = 0; s < S; ++s)
                {
                    average += norm[r * S + s];
                }
                for (int32_t s = 0; s < S; ++s)
                {
                    norm[r * S + s] = average;
                }
            }
        }
        if (sphere || torus || cylinder)
        {
            for (int32_t t = 0; t < T; ++t)
            {
                sum(t * S, t * S + S - 1);
            }
        }
        if (torus)
        {
            for (int32_t s = 0; s < S; ++s)
            {
                sum(s, (T - 1) * S + s);
            }
        }
        return true;
    }

    if (!path.isOpen())
    {
        for (int32_t s = 0; s < S; ++s)
        {
            sum(s, (T - 1) * S + s);
        }
    }
    if (!profile.isOpen() && !firstDegenerate)
    {
        for (int32_t t = 0; t < T; ++t)
        {
            sum(t * S, t * S + S - 1);
        }
    }
    if (params.getPathParams().getCurveType() == VX_PCODE_PATH_CIRCLE &&
        (params.getProfileParams().getCurveType() & VX_PCODE_PROFILE_MASK) == VX_PCODE_PROFILE_HALF_CIRCLE)
    {
        for (int32_t t = 0; t < T; ++t)
        {
            if (firstDegenerate)
            {
                norm[t * S].set(1.f, 0.f, 0.f, 0.f);
            }
            if (lastDegenerate)
            {
                norm[t * S + S - 1].set(-1.f, 0.f, 0.f, 0.f);
            }
        }
    }
    return true;
}
