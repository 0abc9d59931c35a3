// Tests of filters fed by a source pump.
#include "vxeventfilter.h"

#include "vxsdutil.h"

#include <gtest/gtest.h>

TEST(VXEventFilterTest, StoreListenerStoresPathAndHonoursConsume)
{
    VXEventStream source("filter_test_source", true);
    std::string whole, part, missing;
    int later = 0;
    {
        VXStoreListener<std::string> a(source, whole);
        VXStoreListener<std::string> b(source, part, VXSD("k"));
        VXStoreListener<std::string> c(source, missing, VXSD("absent"));
        EXPECT_NE(a.getName(), b.getName());
        EXPECT_TRUE(source.findListener(a.getName()).connected());
        source.listen("later",
                      [&](const VXSD&)
                      {
                          ++later;
                          return false;
                      },
                      {a.getName(), b.getName(), c.getName()});
        source.post(VXSD("hello"));
        EXPECT_EQ(whole, "hello");
        source.post(vxsd::map("k", "v"));
        EXPECT_EQ(part, "v");
        EXPECT_EQ(missing, "");
        EXPECT_EQ(later, 2);
    }
    source.post(VXSD("after"));
    EXPECT_EQ(whole, ""); // the map event stored last has an empty text form
    EXPECT_EQ(later, 3);
    VXEventStream eaterSource("filter_test_source2", true);
    std::string target;
    int eaterLater = 0;
    VXStoreListener<std::string> eater(eaterSource, target, VXSD(), true);
    eaterSource.listen("later",
                       [&](const VXSD&)
                       {
                           ++eaterLater;
                           return false;
                       },
                       {eater.getName()});
    eaterSource.post(VXSD("eaten"));
    EXPECT_EQ(target, "eaten");
    EXPECT_EQ(eaterLater, 0);
}
