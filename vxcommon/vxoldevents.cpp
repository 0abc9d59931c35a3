// A small observer mechanism apart from the event pumps: observables own a dispatcher, listeners filter events.
#include "vxoldevents.h"

#include <algorithm>

namespace VXOldEvents
{
VXEvent::~VXEvent() = default;

bool VXEvent::accepts(VXEventListener*)
{
    return true;
}

VXEventListener::~VXEventListener() = default;

bool VXSimpleListener::onAttached(VXEventDispatcher* dispatcher)
{
    if (std::find(mDispatchers.begin(), mDispatchers.end(), dispatcher) == mDispatchers.end())
    {
        mDispatchers.push_back(dispatcher);
    }
    return true;
}

bool VXSimpleListener::onDetached(VXEventDispatcher* dispatcher)
{
    mDispatchers.erase(std::remove(mDispatchers.begin(), mDispatchers.end(), dispatcher), mDispatchers.end());
    return true;
}

void VXSimpleListener::clearDispatchers()
{
    while (!mDispatchers.empty())
    {
        VXEventDispatcher* dispatcher = mDispatchers.front();
        // Calls back onDetached, which normally takes it off the list.
        dispatcher->removeListener(this);
        if (!mDispatchers.empty() && mDispatchers.front() == dispatcher)
        {
            mDispatchers.erase(mDispatchers.begin());
        }
    }
}

VXSimpleListener::~VXSimpleListener()
{
    clearDispatchers();
}

VXEventDispatcher::Impl::~Impl() = default;

VXEventDispatcher::VXEventDispatcher() : mImpl(std::make_unique<VXSimpleDispatcher>(this)) {}

VXEventDispatcher::~VXEventDispatcher() = default;

VXSimpleDispatcher::~VXSimpleDispatcher()
{
    while (!mListeners.empty())
    {
        removeListener(mListeners.front().listener);
    }
}

void VXSimpleDispatcher::addListener(VXEventListener* listener, const VXSD& filter, const VXSD& userdata)
{
    if (!listener)
    {
        return;
    }
    removeListener(listener);
    mListeners.push_back(ListenerRecord{listener, filter, userdata});
    listener->onAttached(mParent);
}

void VXSimpleDispatcher::removeListener(VXEventListener* listener)
{
    auto found = std::find_if(mListeners.begin(), mListeners.end(),
                              [listener](const ListenerRecord& record) { return record.listener == listener; });
    if (found != mListeners.end())
    {
        mListeners.erase(found);
    }
    if (listener)
    {
        listener->onDetached(mParent);
    }
}

bool VXSimpleDispatcher::fire(VXPointer<VXEvent> event, const VXSD& filter)
{
    const std::string filterText = filter.asString();
    // A copy: a listener may add or remove listeners while it handles the event.
    const std::vector<ListenerRecord> listeners = mListeners;
    for (const ListenerRecord& record : listeners)
    {
        if (filterText.empty() || filterText == record.filter.asString())
        {
            record.listener->onEvent(event, record.userdata);
        }
    }
    return true;
}

VXObservable::VXObservable() : mDispatcher(new VXEventDispatcher()) {}

VXObservable::~VXObservable()
{
    if (mDispatcher)
    {
        mDispatcher->detachObservable(this);
        mDispatcher = nullptr;
    }
}

bool VXObservable::setDispatcher(VXPointer<VXEventDispatcher> dispatcher)
{
    if (mDispatcher)
    {
        mDispatcher->detachObservable(this);
        mDispatcher = nullptr;
    }
    if (dispatcher && !dispatcher->attachObservable(this))
    {
        return false;
    }
    mDispatcher = std::move(dispatcher);
    return true;
}

void VXObservable::addListener(VXEventListener* listener, const VXSD& filter, const VXSD& userdata)
{
    if (mDispatcher)
    {
        mDispatcher->addListener(listener, filter, userdata);
    }
}

void VXObservable::removeListener(VXEventListener* listener)
{
    if (mDispatcher)
    {
        mDispatcher->removeListener(listener);
    }
}

void VXObservable::fire(VXPointer<VXEvent> event, const VXSD& filter)
{
    if (mDispatcher)
    {
        mDispatcher->fire(std::move(event), filter);
    }
}
} // namespace VXOldEvents
