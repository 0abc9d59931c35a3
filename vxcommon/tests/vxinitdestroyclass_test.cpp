// Class initialisation and clean-up registries: registration order, logging, and a throwing callback.
#include "vxinitdestroyclass.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
std::string sCalls;

struct FirstClass
{
    static void initClass() { sCalls += "A"; }
};
struct SecondClass
{
    static void initClass() { sCalls += "B"; }
    static void destroyClass() { sCalls += "b"; }
};
} // namespace

TEST(VXInitDestroyClassTest, CallbacksRunInRegistrationOrderWithALogLineEach)
{
    VXCallbackRegistry registry;
    sCalls.clear();
    registry.addCallback("FirstClass::initClass", &FirstClass::initClass);
    registry.addCallback("SecondClass::initClass", &SecondClass::initClass);
    vxtest::LogCapture log;
    registry.fireCallbacks();
    EXPECT_EQ("AB", sCalls);
    const std::string text = log.text();
    const size_t first = text.find("calling FirstClass::initClass()");
    const size_t second = text.find("calling SecondClass::initClass()");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    EXPECT_LT(first, second);
    // Entries stay: a second firing calls them again.
    registry.fireCallbacks();
    EXPECT_EQ("ABAB", sCalls);
}

TEST(VXInitDestroyClassTest, EmptyRegistryFiresNothingAndLogsNothing)
{
    VXCallbackRegistry registry;
    vxtest::LogCapture log;
    registry.fireCallbacks();
    EXPECT_EQ(std::string::npos, log.text().find("calling "));
}

TEST(VXInitDestroyClassTest, ThrowingCallbackStopsTheLaterOnes)
{
    VXCallbackRegistry registry;
    sCalls.clear();
    registry.addCallback("A", &FirstClass::initClass);
    registry.addCallback("thrower", [] { throw std::runtime_error("init failed"); });
    registry.addCallback("B", &SecondClass::initClass);
    EXPECT_THROW(registry.fireCallbacks(), std::runtime_error);
    EXPECT_EQ("A", sCalls);
}

TEST(VXInitDestroyClassTest, RegistrationHelpersUseTheTypeName)
{
    const size_t before = VXDestroyClassList::getInstance()->size();
    VXDestroyClass<SecondClass> registration;
    ASSERT_EQ(before + 1, VXDestroyClassList::getInstance()->size());
    vxtest::LogCapture log;
    sCalls.clear();
    VXDestroyClassList::getInstance()->fireCallbacks();
    EXPECT_NE(std::string::npos, sCalls.find('b'));
    EXPECT_TRUE(log.contains("SecondClass::destroyClass()"));
}
