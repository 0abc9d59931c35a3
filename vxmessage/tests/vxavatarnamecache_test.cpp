// Tests of the avatar-name cache: lookups before and after the first idle, listeners, refreshes, the sweep,
// the display-name switches and the cache file.
#include "vxavatarnamecache.h"

#include "vxframetimer.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
const VXUUID kRia("11111111-2222-3333-4444-555555555555");
const VXUUID kBo("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

class VXAvatarNameCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mStart = VXFrameTimer::getTotalTime() + 10'000'000;
        setNow(0.0);
        mCache = VXAvatarNameCache::getInstance();
    }
    void TearDown() override
    {
        VXAvatarNameCache::deleteSingleton();
        VXAvatarName::setUseDisplayNames(true);
        VXAvatarName::setShowUsernames(true);
    }
    // Moves the frame clock to that many seconds after the test's start.
    void setNow(double seconds)
    {
        VXFrameTimer::updateFrameTime(mStart + static_cast<uint64_t>(seconds * 1'000'000.0));
    }
    double now() const { return VXFrameTimer::getTotalSeconds(); }

    static VXAvatarName name(const char* user, const char* display, double expires)
    {
        VXAvatarName n;
        n.mUsername = user;
        n.mDisplayName = display;
        n.mLegacyFirstName = display;
        n.mLegacyLastName = "Holm";
        n.mExpires = expires;
        return n;
    }

    uint64_t mStart = 0;
    VXAvatarNameCache* mCache = nullptr;
};
} // namespace

TEST_F(VXAvatarNameCacheTest, BeforeFirstIdleTheMapIsNotConsulted)
{
    mCache->insert(kRia, name("ria.holm", "Ria", now() + 100));
    VXAvatarName out;
    EXPECT_FALSE(VXAvatarNameCache::get(kRia, &out));
    EXPECT_EQ(1u, mCache->getAskQueue().count(kRia));
    int calls = 0;
    auto conn = VXAvatarNameCache::getWithCallback(kRia, [&](const VXUUID&, const VXAvatarName&) { ++calls; });
    EXPECT_TRUE(conn.connected());
    EXPECT_EQ(0, calls);
    EXPECT_FALSE(VXAvatarNameCache::get(VXUUID::null, &out));
}

TEST_F(VXAvatarNameCacheTest, ExpiredRecordIsReturnedAndQueuedOnce)
{
    mCache->idle();
    mCache->insert(kRia, name("ria.holm", "Ria", now() - 5));
    VXAvatarName out;
    EXPECT_TRUE(mCache->getName(kRia, &out));
    EXPECT_EQ("Ria", out.mDisplayName);
    EXPECT_EQ(1u, mCache->getAskQueue().count(kRia));
    // A request path takes it; within 300 seconds it is not queued again.
    mCache->askQueue().clear();
    mCache->markPending(kRia, now());
    setNow(299.0);
    EXPECT_TRUE(mCache->getName(kRia, &out));
    EXPECT_TRUE(mCache->getAskQueue().empty());
    setNow(301.0);
    EXPECT_FALSE(mCache->isRequestPending(kRia));
    EXPECT_TRUE(mCache->getName(kRia, &out));
    EXPECT_EQ(1u, mCache->getAskQueue().count(kRia));

    // Expired: the listener waits for the refreshed record.
    int calls = 0;
    mCache->getNameWithCallback(kRia, [&](const VXUUID&, const VXAvatarName&) { ++calls; });
    EXPECT_EQ(0, calls);
    mCache->processName(kRia, name("ria.holm", "Ria2", now() + 100));
    EXPECT_EQ(1, calls);
    // Fresh: called at once, no connection returned.
    auto conn = mCache->getNameWithCallback(kRia, [&](const VXUUID&, const VXAvatarName& n) {
        EXPECT_EQ("Ria2", n.mDisplayName);
        ++calls;
    });
    EXPECT_FALSE(conn.connected());
    EXPECT_EQ(2, calls);
}

TEST_F(VXAvatarNameCacheTest, ListenersShareOneSignalAndAccountChangesAreReported)
{
    mCache->idle();
    std::vector<std::string> order;
    std::vector<std::string> changed;
    mCache->setAccountNameChangedCallback(
        [&](const VXUUID&, const VXAvatarName& n) { changed.push_back(n.mUsername); });
    mCache->getNameWithCallback(kBo, [&](const VXUUID&, const VXAvatarName&) { order.push_back("first"); });
    mCache->getNameWithCallback(kBo, [&](const VXUUID&, const VXAvatarName&) { order.push_back("second"); });
    EXPECT_TRUE(mCache->hasListeners(kBo));
    mCache->markPending(kBo, now());
    mCache->processName(kBo, name("bo.holm", "Bo", now() + 100));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), order);
    EXPECT_FALSE(mCache->hasListeners(kBo));
    EXPECT_FALSE(mCache->isRequestPending(kBo));
    mCache->processName(kBo, name("bo.holm", "Bo again", now() + 100));
    mCache->processName(kBo, name("bo.other", "Bo", now() + 100));
    EXPECT_EQ((std::vector<std::string>{"bo.holm", "bo.other"}), changed);
    mCache->processName(VXUUID::null, name("x", "x", now()));
    EXPECT_EQ(1u, mCache->getCacheSize());
}

TEST_F(VXAvatarNameCacheTest, CustomNameHookOnCopyOrOnStoredRecord)
{
    mCache->idle();
    mCache->insert(kRia, name("ria.holm", "Ria", now() + 100));
    mCache->setCustomNameCheckCallback([](const VXUUID&, bool& legacy, std::string& text) {
        legacy = false;
        text = "Contact Ria";
        return true;
    });
    VXAvatarName out;
    ASSERT_TRUE(mCache->getName(kRia, &out));
    EXPECT_EQ("Contact Ria", out.mDisplayName);
    EXPECT_FALSE(out.mIsDisplayNameDefault);
    mCache->setCustomNameCheckCallback({});
    ASSERT_TRUE(mCache->getName(kRia, &out));
    EXPECT_EQ("Ria", out.mDisplayName);

    mCache->setCustomNameCheckCallback([](const VXUUID&, bool& legacy, std::string&) {
        legacy = true;
        return true;
    });
    mCache->getNameWithCallback(kRia, [](const VXUUID&, const VXAvatarName&) {});
    mCache->setCustomNameCheckCallback({});
    ASSERT_TRUE(mCache->getName(kRia, &out));
    EXPECT_EQ("Ria Holm", out.mDisplayName);
    EXPECT_TRUE(out.mIsDisplayNameDefault);
}

TEST_F(VXAvatarNameCacheTest, DisplayNameSwitches)
{
    int fired = 0;
    mCache->addUseDisplayNamesCallback([&] { ++fired; });
    mCache->setForceDisplayNames(true);
    mCache->setUseDisplayNames(false);
    EXPECT_TRUE(VXAvatarName::useDisplayNames());
    EXPECT_EQ(0, fired);
    mCache->setForceDisplayNames(false);
    mCache->setUseDisplayNames(false);
    EXPECT_FALSE(VXAvatarName::useDisplayNames());
    EXPECT_EQ(1, fired);
    mCache->setForceDisplayNames(true);
    EXPECT_TRUE(VXAvatarName::useDisplayNames());
    EXPECT_EQ(1, fired);
    mCache->setShowUsernames(false);
    mCache->setShowUsernames(false);
    EXPECT_EQ(2, fired);
}

TEST_F(VXAvatarNameCacheTest, NewLookupUrlMakesTemporaryRecordsDue)
{
    VXAvatarName temp = name("ria", "Ria", now() + 1000);
    temp.mIsTemporaryName = true;
    mCache->insert(kRia, temp);
    mCache->insert(kBo, name("bo.holm", "Bo", now() + 1000));
    mCache->setNameLookupURL("http://127.0.0.1:1/names/");
    VXAvatarName out;
    mCache->idle();
    mCache->getName(kRia, &out);
    EXPECT_DOUBLE_EQ(now() + 1.0, out.mExpires);
    mCache->getName(kBo, &out);
    EXPECT_DOUBLE_EQ(now() + 1000.0, out.mExpires);
    mCache->insert(kRia, temp);
    mCache->setNameLookupURL("http://127.0.0.1:1/names/");
    mCache->getName(kRia, &out);
    EXPECT_DOUBLE_EQ(now() + 1000.0, out.mExpires);
    mCache->setNameLookupURL("");
    EXPECT_FALSE(mCache->hasNameLookupURL());
    EXPECT_EQ(kBo, mCache->findIdByName("Bo Holm"));
    EXPECT_EQ(VXUUID::null, mCache->findIdByName("bo.holm"));
}

TEST_F(VXAvatarNameCacheTest, SweepRunsAtMostEvery1200Seconds)
{
    mCache->insert(kRia, name("ria.holm", "Ria", now() - 1201));
    mCache->insert(kBo, name("bo.holm", "Bo", now() - 1199));
    mCache->eraseUnrefreshed();
    EXPECT_EQ(1u, mCache->getCacheSize());
    VXAvatarName out;
    mCache->idle();
    EXPECT_TRUE(mCache->getName(kBo, &out));
    setNow(1000.0);
    mCache->eraseUnrefreshed();
    EXPECT_EQ(1u, mCache->getCacheSize());
    setNow(1201.0);
    mCache->eraseUnrefreshed();
    EXPECT_EQ(0u, mCache->getCacheSize());
}

TEST_F(VXAvatarNameCacheTest, IdleHandsQueuedIdsToTheRequestPath)
{
    std::vector<bool> paths;
    mCache->setRequestHandler([&](VXAvatarNameCache& cache, bool useCapability) {
        paths.push_back(useCapability);
        for (const VXUUID& id : cache.askQueue())
        {
            cache.markPending(id, VXFrameTimer::getTotalSeconds());
        }
        cache.askQueue().clear();
    });
    mCache->queueRequest(kRia);
    mCache->idle();
    EXPECT_TRUE(mCache->isRequestPending(kRia));
    mCache->queueRequest(kBo);
    mCache->idle(); // held back by the request timer
    EXPECT_EQ(1u, paths.size());
    setNow(0.2);
    mCache->setNameLookupURL("http://127.0.0.1:1/n/");
    mCache->idle();
    EXPECT_EQ((std::vector<bool>{false, true}), paths);
}

TEST_F(VXAvatarNameCacheTest, FileRoundTripLeavesOutTemporaryAndLongExpired)
{
    mCache->insert(kRia, name("ria.holm", "Ria", now() - 100)); // expired, still written
    VXAvatarName temp = name("bo", "Bo", now() + 100);
    temp.mIsTemporaryName = true;
    mCache->insert(kBo, temp);
    const VXUUID old("00000000-0000-0000-0000-000000000009");
    mCache->insert(old, name("old.one", "Old", now() - 1300));
    std::stringstream file;
    mCache->exportFile(file);
    EXPECT_NE(std::string::npos, file.str().find("agents"));
    EXPECT_NE(std::string::npos, file.str().find(kRia.asString()));
    EXPECT_EQ(std::string::npos, file.str().find(kBo.asString()));
    EXPECT_EQ(std::string::npos, file.str().find(old.asString()));

    // The file is exactly the indented XML of what it holds.
    {
        std::istringstream copy(file.str());
        VXSD parsed;
        VXSDXMLParser parser(false);
        ASSERT_GT(parser.parseLines(copy, parsed), 0);
        std::ostringstream again;
        VXSDSerialize::toPrettyXML(parsed, again);
        EXPECT_EQ(again.str(), file.str());
        std::ostringstream none;
        VXAvatarNameCache::getInstance()->clearCache();
        mCache->exportFile(none);
        std::istringstream noneCopy(none.str());
        VXSD parsedNone;
        VXSDXMLParser parserNone(false);
        ASSERT_GT(parserNone.parseLines(noneCopy, parsedNone), 0);
        std::ostringstream noneAgain;
        VXSDSerialize::toPrettyXML(parsedNone, noneAgain);
        EXPECT_EQ(noneAgain.str(), none.str());
    }
    mCache->clearCache();
    ASSERT_TRUE(mCache->importFile(file));
    EXPECT_EQ(1u, mCache->getCacheSize());
    mCache->idle();
    VXAvatarName out;
    ASSERT_TRUE(mCache->getName(kRia, &out));
    EXPECT_NEAR(now() - 100, out.mExpires, 0.01); // the file keeps dates to the hundredth
    EXPECT_FALSE(out.mIsTemporaryName);

    std::istringstream bad("this is not xml <<<");
    EXPECT_FALSE(mCache->importFile(bad));
    EXPECT_EQ(1u, mCache->getCacheSize());
    std::istringstream empty("<?xml version=\"1.0\" ?><vxsd><map /></vxsd>");
    EXPECT_TRUE(mCache->importFile(empty));
    EXPECT_EQ(1u, mCache->getCacheSize());
}

TEST_F(VXAvatarNameCacheTest, ExpiryFromCacheControl)
{
    struct Case
    {
        const char* value;
        double offOffset;
        double onOffset;
    };
    const Case cases[] = {
        {"max-age=7200", 7200, 7200},       {"public, max-age = 60", 60, 3600}, {"s-maxage=10, max-age=30", 30, 3600},
        {"max-agent=5", 3600, 3600},        {"Max-Age=5", 3600, 3600},          {"max-age", 3600, 3600},
        {"max-age=", 3600, 3600},           {"max-age=-1", 3600, 3600},         {"max-age=abc", 3600, 3600},
        {"max-age=00", 3600, 3600},         {"max-age=2147483647", 3600, 3600}, {"max-age=0", 0, 3600},
        {"max-age=60s", 60, 3600},          {"max-age=99999999999999999999", 3600, 3600},
        {"", 3600, 3600},
    };
    for (const Case& c : cases)
    {
        VXSD headers;
        headers["cache-control"] = c.value;
        VXAvatarNameCache::sLegacyNameCacheExpiration = false;
        EXPECT_DOUBLE_EQ(now() + c.offOffset, VXAvatarNameCache::nameExpirationFromHeaders(headers)) << c.value;
        VXAvatarNameCache::sLegacyNameCacheExpiration = true;
        EXPECT_DOUBLE_EQ(now() + c.onOffset, VXAvatarNameCache::nameExpirationFromHeaders(headers)) << c.value;
    }
    VXAvatarNameCache::sLegacyNameCacheExpiration = false;
    EXPECT_DOUBLE_EQ(now() + 3600, VXAvatarNameCache::nameExpirationFromHeaders(VXSD()));
}
