// Ray and line-segment intersection tests.
#include "vxintersection.h"

#include "vxquaternion.h"

#include <cmath>

bool linePlane(const VXVector3& linePoint, const VXVector3& lineDir, const VXVector3& planePoint,
               const VXVector3& planeNormal, VXVector3& intersection)
{
    const float n = lineDir * planeNormal;
    if (n == 0.f)
    {
        return false;
    }
    const float t = (planeNormal * linePoint - planeNormal * planePoint) / n;
    intersection = linePoint - t * lineDir;
    return true;
}

bool rayPlane(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& planePoint,
              const VXVector3& planeNormal, VXVector3& intersection)
{
    const float n = rayDir * planeNormal;
    if (n == 0.f)
    {
        return false;
    }
    const float t = -(planeNormal * rayPoint - planeNormal * planePoint) / n;
    if (t < 0.f)
    {
        return false;
    }
    intersection = rayPoint + t * rayDir;
    return true;
}

bool rayTriangle(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& p0, const VXVector3& p1,
                 const VXVector3& p2, VXVector3& intersection, VXVector3& normal)
{
    const VXVector3 e0 = p1 - p0;
    const VXVector3 e1 = p2 - p1;
    const VXVector3 e2 = p0 - p2;
    normal = e0 % e1;
    normal.normalize();
    if (!rayPlane(rayPoint, rayDir, p0, normal, intersection))
    {
        return false;
    }
    return ((e0 % (intersection - p0)) * normal >= 0.f) && ((e1 % (intersection - p1)) * normal >= 0.f) &&
           ((e2 % (intersection - p2)) * normal >= 0.f);
}

bool raySphere(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& centre, float radius,
               VXVector3& intersection, VXVector3& normal)
{
    const VXVector3 e = centre - rayPoint;
    const float proj = rayDir * e;
    const VXVector3 off = rayDir * proj - e;
    const float offSquared = off.lengthSquared();
    const float radiusSquared = radius * radius;
    if (offSquared > radiusSquared)
    {
        return false;
    }
    const float half = std::sqrt(radiusSquared - offSquared);
    const VXVector3 closest = centre + off;
    intersection = closest + half * rayDir;
    if ((intersection - rayPoint) * rayDir < 0.f)
    {
        return false;
    }
    const VXVector3 nearCrossing = closest - half * rayDir;
    if ((nearCrossing - rayPoint) * rayDir > 0.f)
    {
        intersection = nearCrossing;
    }
    if (radius > 0.f)
    {
        normal = (intersection - centre) / radius;
    }
    else
    {
        normal.clear();
    }
    return true;
}

bool lineSegmentSphere(const VXVector3& start, const VXVector3& end, const VXVector3& centre, float radius,
                       VXVector3& intersection, VXVector3& normal)
{
    VXVector3 dir = end - start;
    const float len = dir.normalize();
    return raySphere(start, dir, centre, radius, intersection, normal) && len >= (intersection - start).length();
}

bool rayTetrahedron(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& centre, const VXVector3& scale,
                    const VXQuaternion& rotation, VXVector3& intersection, VXVector3& normal)
{
    VXVector3 corners[4] = {
        {0.f, 0.f, 0.75f * scale.z},
        {0.7071067f * scale.x, 0.f, -0.25f * scale.z},
        {-0.3535534f * scale.x, 0.6123724f * scale.y, -0.25f * scale.z},
        {-0.3535534f * scale.x, -0.6123724f * scale.y, -0.25f * scale.z},
    };
    for (VXVector3& c : corners)
    {
        c = c * rotation + centre;
    }
    enum
    {
        A,
        B,
        C,
        D
    };
    static const int kFaces[4][3] = {{B, C, A}, {C, D, A}, {D, B, A}, {D, C, B}};
    bool hit = false;
    float nearest = 0.f;
    for (const auto& face : kFaces)
    {
        const VXVector3& first = corners[face[0]];
        const VXVector3& second = corners[face[1]];
        const VXVector3& third = corners[face[2]];
        if (!(((second - first) % (third - second)) * rayDir < 0.f))
        {
            continue;
        }
        VXVector3 point;
        VXVector3 faceNormal;
        if (!rayTriangle(rayPoint, rayDir, first, second, third, point, faceNormal))
        {
            continue;
        }
        const float distanceSquared = (point - rayPoint).lengthSquared();
        if (!hit || distanceSquared < nearest)
        {
            hit = true;
            nearest = distanceSquared;
            intersection = point;
            normal = faceNormal;
        }
    }
    return hit;
}

bool lineSegmentTetrahedron(const VXVector3& start, const VXVector3& end, const VXVector3& centre,
                            const VXVector3& scale, const VXQuaternion& rotation, VXVector3& intersection,
                            VXVector3& normal)
{
    VXVector3 dir = end - start;
    const float len = dir.normalize();
    return rayTetrahedron(start, dir, centre, scale, rotation, intersection, normal) &&
           len >= (intersection - start).length();
}
