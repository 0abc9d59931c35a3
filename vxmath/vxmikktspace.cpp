// Per-corner tangent spaces of a triangle mesh by the published MikkTSpace algorithm.
#include "vxmikktspace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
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

// A group's faces are the range [facesBegin, facesEnd) of the generator's one face list: a group is
// complete before the next one starts.
struct Group
{
    int vertexRepresentative = 0;
    bool orientPreserving = false;
    int facesBegin = 0;
    int facesEnd = 0;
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

// Position, normal and texture coordinate of a corner, with -0 made 0 so that equal values weld.
struct CornerKey
{
    uint32_t v[8];
    bool operator==(const CornerKey& other) const { return std::memcmp(v, other.v, sizeof(v)) == 0; }
};

uint32_t keyBits(float f)
{
    f = f == 0.f ? 0.f : f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

uint64_t hashKey(const CornerKey& key)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : key.v)
    {
        h = (h ^ w) * 1099511628211ull;
    }
    return h ^ (h >> 29);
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
        const int faces = mMesh.getNumFaces();
        mTriangleFace.reserve(size_t(std::max(faces, 0)));
        mPositions.reserve(size_t(std::max(faces, 0)) * 3);
        mNormals.reserve(size_t(std::max(faces, 0)) * 3);
        mTexCoords.reserve(size_t(std::max(faces, 0)) * 3);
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

    CornerKey keyOf(int c) const
    {
        return {{keyBits(mPositions[c].x), keyBits(mPositions[c].y), keyBits(mPositions[c].z), keyBits(mNormals[c].x),
                 keyBits(mNormals[c].y), keyBits(mNormals[c].z), keyBits(mTexCoords[c].x), keyBits(mTexCoords[c].y)}};
    }

    // Corners equal in position, normal and texture coordinate become one vertex, named by its first corner.
    // An open-addressed table of first corners, at most half full.
    void weldCorners()
    {
        const int corners = int(mPositions.size());
        mWelded.resize(corners);
        size_t capacity = 16;
        while (capacity < size_t(corners) * 2)
        {
            capacity *= 2;
        }
        const size_t mask = capacity - 1;
        std::vector<int> slots(capacity, -1);
        std::vector<CornerKey> keys(static_cast<size_t>(corners));
        for (int c = 0; c < corners; ++c)
        {
            keys[size_t(c)] = keyOf(c);
            size_t slot = size_t(hashKey(keys[size_t(c)])) & mask;
            for (;;)
            {
                const int first = slots[slot];
                if (first < 0)
                {
                    slots[slot] = c;
                    mWelded[c] = c;
                    break;
                }
                if (keys[size_t(first)] == keys[size_t(c)])
                {
                    mWelded[c] = first;
                    break;
                }
                slot = (slot + 1) & mask;
            }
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
    // Edges are bucketed by their starting vertex, each bucket in corner order, so the reversed edge is
    // found among the few edges leaving the other end, the earliest corner first.
    void buildNeighbours()
    {
        const size_t vertices = mWelded.size();
        std::vector<int> start(vertices + 1, 0);
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (mTriangles[t].flags & MARK_DEGENERATE)
            {
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                ++start[size_t(mWelded[3 * t + k]) + 1];
            }
        }
        for (size_t i = 0; i < vertices; ++i)
        {
            start[i + 1] += start[i];
        }
        // Each entry: the corner the edge starts at, and the vertex it ends at.
        std::vector<std::pair<int, int>> edges(static_cast<size_t>(start[vertices]));
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (mTriangles[t].flags & MARK_DEGENERATE)
            {
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                edges[size_t(fill[size_t(mWelded[3 * t + k])]++)] = {3 * t + k, mWelded[3 * t + (k + 1) % 3]};
            }
        }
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
                const int from = mWelded[3 * t + k];
                const size_t to = size_t(mWelded[3 * t + (k + 1) % 3]);
                for (int e = start[to]; e < start[to + 1]; ++e)
                {
                    if (edges[size_t(e)].second != from)
                    {
                        continue;
                    }
                    const int other = edges[size_t(e)].first / 3, other_k = edges[size_t(e)].first % 3;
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
        std::vector<int>& pending = mPending;
        pending.clear();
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
            mGroupFaces.push_back(t);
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
        mGroupFaces.reserve(mWelded.size());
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
                group.facesBegin = int(mGroupFaces.size());
                mGroupFaces.push_back(t);
                mGroups.push_back(group);
                info.groups[k] = index;
                assignFrom(t, k, index);
                mGroups[size_t(index)].facesEnd = int(mGroupFaces.size());
            }
        }
    }

    // The angle of a face at one of its corners, measured in the tangent plane of the normal n.
    float cornerAngle(int f, int vertex, Vec3 n) const
    {
        const int i = cornerOf(f, vertex);
        const int i2 = mWelded[3 * f + (i < 2 ? i + 1 : 0)];
        const int i1 = mWelded[3 * f + i];
        const int i0 = mWelded[3 * f + (i > 0 ? i - 1 : 2)];
        const Vec3 p0 = position(i0), p1 = position(i1), p2 = position(i2);
        const Vec3 v1 = normalizeIfNotZero(project(p0 - p1, n));
        const Vec3 v2 = normalizeIfNotZero(project(p2 - p1, n));
        const float cosine = std::clamp(dot(v1, v2), -1.f, 1.f);
        return std::acos(cosine);
    }

    // Per face of the current group: its derivatives projected into the vertex's tangent plane, and its
    // angle at the vertex (faces without usable derivatives take no part in averages and have none).
    void prepareGroup(const Group& group, const int* faces, size_t face_count)
    {
        const Vec3 n = normal(group.vertexRepresentative);
        mProjected.clear();
        mAngles.clear();
        for (size_t fi = 0; fi < face_count; ++fi)
        {
            const TriInfo& info = mTriangles[faces[fi]];
            mProjected.push_back({normalizeIfNotZero(project(info.os, n)), normalizeIfNotZero(project(info.ot, n))});
            mAngles.push_back((info.flags & GROUP_WITH_ANY) ? 0.f
                                                            : cornerAngle(faces[fi], group.vertexRepresentative, n));
        }
    }

    // The angle-weighted average of the members' tangent spaces; `members` are positions in the current
    // group, in the order of their triangles.
    TSpace evalTSpace(const int* faces, const int* members, size_t count) const
    {
        TSpace res;
        res.os = {};
        res.ot = {};
        res.magS = 0.f;
        res.magT = 0.f;
        float angle_sum = 0.f;
        for (size_t m = 0; m < count; ++m)
        {
            const size_t fi = size_t(members[m]);
            const TriInfo& info = mTriangles[faces[fi]];
            if (info.flags & GROUP_WITH_ANY)
            {
                continue;
            }
            const Vec3 os = mProjected[fi].first;
            const Vec3 ot = mProjected[fi].second;
            const float angle = mAngles[fi];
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

    // The corner of a face that belongs to group g, or -1.
    static int cornerInGroup(const TriInfo& info, size_t g)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (info.groups[k] == int(g))
            {
                return k;
            }
        }
        return -1;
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

    // Whether two faces of a group share one tangent space at the group's vertex (a symmetric test).
    bool compatible(const TriInfo& a, const TriInfo& b, const std::pair<Vec3, Vec3>& pa,
                    const std::pair<Vec3, Vec3>& pb) const
    {
        const bool any = ((a.flags | b.flags) & GROUP_WITH_ANY) != 0;
        const bool same_face = a.originalFace == b.originalFace;
        return any || same_face || (dot(pa.first, pb.first) > mThresholdCos && dot(pa.second, pb.second) > mThresholdCos);
    }

    void storeSpace(int f, int index, const TSpace& space, bool orient)
    {
        TSpace& out = mTSpaces[3 * f + index];
        if (out.counter == 1)
        {
            out = average(out, space);
            out.counter = 2;
        }
        else
        {
            out = space;
            out.counter = 1;
        }
        out.orient = orient;
    }

    // The usual case, a group of at most 64 faces: the faces compatible with each face are a bit mask over
    // the group, filled from one pass over the pairs, and subgroups are told apart by their masks. Member
    // lists are built, in triangle order, only for new subgroups.
    void generateSmallGroup(size_t g, const int* faces, size_t face_count)
    {
        uint64_t compatible_with[64];
        for (size_t fi = 0; fi < face_count; ++fi)
        {
            compatible_with[fi] = uint64_t(1) << fi;
        }
        for (size_t fi = 0; fi < face_count; ++fi)
        {
            const TriInfo& a = mTriangles[faces[fi]];
            for (size_t ti = fi + 1; ti < face_count; ++ti)
            {
                if (compatible(a, mTriangles[faces[ti]], mProjected[fi], mProjected[ti]))
                {
                    compatible_with[fi] |= uint64_t(1) << ti;
                    compatible_with[ti] |= uint64_t(1) << fi;
                }
            }
        }
        const Group& group = mGroups[g];
        uint64_t subgroup_masks[64];
        TSpace* subgroup_spaces = mSmallSpaces;
        size_t subgroups = 0;
        int members[64];
        for (size_t fi = 0; fi < face_count; ++fi)
        {
            const int f = faces[fi];
            const int index = cornerInGroup(mTriangles[f], g);
            if (index < 0)
            {
                continue;
            }
            const uint64_t mask = compatible_with[fi];
            size_t l = 0;
            while (l < subgroups && subgroup_masks[l] != mask)
            {
                ++l;
            }
            if (l == subgroups)
            {
                size_t count = 0;
                for (size_t ti = 0; ti < face_count; ++ti)
                {
                    if (mask & (uint64_t(1) << ti))
                    {
                        members[count++] = int(ti);
                    }
                }
                std::sort(members, members + count, [faces](int a, int b) { return faces[a] < faces[b]; });
                subgroup_masks[subgroups] = mask;
                subgroup_spaces[subgroups] = evalTSpace(faces, members, count);
                ++subgroups;
            }
            storeSpace(f, index, subgroup_spaces[l], group.orientPreserving);
        }
    }

    void generateTSpaces()
    {
        mTSpaces.assign(mPositions.size(), TSpace{});
        // Subgroups of a large group: member lists (positions in the group, in triangle order) stored one
        // after another, with their spaces.
        std::vector<int> subgroup_members;
        std::vector<std::pair<size_t, size_t>> subgroups;
        std::vector<TSpace> subgroup_spaces;
        std::vector<int> members;
        for (size_t g = 0; g < mGroups.size(); ++g)
        {
            const Group& group = mGroups[g];
            const int* faces = mGroupFaces.data() + group.facesBegin;
            const size_t face_count = size_t(group.facesEnd - group.facesBegin);
            prepareGroup(group, faces, face_count);
            if (face_count <= 64)
            {
                generateSmallGroup(g, faces, face_count);
                continue;
            }
            subgroup_members.clear();
            subgroups.clear();
            subgroup_spaces.clear();
            for (size_t fi = 0; fi < face_count; ++fi)
            {
                const int f = faces[fi];
                const TriInfo& info = mTriangles[f];
                const int index = cornerInGroup(info, g);
                if (index < 0)
                {
                    continue;
                }
                members.clear();
                for (size_t ti = 0; ti < face_count; ++ti)
                {
                    if (compatible(info, mTriangles[faces[ti]], mProjected[fi], mProjected[ti]))
                    {
                        members.push_back(int(ti));
                    }
                }
                std::sort(members.begin(), members.end(), [faces](int a, int b) { return faces[a] < faces[b]; });
                size_t l = 0;
                while (l < subgroups.size() &&
                       !(subgroups[l].second == members.size() &&
                         std::equal(members.begin(), members.end(),
                                    subgroup_members.begin() + std::ptrdiff_t(subgroups[l].first))))
                {
                    ++l;
                }
                if (l == subgroups.size())
                {
                    subgroups.emplace_back(subgroup_members.size(), members.size());
                    subgroup_members.insert(subgroup_members.end(), members.begin(), members.end());
                    subgroup_spaces.push_back(evalTSpace(faces, members.data(), members.size()));
                }
                storeSpace(f, index, subgroup_spaces[l], group.orientPreserving);
            }
        }
    }

    // A degenerate triangle takes, per corner, the tangent space of a good corner of the same vertex.
    void copyToDegenerates()
    {
        bool any_degenerate = false;
        for (int t = 0; t < triangleCount() && !any_degenerate; ++t)
        {
            any_degenerate = (mTriangles[t].flags & MARK_DEGENERATE) != 0;
        }
        if (!any_degenerate)
        {
            return;
        }
        // The first good corner of each vertex.
        std::vector<int> good_corner(mWelded.size(), -1);
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (!(mTriangles[t].flags & MARK_DEGENERATE))
            {
                for (int k = 0; k < 3; ++k)
                {
                    int& slot = good_corner[size_t(mWelded[3 * t + k])];
                    if (slot < 0)
                    {
                        slot = 3 * t + k;
                    }
                }
            }
        }
        for (int t = 0; t < triangleCount(); ++t)
        {
            if (mTriangles[t].flags & MARK_DEGENERATE)
            {
                for (int k = 0; k < 3; ++k)
                {
                    const int found = good_corner[size_t(mWelded[3 * t + k])];
                    if (found >= 0)
                    {
                        mTSpaces[3 * t + k] = mTSpaces[size_t(found)];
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
    std::vector<int> mGroupFaces;
    std::vector<int> mPending;
    TSpace mSmallSpaces[64];
    std::vector<std::pair<Vec3, Vec3>> mProjected;
    std::vector<float> mAngles;
    std::vector<TSpace> mTSpaces;
};
} // namespace

bool Mikktspace::genTangSpace(MeshInterface& mesh, float angular_threshold_degrees)
{
    Generator generator(mesh, angular_threshold_degrees);
    return generator.run();
}
