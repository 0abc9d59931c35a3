// 16-byte aligned 4x4 matrix.
#include "vxmatrix4a.h"

#include "m4math.h"
#include "vxquaternion.h"

VXMatrix4a::VXMatrix4a(const VXQuaternion& q)
{
    loadu(VXMatrix4(q));
}

void VXMatrix4a::loadu(const VXMatrix4& m)
{
    loadu(m.getF32ptr());
}

VXMatrix4 VXMatrix4a::getMatrix4() const
{
    return VXMatrix4(getF32ptr());
}

void VXMatrix4a::transformBox(const VXVector4a& min, const VXVector4a& max, VXVector4a& outMin,
                              VXVector4a& outMax) const
{
    const VXVector4a* corners[2] = {&min, &max};
    VXVector4a lo;
    VXVector4a hi;
    for (int c = 0; c < 8; ++c)
    {
        const VXVector4a p(corners[c & 1]->x, corners[(c >> 1) & 1]->y, corners[(c >> 2) & 1]->z, 0.f);
        const VXVector4a t = affineTransform(p);
        if (c == 0)
        {
            lo = t;
            hi = t;
        }
        else
        {
            lo.setMin(lo, t);
            hi.setMax(hi, t);
        }
    }
    outMin = lo;
    outMax = hi;
}

bool operator==(const VXMatrix4a& a, const VXMatrix4a& b)
{
    return a.mRow[0] == b.mRow[0] && a.mRow[1] == b.mRow[1] && a.mRow[2] == b.mRow[2] && a.mRow[3] == b.mRow[3];
}
