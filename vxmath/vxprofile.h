// The two-dimensional outline of a volume and its faces, generated from the profile parameters.
#pragma once

#include "vxalignedarray.h"
#include "vxvector4a.h"

#include <cstdint>
#include <vector>

class VXProfileParams;

// Face ids: one bit per kind of profile face. A volume's faces are numbered in the order the profile appends
// them: top cap, outer sides, inner side, bottom cap, begin cut, end cut.
enum : uint16_t
{
    VX_FACE_TOP_CAP = 0x001,
    VX_FACE_BOTTOM_CAP = 0x002,
    VX_FACE_INNER_SIDE = 0x004,
    VX_FACE_PROFILE_BEGIN = 0x008,
    VX_FACE_PROFILE_END = 0x010,
    VX_FACE_OUTER_SIDE_0 = 0x020,
    VX_FACE_OUTER_SIDE_1 = 0x040,
    VX_FACE_OUTER_SIDE_2 = 0x080,
    VX_FACE_OUTER_SIDE_3 = 0x100,
};

class VXProfile
{
public:
    struct Face
    {
        int32_t mIndex = 0;
        int32_t mCount = 0;
        float mScaleU = 0.f;
        bool mCap = false;
        bool mFlat = false;
        uint16_t mFaceID = 0;
    };

    // Regenerates when dirty, or always when sculpted; true when it did. detail is the volume's detail scale,
    // split the number of extra points per straight edge, sculptSize the sides of a sculpted circle.
    bool generate(const VXProfileParams& params, bool pathOpen, float detail = 1.f, int32_t split = 0,
                  bool sculpted = false, int32_t sculptSize = 0);

    // Points generation would produce, without generating (split points not counted).
    static int32_t getPointCount(const VXProfileParams& params, bool pathOpen, float detail = 1.f, int32_t split = 0,
                                 bool sculpted = false, int32_t sculptSize = 0);
    static int32_t getPolygonPointCount(const VXProfileParams& params, int32_t sides, float offset = 0.f,
                                        float angleScale = 1.f, int32_t split = 0);

    int32_t getTotal() const { return mTotal; }
    int32_t getTotalOut() const { return mTotalOut; }
    bool isOpen() const { return mOpen; }
    bool isConcave() const { return mConcave; }
    bool isDirty() const { return mDirty; }
    void setDirty() { mDirty = true; }
    int32_t getNumFaces() const { return static_cast<int32_t>(mFaces.size()); }
    const Face& getFace(int32_t i) const { return mFaces[i]; }
    bool isFlat(int32_t face) const { return mFaces[face].mCount == 2; }

    // The building steps of generate, open for callers that assemble outlines themselves.
    void generatePolygon(const VXProfileParams& params, int32_t sides, float offset, float angleScale, int32_t split);
    Face* appendCap(uint16_t faceID);
    Face* appendFace(int32_t index, int32_t count, float scaleU, uint16_t faceID, bool flat);
    // Appends the hole's points (scaled by boxHollow, reversed) and the inner face; returns the inner face.
    Face* appendHole(const VXProfileParams& params, bool flat, float sides, float offset, float boxHollow,
                     float angleScale, int32_t split);

    VXAlignedArray<VXVector4a, 64> mPoints;
    std::vector<Face> mFaces;
    bool mOpen = false;
    bool mConcave = false;
    bool mDirty = true;
    int32_t mTotalOut = 0;
    int32_t mTotal = 2;
};
