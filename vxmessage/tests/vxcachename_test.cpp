// Tests of the legacy name cache: the name texts, the cache file, and the request, reply and serve paths
// against the loopback test grid.
#include "vxcachename.h"

#include "vxframetimer.h"
#include "vxgridcircuit.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Restores the trim flag after each test.
struct TrimGuard
{
    ~TrimGuard() { VXCacheName::sTrimLegacyNames = true; }
};

// Moves the frame clock to an absolute second since 1970.
void setClock(double secondsSince1970)
{
    VXFrameTimer::updateFrameTime(static_cast<uint64_t>(secondsSince1970 * 1'000'000.0));
}
} // namespace

TEST(VXCacheNameTest, NameTexts)
{
    TrimGuard guard;
    struct Case
    {
        bool trim;
        const char* first;
        const char* last;
        const char* full;
    };
    const Case full[] = {
        {true, "Jane", "Resident", "Jane"},      {false, "Jane", "Resident", "Jane Resident"},
        {false, "Jane Doe", "Smith", "Jane Doe"}, {true, "Jane", "Smith", "Jane Smith"},
        {false, "Jane", "", "Jane Resident"},     {true, "Jane", "", "Jane"},
    };
    for (const Case& c : full)
    {
        VXCacheName::sTrimLegacyNames = c.trim;
        EXPECT_EQ(c.full, VXCacheName::makeFullName(c.first, c.last)) << c.first << "|" << c.last << "|" << c.trim;
    }
    VXCacheName::sTrimLegacyNames = true;
    EXPECT_EQ("jane", VXCacheName::makeUsername("Jane Resident"));
    EXPECT_EQ("jane.smith", VXCacheName::makeUsername("Jane Smith"));
    EXPECT_EQ("(?\?\?)", VXCacheName::makeUsername("(?\?\?) (?\?\?)"));
    EXPECT_EQ("jane", VXCacheName::makeUsername("JANE"));

    EXPECT_EQ("Jane Smith", VXCacheName::buildLegacyName("Sunny (jane.smith)"));
    EXPECT_EQ("Jane", VXCacheName::buildLegacyName("Sunny (jane)"));
    for (const char* unchanged : {"Sunny (jane) x", "Sunny", "Sunny ()", "(x)"})
    {
        EXPECT_EQ(unchanged, VXCacheName::buildLegacyName(unchanged));
    }
    EXPECT_EQ("Jane", VXCacheName::stripResident("Jane Resident Smith"));
    EXPECT_EQ("Jane", VXCacheName::stripResident("Jane Resident"));
    EXPECT_EQ("Ann", VXCacheName::stripResident("Ann"));
    VXCacheName::sTrimLegacyNames = false;
    EXPECT_EQ("Jane Resident", VXCacheName::buildLegacyName("Sunny (jane)"));
    EXPECT_EQ("Jane Resident", VXCacheName::buildLegacyName("Sunny (jane.)"));
    EXPECT_EQ("Jane Resident", VXCacheName::stripResident("Jane Resident"));
}

TEST(VXCacheNameTest, PlaceholdersAndNullIds)
{
    VXCacheName names(nullptr);
    names.localizeCacheName("waiting", "(waiting)");
    names.localizeCacheName("nobody", "(nobody)");
    names.localizeCacheName("none", "(none)");
    names.localizeCacheName("", "x");
    std::string first = "x";
    std::string last = "y";
    EXPECT_TRUE(names.getFirstLastName(VXUUID::null, first, last));
    EXPECT_EQ("(nobody)", first);
    EXPECT_EQ("", last);
    std::string group;
    EXPECT_TRUE(names.getGroupName(VXUUID::null, group));
    EXPECT_EQ("(none)", group);
    std::vector<std::string> got;
    names.getNameWithCallback(VXUUID::null, true, [&](const VXUUID&, const std::string& n, bool isGroup) {
        got.push_back(n + (isGroup ? "/g" : "/a"));
    });
    EXPECT_EQ((std::vector<std::string>{"(nobody)/g"}), got);
    EXPECT_EQ("(waiting)", names.getWaitingName());
}

TEST(VXCacheNameTest, FileKeepsRecentEntriesAndSkipsUnsafeOnes)
{
    const double now = 1'800'000'000.0;
    setClock(now);
    const auto ctime = [&](double days) { return std::to_string(static_cast<int64_t>(now - days * 86400.0)); };
    const std::string file =
        "<vxsd><map><key>agents</key><map>"
        "<key>00000000-0000-0000-0000-000000000001</key><map><key>first</key><string>Ada</string>"
        "<key>last</key><string>Holm</string><key>ctime</key><integer>" + ctime(6) + "</integer></map>"
        "<key>00000000-0000-0000-0000-000000000002</key><map><key>first</key><string>Old</string>"
        "<key>last</key><string>Timer</string><key>ctime</key><integer>" + ctime(8) + "</integer></map>"
        "</map><key>groups</key><map>"
        "<key>00000000-0000-0000-0000-000000000003</key><map><key>name</key><string>Builders</string>"
        "<key>ctime</key><integer>" + ctime(1) + "</integer></map>"
        "<key>00000000-0000-0000-0000-000000000004</key><map><key>name</key><string>Bad?Name</string>"
        "<key>ctime</key><integer>" + ctime(1) + "</integer></map>"
        "</map></map></vxsd>";
    VXCacheName names(nullptr);
    std::istringstream in(file);
    ASSERT_TRUE(names.importFile(in));
    EXPECT_EQ(3u, names.getEntryCount());
    VXUUID id;
    EXPECT_TRUE(names.findIdByFullName("Ada Holm", id));
    EXPECT_EQ(VXUUID("00000000-0000-0000-0000-000000000001"), id);
    EXPECT_FALSE(names.findIdByFullName("Old Timer", id));
    std::string group;
    EXPECT_TRUE(names.getGroupName(VXUUID("00000000-0000-0000-0000-000000000003"), group));
    EXPECT_EQ("Builders", group);

    std::ostringstream out;
    names.writeFile(out);
    EXPECT_NE(std::string::npos, out.str().find("Builders"));
    EXPECT_NE(std::string::npos, out.str().find("Ada"));
    EXPECT_EQ(std::string::npos, out.str().find("Bad?Name"));
    // Exactly the indented XML of what it holds.
    {
        std::istringstream copy(out.str());
        VXSD parsed;
        VXSDXMLParser parser(false);
        ASSERT_GT(parser.parseLines(copy, parsed), 0);
        std::ostringstream again;
        VXSDSerialize::toPrettyXML(parsed, again);
        EXPECT_EQ(again.str(), out.str());
        std::ostringstream none;
        VXCacheName(nullptr).writeFile(none);
        EXPECT_EQ("<vxsd>\n    <map />\n</vxsd>\n", none.str());
    }
    VXCacheName again(nullptr);
    std::istringstream back(out.str());
    ASSERT_TRUE(again.importFile(back));
    EXPECT_EQ(2u, again.getEntryCount());

    std::istringstream bad("<vxsd><map><key>agents</");
    EXPECT_FALSE(again.importFile(bad));
    EXPECT_EQ(2u, again.getEntryCount());
}

namespace
{
class VXCacheNameGridTest : public vxtest::GridCircuitTest
{
protected:
    void SetUp() override
    {
        GridCircuitTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        openCircuit();
        // Each test starts an hour after the clock the previous one left.
        mClock = VXFrameTimer::getTotalSeconds() + 3600.0;
        setClock(mClock);
        mNames = std::make_unique<VXCacheName>(mSystem.get());
        mNames->setUpstreamHost(mGridHost);
    }
    void TearDown() override
    {
        mNames.reset();
        GridCircuitTest::TearDown();
    }
    // The next frame: a tenth of a second later, so that processPending acts.
    void frame(double seconds = 0.11)
    {
        mClock += seconds;
        setClock(mClock);
        mNames->processPending();
    }
    // Every id the grid received in requests of that name, by message.
    std::vector<std::vector<std::string>> requested(const char* message, size_t messages)
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& record : mGrid.received(message, messages, 30.0))
        {
            std::vector<std::string> ids;
            for (const auto& block : record.at("body").at("UUIDNameBlock").as_array())
            {
                ids.emplace_back(block.at("ID").as_string().c_str());
            }
            out.push_back(ids);
        }
        return out;
    }

    std::unique_ptr<VXCacheName> mNames;
    double mClock = 0.0;
};

VXUUID numberedId(uint32_t i)
{
    char text[40];
    std::snprintf(text, sizeof(text), "00000000-0000-0000-0000-%012x", i);
    return VXUUID(text);
}
} // namespace

TEST_F(VXCacheNameGridTest, AskedOnceRepliedAndWaitersCalled)
{
    TrimGuard guard;
    const VXUUID ada = numberedId(1);
    const VXUUID grp = numberedId(2);
    std::vector<std::string> calls;
    std::vector<std::string> observed;
    mNames->connectObserver([&](const VXUUID&, const std::string& n, bool) { observed.push_back(n); });
    mNames->getNameWithCallback(ada, false, [&](const VXUUID&, const std::string& n, bool) { calls.push_back(n); });
    std::string first;
    std::string last;
    EXPECT_FALSE(mNames->getFirstLastName(ada, first, last));
    EXPECT_EQ(1u, mNames->getAskCount(false));
    mNames->getGroupWithCallback(grp, [&](const VXUUID&, const std::string& n, bool g) { calls.push_back(n + (g ? "/g" : "")); });
    frame();
    auto names = requested("UUIDNameRequest", 1);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ((std::vector<std::string>{ada.asString()}), names[0]);
    ASSERT_EQ(1u, requested("UUIDGroupNameRequest", 1).size());

    // A second lookup within 300 seconds asks nothing more.
    EXPECT_FALSE(mNames->getFirstLastName(ada, first, last));
    EXPECT_EQ(0u, mNames->getAskCount(false));

    ASSERT_TRUE(mGrid.sendMessage("UUIDNameReply",
                                  {{"UUIDNameBlock", {{{"ID", ada.asString()}, {"FirstName", "Ada"}, {"LastName", ""}}}}},
                                  true));
    ASSERT_TRUE(mGrid.sendMessage("UUIDGroupNameReply",
                                  {{"UUIDNameBlock", {{{"ID", grp.asString()}, {"GroupName", "Bell\x07ringers\n"}}}}},
                                  true));
    ASSERT_TRUE(runUntil([&] { return mNames->getEntryCount() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"Ada", "Bell?ringers?"}), observed);
    EXPECT_TRUE(calls.empty());
    frame();
    EXPECT_EQ((std::vector<std::string>{"Ada", "Bell?ringers?/g"}), calls);
    EXPECT_EQ(0u, mNames->getWaiterCount());
    EXPECT_TRUE(mNames->getFirstLastName(ada, first, last));
    EXPECT_EQ("Resident", last);
    EXPECT_EQ(0u, mGrid.violations().size()) << boost::json::serialize(mGrid.violations());
}

TEST_F(VXCacheNameGridTest, ManyIdsSplitOverMessagesAndUnansweredWaitersTimeOut)
{
    std::set<std::string> asked;
    for (uint32_t i = 1; i <= 300; ++i)
    {
        std::string first;
        std::string last;
        mNames->getFirstLastName(numberedId(i), first, last);
        asked.insert(numberedId(i).asString());
    }
    std::vector<std::string> calls;
    mNames->getNameWithCallback(numberedId(999), false, [&](const VXUUID&, const std::string& n, bool) { calls.push_back(n); });
    mNames->getNameWithCallback(numberedId(998), true, [&](const VXUUID&, const std::string& n, bool) { calls.push_back(n); });
    frame();
    // 301 ids of 16 bytes each cannot travel in one packet of at most 1200 bytes.
    std::set<std::string> got;
    size_t messages = 0;
    ASSERT_TRUE(runUntil([&] {
        got.clear();
        auto batches = requested("UUIDNameRequest", 0);
        messages = batches.size();
        for (const auto& batch : batches)
        {
            got.insert(batch.begin(), batch.end());
        }
        return got.size() >= 301;
    }, 5.0)) << messages << " messages, " << got.size() << " ids";
    EXPECT_GE(messages, 4u);
    for (const auto& id : asked)
    {
        EXPECT_EQ(1u, got.count(id)) << id;
    }
    frame(9.0);
    EXPECT_TRUE(calls.empty());
    frame(1.5);
    EXPECT_EQ((std::vector<std::string>{"(?\?\?).(?\?\?)", "(?\?\?)"}), calls);
    EXPECT_EQ(0u, mNames->getWaiterCount());
    // After 300 seconds without an answer the id is asked again.
    mClock += 300.0;
    setClock(mClock);
    std::string first;
    std::string last;
    mNames->getFirstLastName(numberedId(1), first, last);
    EXPECT_EQ(1u, mNames->getAskCount(false));
}

TEST_F(VXCacheNameGridTest, PeersAreAnsweredFromTheCache)
{
    const VXUUID ada = numberedId(7);
    ASSERT_TRUE(mGrid.sendMessage("UUIDNameReply",
                                  {{"UUIDNameBlock", {{{"ID", ada.asString()}, {"FirstName", "Ada"}, {"LastName", "Holm"}}}}},
                                  true));
    ASSERT_TRUE(runUntil([&] { return mNames->getEntryCount() == 1; }));
    const VXUUID unknown = numberedId(8);
    ASSERT_TRUE(mGrid.sendMessage(
        "UUIDNameRequest", {{"UUIDNameBlock", {{{"ID", ada.asString()}}, {{"ID", unknown.asString()}}}}}, true));
    boost::json::array replies;
    ASSERT_TRUE(runUntil([&] {
        replies = mGrid.received("UUIDNameReply");
        return !replies.empty();
    }));
    const auto& blocks = replies[0].at("body").at("UUIDNameBlock").as_array();
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(ada.asString(), blocks[0].at("ID").as_string());
    EXPECT_EQ("Ada", blocks[0].at("FirstName").as_string());
    EXPECT_EQ("Holm", blocks[0].at("LastName").as_string());
    // The unknown id is asked upstream and answered to the peer once it arrives.
    EXPECT_EQ(1u, mNames->getWaiterCount());
    frame();
    ASSERT_EQ(1u, requested("UUIDNameRequest", 1).size());
    ASSERT_TRUE(mGrid.sendMessage("UUIDNameReply",
                                  {{"UUIDNameBlock", {{{"ID", unknown.asString()}, {"FirstName", "Bo"}, {"LastName", "Lind"}}}}},
                                  true));
    ASSERT_TRUE(runUntil([&] { return mNames->getEntryCount() == 2; }));
    frame();
    ASSERT_TRUE(runUntil([&] { return mGrid.received("UUIDNameReply").size() == 2; }));
    EXPECT_EQ(0u, mNames->getWaiterCount());
    EXPECT_EQ(0u, mGrid.violations().size()) << boost::json::serialize(mGrid.violations());
}
