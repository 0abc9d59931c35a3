// Process-wide GL entry-point pointers, one per core function, bound by name on context start-up.
#pragma once

#include <GL/glcorearb.h>

// Named as the GL functions so that GL code reads as GL; null until a context reporting the
// introducing version has been initialised.
#define VX_GL_ENTRY(major, minor, name, type) extern type name;
#include "vxglentrypoints.inc"
#undef VX_GL_ENTRY

namespace vxgl
{
// Binds every core group up to the given version (major + minor * 0.1, single precision) and
// returns how many pointers were looked up. A name the driver lacks stays null.
int bindCoreGroups(float gl_version);
// Binds the GL 1.0 and 1.1 functions only.
int bindBaseGroup();
// Pointers bound of the group introduced by that version (for tests and the start-up report).
int countBound(int major, int minor);
int countNames(int major, int minor);
// Sets every pointer back to null (context torn down).
void clearAll();
} // namespace vxgl
