// Three-component double-precision vector, for global positions.
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <string>

class VXSD;
class VXVector3;
class VXQuaternion;

class VXVector3d
{
public:
    VXVector3d() : x(0.0), y(0.0), z(0.0) {}
    constexpr VXVector3d(double px, double py, double pz) : x(px), y(py), z(pz) {}
    explicit VXVector3d(const VXVector3& v);
    explicit VXVector3d(const VXSD& sd) : x(0.0), y(0.0), z(0.0) { setValue(sd); }
    VXVector3d(const VXVector3d&) = default;
    VXVector3d& operator=(const VXVector3d&) = default;

    // An array of three reals.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(double px, double py, double pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void clear() { x = y = z = 0.0; }
    double lengthSquared() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSquared()); }
    // The former length; a vector not longer than 1e-7 becomes zero.
    double normalize();
    bool isExactlyZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    // Negates negative components; true when any was negative.
    bool abs();

    // v = v * q in double precision.
    const VXVector3d& rotate(const VXQuaternion& q);
    // Rotation by the single-precision angle-axis matrix, applied in double precision; unchanged for a zero
    // axis or angle.
    const VXVector3d& rotate(double angle, const VXVector3d& axis);
    const VXVector3d& rotate(double angle, double ax, double ay, double az);

    double operator[](int i) const { return mdV[i]; }
    double& operator[](int i) { return mdV[i]; }

    VXVector3d& operator+=(const VXVector3d& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    VXVector3d& operator-=(const VXVector3d& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    VXVector3d& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    VXVector3d& operator/=(double s) { return *this *= 1.0 / s; }

    // "x y z" read as three doubles; otherwise false and vector unchanged.
    static bool parse(const std::string& text, VXVector3d* vector);
    static bool parseVector3d(const std::string& text, VXVector3d* vector) { return parse(text, vector); }

    union
    {
        struct
        {
            double x, y, z;
        };
        double mdV[3];
    };
};

inline VXVector3d operator+(VXVector3d a, const VXVector3d& b)
{
    return a += b;
}
inline VXVector3d operator-(VXVector3d a, const VXVector3d& b)
{
    return a -= b;
}
inline VXVector3d operator-(const VXVector3d& a)
{
    return VXVector3d(-a.x, -a.y, -a.z);
}
inline VXVector3d operator*(VXVector3d a, double s)
{
    return a *= s;
}
inline VXVector3d operator*(double s, VXVector3d a)
{
    return a *= s;
}
inline VXVector3d operator/(VXVector3d a, double s)
{
    return a /= s;
}
// Dot product.
inline double operator*(const VXVector3d& a, const VXVector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Cross product.
inline VXVector3d operator%(const VXVector3d& a, const VXVector3d& b)
{
    return VXVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline bool operator==(const VXVector3d& a, const VXVector3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const VXVector3d& a, const VXVector3d& b)
{
    return !(a == b);
}
// A rotated copy, v * q in double precision.
VXVector3d operator*(const VXVector3d& v, const VXQuaternion& q);

// x, y, z from elements start to start + 2.
VXVector3d vector3dFromSD(const VXSD& sd, int32_t start = 0);
// "{ x, y, z }"
std::ostream& operator<<(std::ostream& out, const VXVector3d& v);
