// Per-corner tangent spaces of a triangle mesh by the published MikkTSpace algorithm.
#include "vxmikktspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace
{
struct Vec3
{
    float x = 0.f, y = 0.f, z = 0.f;
};

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(float s, Vec3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
bool equal(Vec3 a, Vec3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The published algorithm's notion of "not zero": anything above the smallest normal float.
bool notZero(float f)
{
    return std::fabs(f) > 1.17549435e-38f;
}
bool notZero(Vec3 v)
{
    return notZero(v.x) || notZero(v.y) || notZero(v.z);
}
Vec3 normalize(Vec3 v)
{
    return (1.f / length(v)) * v;
}
Vec3 normalizeIfNotZero(Vec3 v)
{
    return notZero(v) ? normalize(v) : v;
}
Vec3 project(Vec3 v, Vec3 n)
{
    return v - dot(n, v) * n;
}

constexpr int MARK_DEGENERATE = 1;
constexpr int GROUP_WITH_ANY = 2;
constexpr int ORIENT_PRESERVING = 4;

struct TriInfo
{
    int neighbours[3] = {-1, -1, -1};
    int groups[3] = {-1, -1, -1};
    Vec3 os, ot;
    float magS = 0.f, magT = 0.f;
    int originalFace = 0;
    int flags = 0;
};

struct Group
{
    int vertexRepresentative = 0;
    bool orientPreserving = false;
    std::vector<int> faces;
};

struct TSpace
{
    Vec3 os{1.f, 0.f, 0.f};
    float magS = 1.f;
    Vec3 ot{0.f, 1.f, 0.f};
    float magT = 1.f;
    int counter = 0;
    bool orient = true;
};

struct CornerKey
{
    float v[8];
    bool operator==(const CornerKey& other) const { return std::memcmp(v, other.v, sizeof(v)) == 0; }
};

struct CornerKeyHash
{
    size_t operator()(const CornerKey& key) const
    {
        uint32_t words[8];
        std::memcpy(words, key.v, sizeof(words));
        uint64_t h = 1469598103934665603ull;
        for (uint32_t w : words)
        {
            h = (h ^ w) * 1099511628211ull;
        }
        return size_t(h ^ (h >> 29));
    }
};

uint64_t edgeKey(int from, int to)
{
    return (uint64_t(uint32_t(from)) << 32) | uint32_t(to);
}

class Generator
{
public:
    Generator(Mikktspace::MeshInterface& mesh, float threshold_degrees)
        : mMesh(mesh), mThresholdCos(std::cos(threshold_degrees * std::numbers::pi_v<float> / 180.f))
    {
    }

    bool run()
    {
        collectCorners();
        if (mTriangleFace.empty())
        {
            return false;
        }
        weldCorners();
        markDegenerates();
        initTriangles();
        buildNeighbours();
        buildGroups();
        generateTSpaces();
        copyToDegenerates();
        output();
        return true;
    }

private:
    int triangleCount() const { return int(mTriangleFace.size()); }
    Vec3 position(int corner) const { return mPositions[corner]; }
    Vec3 normal(int corner) const { return mNormals[corner]; }

    void collectCorners()
    {
        const int faces = mMesh.getNumFaces();
        for (int f = 0; f < faces; ++f)
        {
            if (mMesh.getNumVerticesOfFace(f) != 3)
            {
                continue;
            }
            mTriangleFace.push_back(f);
            for (int k = 0; k < 3; ++k)
            {
                float p[3], n[3], t[2];
                mMesh.getPosition(p, f, k);
                mMesh.getNormal(n, f, k);
                mMesh.getTexCoord(t, f, k);
                mPositions.push_back({p[0], p[1], p[2]});
                mNormals.push_back({n[0], n[1], n[2]});
                mTexCoords.push_back({t[0], t[1], 0.f});
            }
        }
    }

    // Corners equal in position, normal and texture coordinate become one vertex, named by its first corner.
    void weldCorners()
    {
        const int corners = int(mPositions.size());
        mWelded.resize(corners);
        std::unordered_map<CornerKey, int, CornerKeyHash> first;
        first.reserve(corners);
        for (int c = 0; c < corners; ++c)
        {
            CornerKey key = {{mPositions[c].x, mPositions[c].y, mPositions[c].z, mNormals[c].x, mNormals[c].y,
                              mNormals[c].z, mTexCoords[c].x, mTexCoords[c].y}};
            for (float& f : key.v)
            {
                // Equal values compare equal: -0 joins 0.
                f = f == 0.f ? 0.f : f;
            }
            mWelded[c] = first.try_emplace(key, c).first->second;
        }
    }

    void markDegenerates()
    {
        mTriangles.resize(triangleCount());
        for (int t = 0; t < triangleCount(); ++t)
        {
            const Vec3 p0 = position(mWelded[3 * t]);
            const Vec3 p1 = position(mWelded[3 * t + 1]);
            const Vec3 p2 = position(mWelded[3 * t + 2]);
            mTriangles[t].originalFace = mTriangleFace[t];
            if (equal(p0, p1) || equal(p0, p2) || equal(p1, p2))
            {
                mTriangles[t].flags |= MARK_DEGENERATE;
            }
        }
    }

    // First-order derivatives of position over texture space, per triangle.
    void initTriangles()
    {
        for (int t = 0; t < triangleCount(); ++t)
        {
            TriInfo& info = mTriangles[t];
            if (info.flags & MARK_DEGENERATE)
            {
                continue;
            }
            // Assumed bad until its derivatives prove usable.
            info.flags |= GROUP_WITH_ANY;
            const int i0 = mWelded[3 * t], i1 = mWelded[3 * t + 1], i2 = mWelded[3 * t + 2];
            const Vec3 v1 = position(i0), v2 = position(i1), v3 = position(i2);
            const Vec3 t1 = mTexCoords[i0], t2 = mTexCoords[i1], t3 = mTexCoords[i2];
            const float t21x = t2.x - t1.x, t21y = t2.y - t1.y, t31x = t3.x - t1.x, t31y = t3.y - t1.y;
            const Vec3 d1 = v2 - v1, d2 = v3 - v1;
            const float signed_area = t21x * t31y - t21y * t31x;
            Vec3 os = t31y * d1 - t21y * d2;
            Vec3 ot = (-t31x) * d1 + t21x * d2;
            info.flags |= signed_area > 0.f ? ORIENT_PRESERVING : 0;
            if (notZero(signed_area))
            {
                const float abs_area = std::fabs(signed_area);
                const float len_os = length(os), len_ot = length(ot);
                const float sign = (info.flags & ORIENT_PRESERVING) ? 1.f : -1.f;
                if (notZero(len_os))
                {
                    os = (sign / len_os) * os;
                }
                if (notZero(len_ot))
                {
                    ot = (sign / len_ot) * ot;
                }
                info.os = os;
                info.ot = ot;
                info.magS = len_os / abs_area;
                info.magT = len_ot / abs_area;
                if (notZero(info.magS) && notZero(info.magT))
                {
                    info.flags &= ~GROUP_WITH_ANY;
                }
            }
        }
    }

    // Edge k of a triangle runs from its corner k to corner k + 1; its neighbour holds the same edge reversed.
    // Edges are sorted once and the reversed edge found by binary search.
    void buildNeighbours()
    {
        std::vector<std::pair<uint64_t, int>> edges;
        edges.reserve(size_t(triangleCount()) * 3);
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (mTriangles[t].flags & MARK_DEGENERATE)
            {
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                edges.emplace_back(edgeKey(mWelded[3 * t + k], mWelded[3 * t + (k + 1) % 3]), 3 * t + k);
            }
        }
        std::sort(edges.begin(), edges.end());
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (mTriangles[t].flags & MARK_DEGENERATE)
            {
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                if (mTriangles[t].neighbours[k] >= 0)
                {
                    continue;
                }
                const uint64_t reversed = edgeKey(mWelded[3 * t + (k + 1) % 3], mWelded[3 * t + k]);
                auto it = std::lower_bound(edges.begin(), edges.end(), std::make_pair(reversed, -1));
                for (; it != edges.end() && it->first == reversed; ++it)
                {
                    const int other = it->second / 3, other_k = it->second % 3;
                    if (other != t && mTriangles[other].neighbours[other_k] < 0)
                    {
                        mTriangles[t].neighbours[k] = other;
                        mTriangles[other].neighbours[other_k] = t;
                        break;
                    }
                }
            }
        }
    }

    int cornerOf(int triangle, int vertex) const
    {
        for (int k = 0; k < 3; ++k)
        {
            if (mWelded[3 * triangle + k] == vertex)
            {
                return k;
            }
        }
        return -1;
    }

    // Grows a group from its first triangle over the triangles around the same vertex that share an edge
    // and the texture orientation. Depth-first in the order of the published recursion, without its depth.
    void assignFrom(int triangle, int corner, int group_index)
    {
        std::vector<int> pending;
        const int left = mTriangles[triangle].neighbours[corner];
        const int right = mTriangles[triangle].neighbours[corner > 0 ? corner - 1 : 2];
        if (right >= 0)
        {
            pending.push_back(right);
        }
        if (left >= 0)
        {
            pending.push_back(left);
        }
        Group& group = mGroups[group_index];
        while (!pending.empty())
        {
            const int t = pending.back();
            pending.pop_back();
            TriInfo& info = mTriangles[t];
            const int k = cornerOf(t, group.vertexRepresentative);
            if (k < 0 || info.groups[k] >= 0)
            {
                continue;
            }
            if ((info.flags & GROUP_WITH_ANY) && info.groups[0] < 0 && info.groups[1] < 0 && info.groups[2] < 0)
            {
                // The first group to reach a triangle without orientation gives it its own.
                info.flags &= ~ORIENT_PRESERVING;
                info.flags |= group.orientPreserving ? ORIENT_PRESERVING : 0;
            }
            if (((info.flags & ORIENT_PRESERVING) != 0) != group.orientPreserving)
            {
                continue;
            }
            group.faces.push_back(t);
            info.groups[k] = group_index;
            const int l = info.neighbours[k];
            const int r = info.neighbours[k > 0 ? k - 1 : 2];
            if (r >= 0)
            {
                pending.push_back(r);
            }
            if (l >= 0)
            {
                pending.push_back(l);
            }
        }
    }

    void buildGroups()
    {
        for (int t = 0; t < triangleCount(); ++t)
        {
            TriInfo& info = mTriangles[t];
            if (info.flags & (MARK_DEGENERATE | GROUP_WITH_ANY))
            {
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                if (info.groups[k] >= 0)
                {
                    continue;
                }
                const int index = int(mGroups.size());
                Group group;
                group.vertexRepresentative = mWelded[3 * t + k];
                group.orientPreserving = (info.flags & ORIENT_PRESERVING) != 0;
                group.faces.push_back(t);
                mGroups.push_back(std::move(group));
                info.groups[k] = index;
                assignFrom(t, k, index);
            }
        }
    }

    TSpace evalTSpace(const std::vector<int>& faces, int vertex) const
    {
        TSpace res;
        res.os = {};
        res.ot = {};
        res.magS = 0.f;
        res.magT = 0.f;
        float angle_sum = 0.f;
        for (int f : faces)
        {
            const TriInfo& info = mTriangles[f];
            if (info.flags & GROUP_WITH_ANY)
            {
                continue;
            }
            const int i = cornerOf(f, vertex);
            const Vec3 n = normal(vertex);
            const Vec3 os = normalizeIfNotZero(project(info.os, n));
            const Vec3 ot = normalizeIfNotZero(project(info.ot, n));
            const int i2 = mWelded[3 * f + (i < 2 ? i + 1 : 0)];
            const int i1 = mWelded[3 * f + i];
            const int i0 = mWelded[3 * f + (i > 0 ? i - 1 : 2)];
            const Vec3 p0 = position(i0), p1 = position(i1), p2 = position(i2);
            const Vec3 v1 = normalizeIfNotZero(project(p0 - p1, n));
            const Vec3 v2 = normalizeIfNotZero(project(p2 - p1, n));
            const float cosine = std::clamp(dot(v1, v2), -1.f, 1.f);
            const float angle = std::acos(cosine);
            res.os = res.os + angle * os;
            res.ot = res.ot + angle * ot;
            res.magS += angle * info.magS;
            res.magT += angle * info.magT;
            angle_sum += angle;
        }
        res.os = normalizeIfNotZero(res.os);
        res.ot = normalizeIfNotZero(res.ot);
        if (angle_sum > 0.f)
        {
            res.magS /= angle_sum;
            res.magT /= angle_sum;
        }
        return res;
    }

    static TSpace average(const TSpace& a, const TSpace& b)
    {
        if (a.magS == b.magS && a.magT == b.magT && equal(a.os, b.os) && equal(a.ot, b.ot))
        {
            TSpace res = a;
            return res;
        }
        TSpace res;
        res.magS = 0.5f * (a.magS + b.magS);
        res.magT = 0.5f * (a.magT + b.magT);
        res.os = normalizeIfNotZero(a.os + b.os);
        res.ot = normalizeIfNotZero(a.ot + b.ot);
        return res;
    }

    void generateTSpaces()
    {
        mTSpaces.assign(mPositions.size(), TSpace{});
        std::vector<std::vector<int>> subgroups;
        std::vector<TSpace> subgroup_spaces;
        std::vector<int> members;
        std::vector<std::pair<Vec3, Vec3>> projected;
        for (size_t g = 0; g < mGroups.size(); ++g)
        {
            const Group& group = mGroups[g];
            subgroups.clear();
            subgroup_spaces.clear();
            const Vec3 n = normal(group.vertexRepresentative);
            // Each face's derivatives projected into the vertex's tangent plane, once per group.
            projected.clear();
            for (int t : group.faces)
            {
                projected.push_back({normalizeIfNotZero(project(mTriangles[t].os, n)),
                                     normalizeIfNotZero(project(mTriangles[t].ot, n))});
            }
            for (size_t fi = 0; fi < group.faces.size(); ++fi)
            {
                const int f = group.faces[fi];
                const TriInfo& info = mTriangles[f];
                int index = -1;
                for (int k = 0; k < 3; ++k)
                {
                    if (info.groups[k] == int(g))
                    {
                        index = k;
                        break;
                    }
                }
                if (index < 0)
                {
                    continue;
                }
                const Vec3 os = projected[fi].first;
                const Vec3 ot = projected[fi].second;
                members.clear();
                for (size_t ti = 0; ti < group.faces.size(); ++ti)
                {
                    const int t = group.faces[ti];
                    const TriInfo& other = mTriangles[t];
                    const Vec3 os2 = projected[ti].first;
                    const Vec3 ot2 = projected[ti].second;
                    const bool any = ((info.flags | other.flags) & GROUP_WITH_ANY) != 0;
                    const bool same_face = info.originalFace == other.originalFace;
                    if (any || same_face || (dot(os, os2) > mThresholdCos && dot(ot, ot2) > mThresholdCos))
                    {
                        members.push_back(t);
                    }
                }
                std::sort(members.begin(), members.end());
                size_t l = 0;
                while (l < subgroups.size() && subgroups[l] != members)
                {
                    ++l;
                }
                if (l == subgroups.size())
                {
                    subgroups.push_back(members);
                    subgroup_spaces.push_back(evalTSpace(members, group.vertexRepresentative));
                }
                TSpace& out = mTSpaces[3 * f + index];
                if (out.counter == 1)
                {
                    out = average(out, subgroup_spaces[l]);
                    out.counter = 2;
                }
                else
                {
                    out = subgroup_spaces[l];
                    out.counter = 1;
                }
                out.orient = group.orientPreserving;
            }
        }
    }

    // A degenerate triangle takes, per corner, the tangent space of a good corner of the same vertex.
    void copyToDegenerates()
    {
        std::unordered_map<int, int> good_corner;
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (!(mTriangles[t].flags & MARK_DEGENERATE))
            {
                for (int k = 0; k < 3; ++k)
                {
                    good_corner.try_emplace(mWelded[3 * t + k], 3 * t + k);
                }
            }
        }
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (mTriangles[t].flags & MARK_DEGENERATE)
            {
                for (int k = 0; k < 3; ++k)
                {
                    auto found = good_corner.find(mWelded[3 * t + k]);
                    if (found != good_corner.end())
                    {
                        mTSpaces[3 * t + k] = mTSpaces[found->second];
                    }
                }
            }
        }
    }

    void output()
    {
        for (int t = 0; t < triangleCount(); ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                const TSpace& space = mTSpaces[3 * t + k];
                const float tangent[3] = {space.os.x, space.os.y, space.os.z};
                mMesh.setTSpaceBasic(tangent, space.orient, mTriangleFace[t], k);
            }
        }
    }

    Mikktspace::MeshInterface& mMesh;
    const float mThresholdCos;
    std::vector<int> mTriangleFace;
    std::vector<Vec3> mPositions;
    std::vector<Vec3> mNormals;
    std::vector<Vec3> mTexCoords;
    std::vector<int> mWelded;
    std::vector<TriInfo> mTriangles;
    std::vector<Group> mGroups;
    std::vector<TSpace> mTSpaces;
};
} // namespace

bool Mikktspace::genTangSpace(MeshInterface& mesh, float angular_threshold_degrees)
{
    Generator generator(mesh, angular_threshold_degrees);
    return generator.run();
}
