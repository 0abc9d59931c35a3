// Oriented bounding box and min/max pair helpers.
#include "vxbbox.h"

#include "m4math.h"

#include <algorithm>
#include <cmath>

void VXBoundingBox::addPointLocal(const VXVector3& p)
{
    if (mEmpty)
    {
        mMinLocal = p;
        mMaxLocal = p;
        mEmpty = false;
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        mMinLocal[i] = std::min(mMinLocal[i], p[i]);
        mMaxLocal[i] = std::max(mMaxLocal[i], p[i]);
    }
}

void VXBoundingBox::addBoxAgent(const VXBoundingBox& b)
{
    if (mEmpty)
    {
        mPosAgent = b.mPosAgent;
        mRotation = b.mRotation;
        mMinLocal.clear();
        mMaxLocal.clear();
    }
    const VXVector3* corners[2] = {&b.mMinLocal, &b.mMaxLocal};
    for (int c = 0; c < 8; ++c)
    {
        const VXVector3 local(corners[c & 1]->x, corners[(c >> 1) & 1]->y, corners[(c >> 2) & 1]->z);
        addPointLocal(agentToLocal(b.localToAgent(local)));
    }
}

VXVector3 VXBoundingBox::agentToLocal(const VXVector3& p) const
{
    VXMatrix4 m;
    m.translate(-mPosAgent);
    m.rotate(mRotation.conjugate());
    return p * m;
}

VXVector3 VXBoundingBox::agentToLocalBasis(const VXVector3& v) const
{
    return v * mRotation.conjugate();
}

VXVector3 VXBoundingBox::localToAgent(const VXVector3& p) const
{
    VXMatrix4 m(mRotation);
    m.translate(mPosAgent);
    return p * m;
}

VXVector3 VXBoundingBox::localToAgentBasis(const VXVector3& v) const
{
    return v * mRotation;
}

bool VXBoundingBox::containsPointAgent(const VXVector3& p) const
{
    const VXVector3 local = agentToLocal(p);
    for (int i = 0; i < 3; ++i)
    {
        if (!(local[i] >= mMinLocal[i] && local[i] <= mMaxLocal[i]))
        {
            return false;
        }
    }
    return true;
}

VXBoundingBox VXBoundingBox::getAxisAligned() const
{
    VXBoundingBox aligned(mPosAgent, VXQuaternion());
    aligned.addPointAgent(mPosAgent);
    aligned.addBoxAgent(*this);
    return aligned;
}

bool boxValidAndNonZero(const VXVector3* box)
{
    bool nonZero = false;
    for (int i = 0; i < 2; ++i)
    {
        if (!box[i].isFinite())
        {
            return false;
        }
        nonZero = nonZero || !box[i].isExactlyZero();
    }
    return nonZero;
}

VXVector3 pointToBoxOffset(const VXVector3& p, const VXVector3* box)
{
    VXVector3 offset;
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < box[0][i])
        {
            offset[i] = p[i] - box[0][i];
        }
        else if (p[i] > box[1][i])
        {
            offset[i] = p[i] - box[1][i];
        }
    }
    return offset;
}

void updateMinMax(VXVector3* box, const VXVector3& p)
{
    for (int i = 0; i < 3; ++i)
    {
        box[0][i] = std::min(box[0][i], p[i]);
        box[1][i] = std::max(box[1][i], p[i]);
    }
}
