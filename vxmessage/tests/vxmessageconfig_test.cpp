// Tests of message.xml: flavours, sender trust, bans and the reload of a rewritten file.
#include "vxframetimer.h"
#include "vxmessageconfig.h"
#include "vxmessageconfigfile.h"
#include "vxsdmessagebuilder.h"
#include "vxmessagestringtable.h"
#include "vxmessagetestutil.h"
#include "vxtimer.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
const char* const GOOD = R"(<?xml version="1.0" ?>
<vxsd><map>
  <key>serverDefaults</key><map><key>viewer</key><string>vxsd</string></map>
  <key>messages</key><map>
    <key>UseCircuitCode</key><map><key>flavor</key><string>template</string>
                                  <key>trusted-sender</key><boolean>false</boolean></map>
    <key>ChatFromViewer</key><map><key>flavor</key><string>Template</string></map>
    <key>AddCircuitCode</key><map><key>trusted-sender</key><boolean>true</boolean></map>
  </map>
  <key>capBans</key><map><key>SomeCap</key><boolean>true</boolean></map>
  <key>messageBans</key><map>
    <key>untrusted</key><map><key>TestMessage</key><boolean>true</boolean>
                             <key>TestLow</key><boolean>false</boolean></map>
  </map>
</map></vxsd>
)";

const char* const SECOND = R"(<?xml version="1.0" ?>
<vxsd><map>
  <key>serverDefaults</key><map><key>viewer</key><string>template</string></map>
  <key>messages</key><map>
    <key>TestMessage</key><map><key>flavor</key><string>vxsd</string></map>
  </map>
  <key>maxQueuedEvents</key><integer>7</integer>
  <key>messageBans</key><map>
    <key>trusted</key><map><key>TestLow</key><boolean>true</boolean></map>
  </map>
</map></vxsd>
)";

// Drives the watched file's clock: the frame timer it reads moves only when told.
class ConfigClock
{
public:
    ConfigClock() : mNow(total_time_micros()) { VXFrameTimer::updateFrameTime(mNow); }
    void advance(double seconds)
    {
        mNow += static_cast<uint64_t>(seconds * 1000000.0);
        VXFrameTimer::updateFrameTime(mNow);
    }

private:
    uint64_t mNow;
};

// Rewrites the file with a modification time later than any before it.
void rewrite(const std::string& path, const char* text, int step)
{
    vxtest::writeFile(path, text);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * step));
}

const VXMessageTemplate* findTemplate(vxtest::TemplateMessageSystem& msg, const char* name)
{
    return msg->findTemplate(VXMessageStringTable::getInstance()->getString(name));
}
} // namespace

TEST(VXMessageConfigTest, NoFileMeansNoPreferences)
{
    vxtest::TempDir dir;
    VXMessageConfig::initClass("viewer", dir.path().string());
    EXPECT_EQ(VXMessageConfig::NO_FLAVOR, VXMessageConfig::serverFlavor());
    EXPECT_EQ(VXMessageConfig::NO_FLAVOR, VXMessageConfig::messageFlavor("UseCircuitCode"));
    EXPECT_EQ(VXMessageConfig::NOT_SET, VXMessageConfig::senderTrust("UseCircuitCode"));
    EXPECT_FALSE(VXMessageConfig::isValidMessage("UseCircuitCode"));
}

TEST(VXMessageConfigTest, ReadsFlavoursTrustAndBansAndReloadsWhenRewritten)
{
    vxtest::TemplateMessageSystem msg;
    vxtest::TempDir dir;
    std::string path = dir.file("message.xml");
    ConfigClock clock;
    rewrite(path, GOOD, 1);
    VXMessageConfig::initClass("viewer", dir.path().string());

    EXPECT_EQ(VXMessageConfig::VXSD_FLAVOR, VXMessageConfig::serverFlavor());
    EXPECT_EQ(VXMessageConfig::TEMPLATE_FLAVOR, VXMessageConfig::messageFlavor("UseCircuitCode"));
    EXPECT_EQ(VXMessageConfig::NO_FLAVOR, VXMessageConfig::messageFlavor("ChatFromViewer")); // case matters
    EXPECT_EQ(VXMessageConfig::UNTRUSTED, VXMessageConfig::senderTrust("UseCircuitCode"));
    EXPECT_EQ(VXMessageConfig::TRUSTED, VXMessageConfig::senderTrust("AddCircuitCode"));
    EXPECT_EQ(VXMessageConfig::NOT_SET, VXMessageConfig::senderTrust("ChatFromViewer"));
    EXPECT_EQ(VXMessageConfig::NOT_SET, VXMessageConfig::senderTrust("Unlisted"));
    EXPECT_FALSE(VXMessageConfig::isValidMessage("Unlisted"));
    EXPECT_TRUE(VXMessageConfig::isValidMessage("ChatFromViewer"));
    EXPECT_EQ(100, VXMessageConfigFile::sharedFile().mMaxQueuedEvents);
    EXPECT_TRUE(findTemplate(msg, "TestMessage")->getBanFromUntrusted());
    EXPECT_FALSE(findTemplate(msg, "TestLow")->getBanFromUntrusted());

    // The server's default picks the builder, unless the message asks for its own.
    msg->newMessage("TestMessage");
    EXPECT_EQ(static_cast<VXMessageBuilder*>(msg->getSDBuilder()), msg->getCurrentBuilder());
    msg->newMessage("UseCircuitCode");
    EXPECT_EQ(static_cast<VXMessageBuilder*>(msg->getTemplateBuilder()), msg->getCurrentBuilder());

    // A rewrite within the refresh period is not noticed; after it, it is.
    rewrite(path, SECOND, 2);
    clock.advance(4.0);
    EXPECT_EQ(VXMessageConfig::VXSD_FLAVOR, VXMessageConfig::serverFlavor());
    clock.advance(1.5);
    EXPECT_EQ(VXMessageConfig::TEMPLATE_FLAVOR, VXMessageConfig::serverFlavor());
    EXPECT_EQ(VXMessageConfig::VXSD_FLAVOR, VXMessageConfig::messageFlavor("TestMessage"));
    EXPECT_FALSE(VXMessageConfig::isValidMessage("UseCircuitCode"));
    EXPECT_EQ(7, VXMessageConfigFile::sharedFile().mMaxQueuedEvents);
    // A name that leaves the lists loses its ban; a section present with only one list clears the other.
    EXPECT_FALSE(findTemplate(msg, "TestMessage")->getBanFromUntrusted());
    EXPECT_TRUE(findTemplate(msg, "TestLow")->getBanFromTrusted());
    // The cap bans of the first file stay: the second has none.
    EXPECT_EQ(1u, VXMessageConfigFile::sharedFile().mCapBans.size());

    // Ill-formed text keeps the last good configuration and is tried again at every later check.
    {
        vxtest::LogCapture log;
        rewrite(path, "<vxsd><map><key>", 3);
        clock.advance(6.0);
        EXPECT_EQ(VXMessageConfig::TEMPLATE_FLAVOR, VXMessageConfig::serverFlavor());
        EXPECT_TRUE(log.contains("VXMessageConfigFile::loadFile: file missing, ill-formed, or simply undefined; "
                                 "not changing the file"));
    }
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30));
    vxtest::writeFile(path, GOOD);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30));
    clock.advance(6.0);
    EXPECT_EQ(VXMessageConfig::VXSD_FLAVOR, VXMessageConfig::serverFlavor());
    VXMessageConfigFile::reset();
}
