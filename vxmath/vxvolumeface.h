// One renderable face of a volume: vertex block, indices, bounds, type bits and an optional triangle octree.
#pragma once

#include "v2math.h"
#include "v3math.h"
#include "vxjointextents.h"
#include "vxvector4a.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VXVolume;
class VXVolumeOctree;
class VXVolumeTriangle;

// Copies a byte count that is a multiple of 16 between non-overlapping 16-byte-aligned buffers.
void fastCopy16(void* dst, const void* src, size_t bytes);

// One tangent per vertex (w the handedness) from positions, normals, texture coordinates and triangles.
void computeTangentArray(uint32_t vertexCount, const VXVector4a* positions, const VXVector4a* normals,
                         const VXVector2* texCoords, uint32_t triangleCount, const uint16_t* indices,
                         VXVector4a* tangents);

// Storage: the vertex block is one 64-byte-aligned allocation of n * 32 + align16(n * 8) bytes for n slots,
// positions first, then normals, then texture coordinates; only mPositions is freed. Indices take
// align16(2 * count) bytes; tangents and weights 16 * n bytes each. Every block comes from vxalign::allocate
// (vxalignedarray.h) and goes back through vxalign::release.
class VXVolumeFace
{
public:
    enum : uint32_t
    {
        FACE_CAP = 0x0002,
        FACE_END = 0x0004,
        FACE_SIDE = 0x0008,
        FACE_INNER = 0x0010,
        FACE_OUTER = 0x0020,
        FACE_HOLLOW = 0x0040,
        FACE_OPEN = 0x0080,
        FACE_FLAT = 0x0100,
        FACE_TOP = 0x0200,
        FACE_BOTTOM = 0x0400,
    };

    // One vertex as the importers and welding pass it around; owns its position and normal pair.
    class VertexRecord
    {
    public:
        VertexRecord();
        VertexRecord(const VertexRecord& other);
        VertexRecord& operator=(const VertexRecord& other);
        ~VertexRecord();

        const VXVector4a& getPosition() const { return mPositionNormal[0]; }
        void setPosition(const VXVector4a& pos);
        const VXVector4a& getNormal() const { return mPositionNormal[1]; }
        void setNormal(const VXVector4a& norm);

        // Positions and normals within 0.00001 per axis, texture coordinates exactly equal.
        bool operator==(const VertexRecord& other) const;
        // Exact lexicographic order of position, normal and texture coordinate.
        bool operator<(const VertexRecord& other) const;

        // Orders map keys by x, then y, then z.
        struct ComparePosition
        {
            bool operator()(const VXVector3& a, const VXVector3& b) const;
        };

        VXVector2 mTexCoord;
        VXVector4a* mPositionNormal = nullptr;
    };

    struct WeldEntry : public VertexRecord
    {
        uint16_t mVertexIndex = 0;
    };

    VXVolumeFace();
    VXVolumeFace(const VXVolumeFace& src);
    VXVolumeFace& operator=(const VXVolumeFace& rhs);
    ~VXVolumeFace();

    // Vertex storage. Contents of new blocks are unset; a failed allocation leaves the count 0.
    void resizeVertices(int32_t numVerts);
    void resizeIndices(int32_t numIndices);
    void freeData();
    void pushVertex(const VertexRecord& v);
    void pushIndex(uint16_t idx);
    void fillFromVertices(const std::vector<VertexRecord>& vertices, const std::vector<uint16_t>& indices);

    // Building from the volume's profile and path; partialBuild keeps the index lists of a face whose shape
    // only moved.
    bool create(VXVolume* volume, bool partialBuild = false);

    // Welding, remapping and tangents.
    void optimize(float angleCutoff = 2.f);
    void remap();
    void createTangents();
    // Vertex cache order, with tangent generation when asked for.
    bool cacheOptimize(bool genTangents = false);
    void allocateTangents(int32_t numVerts);
    void allocateWeights(int32_t numVerts);

    // Triangle octree for ray casts.
    void createOctree(float scaler, const VXVector4a& center, const VXVector4a& size);
    void destroyOctree();
    const VXVolumeOctree* getOctree() const { return mOctree; }

    // Neighbour table of the face's triangle edges, for silhouettes.
    void generateSilhouetteEdge(VXVolume* volume, std::vector<int32_t>& edge);

    const VXVector4a& getMinExtent() const { return mBounds[0]; }
    const VXVector4a& getMaxExtent() const { return mBounds[1]; }

    int32_t mFaceIndex = 0;
    uint32_t mTypeFlags = 0;
    int32_t mFirstS = 0;
    int32_t mFirstT = 0;
    int32_t mCountS = 0;
    int32_t mCountT = 0;

    VXVector4a* mBounds = nullptr; // minimum, maximum, centre; owned
    VXVector4a* mCenter = nullptr; // the third vector of mBounds
    VXVector2 mTexCoordRange[2];   // minimum (u, v), maximum (u, v)

    int32_t mNumVertices = 0;
    int32_t mVertexCapacity = 0;
    int32_t mNumIndices = 0;

    VXVector4a* mPositions = nullptr; // owned: the vertex block
    VXVector4a* mNormals = nullptr;   // inside the vertex block
    VXVector4a* mTangents = nullptr;  // owned
    VXVector2* mTexCoords = nullptr;  // inside the vertex block
    uint16_t* mIndices = nullptr;     // owned
    VXVector4a* mWeights = nullptr;   // owned
    bool mWeightsChecked = false;

    VXJointExtentsTable mJointBounds;
    bool mCacheOptimized = false;
    VXVector3 mPositionScale{1.f, 1.f, 1.f};

    VXVolumeOctree* mOctree = nullptr;          // owned
    VXVolumeTriangle* mTriangleArray = nullptr; // owned, the octree's elements

private:
    bool createCap(VXVolume* volume, bool partialBuild);
    bool createBoxCap(VXVolume* volume, bool partialBuild);
    bool createSide(VXVolume* volume, bool partialBuild);
    void initBounds();
};
