// A small observer mechanism apart from the event pumps: observables own a dispatcher, listeners filter events.
#pragma once

#include "vxpointer.h"
#include "vxrefcount.h"
#include "vxsd.h"

#include <memory>
#include <string>
#include <vector>

namespace VXOldEvents
{
class VXObservable;
class VXEventDispatcher;
class VXEventListener;

class VXEvent : public VXThreadSafeRefCount
{
public:
    VXEvent(VXObservable* source, const std::string& description = "") : mSource(source), mDesc(description) {}
    virtual VXSD value() { return VXSD(); }
    // Not consulted by the simple dispatcher.
    virtual bool accepts(VXEventListener* listener);
    virtual const std::string& description() { return mDesc; }
    VXObservable* getSource() const { return mSource; }

protected:
    ~VXEvent() override;

private:
    VXObservable* mSource;
    std::string mDesc;
};

class VXValueChangedEvent : public VXEvent
{
public:
    VXValueChangedEvent(VXObservable* source, const VXSD& value) : VXEvent(source, "value_changed"), mValue(value) {}
    VXSD value() override { return mValue; }

private:
    VXSD mValue;
};

class VXEventListener : public VXThreadSafeRefCount
{
public:
    virtual bool onEvent(VXPointer<VXEvent> event, const VXSD& userdata) = 0;
    virtual bool onAttached(VXEventDispatcher* dispatcher) = 0;
    virtual bool onDetached(VXEventDispatcher* dispatcher) = 0;

protected:
    ~VXEventListener() override;
};

// Keeps the list of dispatchers it is attached to, and leaves them all when it goes.
class VXSimpleListener : public VXEventListener
{
public:
    bool onAttached(VXEventDispatcher* dispatcher) override;
    bool onDetached(VXEventDispatcher* dispatcher) override;
    void clearDispatchers();
    const std::vector<VXEventDispatcher*>& dispatchers() const { return mDispatchers; }

protected:
    ~VXSimpleListener() override;

private:
    std::vector<VXEventDispatcher*> mDispatchers;
};

struct ListenerRecord
{
    VXEventListener* listener;
    VXSD filter;
    VXSD userdata;
};

class VXEventDispatcher : public VXThreadSafeRefCount
{
public:
    class Impl
    {
    public:
        virtual ~Impl();
        virtual bool attachObservable(VXObservable*) { return true; }
        virtual void detachObservable(VXObservable*) {}
        virtual void addListener(VXEventListener* listener, const VXSD& filter, const VXSD& userdata) = 0;
        virtual void removeListener(VXEventListener* listener) = 0;
        virtual std::vector<ListenerRecord> listenerRecords() const = 0;
        virtual bool fire(VXPointer<VXEvent> event, const VXSD& filter) = 0;
    };

    VXEventDispatcher();

    bool attachObservable(VXObservable* observable) { return mImpl->attachObservable(observable); }
    void detachObservable(VXObservable* observable) { mImpl->detachObservable(observable); }
    void addListener(VXEventListener* listener, const VXSD& filter = VXSD(), const VXSD& userdata = VXSD())
    {
        mImpl->addListener(listener, filter, userdata);
    }
    void removeListener(VXEventListener* listener) { mImpl->removeListener(listener); }
    std::vector<ListenerRecord> listenerRecords() const { return mImpl->listenerRecords(); }
    bool fire(VXPointer<VXEvent> event, const VXSD& filter = VXSD()) { return mImpl->fire(std::move(event), filter); }

protected:
    ~VXEventDispatcher() override;

private:
    std::unique_ptr<Impl> mImpl;
};

// Listeners in registration order, each at most once; an empty filter reaches every listener.
class VXSimpleDispatcher : public VXEventDispatcher::Impl
{
public:
    explicit VXSimpleDispatcher(VXEventDispatcher* parent) : mParent(parent) {}
    ~VXSimpleDispatcher() override;
    void addListener(VXEventListener* listener, const VXSD& filter, const VXSD& userdata) override;
    void removeListener(VXEventListener* listener) override;
    std::vector<ListenerRecord> listenerRecords() const override { return mListeners; }
    bool fire(VXPointer<VXEvent> event, const VXSD& filter) override;

private:
    std::vector<ListenerRecord> mListeners;
    VXEventDispatcher* mParent;
};

class VXObservable
{
public:
    VXObservable();
    virtual ~VXObservable();
    VXObservable(const VXObservable&) = delete;
    VXObservable& operator=(const VXObservable&) = delete;

    // False, leaving the observable without a dispatcher, when the new one refuses it.
    virtual bool setDispatcher(VXPointer<VXEventDispatcher> dispatcher);
    virtual VXEventDispatcher* getDispatcher() { return mDispatcher.get(); }

    void addListener(VXEventListener* listener, const VXSD& filter = VXSD(), const VXSD& userdata = VXSD());
    void removeListener(VXEventListener* listener);
    void fire(VXPointer<VXEvent> event, const VXSD& filter = VXSD());

protected:
    VXPointer<VXEventDispatcher> mDispatcher;
};
} // namespace VXOldEvents
