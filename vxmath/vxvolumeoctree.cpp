// Triangle octree of a volume face and the segment tests of ray casts against it.
#include "vxvolumeoctree.h"

#include "v2math.h"
#include "vxerror.h"
#include "vxvolumeface.h"

bool gGLDebugSession = false;

VXVolumeOctreeListener::VXVolumeOctreeListener(VXVolumeTriangleNode* node)
{
    node->attachListener(this);
}

void VXVolumeOctreeListener::handleChildAddition(VXVolumeTriangleNode*, VXVolumeTriangleNode* child)
{
    new VXVolumeOctreeListener(child);
}

bool segmentBoxIntersect(const VXVector4a& start, const VXVector4a& end, const VXVector4a& center,
                         const VXVector4a& size)
{
    const VXVector4a half = (end - start) * 0.5f;
    const VXVector4a abs_half = half.abs();
    const VXVector4a mid = (end + start) * 0.5f - center;
    if ((mid.abs().greaterThanMask(size + abs_half) & 0x7) != 0)
    {
        return false;
    }
    const VXVector4a cross = half.cross3(mid).abs();
    const VXVector4a bound(size.y * abs_half.z + size.z * abs_half.y, size.x * abs_half.z + size.z * abs_half.x,
                           size.x * abs_half.y + size.y * abs_half.x, 0.f);
    return (cross.greaterThanMask(bound) & 0x7) == 0;
}

bool rayTriangleIntersect(const VXVector4a& vert0, const VXVector4a& vert1, const VXVector4a& vert2,
                          const VXVector4a& orig, const VXVector4a& dir, float& intersection_a, float& intersection_b,
                          float& intersection_t)
{
    const VXVector4a edge1 = vert1 - vert0;
    const VXVector4a edge2 = vert2 - vert0;
    const VXVector4a pvec = dir.cross3(edge2);
    const float det = edge1.dot3(pvec);
    // Written so that a NaN anywhere fails the test.
    if (!(det >= 0.00001f))
    {
        return false;
    }
    const VXVector4a tvec = orig - vert0;
    const float u = tvec.dot3(pvec);
    if (!(u >= 0.f && u <= det))
    {
        return false;
    }
    const VXVector4a qvec = tvec.cross3(edge1);
    const float v = dir.dot3(qvec);
    if (!(v >= 0.f && u + v <= det))
    {
        return false;
    }
    const float inv_det = 1.f / det;
    intersection_a = u * inv_det;
    intersection_b = v * inv_det;
    intersection_t = edge2.dot3(qvec) * inv_det;
    return true;
}

void vxInterpolateHit(const VXVolumeFace* face, const VXVolumeTriangle* tri, float a, float b, float t,
                      const VXVector4a& start, const VXVector4a& dir, VXVector4a* intersection, VXVector2* tex_coord,
                      VXVector4a* normal, VXVector4a* tangent)
{
    const float w = 1.f - a - b;
    const uint32_t i0 = tri->mIndex[0], i1 = tri->mIndex[1], i2 = tri->mIndex[2];
    if (intersection)
    {
        *intersection = start + dir * t;
    }
    if (tex_coord && face->mTexCoords)
    {
        const VXVector2* tc = face->mTexCoords;
        tex_coord->set(w * tc[i0].x + a * tc[i1].x + b * tc[i2].x, w * tc[i0].y + a * tc[i1].y + b * tc[i2].y);
    }
    if (normal && face->mNormals)
    {
        const VXVector4a* n = face->mNormals;
        *normal = n[i0] * w + n[i1] * a + n[i2] * b;
    }
    if (tangent && face->mTangents)
    {
        const VXVector4a* g = face->mTangents;
        *tangent = g[i0] * w + g[i1] * a + g[i2] * b;
    }
}

VXOctreeTriangleRayIntersect::VXOctreeTriangleRayIntersect(const VXVector4a& start, const VXVector4a& dir,
                                                           const VXVolumeFace* face, float* closest_t,
                                                           VXVector4a* intersection, VXVector2* tex_coord,
                                                           VXVector4a* normal, VXVector4a* tangent)
    : mStart(start), mDir(dir), mEnd(start + dir), mIntersection(intersection), mTexCoord(tex_coord), mNormal(normal),
      mTangent(tangent), mClosestT(closest_t), mFace(face)
{
}

void VXOctreeTriangleRayIntersect::traverse(const VXVolumeTriangleNode* node)
{
    const VXVolumeOctreeListener* bounds = getVolumeOctreeListener(node);
    if (!bounds || !segmentBoxIntersect(mStart, mEnd, bounds->mBoxCenter, bounds->mBoxHalfSize))
    {
        return;
    }
    visit(node);
    for (uint32_t i = 0; i < node->getChildCount(); ++i)
    {
        traverse(node->getChild(i));
    }
}

void VXOctreeTriangleRayIntersect::visit(const VXVolumeTriangleNode* node)
{
    for (VXVolumeTriangle* tri : node->getData())
    {
        float a, b, t;
        if (rayTriangleIntersect(*tri->mV[0], *tri->mV[1], *tri->mV[2], mStart, mDir, a, b, t) && t >= 0.f &&
            t <= 1.f && t < *mClosestT)
        {
            *mClosestT = t;
            mHitFace = true;
            mHitTriangle = tri;
            vxInterpolateHit(mFace, tri, a, b, t, mStart, mDir, mIntersection, mTexCoord, mNormal, mTangent);
        }
    }
}

void VXVolumeOctreeRebound::visit(const VXVolumeTriangleNode* node)
{
    VXVolumeOctreeListener* bounds = getVolumeOctreeListener(node);
    if (!bounds)
    {
        return;
    }
    VXVector4a min, max;
    if (!node->isEmpty())
    {
        const VXVolumeTriangle* first = node->getData()[0];
        min = max = *first->mV[0];
        for (const VXVolumeTriangle* tri : node->getData())
        {
            for (const VXVector4a* corner : tri->mV)
            {
                min.setMin(min, *corner);
                max.setMax(max, *corner);
            }
        }
    }
    else if (node->getChildCount() > 0)
    {
        const VXVolumeOctreeListener* child = getVolumeOctreeListener(node->getChild(0));
        min = child->mBoxMin;
        max = child->mBoxMax;
    }
    else
    {
        return;
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i)
    {
        const VXVolumeOctreeListener* child = getVolumeOctreeListener(node->getChild(i));
        min.setMin(min, child->mBoxMin);
        max.setMax(max, child->mBoxMax);
    }
    bounds->mBoxMin = min;
    bounds->mBoxMax = max;
    bounds->mBoxCenter = (max + min) * 0.5f;
    bounds->mBoxHalfSize = (max - min) * 0.5f;
}

void VXVolumeOctreeValidate::visit(const VXVolumeTriangleNode* node)
{
    const VXVolumeOctreeListener* bounds = getVolumeOctreeListener(node);
    const VXVector4a& center = bounds->mBoxCenter;
    const VXVector4a& size = bounds->mBoxHalfSize;
    const VXVector4a tolerance = VXVector4a::broadcast(0.001f);
    if (((center - size - bounds->mBoxMin).abs().greaterEqualMask(tolerance) & 0x7) != 0 ||
        ((center + size - bounds->mBoxMax).abs().greaterEqualMask(tolerance) & 0x7) != 0)
    {
        VX_ERRS() << "Bad bounding box data found." << VX_ENDL;
    }
    const VXVector4a outer_min = center - (size + tolerance);
    const VXVector4a outer_max = center + (size + tolerance);
    for (uint32_t i = 0; i < node->getChildCount(); ++i)
    {
        const VXVolumeOctreeListener* child = getVolumeOctreeListener(node->getChild(i));
        if ((child->mBoxMin.lessThanMask(outer_min) & 0x7) != 0 ||
            (child->mBoxMax.greaterThanMask(outer_max) & 0x7) != 0)
        {
            VX_ERRS() << "Child protrudes from bounding box." << VX_ENDL;
        }
    }
    for (const VXVolumeTriangle* tri : node->getData())
    {
        for (const VXVector4a* corner : tri->mV)
        {
            if ((corner->lessThanMask(outer_min) & 0x7) != 0 || (corner->greaterThanMask(outer_max) & 0x7) != 0)
            {
                VX_ERRS() << "Triangle protrudes from node." << VX_ENDL;
            }
        }
    }
}
