// Triangle octree of a volume face and the segment tests of ray casts against it.
#pragma once

#include "vxoctree.h"
#include "vxrefcount.h"
#include "vxvector4a.h"

#include <cstdint>

class VXVector2;
class VXVolumeFace;

// GL debugging switch of the application; while true, new face octrees are validated.
extern bool gGLDebugSession;

// One triangle of a face, the element of the face's octree. Its corners point into the face's vertex block.
class VXVolumeTriangle : public VXRefCount
{
public:
    VXVolumeTriangle() = default;
    ~VXVolumeTriangle() override = default;

    virtual const VXVector4a& getPositionGroup() const { return mPositionGroup; }
    virtual float getBinRadius() const { return mBinRadius; }

    int32_t getBinIndex() const { return mNodeSlot; }
    void setBinIndex(int32_t slot) { mNodeSlot = slot; }

    VXVector4a mPositionGroup;
    const VXVector4a* mV[3] = {nullptr, nullptr, nullptr};
    uint32_t mIndex[3] = {0, 0, 0};
    float mBinRadius = 0.f;
    int32_t mNodeSlot = -1;
};

using VXVolumeTriangleNode = VXOctreeNode<VXVolumeTriangle, VXVolumeTriangle*>;

// Listener 0 of every node of a face octree: the node's box and the bounds of everything in and below it.
class VXVolumeOctreeListener : public VXOctreeListener<VXVolumeTriangle, VXVolumeTriangle*>
{
public:
    using tree_node_t = VXTreeNode<VXVolumeTriangle, VXVolumeTriangle*>;

    // Attaches itself to the node.
    explicit VXVolumeOctreeListener(VXVolumeTriangleNode* node);
    ~VXVolumeOctreeListener() override = default;

    void handleElementInsertion(tree_node_t*, VXVolumeTriangle*) override {}
    void handleElementRemoval(tree_node_t*, VXVolumeTriangle*) override {}
    void handleNodeDestruction(tree_node_t*) override {}
    void handleNodeChange(tree_node_t*) override {}
    // Every new child gets a listener of its own.
    void handleChildAddition(VXVolumeTriangleNode* parent, VXVolumeTriangleNode* child) override;
    void handleChildRemoval(VXVolumeTriangleNode*, VXVolumeTriangleNode*) override {}

    VXVector4a mBoxCenter;
    VXVector4a mBoxHalfSize;
    VXVector4a mBoxMin;
    VXVector4a mBoxMax;
};

class VXVolumeOctree : public VXOctreeRoot<VXVolumeTriangle, VXVolumeTriangle*>, public VXRefCount
{
public:
    VXVolumeOctree(const VXVector4a& center, const VXVector4a& size)
        : VXOctreeRoot<VXVolumeTriangle, VXVolumeTriangle*>(center, size, nullptr, 255)
    {
    }
    ~VXVolumeOctree() override = default;
};

// Listener 0 of a node of a face octree.
inline VXVolumeOctreeListener* getVolumeOctreeListener(const VXVolumeTriangleNode* node)
{
    return static_cast<VXVolumeOctreeListener*>(node->listenerAt(0));
}

// Walks the nodes whose box the segment crosses and keeps the nearest triangle hit of one face.
class VXOctreeTriangleRayIntersect : public VXOctreeTraveler<VXVolumeTriangle, VXVolumeTriangle*>
{
public:
    // `closest_t` is read and written: only hits nearer than its value are taken. Outputs may be null.
    VXOctreeTriangleRayIntersect(const VXVector4a& start, const VXVector4a& dir, const VXVolumeFace* face,
                                 float* closest_t, VXVector4a* intersection, VXVector2* tex_coord, VXVector4a* normal,
                                 VXVector4a* tangent);

    void traverse(const VXVolumeTriangleNode* node) override;
    void visit(const VXVolumeTriangleNode* node) override;

    VXVector4a mStart;
    VXVector4a mDir;
    VXVector4a mEnd;
    VXVector4a* mIntersection;
    VXVector2* mTexCoord;
    VXVector4a* mNormal;
    VXVector4a* mTangent;
    float* mClosestT;
    const VXVolumeFace* mFace;
    bool mHitFace = false;
    const VXVolumeTriangle* mHitTriangle = nullptr;
};

// Children first: every node's bounds take in its triangles and its children's bounds.
class VXVolumeOctreeRebound : public VXOctreeTravelerDepthFirst<VXVolumeTriangle, VXVolumeTriangle*>
{
public:
    void visit(const VXVolumeTriangleNode* node) override;
};

// Fatal on bounds that do not hold their children or triangles (a broken build).
class VXVolumeOctreeValidate : public VXOctreeTraveler<VXVolumeTriangle, VXVolumeTriangle*>
{
public:
    void visit(const VXVolumeTriangleNode* node) override;
};

// Separating-axis test of a segment against a box; touching counts as meeting.
bool segmentBoxIntersect(const VXVector4a& start, const VXVector4a& end, const VXVector4a& center,
                         const VXVector4a& size);

// One-sided: triangles seen from behind or nearly edge-on are never hit. On a hit, the point is
// origin + t dir = (1 - a - b) v0 + a v1 + b v2.
bool rayTriangleIntersect(const VXVector4a& vert0, const VXVector4a& vert1, const VXVector4a& vert2,
                          const VXVector4a& orig, const VXVector4a& dir, float& intersection_a, float& intersection_b,
                          float& intersection_t);

// Writes the interpolated outputs of a hit on `tri` of `face` (each only when asked for and present).
void vxInterpolateHit(const VXVolumeFace* face, const VXVolumeTriangle* tri, float a, float b, float t,
                      const VXVector4a& start, const VXVector4a& dir, VXVector4a* intersection, VXVector2* tex_coord,
                      VXVector4a* normal, VXVector4a* tangent);
