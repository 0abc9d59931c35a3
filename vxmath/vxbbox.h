// Oriented bounding box placed in agent coordinates, and helpers over a plain minimum/maximum vector pair.
#pragma once

#include "v3math.h"
#include "vxquaternion.h"

class VXBoundingBox
{
public:
    VXBoundingBox() = default;
    // An empty box whose local frame sits at pos with the given rotation.
    VXBoundingBox(const VXVector3& posAgent, const VXQuaternion& rotation) : mPosAgent(posAgent), mRotation(rotation) {}
    VXBoundingBox(const VXVector3& posAgent, const VXQuaternion& rotation, const VXVector3& minLocal,
                  const VXVector3& maxLocal)
        : mMinLocal(minLocal), mMaxLocal(maxLocal), mPosAgent(posAgent), mRotation(rotation), mEmpty(false)
    {
    }

    void addPointLocal(const VXVector3& p);
    void addPointAgent(const VXVector3& p) { addPointLocal(agentToLocal(p)); }
    // Adds the eight corners of b; an empty box first takes b's frame.
    void addBoxAgent(const VXBoundingBox& b);

    // The rotation's inverse is taken as its conjugate: mRotation must be a unit quaternion.
    VXVector3 agentToLocal(const VXVector3& p) const;
    VXVector3 agentToLocalBasis(const VXVector3& v) const;
    VXVector3 localToAgent(const VXVector3& p) const;
    VXVector3 localToAgentBasis(const VXVector3& v) const;

    VXVector3 getMinAgent() const { return localToAgent(mMinLocal); }
    VXVector3 getMaxAgent() const { return localToAgent(mMaxLocal); }
    const VXVector3& getMinLocal() const { return mMinLocal; }
    const VXVector3& getMaxLocal() const { return mMaxLocal; }
    const VXVector3& getPositionAgent() const { return mPosAgent; }
    const VXQuaternion& getRotation() const { return mRotation; }
    bool isEmpty() const { return mEmpty; }

    // Bounds included.
    bool containsPointAgent(const VXVector3& p) const;
    // The axis-aligned box (identity rotation, same position) holding this box's position and corners.
    VXBoundingBox getAxisAligned() const;

    VXVector3 mMinLocal;
    VXVector3 mMaxLocal;
    VXVector3 mPosAgent;
    VXQuaternion mRotation;
    bool mEmpty = true;
};

// Helpers over a minimum/maximum pair stored side by side: box[0] the minimum, box[1] the maximum.

// False if any value is not finite; otherwise whether any value is non-zero.
bool boxValidAndNonZero(const VXVector3* box);
// Per axis the distance from the box to the point (0 inside the box's range on that axis).
VXVector3 pointToBoxOffset(const VXVector3& p, const VXVector3* box);
// Grows the box to hold the point.
void updateMinMax(VXVector3* box, const VXVector3& p);
