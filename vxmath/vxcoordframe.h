// A position with an orientation: an origin and the at (forward), left and up axes, kept finite.
#pragma once

#include "v3math.h"

class VXMatrix3;
class VXMatrix4;
class VXQuaternion;

class VXCoordFrame
{
public:
    VXCoordFrame() = default;
    VXCoordFrame(const VXCoordFrame&) = default;
    VXCoordFrame& operator=(const VXCoordFrame&) = default;

    // The identity frame.
    void reset();
    // All twelve values finite.
    bool isFinite() const;

    // A non-finite origin is logged and resets the whole frame.
    void setOrigin(float x, float y, float z);
    void setOrigin(const VXVector3& origin);
    void setOrigin(const VXCoordFrame& frame);
    // Copied as given (not re-orthogonalised); a frame left with a non-finite value is logged and reset.
    void setAxes(const VXVector3& at, const VXVector3& left, const VXVector3& up);
    void setAxes(const VXMatrix3& rotation);
    void setAxes(const VXCoordFrame& frame);

    // Rotates the axes and re-orthonormalises them; the origin does not move.
    void rotate(const VXMatrix3& rotation);
    void rotate(const VXQuaternion& q);
    void rotate(float angle, const VXVector3& axis);
    void rotate(float angle, float x, float y, float z);
    // Right-handed turn about left: positive angles tip at towards -up.
    void pitch(float angle);
    // Right-handed turn about up: positive angles turn at towards left.
    void yaw(float angle);

    // Axes from an at direction (stored as given) and an up hint; non-finite results leave the frame alone.
    void lookDir(const VXVector3& at, const VXVector3& up = VXVector3(0.f, 0.f, 1.f));
    void lookAt(const VXVector3& origin, const VXVector3& pointOfInterest,
                const VXVector3& up = VXVector3(0.f, 0.f, 1.f));

    const VXVector3& getOrigin() const { return mOrigin; }
    const VXVector3& getAtAxis() const { return mXAxis; }
    const VXVector3& getLeftAxis() const { return mYAxis; }
    const VXVector3& getUpAxis() const { return mZAxis; }

    VXVector3 rotateToAbsolute(const VXVector3& v) const { return v.x * mXAxis + v.y * mYAxis + v.z * mZAxis; }
    VXVector3 rotateToLocal(const VXVector3& v) const { return VXVector3(v * mXAxis, v * mYAxis, v * mZAxis); }
    VXVector3 transformToAbsolute(const VXVector3& v) const { return mOrigin + rotateToAbsolute(v); }
    VXVector3 transformToLocal(const VXVector3& v) const { return rotateToLocal(v - mOrigin); }

    VXQuaternion getQuaternion() const;
    // Parent-to-local transform in the row-vector convention; only the affine elements are written.
    void getMatrixToLocal(VXMatrix4& m) const;
    // Sixteen floats in the memory order the GL matrix stack expects: rotation only, and with the origin.
    void getGLRotation(float* matrix) const;
    void getGLTransform(float* matrix) const;
    // Rows 0-2 the GL camera axes right (-left), up and backward (-at); only those nine elements are written.
    void getRotMatrixToGL(VXMatrix4& m) const;

    VXVector3 mOrigin{0.f, 0.f, 0.f};
    VXVector3 mXAxis{1.f, 0.f, 0.f};
    VXVector3 mYAxis{0.f, 1.f, 0.f};
    VXVector3 mZAxis{0.f, 0.f, 1.f};
};
