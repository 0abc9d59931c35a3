// Tests of the experience cache's storage: lookups and waiters, fetch rules, expiry and sweep, the cache file.
#include "vxexperiencecache.h"

#include "vxframetimer.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
const VXUUID kExp("12345678-1234-1234-1234-123456789abc");
const VXUUID kOther("87654321-4321-4321-4321-cba987654321");

class VXExperienceCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A grid of its own, so that no cache file of the user's is read.
        VXExperienceCache::setGrid("unit-test-grid-without-file", true);
        mNow = VXFrameTimer::getTotalSeconds() + 3600.0;
        setNow(mNow);
        mCache = VXExperienceCache::getInstance();
    }
    void TearDown() override { VXExperienceCache::deleteSingleton(); }
    void setNow(double t)
    {
        mNow = t;
        VXFrameTimer::updateFrameTime(static_cast<uint64_t>(t * 1'000'000.0));
    }
    static VXSD record(const VXUUID& id, const char* name)
    {
        VXSD r;
        r[VXExperienceCache::PUBLIC_ID] = id;
        r[VXExperienceCache::NAME] = name;
        return r;
    }

    double mNow = 0.0;
    VXExperienceCache* mCache = nullptr;
};
} // namespace

TEST_F(VXExperienceCacheTest, CallbacksForCachedAndWaitedIds)
{
    std::vector<std::string> calls;
    mCache->get(kExp, [&](const VXSD& r) { calls.push_back("a:" + r["name"].asString()); });
    mCache->get(kExp, [&](const VXSD& r) { calls.push_back("b:" + r["name"].asString()); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(1u, mCache->getRequestQueue().count(kExp));
    mCache->insert(record(kExp, "Maze"));
    EXPECT_EQ((std::vector<std::string>{"a:Maze", "b:Maze"}), calls);
    mCache->processExperience(kExp, record(kExp, "Maze 2"));
    EXPECT_EQ(2u, calls.size());
    mCache->get(kExp, [&](const VXSD& r) { calls.push_back("c:" + r["name"].asString()); });
    EXPECT_EQ("c:Maze 2", calls.back());
    EXPECT_EQ("Maze 2", mCache->get(kExp)["name"].asString());
    EXPECT_TRUE(mCache->get(VXUUID::null).type() == VXSD::TypeUndefined);
    mCache->get(VXUUID::null, [&](const VXSD&) { calls.push_back("null"); });
    EXPECT_EQ(3u, calls.size());
    VXSD noId;
    noId["name"] = "x";
    mCache->insert(noId);
    EXPECT_EQ(1u, mCache->getCacheSize());
}

TEST_F(VXExperienceCacheTest, FetchRules)
{
    mCache->insert(record(kExp, "Maze"));
    EXPECT_FALSE(mCache->fetch(kExp));
    EXPECT_TRUE(mCache->fetch(kExp, true));
    EXPECT_FALSE(mCache->fetch(VXUUID::null, true));
    mCache->markPending(kOther, mNow);
    EXPECT_FALSE(mCache->fetch(kOther));
    setNow(mNow + 301.0);
    EXPECT_TRUE(mCache->fetch(kOther));
    // A processed record clears its pending mark.
    mCache->markPending(kOther, mNow);
    mCache->insert(record(kOther, "Other"));
    EXPECT_TRUE(mCache->fetch(kOther, true));
}

TEST_F(VXExperienceCacheTest, ExpiryIsMadeAbsoluteAndSweptByKind)
{
    VXSD refreshed = record(kExp, "Maze");
    refreshed[VXExperienceCache::EXPIRES] = 600.0;
    std::vector<double> handed;
    mCache->get(kExp, [&](const VXSD& r) { handed.push_back(r["expiration"].asReal()); });
    mCache->insert(refreshed);
    ASSERT_EQ(1u, handed.size());
    EXPECT_DOUBLE_EQ(600.0, handed[0]);
    EXPECT_DOUBLE_EQ(mNow + 600.0, mCache->get(kExp)["expiration"].asReal());

    VXSD missing = record(kOther, "Gone");
    missing[VXExperienceCache::EXPIRES] = 10.0;
    missing[VXExperienceCache::MISSING] = true;
    mCache->insert(missing);
    const VXUUID priv("00000000-0000-0000-0000-0000000000aa");
    VXSD kept = record(priv, "Private");
    kept[VXExperienceCache::EXPIRES] = 10.0;
    kept[VXExperienceCache::MISSING] = true;
    kept[VXExperienceCache::PRIVATE_ID] = VXUUID("00000000-0000-0000-0000-0000000000bb");
    mCache->insert(kept);
    const double start = mNow;
    mCache->idle(); // the first pass sweeps at once: nothing expired yet
    setNow(start + 30.0);
    mCache->idle(); // within 60 seconds of frame time: no sweep, though one record has expired
    EXPECT_EQ(3u, mCache->getCacheSize());
    EXPECT_EQ(0u, mCache->getRequestQueue().count(priv));
    setNow(start + 601.0);
    mCache->idle();
    EXPECT_EQ(2u, mCache->getCacheSize());
    EXPECT_TRUE(mCache->get(kOther).type() == VXSD::TypeUndefined);
    EXPECT_EQ(1u, mCache->getRequestQueue().count(kExp));
    EXPECT_EQ(1u, mCache->getRequestQueue().count(priv));
}

TEST_F(VXExperienceCacheTest, FileKeepsOnlyValidRecords)
{
    mCache->insert(record(kExp, "Maze"));
    VXSD invalid = record(kOther, "Broken");
    invalid[VXExperienceCache::PROPERTIES] = 1;
    mCache->insert(invalid);
    const VXUUID gone("00000000-0000-0000-0000-0000000000cc");
    VXSD missing = record(gone, "Gone");
    missing[VXExperienceCache::MISSING] = true;
    mCache->insert(missing);
    const VXUUID nullKeyed("00000000-0000-0000-0000-0000000000dd");
    mCache->processExperience(nullKeyed, record(VXUUID::null, "Null"));
    std::ostringstream out;
    mCache->exportFile(out);
    EXPECT_NE(std::string::npos, out.str().find(kExp.asString()));
    for (const VXUUID& left : {kOther, gone, nullKeyed})
    {
        EXPECT_EQ(std::string::npos, out.str().find(left.asString())) << left;
    }
    {
        std::istringstream copy(out.str());
        VXSD parsed;
        VXSDXMLParser parser(false);
        ASSERT_GT(parser.parseLines(copy, parsed), 0);
        std::ostringstream again;
        VXSDSerialize::toPrettyXML(parsed, again);
        EXPECT_EQ(again.str(), out.str());
    }
    VXExperienceCache::deleteSingleton();
    mCache = VXExperienceCache::getInstance();
    std::istringstream in(out.str());
    mCache->importFile(in);
    EXPECT_EQ(1u, mCache->getCacheSize());
    EXPECT_EQ("Maze", mCache->get(kExp)["name"].asString());
    std::istringstream bad("<vxsd><map>");
    mCache->importFile(bad);
    EXPECT_EQ(1u, mCache->getCacheSize());
}

TEST(VXExperienceCacheFileTest, FileNameCarriesTheLowerCasedGrid)
{
    VXExperienceCache::setGrid("MyGrid", true);
    VXExperienceCache* cache = VXExperienceCache::getInstance();
    const std::string name = cache->getCacheFileName();
    EXPECT_EQ("experience_cache.mygrid.xml", name.substr(name.rfind('/') + 1));
    VXExperienceCache::deleteSingleton();
    VXExperienceCache::setGrid("", false);
}
