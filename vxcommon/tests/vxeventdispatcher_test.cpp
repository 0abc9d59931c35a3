// Tests of the operation tables and of the listener that dispatches a pump's events to them.
#include "vxeventdispatcher.h"

#include "vxsdutil.h"

#include <gtest/gtest.h>

namespace
{
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

template <class EXCEPTION, class FUNC>
std::string thrownText(FUNC&& func)
{
    try
    {
        func();
    }
    catch (const EXCEPTION& err)
    {
        return err.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return std::string();
}

class Counter : public VXEventDispatcher
{
public:
    Counter() : VXEventDispatcher("counter", "op")
    {
        addMethod("bump", "adds one", &Counter::bump);
        addMethod("get", "current count", &Counter::get, vxsd::map("x", VXSD()));
    }
    void bump(const VXSD&) { ++mCount; }
    VXSD get(const VXSD&) { return mCount; }
    int mCount = 0;
};
} // namespace

TEST(VXEventDispatcherTest, CallFailuresNameTheProblem)
{
    Counter counter;
    EXPECT_TRUE(endsWith(thrownText<VXEventDispatcher::DispatchError>([&] { counter(vxsd::map("x", 1)); }), "no op"));
    EXPECT_TRUE(
        endsWith(thrownText<VXEventDispatcher::DispatchMissing>([&] { counter("x", VXSD()); }), "\"x\" not found"));
    EXPECT_TRUE(endsWith(thrownText<VXEventDispatcher::DispatchMissing>([&] { counter("a\"b", VXSD()); }),
                         "\"a\\\"b\" not found"));
    EXPECT_TRUE(endsWith(thrownText<VXEventDispatcher::DispatchError>([&] { counter("", VXSD()); }),
                         "attempting to call with no name"));
    EXPECT_TRUE(endsWith(thrownText<VXEventDispatcher::DispatchMissing>([&] { counter(vxsd::map("op", "zz")); }),
                         "bad op value \"zz\""));
    EXPECT_FALSE(counter.tryInvoke(vxsd::map("op", "zz")));
    EXPECT_TRUE(counter.tryInvoke(vxsd::map("op", "bump")));
    EXPECT_EQ(counter.mCount, 1);
    // No label survives a failed call.
    EXPECT_EQ(counter.getState(), "");
}

TEST(VXEventDispatcherTest, PrototypeMismatchNamesTheLabelAndMissingKey)
{
    Counter counter;
    std::string text = thrownText<VXEventDispatcher::DispatchError>([&] { counter(vxsd::map("op", "get")); });
    EXPECT_NE(text.find("(counter)[op=get]: : bad request: "), std::string::npos) << text;
    EXPECT_TRUE(endsWith(text, "Map missing keys: x")) << text;
    EXPECT_EQ(counter(vxsd::map("op", "get", "x", 0)).asInteger(), 0);
}

TEST(VXEventDispatcherTest, FirstRegistrationWinsAndMetadataDescribesIt)
{
    VXEventDispatcher dispatcher("d", "op");
    dispatcher.addVXSDEntry("f", "first", [](const VXSD&) { return VXSD(1); });
    dispatcher.addVXSDEntry("f", "second", [](const VXSD&) { return VXSD(2); });
    EXPECT_EQ(dispatcher("f", VXSD()).asInteger(), 1);
    VXSD meta = dispatcher.entryMetadata("f");
    EXPECT_EQ(meta["name"].asString(), "f");
    EXPECT_EQ(meta["desc"].asString(), "first");
    EXPECT_TRUE(meta.has("required"));
    EXPECT_EQ(meta["required"].type(), VXSD::TypeUndefined);
    EXPECT_EQ(dispatcher.entryMetadata("nope").type(), VXSD::TypeUndefined);
}

TEST(VXEventDispatcherTest, OuterLabelWinsAndIsRemovedAfterwards)
{
    VXEventDispatcher dispatcher("d", "op");
    std::string inner;
    dispatcher.addVXSDEntry("in", "", [&](const VXSD&) { return VXSD(dispatcher.getState()); });
    dispatcher.addVXSDEntry("out", "", [&](const VXSD&) { return dispatcher("in", VXSD()); });
    EXPECT_EQ(dispatcher(vxsd::map("op", "out")).asString(), "[op=out]");
    EXPECT_EQ(dispatcher.getState(), "");
}

TEST(VXEventDispatcherTest, MethodWithoutResultGivesUndefined)
{
    Counter counter;
    EXPECT_EQ(counter("bump", VXSD()).type(), VXSD::TypeUndefined);
    EXPECT_EQ(counter.mCount, 1);
}
