// Small vector, rotation, colour and rectangle values that typed settings convert to and from structured data.
#pragma once

#include "vxsd.h"

#include <cstdint>
#include <iosfwd>

// Each value reads its components from structured-data array elements (a missing element reads as 0)
// and writes them back as an array, the form settings keep.
class VXVector3
{
public:
    VXVector3() = default;
    VXVector3(float x, float y, float z) : mV{x, y, z} {}
    explicit VXVector3(const VXSD& sd) { setValue(sd); }
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXVector3& other) const = default;

    float mV[3] = {0.f, 0.f, 0.f};
};

class VXVector3d
{
public:
    VXVector3d() = default;
    VXVector3d(double x, double y, double z) : mdV{x, y, z} {}
    explicit VXVector3d(const VXSD& sd) { setValue(sd); }
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXVector3d& other) const = default;

    double mdV[3] = {0.0, 0.0, 0.0};
};

class VXQuaternion
{
public:
    VXQuaternion() = default;
    VXQuaternion(float x, float y, float z, float w) : mQ{x, y, z, w} {}
    explicit VXQuaternion(const VXSD& sd);
    VXSD getValue() const;
    bool operator==(const VXQuaternion& other) const = default;

    float mQ[4] = {0.f, 0.f, 0.f, 1.f};
};

class VXColor3
{
public:
    VXColor3() = default;
    VXColor3(float r, float g, float b) : mV{r, g, b} {}
    explicit VXColor3(const VXSD& sd) { setValue(sd); }
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXColor3& other) const = default;

    float mV[3] = {0.f, 0.f, 0.f};
};

class VXColor4
{
public:
    VXColor4() = default;
    VXColor4(float r, float g, float b, float a) : mV{r, g, b, a} {}
    explicit VXColor4(const VXSD& sd) { setValue(sd); }
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXColor4& other) const = default;

    static const VXColor4 white;
    static const VXColor4 black;

    float mV[4] = {0.f, 0.f, 0.f, 1.f};
};

// Text form "{ r, g, b, a }", used in out-of-range warnings.
std::ostream& operator<<(std::ostream& out, const VXColor4& color);

class VXRect
{
public:
    VXRect() = default;
    VXRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : mLeft(left), mTop(top), mRight(right), mBottom(bottom)
    {
    }
    VXSD getValue() const;
    bool operator==(const VXRect& other) const = default;

    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};
