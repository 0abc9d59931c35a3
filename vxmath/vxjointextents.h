// Per-joint rigged boxes of a skinned mesh, merged across the faces and meshes that share a skeleton.
#pragma once

#include "vxvector4a.h"

#include <cstdint>
#include <memory>

class VXJointExtents
{
public:
    void setRiggedTo(bool rigged) { mRiggedTo = rigged; }
    bool isRiggedTo() const { return mRiggedTo; }

    VXVector4a mMin;
    VXVector4a mMax;
    bool mRiggedTo = false;
};

class VXJointExtentsTable
{
public:
    VXJointExtentsTable() = default;
    VXJointExtentsTable(const VXJointExtentsTable& other);
    VXJointExtentsTable& operator=(const VXJointExtentsTable& other);
    VXJointExtentsTable(VXJointExtentsTable&& other) noexcept;
    VXJointExtentsTable& operator=(VXJointExtentsTable&& other) noexcept;
    ~VXJointExtentsTable() = default;

    // Releases the entries; mNeedsUpdate is left as it is.
    void clear();
    // n zeroed, unrigged entries (none for n <= 0); nothing happens when n is already the size.
    // Old contents are not kept.
    void resize(int32_t n);
    // Grows to the other's size if smaller, then widens (or copies) each entry the other is rigged to.
    void merge(const VXJointExtentsTable& other);

    int32_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    // Index checked: out of range is a programming error.
    VXJointExtents& operator[](int32_t i);
    const VXJointExtents& operator[](int32_t i) const;

    std::unique_ptr<VXJointExtents[]> mEntries;
    int32_t mSize = 0;
    bool mNeedsUpdate = true;
};
