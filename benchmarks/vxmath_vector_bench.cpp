// The inlined vector, quaternion and matrix operations against the same operations in glm, over the same data.
#include "m4math.h"
#include "v3math.h"
#include "v4math.h"
#include "vxmatrix4a.h"
#include "vxquaternion.h"
#include "vxvector4a.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace
{
// Enough elements to make the loop, not the call, the measured work; small enough to stay in cache.
constexpr size_t kCount = 1024;

// Every array starts on a page boundary, so both libraries' loops see the same cache-line and page offsets
// between inputs and outputs (4K aliasing alone moved the results by several percent).
template <class T>
struct PageAllocator
{
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        const size_t bytes = (n * sizeof(T) + 4095) / 4096 * 4096;
        return static_cast<T*>(std::aligned_alloc(4096, bytes));
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const PageAllocator<U>&) const
    {
        return true;
    }
};
template <class T>
using Array = std::vector<T, PageAllocator<T>>;

// Deterministic values in [-1, 1].
float value(size_t i, size_t lane)
{
    return std::sin(static_cast<float>(i * 4 + lane) * 0.37f + 0.1f);
}

struct Data
{
    Array<VXVector3> a3, b3;
    Array<VXVector4> a4;
    Array<VXVector4a> a4a;
    Array<VXQuaternion> qa, qb;
    Array<glm::vec3> ga3, gb3;
    Array<glm::vec4> ga4;
    Array<glm::quat> gqa, gqb;
    VXMatrix4 m;
    VXMatrix4a ma;
    glm::mat4 gm;

    Data()
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            a3.emplace_back(value(i, 0), value(i, 1), value(i, 2));
            b3.emplace_back(value(i, 3), value(i + 7, 0), value(i + 7, 1));
            a4.emplace_back(a3[i].x, a3[i].y, a3[i].z, 1.f);
            a4a.emplace_back(a3[i].x, a3[i].y, a3[i].z, 1.f);
            VXQuaternion q(value(i, 0), value(i, 2), value(i, 3), value(i + 3, 1));
            q.normalize();
            VXQuaternion r(value(i + 5, 0), value(i + 5, 2), value(i + 5, 3), value(i + 9, 1));
            r.normalize();
            qa.push_back(q);
            qb.push_back(r);
            ga3.emplace_back(a3[i].x, a3[i].y, a3[i].z);
            gb3.emplace_back(b3[i].x, b3[i].y, b3[i].z);
            ga4.emplace_back(a3[i].x, a3[i].y, a3[i].z, 1.f);
            gqa.emplace_back(q.w, q.x, q.y, q.z);
            gqb.emplace_back(r.w, r.x, r.y, r.z);
        }
        VXQuaternion rot;
        rot.setAngleAxis(0.7f, VXVector3(1.f, 2.f, 3.f));
        m = VXMatrix4(rot, VXVector4(4.f, 5.f, 6.f, 1.f));
        ma = VXMatrix4a(m);
        // Ours is row-vector (v . M); glm is column-vector (M v): the same transform is glm's transpose.
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
            {
                gm[r][c] = m.mMatrix[r][c];
            }
        }
    }
};

const Data& data()
{
    static const Data d;
    return d;
}

// Every measured loop is an instance of this template starting on a 64-byte boundary, so both libraries' loops
// sit at the same instruction-cache offset: identical machine code was otherwise measured up to 10% apart
// depending on where the linker happened to place it.
template <class Out, class Op>
__attribute__((noinline, aligned(64))) void applyAll(Out* out, Op op)
{
    for (size_t i = 0; i < kCount; ++i)
    {
        out[i] = op(i);
    }
}

template <class Out, class Op>
void run(benchmark::State& state, Op op)
{
    Array<Out> out(kCount);
    for (auto _ : state)
    {
        applyAll(out.data(), op);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_Add_VX(benchmark::State& state)
{
    run<VXVector3>(state, [a = data().a3.data(), b = data().b3.data()](size_t i) { return a[i] + b[i]; });
}
void BM_Add_GLM(benchmark::State& state)
{
    run<glm::vec3>(state, [a = data().ga3.data(), b = data().gb3.data()](size_t i) { return a[i] + b[i]; });
}

void BM_Dot_VX(benchmark::State& state)
{
    run<float>(state, [a = data().a3.data(), b = data().b3.data()](size_t i) { return dot(a[i], b[i]); });
}
void BM_Dot_GLM(benchmark::State& state)
{
    run<float>(state, [a = data().ga3.data(), b = data().gb3.data()](size_t i) { return glm::dot(a[i], b[i]); });
}

void BM_Cross_VX(benchmark::State& state)
{
    run<VXVector3>(state, [a = data().a3.data(), b = data().b3.data()](size_t i) { return cross(a[i], b[i]); });
}
void BM_Cross_GLM(benchmark::State& state)
{
    run<glm::vec3>(state, [a = data().ga3.data(), b = data().gb3.data()](size_t i) { return glm::cross(a[i], b[i]); });
}

void BM_Normalize_VX(benchmark::State& state)
{
    run<VXVector3>(state, [a = data().a3.data()](size_t i) { return a[i].normalized(); });
}
void BM_Normalize_GLM(benchmark::State& state)
{
    run<glm::vec3>(state, [a = data().ga3.data()](size_t i) { return glm::normalize(a[i]); });
}

void BM_QuatMultiply_VX(benchmark::State& state)
{
    run<VXQuaternion>(state, [a = data().qa.data(), b = data().qb.data()](size_t i) { return a[i] * b[i]; });
}
void BM_QuatMultiply_GLM(benchmark::State& state)
{
    // The same composition (a first, then b) in glm's product order.
    run<glm::quat>(state, [a = data().gqa.data(), b = data().gqb.data()](size_t i) { return b[i] * a[i]; });
}

void BM_QuatRotateVector_VX(benchmark::State& state)
{
    run<VXVector3>(state, [v = data().a3.data(), q = data().qa.data()](size_t i) { return v[i] * q[i]; });
}
void BM_QuatRotateVector_GLM(benchmark::State& state)
{
    run<glm::vec3>(state, [v = data().ga3.data(), q = data().gqa.data()](size_t i) { return q[i] * v[i]; });
}

void BM_Matrix4TimesVector_VX(benchmark::State& state)
{
    run<VXVector4>(state, [v = data().a4.data(), m = &data().m](size_t i) { return v[i] * *m; });
}
void BM_Matrix4TimesVector_VX4a(benchmark::State& state)
{
    run<VXVector4a>(state, [v = data().a4a.data(), m = &data().ma](size_t i) { return v[i] * *m; });
}
void BM_Matrix4TimesVector_GLM(benchmark::State& state)
{
    run<glm::vec4>(state, [v = data().ga4.data(), m = &data().gm](size_t i) { return *m * v[i]; });
}
} // namespace

BENCHMARK(BM_Add_VX);
BENCHMARK(BM_Add_GLM);
BENCHMARK(BM_Dot_VX);
BENCHMARK(BM_Dot_GLM);
BENCHMARK(BM_Cross_VX);
BENCHMARK(BM_Cross_GLM);
BENCHMARK(BM_Normalize_VX);
BENCHMARK(BM_Normalize_GLM);
BENCHMARK(BM_QuatMultiply_VX);
BENCHMARK(BM_QuatMultiply_GLM);
BENCHMARK(BM_QuatRotateVector_VX);
BENCHMARK(BM_QuatRotateVector_GLM);
BENCHMARK(BM_Matrix4TimesVector_VX);
BENCHMARK(BM_Matrix4TimesVector_VX4a);
BENCHMARK(BM_Matrix4TimesVector_GLM);
