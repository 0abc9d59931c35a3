// The points along which a volume sweeps its profile, generated from the path parameters.
#pragma once

#include "vxalignedarray.h"
#include "vxmatrix4a.h"
#include "vxvector4a.h"

#include <cstdint>

class VXPathParams;

class VXPath
{
public:
    struct alignas(16) PathPt
    {
        VXMatrix4a mRotation; // rows 0 to 2 the rotation, row 3 (0, 0, 0, 1)
        VXVector4a mPosition; // (x, y, z, 0)
        VXVector4a mScale;    // (scale x, scale y, 0, 1)
        float mTexT;          // path parameter, 0 to 1 over the full path
    };

    VXPath() = default;
    virtual ~VXPath() = default;

    // Regenerates when dirty, or always when sculpted; true when it did. sculptSize is the number of sides of
    // a sculpted circular path.
    virtual bool generate(const VXPathParams& params, float detail = 1.f, int32_t split = 0, bool sculpted = false,
                          int32_t sculptSize = 0);

    // Points generation would produce at this detail, without generating (split not counted).
    static int32_t getPointCount(const VXPathParams& params, float detail = 1.f);

    // The circular sweep of tori, tubes, rings and spheres; startOffset is not used.
    void generateCircle(const VXPathParams& params, int32_t sides, float startOffset = 0.f, float endScale = 1.f,
                        float twistScale = 1.f);

    void resizePoints(int32_t n)
    {
        mPoints.resize(n);
        mDirty = true;
    }
    int32_t getPathLength() const { return mPoints.size(); }
    bool isOpen() const { return mOpen; }
    bool isDirty() const { return mDirty; }
    void setDirty() { mDirty = true; }
    float getStep() const { return mStep; }

    VXAlignedArray<PathPt, 64> mPoints;
    bool mOpen = false;
    int32_t mTotal = 0;
    bool mDirty = true;
    float mStep = 1.f;
};

// The path of flexible objects: its points are written from outside; generation only makes sure two exist.
class VXDynamicPath : public VXPath
{
public:
    bool generate(const VXPathParams& params, float detail = 1.f, int32_t split = 0, bool sculpted = false,
                  int32_t sculptSize = 0) override;
};
