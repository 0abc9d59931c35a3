// Weak handles: they yield their provider while it lives and null once it is gone, copies included.
#include "vxhandle.h"

#include "vxevents.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class Provided : public VXHandleProvider<Provided>
{
public:
    int mValue = 7;
};
} // namespace

TEST(VXHandleTest, YieldsTheProviderUntilItIsDestroyed)
{
    VXHandle<Provided> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);

    std::optional<Provided> provider(std::in_place);
    VXHandle<Provided> first = provider->getHandle();
    VXHandle<Provided> copy = first;
    EXPECT_EQ(provider->getHandle().get(), &*provider);
    EXPECT_EQ(copy->mValue, 7);

    // A copied provider is another object with handles of its own.
    Provided other(*provider);
    EXPECT_EQ(other.getHandle().get(), &other);

    provider.reset();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(other.getHandle().get(), &other);
}

TEST(VXHandleTest, PumpRegistryHandsOutAHandleToItself)
{
    VXEventPumps* pumps = VXEventPumps::getInstance();
    EXPECT_EQ(pumps->getHandle().get(), pumps);
}
