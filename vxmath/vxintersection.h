// Ray and line-segment tests against planes, triangles, spheres and tetrahedra, for picking.
#pragma once

#include "v3math.h"

class VXQuaternion;

// Outputs are only meaningful when a test returns true.

// Where the infinite line meets the plane; false when the line is parallel to it (or lies in it).
bool linePlane(const VXVector3& linePoint, const VXVector3& lineDir, const VXVector3& planePoint,
               const VXVector3& planeNormal, VXVector3& intersection);
// The same for a ray: a crossing behind the ray point is a miss.
bool rayPlane(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& planePoint,
              const VXVector3& planeNormal, VXVector3& intersection);
// normal is always set to the triangle's unit normal (zero for a degenerate triangle). Edges count as inside.
bool rayTriangle(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& p0, const VXVector3& p1,
                 const VXVector3& p2, VXVector3& intersection, VXVector3& normal);
// rayDir must be unit length. From inside the sphere the exit point is returned.
bool raySphere(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& centre, float radius,
               VXVector3& intersection, VXVector3& normal);
bool lineSegmentSphere(const VXVector3& start, const VXVector3& end, const VXVector3& centre, float radius,
                       VXVector3& intersection, VXVector3& normal);
// A regular tetrahedron of circumradius 0.75 (scaled per axis by scale), apex up, centred on its centroid.
bool rayTetrahedron(const VXVector3& rayPoint, const VXVector3& rayDir, const VXVector3& centre, const VXVector3& scale,
                    const VXQuaternion& rotation, VXVector3& intersection, VXVector3& normal);
bool lineSegmentTetrahedron(const VXVector3& start, const VXVector3& end, const VXVector3& centre,
                            const VXVector3& scale, const VXQuaternion& rotation, VXVector3& intersection,
                            VXVector3& normal);
