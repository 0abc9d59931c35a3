// The generated geometry of one primitive at one level of detail: profile, path, point grid and faces.
#pragma once

#include "v3math.h"
#include "vxalignedarray.h"
#include "vxrefcount.h"
#include "vxvector4a.h"
#include "vxvolumeface.h"
#include "vxvolumeparams.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

class VXMatrix3;
class VXMatrix4;
class VXPath;
class VXProfile;
class VXSD;
class VXVector2;

class VXVolume : public VXRefCount
{
public:
    // The four detail scales of the levels of detail, coarsest first.
    static constexpr float sDetailScales[4] = {1.f, 1.5f, 2.5f, 4.f};

    VXVolume(const VXVolumeParams& params, float detail, bool generateSingleFace = false, bool isUnique = false);
    VXVolume(const VXVolume&) = delete;
    VXVolume& operator=(const VXVolume&) = delete;

    virtual void setMeshLoaded(bool loaded);
    virtual bool isMeshLoaded() const { return mMeshLoaded; }
    // Stored only while no mesh is loaded.
    virtual void setMeshMissing(bool missing);
    virtual bool isMeshMissing() const { return mMeshMissing; }

    // Generation from the parameters.
    bool generate();
    void createVolumeFaces();
    void regenerate();
    // For flexible paths, whose points are then written from outside.
    void setPathLength(int32_t n);
    // Estimated triangle counts of the four levels of detail of params.
    void getLODTriangleCounts(const VXVolumeParams& params, int32_t* counts);

    // Sculpted shapes: the grid from an image's red, green and blue (x, y, z). data may be null.
    void sculpt(uint16_t width, uint16_t height, int8_t components, const uint8_t* data, int32_t sculptLevel,
                bool visiblePlaceholder);
    void updateSurfaceArea();

    int32_t getFaceCount() const;
    // Sum of index count / 3 per face; vertexCount (when given) receives the sum of vertex counts.
    int32_t getTriangleCount(int32_t* vertexCount = nullptr) const;
    void copyVolumeFaces(const VXVolume* other);

    // Mesh levels of detail.
    bool unpackVolumeFaces(std::istream& is, int32_t size);
    bool unpackVolumeFaces(const uint8_t* data, int32_t size);
    bool unpackVolumeFacesInternal(const VXSD& mdl);
    void copyFacesFrom(const std::vector<VXVolumeFace>& faces);
    void copyFacesTo(std::vector<VXVolumeFace>& faces) const;

    void createFaceTangents(int32_t face);

    // Index of the face with the nearest hit of the segment, or -1; face -1 tests every face.
    int32_t lineSegmentIntersect(const VXVector4a& start, const VXVector4a& end, int32_t face = -1,
                                 VXVector4a* intersection = nullptr, VXVector2* texCoord = nullptr,
                                 VXVector4a* normal = nullptr, VXVector4a* tangent = nullptr);

    void generateSilhouetteVertices(std::vector<VXVector3>& vertices, std::vector<VXVector3>& normals,
                                    const VXVector3& viewPos, const VXMatrix4& mat, const VXMatrix3& normMat,
                                    uint32_t faceMask);

    const VXVolumeParams& getParams() const { return mParams; }
    const VXPath& getPath() const { return *mPath; }
    VXPath& getPath() { return *mPath; }
    const VXProfile& getProfile() const { return *mProfile; }
    VXProfile& getProfile() { return *mProfile; }
    const VXAlignedArray<VXVector4a, 64>& getMesh() const { return mMesh; }
    int32_t getNumVolumeFaces() const { return static_cast<int32_t>(mVolumeFaces.size()); }
    const VXVolumeFace& getVolumeFace(int32_t f) const { return mVolumeFaces[f]; }
    VXVolumeFace& getVolumeFace(int32_t f) { return mVolumeFaces[f]; }
    float getDetail() const { return mDetail; }
    int32_t getSculptLevel() const { return mSculptLevel; }
    void setSculptLevel(int32_t level) { mSculptLevel = level; }
    float getSurfaceArea() const { return mSurfaceArea; }
    uint32_t getFaceMask() const { return mFaceMask; }
    bool isUnique() const { return mUnique; }

    // The record of the last triangle-count estimate.
    struct TriangleCountCache
    {
        VXProfileParams mProfileParams;
        VXPathParams mPathParams;
        int32_t mTriangles[4] = {0, 0, 0, 0};
    };

    uint32_t mFaceMask = 0;
    VXVector3 mLodBias{1.f, 1.f, 1.f};
    bool mUnique = false;
    float mDetail = 1.f;
    int32_t mSculptLevel = -2;
    float mSurfaceArea = 1.f;
    bool mMeshLoaded = false;
    bool mMeshMissing = false;
    VXVolumeParams mParams;
    std::unique_ptr<VXPath> mPath;
    std::unique_ptr<VXProfile> mProfile;
    VXAlignedArray<VXVector4a, 64> mMesh;
    bool mSingleFace = false;
    std::vector<VXVolumeFace> mVolumeFaces;

    // Convex hull blocks set by the volume's users; released with vxalign::release.
    VXVector4a* mHullPoints = nullptr;
    uint16_t* mHullIndices = nullptr;
    int32_t mHullPointCount = 0;
    int32_t mHullIndexCount = 0;

    std::unique_ptr<TriangleCountCache> mTriangleCountCache;

    // Total grid points of all volumes (a statistic).
    static std::atomic<int32_t> sMeshPointCount;

protected:
    ~VXVolume() override;

private:
    void resizeMesh(int32_t n);
    void sculptGenerateMapVertices(uint16_t width, uint16_t height, int8_t components, const uint8_t* data,
                                   uint8_t sculptType);
    void sculptGeneratePlaceholder();
    void sculptGenerateEmpty();
    float sculptGetSurfaceArea() const;
};
