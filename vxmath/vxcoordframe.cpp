// Coordinate frame.
#include "vxcoordframe.h"

#include "m3math.h"
#include "m4math.h"
#include "vxerror.h"
#include "vxquaternion.h"

#include <cmath>

namespace
{
void rotateTwoAxes(VXVector3& a, VXVector3& b, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const VXVector3 newA = c * a + s * b;
    const VXVector3 newB = c * b - s * a;
    a = newA;
    b = newB;
}
} // namespace

void VXCoordFrame::reset()
{
    *this = VXCoordFrame();
}

bool VXCoordFrame::isFinite() const
{
    return mOrigin.isFinite() && mXAxis.isFinite() && mYAxis.isFinite() && mZAxis.isFinite();
}

void VXCoordFrame::setOrigin(float x, float y, float z)
{
    setOrigin(VXVector3(x, y, z));
}

void VXCoordFrame::setOrigin(const VXVector3& origin)
{
    mOrigin = origin;
    if (!mOrigin.isFinite())
    {
        VX_WARNS() << "Non Finite "
                   << "mOrigin" << VX_ENDL;
        reset();
    }
}

void VXCoordFrame::setOrigin(const VXCoordFrame& frame)
{
    setOrigin(frame.mOrigin);
}

void VXCoordFrame::setAxes(const VXVector3& at, const VXVector3& left, const VXVector3& up)
{
    mXAxis = at;
    mYAxis = left;
    mZAxis = up;
    if (!isFinite())
    {
        VX_WARNS() << "Non Finite in VXCoordFrame " << VX_ENDL;
        reset();
    }
}

void VXCoordFrame::setAxes(const VXMatrix3& rotation)
{
    setAxes(rotation.getAtRow(), rotation.getLeftRow(), rotation.getUpRow());
}

void VXCoordFrame::setAxes(const VXCoordFrame& frame)
{
    setAxes(frame.mXAxis, frame.mYAxis, frame.mZAxis);
}

void VXCoordFrame::rotate(const VXMatrix3& rotation)
{
    mXAxis = mXAxis * rotation;
    mYAxis = mYAxis * rotation;
    // Normalising would quietly turn a non-finite axis into a zero one: check before it.
    if (!isFinite())
    {
        VX_WARNS() << "Non Finite in VXCoordFrame " << VX_ENDL;
        reset();
        return;
    }
    mXAxis.normalize();
    mYAxis -= (mXAxis * mYAxis) * mXAxis;
    mYAxis.normalize();
    mZAxis = mXAxis % mYAxis;
    if (!isFinite())
    {
        VX_WARNS() << "Non Finite in VXCoordFrame " << VX_ENDL;
        reset();
    }
}

void VXCoordFrame::rotate(const VXQuaternion& q)
{
    rotate(VXMatrix3(q));
}

void VXCoordFrame::rotate(float angle, const VXVector3& axis)
{
    VXQuaternion q;
    q.setAngleAxis(angle, axis);
    rotate(q);
}

void VXCoordFrame::rotate(float angle, float x, float y, float z)
{
    rotate(angle, VXVector3(x, y, z));
}

void VXCoordFrame::pitch(float angle)
{
    rotateTwoAxes(mZAxis, mXAxis, angle);
}

void VXCoordFrame::yaw(float angle)
{
    rotateTwoAxes(mXAxis, mYAxis, angle);
}

void VXCoordFrame::lookDir(const VXVector3& at, const VXVector3& up)
{
    VXVector3 left = up % at;
    if (left.lengthSquared() < 0.00001f)
    {
        VXVector3 nudged = at + VXVector3(0.01f, 0.f, 0.f);
        nudged.normalize();
        left = up % nudged;
    }
    left.normalize();
    const VXVector3 newUp = at % left;
    if (!at.isFinite() || !left.isFinite() || !newUp.isFinite())
    {
        return;
    }
    setAxes(at, left, newUp);
}

void VXCoordFrame::lookAt(const VXVector3& origin, const VXVector3& pointOfInterest, const VXVector3& up)
{
    setOrigin(origin);
    VXVector3 at = pointOfInterest - origin;
    at.normalize();
    lookDir(at, up);
}

VXQuaternion VXCoordFrame::getQuaternion() const
{
    return VXQuaternion(mXAxis, mYAxis, mZAxis);
}

void VXCoordFrame::getMatrixToLocal(VXMatrix4& m) const
{
    for (int i = 0; i < 3; ++i)
    {
        m.mMatrix[i][0] = mXAxis[i];
        m.mMatrix[i][1] = mYAxis[i];
        m.mMatrix[i][2] = mZAxis[i];
    }
    m.mMatrix[3][0] = -(mOrigin * mXAxis);
    m.mMatrix[3][1] = -(mOrigin * mYAxis);
    m.mMatrix[3][2] = -(mOrigin * mZAxis);
}

void VXCoordFrame::getGLRotation(float* matrix) const
{
    for (int i = 0; i < 3; ++i)
    {
        matrix[4 * i + 0] = mXAxis[i];
        matrix[4 * i + 1] = mYAxis[i];
        matrix[4 * i + 2] = mZAxis[i];
        matrix[4 * i + 3] = 0.f;
    }
    matrix[12] = 0.f;
    matrix[13] = 0.f;
    matrix[14] = 0.f;
    matrix[15] = 1.f;
}

void VXCoordFrame::getGLTransform(float* matrix) const
{
    getGLRotation(matrix);
    matrix[12] = -(mOrigin * mXAxis);
    matrix[13] = -(mOrigin * mYAxis);
    matrix[14] = -(mOrigin * mZAxis);
}

void VXCoordFrame::getRotMatrixToGL(VXMatrix4& m) const
{
    const VXVector3 rows[3] = {-mYAxis, mZAxis, -mXAxis};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            m.mMatrix[i][j] = rows[i][j];
        }
    }
}
