// GL manager logic that needs no context: version parsing, vendor classes, entry-point grouping.
#include "vxgl.h"
#include "vxglentry.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Every name resolves, so what gets bound is decided by the grouping alone.
void* anyName(const char*)
{
    static int token;
    return &token;
}

class VXGLEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VXGLPlatformHooks hooks;
        hooks.getProcAddress = anyName;
        vx_gl_set_platform_hooks(hooks);
        vxgl::clearAll();
    }
    void TearDown() override
    {
        vxgl::clearAll();
        vx_gl_set_platform_hooks(VXGLPlatformHooks());
    }
};
} // namespace

TEST(VXGLManagerTest, VersionStringsParseIntoNumbersAndVendorText)
{
    struct Case
    {
        const char* text;
        int major, minor, release;
        const char* vendor;
        bool ok;
    };
    const Case cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", 4, 5, 0, "(Core Profile) Mesa 22.3.6", true},
        {"4.6.0 NVIDIA 546.33", 4, 6, 0, "NVIDIA 546.33", true},
        {"3.3.14761 Compatibility Profile Context", 3, 3, 14761, "Compatibility Profile Context", true},
        {"OpenGL ES 3.2 Mesa 23.0", 3, 2, 0, "Mesa 23.0", true},
        {"4.60", 4, 60, 0, "", true},
        {"", 0, 0, 0, "", false},
        {"garbage", 0, 0, 0, "", false},
        {"4.", 4, 0, 0, ".", false},
        {"99999999999999999999.1", 1000000, 1, 0, "", true},
    };
    for (const Case& c : cases)
    {
        int major = -1;
        int minor = -1;
        int release = -1;
        std::string vendor;
        EXPECT_EQ(c.ok, VXGLManager::parseVersionString(c.text, major, minor, release, vendor)) << c.text;
        EXPECT_EQ(c.major, major) << c.text;
        EXPECT_EQ(c.minor, minor) << c.text;
        EXPECT_EQ(c.release, release) << c.text;
        EXPECT_EQ(c.vendor, vendor) << c.text;
    }
}

TEST(VXGLManagerTest, VendorsAreClassified)
{
    EXPECT_EQ("AMD", VXGLManager::classifyVendor("ATI TECHNOLOGIES INC."));
    EXPECT_EQ("AMD", VXGLManager::classifyVendor("AMD"));
    EXPECT_EQ("NVIDIA", VXGLManager::classifyVendor("NVIDIA CORPORATION"));
    EXPECT_EQ("INTEL", VXGLManager::classifyVendor("INTEL"));
    EXPECT_EQ("APPLE", VXGLManager::classifyVendor("APPLE"));
    EXPECT_EQ("MISC", VXGLManager::classifyVendor("MESA"));
}

TEST_F(VXGLEntryTest, GroupsMatchTheCoreHeaderVersionByVersion)
{
    const int expected[][3] = {{1, 0, 48}, {1, 1, 14}, {1, 2, 4},  {1, 3, 9},  {1, 4, 7},  {1, 5, 19}, {2, 0, 93},
                               {2, 1, 6},  {3, 0, 84}, {3, 1, 12}, {3, 2, 19}, {3, 3, 28}, {4, 0, 46}, {4, 1, 88},
                               {4, 2, 12}, {4, 3, 43}, {4, 4, 9},  {4, 5, 110}, {4, 6, 4}};
    for (const auto& e : expected)
    {
        EXPECT_EQ(e[2], vxgl::countNames(e[0], e[1])) << e[0] << "." << e[1];
    }
}

TEST_F(VXGLEntryTest, BindingStopsAtTheReportedVersion)
{
    struct Case
    {
        float version;
        int bound_above_base;
        bool has_4x;
    };
    const Case cases[] = {
        {3.f + 3 * 0.1f, 4 + 9 + 7 + 19 + 93 + 6 + 84 + 12 + 19 + 28, false},
        {4.f + 6 * 0.1f, 655 - 62, true},
        {1.9f, 4 + 9 + 7 + 19 + 93, false},
        {0.f, 0, false},
    };
    for (const Case& c : cases)
    {
        vxgl::clearAll();
        EXPECT_EQ(62, vxgl::bindBaseGroup());
        EXPECT_EQ(c.bound_above_base, vxgl::bindCoreGroups(c.version)) << c.version;
        EXPECT_EQ(c.has_4x, glClipControl != nullptr) << c.version;
        EXPECT_EQ(c.has_4x ? 4 : 0, vxgl::countBound(4, 6)) << c.version;
    }
    // 1.9 reaches 2.0 but not 2.1.
    vxgl::clearAll();
    vxgl::bindCoreGroups(1.9f);
    EXPECT_NE(nullptr, glCreateShader);
    EXPECT_EQ(nullptr, glUniformMatrix2x3fv);
}

TEST_F(VXGLEntryTest, MissingLookupLeavesPointersNull)
{
    vx_gl_set_platform_hooks(VXGLPlatformHooks());
    EXPECT_EQ(nullptr, vx_gl_get_proc_address("glEnable"));
    vxgl::bindBaseGroup();
    EXPECT_EQ(nullptr, glEnable);
    EXPECT_EQ(0, assert_glerror());
}
