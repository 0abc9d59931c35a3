// Test-side encoder of mesh level-of-detail blocks: quantised faces in binary structured data behind zlib.
#pragma once

#include "v2math.h"
#include "v3math.h"
#include "vxsd.h"
#include "vxsdserialize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vxmeshlod
{
struct Face
{
    std::vector<VXVector3> positions;
    std::vector<VXVector3> normals;   // may be empty
    std::vector<VXVector2> texcoords; // may be empty
    std::vector<uint16_t> indices;
    std::vector<uint8_t> weights; // raw records; empty: no "Weights" key
    bool hasWeights = false;
    bool noGeometry = false;
    bool hasScale = false;
    VXVector3 scale{1.f, 1.f, 1.f};
};

inline void putU16(VXSD::Binary& out, uint32_t q)
{
    out.push_back(uint8_t(q & 0xFF));
    out.push_back(uint8_t(q >> 8));
}

inline uint32_t quantise(float value, float min, float max)
{
    const float range = max - min;
    const float f = range > 0.f ? (value - min) / range : 0.f;
    return uint32_t(std::clamp(f, 0.f, 1.f) * 65535.f + 0.5f);
}

inline VXSD array3(const VXVector3& v)
{
    VXSD a = VXSD::emptyArray();
    a.append(VXSD(double(v.x)));
    a.append(VXSD(double(v.y)));
    a.append(VXSD(double(v.z)));
    return a;
}

inline VXSD array2(const VXVector2& v)
{
    VXSD a = VXSD::emptyArray();
    a.append(VXSD(double(v.x)));
    a.append(VXSD(double(v.y)));
    return a;
}

inline VXSD encodeFace(const Face& face)
{
    VXSD sd;
    if (face.noGeometry)
    {
        sd["NoGeometry"] = VXSD(true);
        return sd;
    }
    VXVector3 min(0.f, 0.f, 0.f), max(0.f, 0.f, 0.f);
    if (!face.positions.empty())
    {
        min = max = face.positions[0];
        for (const VXVector3& p : face.positions)
        {
            min.set(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max.set(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
    }
    VXSD::Binary pos, norm, tc, idx;
    for (const VXVector3& p : face.positions)
    {
        putU16(pos, quantise(p.x, min.x, max.x));
        putU16(pos, quantise(p.y, min.y, max.y));
        putU16(pos, quantise(p.z, min.z, max.z));
    }
    for (const VXVector3& n : face.normals)
    {
        putU16(norm, quantise(n.x, -1.f, 1.f));
        putU16(norm, quantise(n.y, -1.f, 1.f));
        putU16(norm, quantise(n.z, -1.f, 1.f));
    }
    VXVector2 tmin(0.f, 0.f), tmax(1.f, 1.f);
    if (!face.texcoords.empty())
    {
        tmin = tmax = face.texcoords[0];
        for (const VXVector2& t : face.texcoords)
        {
            tmin.set(std::min(tmin.x, t.x), std::min(tmin.y, t.y));
            tmax.set(std::max(tmax.x, t.x), std::max(tmax.y, t.y));
        }
    }
    for (const VXVector2& t : face.texcoords)
    {
        putU16(tc, quantise(t.x, tmin.x, tmax.x));
        putU16(tc, quantise(t.y, tmin.y, tmax.y));
    }
    for (uint16_t i : face.indices)
    {
        putU16(idx, i);
    }
    sd["Position"] = VXSD(pos);
    sd["Normal"] = VXSD(norm);
    sd["TexCoord0"] = VXSD(tc);
    sd["TriangleList"] = VXSD(idx);
    sd["PositionDomain"]["Min"] = array3(min);
    sd["PositionDomain"]["Max"] = array3(max);
    sd["TexCoord0Domain"]["Min"] = array2(tmin);
    sd["TexCoord0Domain"]["Max"] = array2(tmax);
    if (face.hasScale)
    {
        sd["NormalizedScale"] = array3(face.scale);
    }
    if (face.hasWeights)
    {
        sd["Weights"] = VXSD(VXSD::Binary(face.weights.begin(), face.weights.end()));
    }
    return sd;
}

inline VXSD encode(const std::vector<Face>& faces)
{
    VXSD all = VXSD::emptyArray();
    for (const Face& f : faces)
    {
        all.append(encodeFace(f));
    }
    return all;
}

// The compressed block of the faces.
inline std::string pack(const std::vector<Face>& faces)
{
    return zip_vxsd(encode(faces));
}

// A flat grid of (n + 1)^2 vertices and 2 n^2 triangles over the unit square, facing +z.
inline Face grid(int n)
{
    Face f;
    for (int y = 0; y <= n; ++y)
    {
        for (int x = 0; x <= n; ++x)
        {
            const float u = float(x) / float(n), v = float(y) / float(n);
            f.positions.emplace_back(u - 0.5f, v - 0.5f, 0.f);
            f.normals.emplace_back(0.f, 0.f, 1.f);
            f.texcoords.emplace_back(u, v);
        }
    }
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            f.indices.insert(f.indices.end(), {a, b, d, a, d, c});
        }
    }
    return f;
}

// A sphere of `rings` x `segments` quads with a texture seam (the first and last column of vertices share
// positions but not texture coordinates) and normals pointing outwards: the shape of a typical upload.
inline Face sphere(int rings, int segments, float radius = 0.5f)
{
    Face f;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
    {
        const float v = float(r) / float(rings);
        const float theta = v * pi;
        for (int s = 0; s <= segments; ++s)
        {
            const float u = float(s) / float(segments);
            const float phi = u * 2.f * pi;
            const VXVector3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            f.positions.emplace_back(n.x * radius, n.y * radius, n.z * radius);
            f.normals.push_back(n);
            f.texcoords.emplace_back(u, v);
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const uint16_t a = uint16_t(r * row + s), b = uint16_t(a + 1), c = uint16_t(a + row), d = uint16_t(c + 1);
            f.indices.insert(f.indices.end(), {a, c, b, b, c, d});
        }
    }
    return f;
}

// Weight records for every vertex: two to four influences on joints chosen from the vertex number.
inline std::vector<uint8_t> weightsFor(size_t vertex_count)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < vertex_count; ++i)
    {
        const int influences = 2 + int(i % 3);
        for (int k = 0; k < influences; ++k)
        {
            out.push_back(uint8_t((i * 7 + size_t(k) * 13) % 110));
            const uint32_t w = uint32_t((i * 2654435761u + uint32_t(k) * 40503u) % 65536u);
            out.push_back(uint8_t(w & 0xFF));
            out.push_back(uint8_t(w >> 8));
        }
        if (influences < 4)
        {
            out.push_back(0xFF);
        }
    }
    return out;
}
} // namespace vxmeshlod
