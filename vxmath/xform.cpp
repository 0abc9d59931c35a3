// Transform nodes.
#include "xform.h"

#include "vxerror.h"

#include <cmath>

void VXXform::warn(const std::string& message)
{
    VX_WARNS() << message << VX_ENDL;
}

void VXXform::setPosition(const VXVector3& pos)
{
    setChanged(TRANSLATED);
    if (pos.isFinite())
    {
        mPosition = pos;
    }
    else
    {
        mPosition.clear();
        warn("Non Finite in VXXform::setPosition(VXVector3)");
    }
}

void VXXform::setRotation(const VXQuaternion& rot)
{
    setChanged(ROTATED);
    if (rot.isFinite())
    {
        mRotation = rot;
    }
    else
    {
        mRotation.setIdentity();
        warn("Non Finite in VXXform::setRotation");
    }
}

void VXXform::setScale(const VXVector3& scale)
{
    setChanged(SCALED);
    if (scale.isFinite())
    {
        mScale = scale;
    }
    else
    {
        mScale.set(1.f, 1.f, 1.f);
        warn("Non Finite in VXXform::setScale");
    }
}

void VXXform::update()
{
    mWorldPosition = mPosition;
    if (!mParent)
    {
        mWorldRotation = mRotation;
        return;
    }
    if (mParent->mScaleChildOffset)
    {
        mWorldPosition.scale(mParent->mScale);
    }
    mWorldPosition *= mParent->mWorldRotation;
    mWorldPosition += mParent->mWorldPosition;
    mWorldRotation = mRotation * mParent->mWorldRotation;
}

void VXXformMatrix::updateMatrix(bool updateBounds)
{
    update();
    mWorldMatrix.initAll(mScale, mWorldRotation, mWorldPosition);
    if (updateBounds && (mChanged & MOVED))
    {
        for (int c = 0; c < 3; ++c)
        {
            const float h = 0.5f * (std::fabs(mWorldMatrix.mMatrix[0][c]) + std::fabs(mWorldMatrix.mMatrix[1][c]) +
                                    std::fabs(mWorldMatrix.mMatrix[2][c]));
            mMin[c] = mWorldMatrix.mMatrix[3][c] - h;
            mMax[c] = mWorldMatrix.mMatrix[3][c] + h;
        }
    }
}
