// Tests of the checks on a peer's request for one of our files: approvals, cache names and locations.
#include "vxxfermanager.h"

#include "vxdir.h"

#include <gtest/gtest.h>

#include <string>

TEST(VXXferManagerTest, CacheFileNames)
{
    const std::string fifty = std::string(46, 'a') + ".tmp";
    struct Case
    {
        std::string name;
        bool legal;
    };
    const Case cases[] = {
        {".tmp", false},          {"a.tmp", true},           {fifty, true},           {"b" + fifty, false},
        {"ab_c-9Z.tmp", true},    {"ab.c.tmp", false},       {"../x.tmp", false},     {"a/b.tmp", false},
        {"abc.TMP", false},       {"abc.tmpx", false},       {std::string("a\0b.tmp", 7), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.legal, VXXferManager::isLegalCacheFileName(c.name)) << c.name;
    }
}

TEST(VXXferManagerTest, RequestsByLocation)
{
    VXXferManager manager;
    std::string file;
    // A cache name with the "data/" prefix and no location is served from the cache folder.
    ASSERT_TRUE(manager.fileForRequest(VX_PATH_NONE, "data/inv_1234.tmp", &file));
    const std::string cacheFile = gDirService ? gDirService->getExpandedFilename(VX_PATH_CACHE, "inv_1234.tmp")
                                              : std::string("inv_1234.tmp");
    EXPECT_EQ(cacheFile, file);
    EXPECT_FALSE(manager.fileForRequest(VX_PATH_NONE, "data/../secret.tmp", &file));
    EXPECT_FALSE(manager.fileForRequest(VX_PATH_NONE, "inv_1234.tmp", &file));
    ASSERT_TRUE(manager.fileForRequest(VX_PATH_CACHE, "inv_1234.tmp", &file));
    EXPECT_EQ(cacheFile, file);
    EXPECT_FALSE(manager.fileForRequest(VX_PATH_CACHE, "/etc/passwd", &file));
    EXPECT_FALSE(manager.fileForRequest(2, "inv_1234.tmp", &file));

    // One approval serves one request.
    manager.expectFileForTransfer("/tmp/terrain.raw");
    ASSERT_TRUE(manager.fileForRequest(VX_PATH_NONE, "/tmp/terrain.raw", &file));
    EXPECT_EQ("/tmp/terrain.raw", file);
    EXPECT_FALSE(manager.fileForRequest(VX_PATH_NONE, "/tmp/terrain.raw", &file));
}
