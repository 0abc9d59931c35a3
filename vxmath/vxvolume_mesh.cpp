// Mesh level-of-detail decoding, face copies, ray casts, face tangents and silhouettes of volumes.
#include "vxvolume.h"

#include "vxmeshoutofmemory.h"

#include "m3math.h"
#include "m4math.h"
#include "v2math.h"
#include "vxalignedarray.h"
#include "vxerror.h"
#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxvolumeoctree.h"
#include "workqueue.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <new>
#include <string>

namespace
{
constexpr int32_t MAX_COMPRESSED_MESH_SIZE = 134217728;
// Below this compressed size an allocation failure means the whole process is out of memory.
constexpr int32_t SMALL_MESH_BLOCK = 4000;

uint16_t readU16(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint16_t(bytes[offset] | (uint16_t(bytes[offset + 1]) << 8));
}

void releaseFace(VXVolumeFace& face)
{
    face.resizeVertices(0);
    face.resizeIndices(0);
    vxalign::release(face.mTangents);
    face.mTangents = nullptr;
    vxalign::release(face.mWeights);
    face.mWeights = nullptr;
    face.mJointBounds.clear();
}

// One vertex at the origin and one triangle 0, 0, 0: a face that holds a place without geometry.
void makeDummyFace(VXVolumeFace& face)
{
    vxalign::release(face.mWeights);
    face.mWeights = nullptr;
    face.resizeVertices(1);
    if (face.mNumVertices == 1)
    {
        face.mPositions[0].clear();
        face.mNormals[0].clear();
        face.mTexCoords[0].set(0.f, 0.f);
    }
    face.resizeIndices(3);
    if (face.mNumIndices == 3)
    {
        face.mIndices[0] = face.mIndices[1] = face.mIndices[2] = 0;
    }
}

// Records of up to four (joint byte, 16-bit weight) influences, each record ended by 0xFF unless it holds
// four. Returns the number of vertices decoded; `remaining` receives the bytes left unread.
int32_t decodeWeights(const std::vector<uint8_t>& bytes, VXVector4a* weights, int32_t vertex_count, size_t& remaining)
{
    size_t pos = 0;
    int32_t vertex = 0;
    while (vertex < vertex_count && pos < bytes.size())
    {
        float w[4] = {0.f, 0.f, 0.f, 0.f};
        int count = 0;
        bool cut = false;
        while (count < 4)
        {
            if (pos >= bytes.size())
            {
                cut = true;
                break;
            }
            const uint8_t joint = bytes[pos++];
            if (joint == 0xFF)
            {
                break;
            }
            if (pos + 2 > bytes.size())
            {
                cut = true;
                break;
            }
            const float weight = std::clamp(float(readU16(bytes, pos)) / 65535.f, 0.001f, 0.999f);
            pos += 2;
            w[count++] = float(joint) + weight;
        }
        if (cut)
        {
            break;
        }
        if (w[0] + w[1] + w[2] + w[3] <= 0.f)
        {
            w[0] = 0.999f;
        }
        weights[vertex++].set(w[0], w[1], w[2], w[3]);
    }
    remaining = bytes.size() - std::min(pos, bytes.size());
    return vertex;
}

// Runs an unpacking step, turning every exception into false with a warning.
template <class Step>
bool guardedUnpack(const VXUUID& mesh_id, int32_t size, Step&& step)
{
    try
    {
        return step();
    }
    catch (const std::bad_alloc&)
    {
        vxReportMeshOutOfMemory(mesh_id, size);
    }
    catch (const std::exception& e)
    {
        VX_WARNS("MeshStreaming") << "Exception unpacking mesh id " << mesh_id << " of compressed size " << size << ": "
                                  << e.what() << VX_ENDL;
    }
    catch (...)
    {
        VX_WARNS("MeshStreaming") << "Unknown exception unpacking mesh id " << mesh_id << " of compressed size " << size
                                  << VX_ENDL;
    }
    return false;
}

bool plausibleSize(const VXUUID& mesh_id, int32_t size, bool have_data)
{
    if (size < 1 || size > MAX_COMPRESSED_MESH_SIZE || !have_data)
    {
        VX_WARNS("MeshStreaming") << "Rejecting implausible compressed mesh size " << size << " for mesh id " << mesh_id
                                  << VX_ENDL;
        return false;
    }
    return true;
}

void transformEdgePoint(const VXVolumeFace& face, uint16_t index, const VXMatrix4& mat, const VXMatrix3& norm_mat,
                        std::vector<VXVector3>& vertices, std::vector<VXVector3>& normals)
{
    const VXVector4a& p = face.mPositions[index];
    const auto& m = mat.mMatrix;
    vertices.emplace_back(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
    VXVector4a n;
    if (face.mNormals)
    {
        const VXVector4a& fn = face.mNormals[index];
        const auto& r = norm_mat.mMatrix;
        n.set(fn.x * r[0][0] + fn.y * r[1][0] + fn.z * r[2][0], fn.x * r[0][1] + fn.y * r[1][1] + fn.z * r[2][1],
              fn.x * r[0][2] + fn.y * r[1][2] + fn.z * r[2][2], 0.f);
        if (n.dot3(n) > 0.f)
        {
            n.normalize3fast();
        }
    }
    normals.emplace_back(n.x, n.y, n.z);
}
} // namespace

// The worker only returns false; the fatal report is raised on the main thread.
void vxReportMeshOutOfMemory(const VXUUID& mesh_id, int32_t size)
{
    if (size >= SMALL_MESH_BLOCK)
    {
        VX_WARNS("MeshStreaming") << "Out of memory unpacking mesh id " << mesh_id << " of compressed size " << size
                                  << VX_ENDL;
        return;
    }
    auto queue = VX::WorkQueue::getInstance("mainloop");
    const bool posted = queue && queue->post(
                                     [mesh_id, size]()
                                     {
                                         VXError::showOutOfMemoryWarning();
                                         VX_ERRS("MeshStreaming") << "Out of memory unpacking mesh id " << mesh_id
                                                                  << " of compressed size " << size << VX_ENDL;
                                     });
    if (!posted)
    {
        VX_WARNS("MeshStreaming") << "Out of memory unpacking mesh id " << mesh_id << " of compressed size " << size
                                  << " (main queue unavailable)" << VX_ENDL;
    }
}

bool VXVolume::unpackVolumeFaces(std::istream& is, int32_t size)
{
    const VXUUID& mesh_id = mParams.getSculptID();
    if (!plausibleSize(mesh_id, size, true))
    {
        return false;
    }
    return guardedUnpack(mesh_id, size,
                         [&]()
                         {
                             VXSD mdl;
                             const UnzipResult code = unzip_vxsd(mdl, is, size);
                             if (code != UNZIP_OK)
                             {
                                 VX_DEBUGS("MeshStreaming") << "Failed to unzip VXSD blob for LoD with code " << code
                                                            << " , will probably fetch from sim again." << VX_ENDL;
                                 return false;
                             }
                             return unpackVolumeFacesInternal(mdl);
                         });
}

bool VXVolume::unpackVolumeFaces(const uint8_t* data, int32_t size)
{
    const VXUUID& mesh_id = mParams.getSculptID();
    if (!plausibleSize(mesh_id, size, data != nullptr))
    {
        return false;
    }
    return guardedUnpack(mesh_id, size,
                         [&]()
                         {
                             VXSD mdl;
                             const UnzipResult code = unzip_vxsd(mdl, data, size);
                             if (code != UNZIP_OK)
                             {
                                 VX_DEBUGS("MeshStreaming")
                                     << "Failed to unzip VXSD blob for LoD, mesh id " << mesh_id << ", code " << code
                                     << " , will probably fetch from sim again." << VX_ENDL;
                                 return false;
                             }
                             return unpackVolumeFacesInternal(mdl);
                         });
}

bool VXVolume::unpackVolumeFacesInternal(const VXSD& mdl)
{
    const size_t face_count = mdl.size();
    if (face_count == 0)
    {
        VX_WARNS() << "found no faces!" << VX_ENDL;
        return false;
    }
    mVolumeFaces.resize(face_count);
    const uint8_t sculpt_type = mParams.getSculptType();
    const bool mirror = (sculpt_type & VX_SCULPT_MIRROR) != 0;
    const bool invert = (sculpt_type & VX_SCULPT_INVERT) != 0;

    for (size_t i = 0; i < face_count; ++i)
    {
        VXVolumeFace& face = mVolumeFaces[i];
        const VXSD& sd = mdl[i];
        // Whatever the face held before is replaced; an octree would point into the old vertices.
        face.destroyOctree();

        if (sd.has("NoGeometry"))
        {
            makeDummyFace(face);
            continue;
        }

        const std::vector<uint8_t>& idx = sd["TriangleList"].asBinary();
        size_t count = idx.size() / 2;
        if (count % 3 != 0)
        {
            VX_WARNS() << "Incomplete triangle discarded from face! Indices count " << count
                       << " was not divisible by 3. face index: " << i << " Total: " << face_count << VX_ENDL;
            count -= count % 3;
        }
        face.resizeIndices(int32_t(count));
        if (count > 0 && face.mNumIndices == 0)
        {
            VX_WARNS() << "Failed to allocate " << count << " indices for face index: " << i << " Total: " << face_count
                       << VX_ENDL;
            continue;
        }
        if (count == 0)
        {
            VX_WARNS() << "Empty face present! Face index: " << i << " Total: " << face_count << VX_ENDL;
            releaseFace(face);
            continue;
        }
        for (size_t k = 0; k < count; ++k)
        {
            face.mIndices[k] = readU16(idx, k * 2);
        }

        const std::vector<uint8_t>& pos = sd["Position"].asBinary();
        const size_t vertex_count = pos.size() / 6;
        if (vertex_count == 0)
        {
            VX_WARNS() << "Zero vertices for face index: " << i << VX_ENDL;
            makeDummyFace(face);
            continue;
        }
        if (vertex_count > 65535)
        {
            VX_WARNS() << "Invalid vertex count " << vertex_count << " exceeds maximum for face index: " << i
                       << VX_ENDL;
            mVolumeFaces.clear();
            return false;
        }
        const int32_t v = int32_t(vertex_count);
        face.resizeVertices(v);
        if (face.mNumVertices == 0)
        {
            VX_WARNS() << "Failed to allocate " << v << " vertices for face index: " << i << " Total: " << face_count
                       << VX_ENDL;
            releaseFace(face);
            continue;
        }

        const VXSD& pos_domain = sd["PositionDomain"];
        const VXVector3 min_pos(pos_domain["Min"]);
        const VXVector3 max_pos(pos_domain["Max"]);
        const VXSD& tc_domain = sd["TexCoord0Domain"];
        const VXVector2 min_tc(tc_domain["Min"]);
        const VXVector2 max_tc(tc_domain["Max"]);
        face.mPositionScale = sd.has("NormalizedScale") ? VXVector3(sd["NormalizedScale"]) : VXVector3(1.f, 1.f, 1.f);

        const VXVector3 pos_range(max_pos.x - min_pos.x, max_pos.y - min_pos.y, max_pos.z - min_pos.z);
        const VXVector2 tc_range(max_tc.x - min_tc.x, max_tc.y - min_tc.y);
        const std::vector<uint8_t>& norm = sd["Normal"].asBinary();
        const std::vector<uint8_t>& tc = sd["TexCoord0"].asBinary();
        for (int32_t j = 0; j < v; ++j)
        {
            const size_t p6 = size_t(j) * 6;
            face.mPositions[j].set(float(readU16(pos, p6)) / 65535.f * pos_range.x + min_pos.x,
                                   float(readU16(pos, p6 + 2)) / 65535.f * pos_range.y + min_pos.y,
                                   float(readU16(pos, p6 + 4)) / 65535.f * pos_range.z + min_pos.z, 0.f);
            // Normal and texture binaries shorter than the positions leave the vertices they miss at zero.
            if (p6 + 6 <= norm.size())
            {
                face.mNormals[j].set(float(readU16(norm, p6)) / 65535.f * 2.f - 1.f,
                                     float(readU16(norm, p6 + 2)) / 65535.f * 2.f - 1.f,
                                     float(readU16(norm, p6 + 4)) / 65535.f * 2.f - 1.f, 0.f);
            }
            else
            {
                face.mNormals[j].clear();
            }
            const size_t t4 = size_t(j) * 4;
            if (t4 + 4 <= tc.size())
            {
                face.mTexCoords[j].set(float(readU16(tc, t4)) / 65535.f * tc_range.x + min_tc.x,
                                       float(readU16(tc, t4 + 2)) / 65535.f * tc_range.y + min_tc.y);
            }
            else
            {
                face.mTexCoords[j].set(0.f, 0.f);
            }
        }

        if (sd.has("Weights"))
        {
            face.allocateWeights(v);
            if (!face.mWeights)
            {
                VX_WARNS() << "Failed to allocate " << v << " weights for face index: " << i << " Total: " << face_count
                           << VX_ENDL;
                releaseFace(face);
                continue;
            }
            size_t remaining = 0;
            const int32_t decoded = decodeWeights(sd["Weights"].asBinary(), face.mWeights, v, remaining);
            if (decoded < v || remaining > 0)
            {
                VX_WARNS() << "Vertex weight count does not match vertex count!" << VX_ENDL;
                // Vertices the records did not reach get a valid weight on joint 0.
                for (int32_t j = decoded; j < v; ++j)
                {
                    face.mWeights[j].set(0.999f, 0.f, 0.f, 0.f);
                }
            }
        }
        else
        {
            // Weights of an earlier content of this face would not match its new vertices.
            vxalign::release(face.mWeights);
            face.mWeights = nullptr;
        }

        if (mirror)
        {
            for (int32_t j = 0; j < v; ++j)
            {
                face.mPositions[j] = -face.mPositions[j];
                face.mNormals[j] = -face.mNormals[j];
            }
        }
        if (invert)
        {
            for (int32_t j = 0; j < v; ++j)
            {
                face.mNormals[j] = -face.mNormals[j];
            }
        }
        if (mirror != invert)
        {
            for (int32_t k = 0; k + 2 < face.mNumIndices; k += 3)
            {
                std::swap(face.mIndices[k + 1], face.mIndices[k + 2]);
            }
        }

        VXVector4a& min = face.mBounds[0];
        VXVector4a& max = face.mBounds[1];
        if (v < 3)
        {
            min = VXVector4a::broadcast(-0.005f);
            max = VXVector4a::broadcast(0.005f);
        }
        else
        {
            min = max = face.mPositions[0];
            VXVector2 tc_min = face.mTexCoords[0];
            VXVector2 tc_max = tc_min;
            for (int32_t j = 1; j < v; ++j)
            {
                min.setMin(min, face.mPositions[j]);
                max.setMax(max, face.mPositions[j]);
                const VXVector2& t = face.mTexCoords[j];
                tc_min.set(std::min(tc_min.x, t.x), std::min(tc_min.y, t.y));
                tc_max.set(std::max(tc_max.x, t.x), std::max(tc_max.y, t.y));
            }
            face.mTexCoordRange[0] = tc_min;
            face.mTexCoordRange[1] = tc_max;
        }
        face.mBounds[2] = (min + max) * 0.5f;
    }

    for (VXVolumeFace& face : mVolumeFaces)
    {
        if (!face.cacheOptimize(true))
        {
            VX_WARNS() << "Failed to optimize!" << VX_ENDL;
            mVolumeFaces.clear();
            return false;
        }
    }
    mSculptLevel = 0;
    return true;
}

void VXVolume::copyFacesFrom(const std::vector<VXVolumeFace>& faces)
{
    if (&faces != &mVolumeFaces)
    {
        mVolumeFaces = faces;
    }
    mSculptLevel = 0;
}

void VXVolume::copyFacesTo(std::vector<VXVolumeFace>& faces) const
{
    if (&faces != &mVolumeFaces)
    {
        faces = mVolumeFaces;
    }
}

void VXVolume::createFaceTangents(int32_t face)
{
    if (face < 0 || face >= getNumVolumeFaces())
    {
        VX_WARNS("VXVolume") << "No face " << face << " for tangents; the volume has " << getNumVolumeFaces()
                             << VX_ENDL;
        return;
    }
    mVolumeFaces[face].createTangents();
}

int32_t VXVolume::lineSegmentIntersect(const VXVector4a& start, const VXVector4a& end, int32_t face,
                                       VXVector4a* intersection, VXVector2* texCoord, VXVector4a* normal,
                                       VXVector4a* tangent)
{
    int32_t start_face = 0;
    int32_t end_face = getNumVolumeFaces();
    if (face != -1)
    {
        if (face < 0 || face >= end_face)
        {
            return -1;
        }
        start_face = face;
        end_face = face + 1;
    }

    const VXVector4a dir = end - start;
    float closest_t = 2.f; // beyond any hit: hits need t <= 1
    int32_t hit_face = -1;

    for (int32_t i = start_face; i < end_face; ++i)
    {
        VXVolumeFace& f = mVolumeFaces[i];
        const VXVector4a box_center = (f.mBounds[0] + f.mBounds[1]) * 0.5f;
        const VXVector4a box_size = f.mBounds[1] - box_center;
        if (!segmentBoxIntersect(start, end, box_center, box_size))
        {
            continue;
        }
        if (tangent)
        {
            f.createTangents();
        }
        if (mUnique)
        {
            for (int32_t k = 0; k + 2 < f.mNumIndices; k += 3)
            {
                VXVolumeTriangle tri;
                bool valid = true;
                for (int c = 0; c < 3; ++c)
                {
                    tri.mIndex[c] = f.mIndices[k + c];
                    valid = valid && tri.mIndex[c] < uint32_t(f.mNumVertices);
                }
                if (!valid)
                {
                    continue; // a corner beyond the vertices is never hit
                }
                float a, b, t;
                if (rayTriangleIntersect(f.mPositions[tri.mIndex[0]], f.mPositions[tri.mIndex[1]],
                                         f.mPositions[tri.mIndex[2]], start, dir, a, b, t) &&
                    t >= 0.f && t <= 1.f && t < closest_t)
                {
                    closest_t = t;
                    hit_face = i;
                    vxInterpolateHit(&f, &tri, a, b, t, start, dir, intersection, texCoord, normal, tangent);
                }
            }
        }
        else
        {
            if (!f.getOctree())
            {
                f.createOctree(0.25f, VXVector4a(0.f, 0.f, 0.f, 0.f), VXVector4a(0.5f, 0.5f, 0.5f, 0.f));
            }
            VXOctreeTriangleRayIntersect intersect(start, dir, &f, &closest_t, intersection, texCoord, normal, tangent);
            intersect.traverse(f.mOctree);
            if (intersect.mHitFace)
            {
                hit_face = i;
            }
        }
    }
    return hit_face;
}

void VXVolume::generateSilhouetteVertices(std::vector<VXVector3>& vertices, std::vector<VXVector3>& normals,
                                          const VXVector3& viewPos, const VXMatrix4& mat, const VXMatrix3& normMat,
                                          uint32_t faceMask)
{
    vertices.clear();
    normals.clear();
    if ((mParams.getSculptType() & VX_SCULPT_KIND_MASK) == VX_SCULPT_MESH)
    {
        return;
    }
    const VXVector4a view(viewPos.x, viewPos.y, viewPos.z, 0.f);
    std::vector<int32_t> edges;
    std::vector<uint8_t> facing;
    for (size_t i = 0; i < mVolumeFaces.size(); ++i)
    {
        VXVolumeFace& face = mVolumeFaces[i];
        if (!(faceMask & (1u << (i % 32))) || face.mNumIndices <= 0)
        {
            continue;
        }
        edges.clear();
        face.generateSilhouetteEdge(this, edges);
        if (edges.empty())
        {
            continue;
        }
        const size_t triangles = std::min(edges.size(), size_t(face.mNumIndices)) / 3;
        auto emit = [&](size_t j, int k)
        {
            const uint16_t a = face.mIndices[j * 3 + k];
            const uint16_t b = face.mIndices[j * 3 + (k + 1) % 3];
            if (a >= face.mNumVertices || b >= face.mNumVertices)
            {
                return;
            }
            transformEdgePoint(face, a, mat, normMat, vertices, normals);
            transformEdgePoint(face, b, mat, normMat, vertices, normals);
        };

        if (face.mTypeFlags & VXVolumeFace::FACE_CAP)
        {
            for (size_t j = 0; j < triangles; ++j)
            {
                for (int k = 0; k < 3; ++k)
                {
                    if (edges[j * 3 + k] == -1)
                    {
                        emit(j, k);
                    }
                }
            }
            continue;
        }

        facing.assign(triangles, 3);
        for (size_t j = 0; j < triangles; ++j)
        {
            const uint16_t i0 = face.mIndices[j * 3], i1 = face.mIndices[j * 3 + 1], i2 = face.mIndices[j * 3 + 2];
            if (i0 >= face.mNumVertices || i1 >= face.mNumVertices || i2 >= face.mNumVertices)
            {
                continue;
            }
            const VXVector4a& p0 = face.mPositions[i0];
            const VXVector4a& p1 = face.mPositions[i1];
            const VXVector4a& p2 = face.mPositions[i2];
            const VXVector4a n = (p0 - p1).cross3(p1 - p2);
            if (n.dot3(n) < 0.00000001f)
            {
                facing[j] = 3;
            }
            else
            {
                facing[j] = (view - p0).dot3(n) > 0.f ? 1 : 2;
            }
        }
        for (size_t j = 0; j < triangles; ++j)
        {
            if (facing[j] == 3)
            {
                for (int k = 0; k < 3; ++k)
                {
                    const int32_t m = edges[j * 3 + k];
                    if (m != -1 && size_t(m) < triangles)
                    {
                        facing[j] = facing[size_t(m)];
                        break;
                    }
                }
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                const int32_t m = edges[j * 3 + k];
                if (m != -1 && size_t(m) < triangles)
                {
                    if (facing[size_t(m)] == 3)
                    {
                        facing[size_t(m)] = facing[j];
                        continue;
                    }
                    if (facing[size_t(m)] & facing[j])
                    {
                        continue;
                    }
                }
                emit(j, k);
            }
        }
    }
}
