// Storage and binding of the GL entry-point pointers.
#include "vxglentry.h"

#include "vxgl.h"

#include <array>

#define VX_GL_ENTRY(major, minor, name, type) type name = nullptr;
#include "vxglentrypoints.inc"
#undef VX_GL_ENTRY

namespace
{
struct EntrySlot
{
    int major;
    int minor;
    const char* name;
    void** slot;
};

// Object pointers and function pointers share a representation on this platform; the table keeps
// the slots untyped so one loop binds them all.
#define VX_GL_ENTRY(major, minor, name, type) {major, minor, #name, reinterpret_cast<void**>(&name)},
const EntrySlot kEntries[] = {
#include "vxglentrypoints.inc"
};
#undef VX_GL_ENTRY

struct Group
{
    int major;
    int minor;
    float threshold;
};

// Thresholds sit just below each version so that a float sum such as 3 + 3 * 0.1 still reaches it;
// 2.0 is bound from 1.9 because some old drivers report "1.9" for a 2.0 context.
constexpr std::array<Group, 17> kGroups = {{{1, 2, 1.19f}, {1, 3, 1.29f}, {1, 4, 1.39f}, {1, 5, 1.49f},
                                            {2, 0, 1.9f},  {2, 1, 2.09f}, {3, 0, 2.99f}, {3, 1, 3.09f},
                                            {3, 2, 3.19f}, {3, 3, 3.29f}, {4, 0, 3.99f}, {4, 1, 4.09f},
                                            {4, 2, 4.19f}, {4, 3, 4.29f}, {4, 4, 4.39f}, {4, 5, 4.49f},
                                            {4, 6, 4.59f}}};

int bindVersion(int major, int minor)
{
    int n = 0;
    for (const EntrySlot& e : kEntries)
    {
        if (e.major == major && e.minor == minor)
        {
            *e.slot = vx_gl_get_proc_address(e.name);
            ++n;
        }
    }
    return n;
}
} // namespace

namespace vxgl
{
int bindBaseGroup()
{
    return bindVersion(1, 0) + bindVersion(1, 1);
}

int bindCoreGroups(float gl_version)
{
    int n = 0;
    for (const Group& g : kGroups)
    {
        if (!(gl_version >= g.threshold))
        {
            break;
        }
        n += bindVersion(g.major, g.minor);
    }
    return n;
}

int countBound(int major, int minor)
{
    int n = 0;
    for (const EntrySlot& e : kEntries)
    {
        n += (e.major == major && e.minor == minor && *e.slot != nullptr) ? 1 : 0;
    }
    return n;
}

int countNames(int major, int minor)
{
    int n = 0;
    for (const EntrySlot& e : kEntries)
    {
        n += (e.major == major && e.minor == minor) ? 1 : 0;
    }
    return n;
}

void clearAll()
{
    for (const EntrySlot& e : kEntries)
    {
        *e.slot = nullptr;
    }
}
} // namespace vxgl
