// Welding, remapping, tangents, cache ordering, the triangle octree and silhouette edges of volume faces.
#include "vxvolumeface.h"

#include "vxalignedarray.h"
#include "vxerror.h"
#include "vxmeshoptimizer.h"
#include "vxmikktspace.h"
#include "vxpath.h"
#include "vxprofile.h"
#include "vxvolume.h"
#include "vxvolumeoctree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <map>
#include <new>
#include <sstream>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr size_t meshAlign16(size_t n)
{
    return (n + 15) & ~size_t(15);
}

size_t meshVertexBlockSize(size_t n)
{
    return n * 32 + meshAlign16(n * 8);
}

// Shows the user the out-of-memory warning, then ends the program through the fatal log.
[[noreturn]] void fatalOutOfMemory(const std::string& message, const char* tag)
{
    VXError::showOutOfMemoryWarning();
    VX_ERRS(tag) << message << VX_ENDL;
    std::abort(); // not reached: ERROR ends the process
}

// Quantised position relative to the face's bounds: 16 bits per axis, candidates for welding share a key.
uint64_t weldKey(const VXVector4a& pos, const VXVector4a& min, const VXVector4a& extent)
{
    uint64_t q[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float scaled = (pos[axis] - min[axis]) / extent[axis] * 65535.f;
        // A flat axis (0 / 0) and anything not finite contribute 0; the range is kept sane for the cast.
        const float clamped = std::isfinite(scaled) ? std::clamp(scaled, -4.0e9f, 4.0e9f) : 0.f;
        q[axis] = uint64_t(int64_t(clamped));
    }
    return (q[2] << 32) + (q[1] << 16) + (q[0] & 0xFFFF);
}

bool weldMatch(const VXVolumeFace::VertexRecord& a, const VXVolumeFace::VertexRecord& b, float angle_cutoff)
{
    const VXVector4a dp = (a.getPosition() - b.getPosition()).abs();
    if (!(dp.x < 0.00001f && dp.y < 0.00001f && dp.z < 0.00001f))
    {
        return false;
    }
    if (!(std::fabs(a.mTexCoord.x - b.mTexCoord.x) < 0.00001f && std::fabs(a.mTexCoord.y - b.mTexCoord.y) < 0.00001f))
    {
        return false;
    }
    if (angle_cutoff > 1.f)
    {
        const VXVector4a dn = (a.getNormal() - b.getNormal()).abs();
        return dn.x < 0.00001f && dn.y < 0.00001f && dn.z < 0.00001f;
    }
    return a.getNormal().dot3(b.getNormal()) > angle_cutoff;
}

// Approximate reciprocal square root of the x, y, z length applied to all four lanes; zero vectors are
// left alone so that no lane turns infinite.
void normalizeFast(VXVector4a& v)
{
    if (v.dot3(v) > 0.f)
    {
        v.normalize3fast();
    }
}

// One Newton-Raphson step on the processor's estimate.
float refinedInverseSqrt(float q)
{
    const float k = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(q)));
    return k * (3.f - q * k * k) * 0.5f;
}

// The per-corner copy of a face that the tangent-space generator works on.
class MikktData : public Mikktspace::MeshInterface
{
public:
    explicit MikktData(const VXVolumeFace& face) : mFace(face)
    {
        const size_t count = size_t(face.mNumIndices);
        try
        {
            p.resize(count);
            n.resize(count);
            tc.resize(count);
            t.resize(count);
            if (face.mWeights)
            {
                w.resize(count);
            }
        }
        catch (const std::bad_alloc&)
        {
            VXError::showOutOfMemoryWarning();
            VX_ERRS("VXCoros") << "Bad memory allocation in MikktData, elements count: " << count << VX_ENDL;
        }
        const VXVector3& s = face.mPositionScale;
        const VXVector3 inv_s(1.f / s.x, 1.f / s.y, 1.f / s.z);
        for (size_t i = 0; i < count; ++i)
        {
            const uint16_t e = face.mIndices[i];
            const VXVector4a& pos = face.mPositions[e];
            p[i].set(pos.x * s.x, pos.y * s.y, pos.z * s.z);
            const VXVector4a& nor = face.mNormals[e];
            VXVector3 nn(nor.x * inv_s.x, nor.y * inv_s.y, nor.z * inv_s.z);
            const float len = std::sqrt(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z);
            if (len > 1e-7f)
            {
                const float inv = 1.f / len;
                nn.set(nn.x * inv, nn.y * inv, nn.z * inv);
            }
            else
            {
                nn.set(0.f, 0.f, 0.f);
            }
            n[i] = nn;
            tc[i] = face.mTexCoords[e];
            if (face.mWeights)
            {
                w[i] = face.mWeights[e];
            }
        }
    }

    int getNumFaces() const override { return int(p.size() / 3); }
    int getNumVerticesOfFace(int) const override { return 3; }
    void getPosition(float out[3], int face, int vert) const override
    {
        const VXVector3& v = p[size_t(face) * 3 + vert];
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
    void getNormal(float out[3], int face, int vert) const override
    {
        const VXVector3& v = n[size_t(face) * 3 + vert];
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
    void getTexCoord(float out[2], int face, int vert) const override
    {
        const VXVector2& v = tc[size_t(face) * 3 + vert];
        out[0] = v.x;
        out[1] = v.y;
    }
    void setTSpaceBasic(const float tangent[3], bool preserving, int face, int vert) override
    {
        t[size_t(face) * 3 + vert] = {tangent[0], tangent[1], tangent[2], preserving ? 1.f : -1.f};
    }

    struct Tangent
    {
        float v[4];
    };

    const VXVolumeFace& mFace;
    std::vector<VXVector3> p;
    std::vector<VXVector3> n;
    std::vector<VXVector2> tc;
    std::vector<VXVector4a> w;
    std::vector<Tangent> t;
};

void writeTriangleLog(size_t first_index, const VXVolumeTriangle& tri)
{
    std::ostringstream line;
    line << std::setprecision(10) << "insertion " << first_index << " tri.mV ";
    for (int k = 0; k < 3; ++k)
    {
        const VXVector4a& v = *tri.mV[k];
        line << (k ? "/" : "") << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    }
    line << " tri.mIndex " << tri.mIndex[0] << "/" << tri.mIndex[1] << "/" << tri.mIndex[2] << "\n";
    writeOctreeLog(line.str());
}
} // namespace

void computeTangentArray(uint32_t vertexCount, const VXVector4a* positions, const VXVector4a* normals,
                         const VXVector2* texCoords, uint32_t triangleCount, const uint16_t* indices,
                         VXVector4a* tangents)
{
    std::vector<VXVector4a> sdirs(vertexCount);
    std::vector<VXVector4a> tdirs(vertexCount);
    for (uint32_t tri = 0; tri < triangleCount; ++tri)
    {
        const uint32_t i1 = indices[tri * 3], i2 = indices[tri * 3 + 1], i3 = indices[tri * 3 + 2];
        if (i1 >= vertexCount || i2 >= vertexCount || i3 >= vertexCount)
        {
            continue; // a broken index list never reads outside the arrays
        }
        const VXVector4a d1 = positions[i2] - positions[i1];
        const VXVector4a d2 = positions[i3] - positions[i1];
        const VXVector2& w1 = texCoords[i1];
        const VXVector2& w2 = texCoords[i2];
        const VXVector2& w3 = texCoords[i3];
        const float s1 = w2.x - w1.x, s2 = w3.x - w1.x, t1 = w2.y - w1.y, t2 = w3.y - w1.y;
        const float d = s1 * t2 - s2 * t1;
        const float r = d * d > 1.1920929e-7f ? 1.f / d : (d > 0.f ? 1024.f : -1024.f);
        const VXVector4a sdir((t2 * d1.x - t1 * d2.x) * r, (t2 * d1.y - t1 * d2.y) * r, (t2 * d1.z - t1 * d2.z) * r,
                              0.f);
        const VXVector4a tdir((s1 * d2.x - s2 * d1.x) * r, (s1 * d2.y - s2 * d1.y) * r, (s1 * d2.z - s2 * d1.z) * r,
                              0.f);
        sdirs[i1] += sdir;
        sdirs[i2] += sdir;
        sdirs[i3] += sdir;
        tdirs[i1] += tdir;
        tdirs[i2] += tdir;
        tdirs[i3] += tdir;
    }
    for (uint32_t a = 0; a < vertexCount; ++a)
    {
        const VXVector4a& n = normals[a];
        const VXVector4a& t = sdirs[a];
        VXVector4a g = t - n * n.dot3(t);
        if (g.dot3(g) > 0.00001f)
        {
            g.normalize3fast();
            g.setW(n.cross3(t).dot3(tdirs[a]) < 0.f ? -1.f : 1.f);
            tangents[a] = g;
        }
        else
        {
            tangents[a].set(0.f, 0.f, 1.f, 1.f);
        }
    }
}

void VXVolumeFace::optimize(float angleCutoff)
{
    if (mNumVertices <= 0 || !mPositions)
    {
        return; // nothing to weld against
    }
    VXVolumeFace new_face;
    std::map<uint64_t, std::vector<WeldEntry>> point_map;
    const VXVector4a min = mBounds[0];
    const VXVector4a extent = mBounds[1] - mBounds[0];

    for (int32_t i = 0; i < mNumIndices; ++i)
    {
        uint16_t index = mIndices[i];
        if (index >= mNumVertices)
        {
            VX_DEBUGS_ONCE("VXVOLUME") << "Invalid index, substituting" << VX_ENDL;
            index = uint16_t(mNumVertices - 1);
            mIndices[i] = index;
        }
        VertexRecord cv;
        cv.setPosition(mPositions[index]);
        cv.setNormal(mNormals ? mNormals[index] : VXVector4a(0.f, 0.f, 0.f, 0.f));
        cv.mTexCoord = mTexCoords ? mTexCoords[index] : VXVector2(0.f, 0.f);

        std::vector<WeldEntry>& entries = point_map[weldKey(cv.getPosition(), min, extent)];
        const WeldEntry* match = nullptr;
        for (const WeldEntry& entry : entries)
        {
            if (weldMatch(entry, cv, angleCutoff))
            {
                match = &entry;
                break;
            }
        }
        if (match)
        {
            new_face.pushIndex(match->mVertexIndex);
        }
        else
        {
            new_face.pushVertex(cv);
            const uint16_t new_index = uint16_t(new_face.mNumVertices - 1);
            new_face.pushIndex(new_index);
            WeldEntry entry;
            static_cast<VertexRecord&>(entry) = cv;
            entry.mVertexIndex = new_index;
            entries.push_back(entry);
        }
    }

    if (angleCutoff > 1.f && !mNormals)
    {
        new_face.mNormals = nullptr;
    }
    if (!mTexCoords)
    {
        new_face.mTexCoords = nullptr;
    }

    if (new_face.mNumVertices <= mNumVertices)
    {
        std::swap(mPositions, new_face.mPositions);
        std::swap(mNormals, new_face.mNormals);
        std::swap(mTexCoords, new_face.mTexCoords);
        std::swap(mTangents, new_face.mTangents);
        std::swap(mIndices, new_face.mIndices);
        std::swap(mNumVertices, new_face.mNumVertices);
        std::swap(mNumIndices, new_face.mNumIndices);
        // The capacity travels with its block, so a later append never writes past the smaller one.
        std::swap(mVertexCapacity, new_face.mVertexCapacity);
        // An octree would point into the block that just left.
        destroyOctree();
    }
}

void VXVolumeFace::remap()
{
    if (mNumVertices <= 0 || mNumIndices <= 0 || !mPositions || !mIndices)
    {
        return;
    }
    const size_t v = size_t(mNumVertices);
    const size_t c = size_t(mNumIndices);
    // Indices beyond the vertices read as vertex 0, as the remap itself reads them.
    for (size_t i = 0; i < c; ++i)
    {
        if (mIndices[i] >= v)
        {
            mIndices[i] = 0;
        }
    }
    std::vector<uint32_t> table(std::max(v, c), 0);
    std::vector<VXVector4a> zero_normals;
    std::vector<VXVector2> zero_tex;
    const VXVector4a* normals = mNormals;
    const VXVector2* tex = mTexCoords;
    if (!normals)
    {
        zero_normals.resize(v);
        normals = zero_normals.data();
    }
    if (!tex)
    {
        zero_tex.resize(v);
        tex = zero_tex.data();
    }
    const size_t unique = VXMeshOptimizer::generateRemapMultiU16(table.data(), mIndices, c, mPositions->getF32ptr(),
                                                                 normals->getF32ptr(), &tex->x, v);

    auto* indices = static_cast<uint16_t*>(vxalign::allocate(meshAlign16(c * 2), 16));
    auto* block = static_cast<VXVector4a*>(vxalign::allocate(meshVertexBlockSize(unique), 64));
    if (!indices || !block)
    {
        fatalOutOfMemory("Failed to allocate memory for remap: " + std::to_string(unique), "VXVolume");
    }
    VXVector4a* new_normals = block + unique;
    auto* new_tex = reinterpret_cast<VXVector2*>(block + 2 * unique);
    VXMeshOptimizer::remapIndexBufferU16(indices, mIndices, c, table.data());
    VXMeshOptimizer::remapVertexBuffer16(block, mPositions, v, table.data());
    VXMeshOptimizer::remapVertexBuffer16(new_normals, normals, v, table.data());
    VXMeshOptimizer::remapVertexBuffer8(new_tex, tex, v, table.data());

    // Skin weights belong to vertices: they follow them to their new numbers.
    if (mWeights)
    {
        auto* weights = static_cast<VXVector4a*>(vxalign::allocate(unique * sizeof(VXVector4a), 16));
        if (!weights)
        {
            fatalOutOfMemory("Failed to allocate memory for remap: " + std::to_string(unique), "VXVolume");
        }
        VXMeshOptimizer::remapVertexBuffer16(weights, mWeights, v, table.data());
        vxalign::release(mWeights);
        mWeights = weights;
    }

    const bool had_normals = mNormals != nullptr;
    const bool had_tex = mTexCoords != nullptr;
    destroyOctree();
    vxalign::release(mIndices);
    vxalign::release(mPositions);
    vxalign::release(mTangents);
    mTangents = nullptr;
    mIndices = indices;
    mPositions = block;
    mNormals = had_normals ? new_normals : nullptr;
    mTexCoords = had_tex ? new_tex : nullptr;
    mNumVertices = int32_t(unique);
    mVertexCapacity = int32_t(unique);
}

void VXVolumeFace::createTangents()
{
    if (mTangents)
    {
        return;
    }
    if (!mPositions || !mNormals || !mTexCoords || mNumVertices <= 0)
    {
        return; // tangents need all three streams
    }
    allocateTangents(mNumVertices);
    if (!mTangents)
    {
        fatalOutOfMemory("Failed to allocate memory for tangents: " + std::to_string(mNumVertices), "VXVolume");
    }
    for (int32_t i = 0; i < mNumVertices; ++i)
    {
        mTangents[i].clear();
    }
    computeTangentArray(uint32_t(mNumVertices), mPositions, mNormals, mTexCoords, uint32_t(mNumIndices / 3), mIndices,
                        mTangents);
    for (int32_t i = 0; i < mNumVertices; ++i)
    {
        normalizeFast(mNormals[i]);
    }
}

void VXVolumeFace::allocateTangents(int32_t numVerts)
{
    vxalign::release(mTangents);
    mTangents = numVerts > 0 ? static_cast<VXVector4a*>(vxalign::allocate(size_t(numVerts) * 16, 16)) : nullptr;
}

void VXVolumeFace::allocateWeights(int32_t numVerts)
{
    vxalign::release(mWeights);
    mWeights = numVerts > 0 ? static_cast<VXVector4a*>(vxalign::allocate(size_t(numVerts) * 16, 16)) : nullptr;
}

bool VXVolumeFace::cacheOptimize(bool genTangents)
{
    mCacheOptimized = true;
    const int32_t v = mNumVertices;
    const int32_t c = mNumIndices;

    if (genTangents && mNormals && mTexCoords)
    {
        if (!mPositions || !mIndices || v <= 0 || c <= 0)
        {
            VX_WARNS_ONCE("VXVolume") << "Invalid volume face data for tangent generation: "
                                      << "mPositions=" << static_cast<const void*>(mPositions)
                                      << ", mIndices=" << static_cast<const void*>(mIndices) << ", mNumVertices=" << v
                                      << ", mNumIndices=" << c << VX_ENDL;
            return false;
        }
        if (c % 3 != 0)
        {
            VX_WARNS_ONCE("VXVolume") << "Non-triangulated mesh, mNumIndices=" << c << VX_ENDL;
            return false;
        }
        for (int32_t i = 0; i < c; ++i)
        {
            if (mIndices[i] >= v)
            {
                VX_WARNS_ONCE("VXVolume") << "Out of bounds index detected: mIndices[" << i << "]=" << mIndices[i]
                                          << " >= mNumVertices=" << v << VX_ENDL;
                return false;
            }
        }
        const VXVector3& s = mPositionScale;
        if (s.x == 0.f || s.y == 0.f || s.z == 0.f)
        {
            VX_WARNS_ONCE("VXVolume") << "Invalid normalized scale: "
                                      << "{ " << s.x << ", " << s.y << ", " << s.z << " }" << VX_ENDL;
            return false;
        }

        MikktData data(*this);
        try
        {
            if (!Mikktspace::genTangSpace(data))
            {
                VX_WARNS_ONCE("VXVolume") << "Mikktspace::genTangSpace() failed" << VX_ENDL;
                return false;
            }
        }
        catch (const std::bad_alloc&)
        {
            fatalOutOfMemory("Bad memory allocation in MikktData::genTangSpace", "VXVolume");
        }
        catch (...)
        {
            VX_WARNS_ONCE("VXVolume") << "Mikktspace::genTangSpace() failed" << VX_ENDL;
            return false;
        }

        std::vector<uint32_t> remap;
        try
        {
            remap.resize(size_t(c));
        }
        catch (const std::bad_alloc&)
        {
            fatalOutOfMemory("Failed to allocate memory for remap: " + std::to_string(c), "VXVOLUME");
        }
        std::vector<VXMeshOptimizer::Stream> streams = {
            {data.p.data(), sizeof(VXVector3), sizeof(VXVector3)},
            {data.n.data(), sizeof(VXVector3), sizeof(VXVector3)},
            {data.t.data(), sizeof(MikktData::Tangent), sizeof(MikktData::Tangent)},
            {data.tc.data(), sizeof(VXVector2), sizeof(VXVector2)},
        };
        if (!data.w.empty())
        {
            streams.push_back({data.w.data(), sizeof(VXVector4a), sizeof(VXVector4a)});
        }
        size_t r = 0;
        try
        {
            r = VXMeshOptimizer::generateRemapMulti(remap.data(), nullptr, size_t(c), size_t(c), streams.data(),
                                                    streams.size());
        }
        catch (const std::bad_alloc&)
        {
            fatalOutOfMemory("Failed to allocate memory for VertexRemap: " + std::to_string(c), "VXVolume");
        }

        if (r == 0)
        {
            VX_WARNS_ONCE("VXVOLUME")
                << "meshopt_generateVertexRemapMulti failed to process a model or model was invalid" << VX_ENDL;
            createTangents();
        }
        else if (r >= 65535)
        {
            createTangents();
        }
        else
        {
            const int32_t rr = int32_t(r);
            resizeVertices(rr);
            if (mNumVertices == 0)
            {
                fatalOutOfMemory("Failed to allocate memory for resizeVertices(" + std::to_string(rr) + ")",
                                 "VXVolume");
            }
            if (!data.w.empty())
            {
                allocateWeights(rr);
                if (!mWeights)
                {
                    fatalOutOfMemory("Failed to allocate memory for weights: " + std::to_string(rr), "VXVolume");
                }
            }
            allocateTangents(rr);
            if (!mTangents)
            {
                fatalOutOfMemory("Failed to allocate memory for tangents: " + std::to_string(rr), "VXVolume");
            }
            for (int32_t i = 0; i < c; ++i)
            {
                uint32_t dst = remap[size_t(i)];
                if (dst == 0xFFFFFFFFu)
                {
                    VX_DEBUGS_ONCE("VXVOLUME") << "U32_MAX destination index, substituting" << VX_ENDL;
                    dst = uint32_t(rr - 1);
                }
                else if (dst >= uint32_t(rr))
                {
                    VX_DEBUGS_ONCE("VXVOLUME") << "Invalid destination index, substituting" << VX_ENDL;
                    dst = uint32_t(rr - 1);
                }
                const size_t src = size_t(i);
                mIndices[i] = uint16_t(dst);
                mPositions[dst] = VXVector4a(data.p[src], 0.f);
                mNormals[dst] = VXVector4a(data.n[src], 0.f);
                mTexCoords[dst] = data.tc[src];
                mTangents[dst] = VXVector4a::loadua(data.t[src].v);
                if (mWeights && !data.w.empty())
                {
                    mWeights[dst] = data.w[src];
                }
            }
            const VXVector4a inv_scale(1.f / s.x, 1.f / s.y, 1.f / s.z, 0.f);
            const VXVector4a scale(s.x, s.y, s.z, 1.f);
            const VXVector4a scale3(s.x, s.y, s.z, 0.f);
            for (int32_t j = 0; j < rr; ++j)
            {
                mPositions[j] *= inv_scale;
                VXVector4a n = mNormals[j] * scale;
                const float qn = n.dot3(n);
                if (qn > 0.f)
                {
                    n *= refinedInverseSqrt(qn);
                }
                mNormals[j] = n;
                const float sign = mTangents[j].w;
                VXVector4a t = mTangents[j] * scale3;
                const float qt = t.dot3(t);
                if (qt > 0.f)
                {
                    t *= refinedInverseSqrt(qt);
                }
                t.setW(sign);
                mTangents[j] = t;
            }
        }
    }

    // Vertex cache order.
    if (c > 0 && mIndices)
    {
        uint16_t* old_indices = mIndices;
        mIndices = static_cast<uint16_t*>(vxalign::allocate(meshAlign16(size_t(c) * 2), 16));
        if (!mIndices)
        {
            mNumIndices = 0;
            vxalign::release(old_indices);
            return true;
        }
        bool in_range = mNumVertices > 0;
        std::vector<uint32_t> wide(old_indices, old_indices + c);
        for (uint32_t index : wide)
        {
            in_range = in_range && index < uint32_t(mNumVertices);
        }
        if (in_range)
        {
            std::vector<uint32_t> ordered(static_cast<size_t>(c));
            VXMeshOptimizer::optimizeVertexCache(ordered.data(), wide.data(), size_t(c), size_t(mNumVertices));
            for (int32_t i = 0; i < c; ++i)
            {
                mIndices[i] = uint16_t(ordered[size_t(i)]);
            }
        }
        else
        {
            // The optimiser cannot take indices beyond the vertices; the order stays as it was.
            std::memcpy(mIndices, old_indices, size_t(c) * 2);
        }
        vxalign::release(old_indices);
    }
    return true;
}

void VXVolumeFace::createOctree(float scaler, const VXVector4a& center, const VXVector4a& size)
{
    if (mOctree)
    {
        return;
    }
    const bool logging = gOctreeLogDepth > 0;
    if (logging)
    {
        std::ostringstream line;
        line << std::setprecision(10) << "Creating octree with scale " << scaler << " mNumIndices " << mNumIndices
             << "\n";
        writeOctreeLog(line.str());
    }
    mOctree = new VXVolumeOctree(center, size);
    new VXVolumeOctreeListener(mOctree);

    const size_t num_triangles = size_t(std::max(mNumIndices, 0)) / 3;
    mTriangleArray = new VXVolumeTriangle[num_triangles];
    for (size_t i = 0; i < num_triangles; ++i)
    {
        VXVolumeTriangle& tri = mTriangleArray[i];
        const uint16_t i0 = mIndices[i * 3], i1 = mIndices[i * 3 + 1], i2 = mIndices[i * 3 + 2];
        if (i0 >= mNumVertices || i1 >= mNumVertices || i2 >= mNumVertices)
        {
            // A triangle with a corner beyond the vertices stays out of the tree: it is never hit.
            continue;
        }
        const VXVector4a& v0 = mPositions[i0];
        const VXVector4a& v1 = mPositions[i1];
        const VXVector4a& v2 = mPositions[i2];
        tri.mV[0] = &v0;
        tri.mV[1] = &v1;
        tri.mV[2] = &v2;
        tri.mIndex[0] = i0;
        tri.mIndex[1] = i1;
        tri.mIndex[2] = i2;
        VXVector4a min = VXVector4a::min(VXVector4a::min(v0, v1), v2);
        VXVector4a max = VXVector4a::max(VXVector4a::max(v0, v1), v2);
        tri.mPositionGroup = (min + max) * 0.5f;
        tri.mBinRadius = (max - min).length3() * scaler;
        if (logging)
        {
            writeTriangleLog(i * 3, tri);
        }
        mOctree->insert(&tri);
        if (logging)
        {
            writeOctreeLog("insertion done\n\n");
        }
    }
    if (logging)
    {
        writeOctreeLog("octree created\n\n\n");
    }
    while (!mOctree->balance())
    {
    }
    VXVolumeOctreeRebound rebound;
    rebound.traverse(mOctree);
    if (gGLDebugSession)
    {
        VXVolumeOctreeValidate validate;
        validate.traverse(mOctree);
    }
}

void VXVolumeFace::generateSilhouetteEdge(VXVolume* volume, std::vector<int32_t>& edge)
{
    if (volume->isMeshLoaded())
    {
        return;
    }
    if (mTypeFlags & FACE_CAP)
    {
        const VXVolumeParams& params = volume->getParams();
        const int32_t grid = (int32_t(volume->getProfile().mPoints.size()) - 1) / 4;
        const bool box_cap = !(mTypeFlags & FACE_HOLLOW) && !(mTypeFlags & FACE_OPEN) &&
                             params.getPathParams().getBegin() == 0.f && params.getPathParams().getEnd() == 1.f &&
                             params.getProfileParams().getCurveType() == VX_PCODE_PROFILE_SQUARE &&
                             params.getPathParams().getCurveType() == VX_PCODE_PATH_LINE;
        if (!box_cap || grid < 1)
        {
            return;
        }
        edge.resize(size_t(std::max(mNumIndices, 0)), 0);
        const bool top = (mTypeFlags & FACE_TOP) != 0;
        size_t cur = 0;
        for (int32_t a = 0; a < grid; ++a)
        {
            for (int32_t b = 0; b < grid; ++b)
            {
                const int32_t x = 2 * (a + grid * b);
                int32_t entries[6];
                if (top)
                {
                    entries[0] = a > 0 ? x : -1;
                    entries[1] = b < grid - 1 ? x : -1;
                    entries[2] = x;
                    entries[3] = a < grid - 1 ? x : -1;
                    entries[4] = b > 0 ? x : -1;
                    entries[5] = x;
                }
                else
                {
                    entries[0] = b > 0 ? x : -1;
                    entries[1] = a < grid - 1 ? x : -1;
                    entries[2] = x;
                    entries[3] = b < grid - 1 ? x : -1;
                    entries[4] = a > 0 ? x : -1;
                    entries[5] = x;
                }
                for (int32_t e : entries)
                {
                    if (cur < edge.size())
                    {
                        edge[cur] = e;
                    }
                    ++cur;
                }
            }
        }
        return;
    }
    if (mTypeFlags & (FACE_SIDE | FACE_END))
    {
        edge.resize(size_t(std::max(mNumIndices, 0)), 0);
        const int32_t S = mCountS;
        const int32_t T = mCountT;
        const bool wrap_path = T > 3 && !volume->getPath().isOpen();
        const bool wrap_profile = !(mTypeFlags & FACE_FLAT) && !volume->getProfile().isOpen();
        for (int32_t t = 0; t < T - 1; ++t)
        {
            for (int32_t s = 0; s < S - 1; ++s)
            {
                const int32_t q = t * (S - 1) + s;
                const size_t base = size_t(q) * 6;
                if (base + 6 > edge.size())
                {
                    return; // the index list is shorter than the grid says
                }
                edge[base + 0] = 2 * q + 1;
                edge[base + 1] = t < T - 2 ? 2 * ((t + 1) * (S - 1) + s) + 1 : (wrap_path ? 2 * s + 1 : -1);
                edge[base + 2] = s > 0 ? 2 * q - 1 : (wrap_profile ? 2 * (t * (S - 1) + S - 2) + 1 : -1);
                edge[base + 3] = t > 0 ? 2 * ((t - 1) * (S - 1) + s) : (wrap_path ? 2 * ((T - 2) * (S - 1) + s) : -1);
                edge[base + 4] = s < S - 2 ? 2 * q + 2 : (wrap_profile ? 2 * t * (S - 1) : -1);
                edge[base + 5] = 2 * q;
            }
        }
        return;
    }
    VX_ERRS() << "Unknown/uninitialized face type!" << VX_ENDL;
}
