// Tests of the observer mechanism: filters, one entry per listener, detachment from both sides.
#include "vxoldevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VXOldEvents;

namespace
{
class Recorder : public VXSimpleListener
{
public:
    bool onEvent(VXPointer<VXEvent> event, const VXSD& userdata) override
    {
        mSeen.push_back(event->description() + ":" + event->value().asString() + ":" + userdata.asString());
        return true;
    }
    std::vector<std::string> mSeen;
};

} // namespace

TEST(VXOldEventsTest, FilterSelectsListenersAndEmptyFilterReachesAll)
{
    VXObservable observable;
    VXPointer<Recorder> all(new Recorder);
    VXPointer<Recorder> speakers(new Recorder);
    observable.addListener(all.get(), VXSD(), VXSD("u1"));
    observable.addListener(speakers.get(), VXSD("speakers"), VXSD("u2"));

    struct Case
    {
        VXSD filter;
        size_t all;
        size_t speakers;
    };
    const Case cases[] = {{VXSD(), 1, 1}, {VXSD("speakers"), 1, 2}, {VXSD("other"), 1, 2}};
    for (const Case& c : cases)
    {
        observable.fire(new VXValueChangedEvent(&observable, VXSD(5)), c.filter);
        EXPECT_EQ(all->mSeen.size(), c.all);
        EXPECT_EQ(speakers->mSeen.size(), c.speakers);
    }
    EXPECT_EQ(speakers->mSeen.front(), "value_changed:5:u2");
    observable.removeListener(all.get());
    observable.removeListener(speakers.get());
}

TEST(VXOldEventsTest, AddingAgainReplacesTheEntryAndMovesItLast)
{
    VXPointer<VXEventDispatcher> dispatcher(new VXEventDispatcher);
    VXPointer<Recorder> a(new Recorder);
    VXPointer<Recorder> b(new Recorder);
    dispatcher->addListener(a.get(), VXSD("x"));
    dispatcher->addListener(b.get());
    dispatcher->addListener(a.get(), VXSD("y"), VXSD("new"));
    const auto records = dispatcher->listenerRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].listener, b.get());
    EXPECT_EQ(records[1].filter.asString(), "y");
    EXPECT_EQ(a->dispatchers().size(), 1u);
    dispatcher->addListener(nullptr);
    EXPECT_EQ(dispatcher->listenerRecords().size(), 2u);
    dispatcher->removeListener(a.get());
    dispatcher->removeListener(b.get());
}

TEST(VXOldEventsTest, EitherSideGoingDetachesTheOther)
{
    VXPointer<Recorder> listener(new Recorder);
    {
        VXObservable observable;
        observable.addListener(listener.get());
        EXPECT_EQ(listener->dispatchers().size(), 1u);
    }
    // The observable's dispatcher went with it and told the listener.
    EXPECT_TRUE(listener->dispatchers().empty());

    VXObservable observable;
    {
        VXPointer<Recorder> shortLived(new Recorder);
        observable.addListener(shortLived.get());
    }
    EXPECT_TRUE(observable.getDispatcher()->listenerRecords().empty());
    observable.fire(new VXEvent(&observable, "nobody"));
}

TEST(VXOldEventsTest, ObservableWithoutDispatcherIgnoresEverything)
{
    VXObservable observable;
    EXPECT_TRUE(observable.setDispatcher(nullptr));
    EXPECT_EQ(observable.getDispatcher(), nullptr);
    VXPointer<Recorder> listener(new Recorder);
    observable.addListener(listener.get());
    observable.fire(new VXEvent(&observable, "lost"));
    EXPECT_TRUE(listener->mSeen.empty());
    EXPECT_TRUE(observable.setDispatcher(new VXEventDispatcher));
    observable.addListener(listener.get());
    observable.fire(new VXEvent(&observable, "kept"));
    EXPECT_EQ(listener->mSeen.size(), 1u);
    observable.removeListener(listener.get());
}
