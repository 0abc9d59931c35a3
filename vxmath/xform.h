// Transform nodes: a position, rotation and scale relative to a parent, with world values and change bits.
#pragma once

#include "m4math.h"
#include "v3math.h"
#include "vxquaternion.h"

#include <cstdint>
#include <string>

class VXXform
{
public:
    // Bits the node sets in mChanged (and never clears); classes built on it own the rest of the word.
    enum : uint32_t
    {
        UNCHANGED = 0,
        TRANSLATED = 1,
        ROTATED = 2,
        SCALED = 4,
        MOVED = TRANSLATED | ROTATED | SCALED,
    };

    VXXform() = default;
    VXXform(const VXXform&) = default;
    VXXform& operator=(const VXXform&) = default;
    virtual ~VXXform() = default;

    virtual bool isRoot() const { return mParent == nullptr; }
    virtual bool isRootEdit() const { return mParent == nullptr; }

    // Non-finite input is replaced by the neutral value (zero position, identity rotation, unit scale) and
    // warned about; the change bit is set either way.
    void setPosition(const VXVector3& pos);
    void setPosition(float x, float y, float z) { setPosition(VXVector3(x, y, z)); }
    void setRotation(const VXQuaternion& rot);
    void setScale(const VXVector3& scale);

    const VXVector3& getPosition() const { return mPosition; }
    const VXQuaternion& getRotation() const { return mRotation; }
    const VXVector3& getScale() const { return mScale; }
    const VXVector3& getWorldPosition() const { return mWorldPosition; }
    const VXQuaternion& getWorldRotation() const { return mWorldRotation; }
    VXXform* getParent() const { return mParent; }
    void setParent(VXXform* parent) { mParent = parent; }
    uint32_t getChanged() const { return mChanged; }
    void setChanged(uint32_t bits) { mChanged |= bits; }
    void clearChanged(uint32_t bits) { mChanged &= ~bits; }
    void setScaleChildOffset(bool scale) { mScaleChildOffset = scale; }
    bool getScaleChildOffset() const { return mScaleChildOffset; }

    // World position and rotation from the parent's world values, which must already be current.
    void update();

    static void warn(const std::string& message);

    VXVector3 mPosition;
    VXQuaternion mRotation;
    VXVector3 mScale{1.f, 1.f, 1.f};
    VXVector3 mWorldPosition;
    VXQuaternion mWorldRotation;
    VXXform* mParent = nullptr;
    uint32_t mChanged = 0;
    bool mScaleChildOffset = false;
};

class VXXformMatrix : public VXXform
{
public:
    VXXformMatrix() = default;

    // update(), then the world matrix; with updateBounds and any MOVED bit, the world box of a unit cube.
    void updateMatrix(bool updateBounds = true);
    const VXMatrix4& getWorldMatrix() const { return mWorldMatrix; }

    VXMatrix4 mWorldMatrix;
    VXVector3 mMin;
    VXVector3 mMax;
};
