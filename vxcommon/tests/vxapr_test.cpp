// Runtime set-up, volatile pools and files.
#include "vxapr.h"

#include "vxerrorcontrol.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The runtime counts its initialisations, so each test may set it up and tear it down again.
class VXAPRTest : public ::testing::Test
{
protected:
    void SetUp() override { vx_init_apr(); }
    void TearDown() override { vx_cleanup_apr(); }
    vxtest::TempDir mDir;
};
} // namespace

TEST_F(VXAPRTest, InitialisedBetweenInitAndCleanup)
{
    EXPECT_TRUE(vx_apr_initialized());
    EXPECT_NE(vx_apr_root_pool(), nullptr);
    vx_init_apr(); // a second call creates nothing new
    vx_cleanup_apr();
    EXPECT_FALSE(vx_apr_initialized());
    vx_init_apr();
    EXPECT_TRUE(vx_apr_initialized());
}

TEST_F(VXAPRTest, WarnStatusOnlyForFailures)
{
    EXPECT_FALSE(vx_apr_warn_status(0));
    EXPECT_TRUE(vx_apr_warn_status(2)); // ENOENT
}

TEST_F(VXAPRTest, MissingFileLeavesNoPoolUse)
{
    VXVolatileAPRPool pool;
    VXAPRFile file;
    int32_t size = 77;
    const VXAPR::status_t status = file.open(mDir.file("missing"), VXAPR::FOPEN_READ, &pool, &size);
    EXPECT_NE(status, 0);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getPool(), nullptr);
    EXPECT_EQ(pool.getNumActiveRef(), 0);
}

TEST_F(VXAPRTest, WriteReadSeekRoundTrip)
{
    const std::string path = mDir.file("data.bin");
    {
        VXAPRFile out;
        ASSERT_EQ(out.open(path, VXAPR::FOPEN_WRITE | VXAPR::FOPEN_CREATE | VXAPR::FOPEN_BINARY), 0);
        EXPECT_EQ(out.write("hello world", 11), 11);
    }
    VXAPRFile in;
    int32_t size = 0;
    ASSERT_EQ(in.open(path, VXAPR::FOPEN_READ | VXAPR::FOPEN_BINARY, nullptr, &size), 0);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(in.seek(VXAPR::SEEK_FROM_START, -1), 11) << "a negative offset goes to the end";
    EXPECT_EQ(in.seek(VXAPR::SEEK_FROM_START, 6), 6);
    char buf[16] = {};
    EXPECT_EQ(in.read(buf, sizeof(buf)), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(in.read(buf, sizeof(buf)), 0) << "at the end";
    EXPECT_EQ(in.close(), 0);
    EXPECT_EQ(in.read(buf, 1), 0) << "closed";
    EXPECT_EQ(in.write(buf, 1), 0) << "closed";
    EXPECT_EQ(in.seek(VXAPR::SEEK_FROM_START, 0), -1) << "closed";
    EXPECT_EQ(in.close(), 0) << "closing twice is harmless";
}

TEST_F(VXAPRTest, RootPoolFileHoldsNoVolatilePool)
{
    const std::string path = mDir.file("root.txt");
    ASSERT_TRUE(vxtest::writeFile(path, "abc"));
    VXAPRFile file;
    ASSERT_EQ(file.open(path, VXAPR::FOPEN_READ, true), 0);
    EXPECT_EQ(file.getPool(), nullptr);
    char buf[4] = {};
    EXPECT_EQ(file.read(buf, 3), 3);
}

TEST_F(VXAPRTest, VolatilePoolIsRecreatedAfterMoreThan1024Uses)
{
    const std::string path = mDir.file("small.txt");
    ASSERT_TRUE(vxtest::writeFile(path, "x"));
    VXVolatileAPRPool pool;
    // Hold one use throughout so the pool is never cleared between uses.
    apr_pool_t* held = pool.getVolatileAPRPool();
    ASSERT_NE(held, nullptr);
    for (int i = 0; i < 1024; ++i)
    {
        VXAPRFile file;
        ASSERT_EQ(file.open(path, VXAPR::FOPEN_READ, &pool), 0);
    }
    EXPECT_EQ(pool.getTotalCount(), 1025);
    EXPECT_TRUE(pool.hasPool());
    pool.clearVolatileAPRPool(); // the last user of the 1025th use leaves
    EXPECT_FALSE(pool.hasPool());
    EXPECT_EQ(pool.getTotalCount(), 0);
    VXAPRFile again;
    ASSERT_EQ(again.open(path, VXAPR::FOPEN_READ, &pool), 0);
    EXPECT_TRUE(pool.hasPool());
    EXPECT_EQ(pool.getNumActiveRef(), 1);
}

TEST(VXAPRDeathTest, ReleasingUnusedVolatilePoolIsFatal)
{
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            vx_init_apr();
            VXVolatileAPRPool pool;
            pool.clearVolatileAPRPool();
        },
        "ASSERT \\(mNumActiveRef > 0\\)");
}
