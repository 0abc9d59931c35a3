// Per-corner tangent spaces of a triangle mesh by the published MikkTSpace algorithm.
#pragma once

// The mesh is seen only through this interface, so callers keep their own storage.
namespace Mikktspace
{
class MeshInterface
{
public:
    virtual ~MeshInterface() = default;
    virtual int getNumFaces() const = 0;
    // Faces other than triangles are skipped: their corners get no result.
    virtual int getNumVerticesOfFace(int face) const = 0;
    virtual void getPosition(float out[3], int face, int vert) const = 0;
    virtual void getNormal(float out[3], int face, int vert) const = 0;
    virtual void getTexCoord(float out[2], int face, int vert) const = 0;
    // `tangent` is unit length; `orientation_preserving` is false where the texture space is mirrored.
    virtual void setTSpaceBasic(const float tangent[3], bool orientation_preserving, int face, int vert) = 0;
};

// Runs the whole algorithm on the calling thread. Corners that share position, normal and texture
// coordinate and meet across edges with the same texture orientation get one averaged tangent,
// each triangle weighted by its angle at the corner. `angular_threshold_degrees` splits corners whose
// tangents differ by more than that (180 never splits). Returns false when the mesh has no triangle.
// Allocation failures surface as std::bad_alloc.
bool genTangSpace(MeshInterface& mesh, float angular_threshold_degrees = 180.f);
} // namespace Mikktspace
