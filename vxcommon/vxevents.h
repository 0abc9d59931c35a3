// Named event pumps carrying structured-data events to ordered listeners, their registry and the request ids.
#pragma once

#include "vxdependencies.h"
#include "vxexception.h"
#include "vxhandle.h"
#include "vxsd.h"
#include "vxsingleton.h"

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>
#include <boost/signals2/trackable.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class VXEventPump;
class VXEventPumpSignal; // the signal type lives in vxevents.cpp

// A listener: takes the event and returns true when it handled it, which ends the delivery. As a signal slot
// it may track objects (a pump included) whose destruction disconnects it.
typedef boost::signals2::slot<bool(const VXSD&), boost::function<bool(const VXSD&)>> VXEventListener;
typedef std::vector<std::string> VXEventNameList;

// The process-wide registry of pumps by unique name; creates pumps of a registered kind and owns those.
// No lock: pumps are created, destroyed and looked up by name from one thread at a time.
class VXEventPumps : public VXSingleton<VXEventPumps>, public VXHandleProvider<VXEventPumps>
{
    VX_SINGLETON(VXEventPumps);

public:
    class BadType : public VXException
    {
    public:
        explicit BadType(const std::string& type) : VXException("BadType: " + type) {}
    };

    typedef std::function<VXEventPump*(const std::string& name, bool tweak, const std::string& type)> factory_t;

    // The pump of that name, whatever its kind; a new VXEventStream of exactly that name when there is none.
    VXEventPump& getOrCreate(const std::string& name);
    // A new pump of the kind ("VXEventStream" when empty), owned by the registry.
    VXEventPump& make(const std::string& name, bool tweak = false, const std::string& type = std::string());
    // False when no pump has the name (nothing is created).
    bool post(const std::string& name, const VXSD& event);
    // Every registered pump becomes inert.
    void reset(bool log);

    VXEventPump* find(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    friend class VXEventPump;
    VXEventPumps();
    ~VXEventPumps() override;

    // Records the pump and returns the name it got (a numbered one when tweaking a taken name).
    std::string registerNew(VXEventPump& pump, const std::string& name, bool tweak);
    void removePump(VXEventPump& pump);

    std::map<std::string, VXEventPump*> mPumpMap;
    // Owned: deleted by the destructor; a pump leaves the set itself when deleted earlier.
    std::set<VXEventPump*> mOwnedPumps;
    std::map<std::string, factory_t> mFactories;
};

// Abstract pump: the listener table, the ordering of named listeners by "after" and "before" names, and the
// switches. Named listeners get a placement once, at listen time, and are called in ascending placement.
class VXEventPump : public boost::signals2::trackable
{
public:
    class ListenError : public VXException
    {
    public:
        explicit ListenError(const std::string& what) : VXException(what) {}
    };
    class DupListenerName : public ListenError
    {
    public:
        explicit DupListenerName(const std::string& what) : ListenError("DupListenerName: " + what) {}
    };
    class Cycle : public ListenError
    {
    public:
        explicit Cycle(const std::string& what) : ListenError("Cycle: " + what) {}
    };
    class OrderChange : public ListenError
    {
    public:
        explicit OrderChange(const std::string& what) : ListenError("OrderChange: " + what) {}
    };
    class DupPumpName : public VXException
    {
    public:
        explicit DupPumpName(const std::string& what) : VXException("DupPumpName: " + what) {}
    };

    // Registers under the name, or a numbered variant of it when tweak is set and the name is taken;
    // otherwise a taken name throws DupPumpName.
    VXEventPump(const std::string& name, bool tweak = false);
    virtual ~VXEventPump();
    VXEventPump(const VXEventPump&) = delete;
    VXEventPump& operator=(const VXEventPump&) = delete;

    std::string getName() const { return mName; }

    // An empty name makes an anonymous listener, reachable only through its connection. Throws
    // DupListenerName, Cycle or OrderChange; on a reset pump it warns and returns an empty connection.
    boost::signals2::connection listen(const std::string& name, const VXEventListener& listener,
                                       const VXEventNameList& after = VXEventNameList(),
                                       const VXEventNameList& before = VXEventNameList())
    {
        return listen_impl(name, listener, after, before);
    }

    virtual boost::signals2::connection findListener(const std::string& name);
    virtual void removeListener(const std::string& name);
    virtual bool post(const VXSD& event) = 0;
    virtual void setEnabled(bool enabled) { mEnabled.store(enabled); }
    virtual bool isEnabled() const { return mEnabled.load(); }
    virtual void flushPending() {}
    // Drops every listener; the pump stays usable.
    virtual void clearListeners();
    // Drops every listener and the signal: the pump is inert from now on.
    virtual void reset();

    // The prefix followed by a process-wide counter (0, 1, 2...).
    static std::string numberedName(const std::string& prefix);
    // The same, under the name the coroutine and child-process code know it by.
    static std::string uniqueNameFor(const std::string& prefix) { return numberedName(prefix); }

    virtual boost::signals2::connection listen_impl(const std::string& name, const VXEventListener& listener,
                                                    const VXEventNameList& after, const VXEventNameList& before);

protected:
    // Delivers to the current signal, which the call keeps alive throughout: a listener may clear or reset
    // this pump meanwhile. False when disabled, reset or nobody handled the event.
    bool deliver(const VXSD& event);

private:
    std::shared_ptr<VXEventPumpSignal> currentSignal() const;
    std::string className() const;
    void forgetDisconnectedListeners(const std::string& keep);

    // Yields null once the registry has gone.
    VXHandle<VXEventPumps> mRegistry;
    std::string mName;
    // Guards the table, the ordering and the replacement of the signal. It is never held across a call out
    // of this class, so a plain mutex cannot block other coroutines of its thread for long.
    std::mutex mConnectionListMutex;
    mutable std::mutex mSignalMutex;
    std::shared_ptr<VXEventPumpSignal> mSignal;
    std::atomic<bool> mEnabled{true};
    std::map<std::string, boost::signals2::connection> mConnections;
    VXDependencies<std::string, float> mDeps;
};

// The plain pump: each event goes to the listeners at once and is gone afterwards.
class VXEventStream : public VXEventPump
{
public:
    VXEventStream(const std::string& name, bool tweak = false) : VXEventPump(name, tweak) {}
    bool post(const VXSD& event) override { return deliver(event); }
};

// Keeps every event that no listener handled and hands them to each new listener before it connects.
// No lock: posting and listening must not happen on two threads at once.
class VXEventMailDrop : public VXEventStream
{
public:
    VXEventMailDrop(const std::string& name, bool tweak = false) : VXEventStream(name, tweak) {}
    bool post(const VXSD& event) override;
    boost::signals2::connection listen_impl(const std::string& name, const VXEventListener& listener,
                                            const VXEventNameList& after, const VXEventNameList& before) override;
    void discardHistory() { mEventHistory.clear(); }
    size_t historySize() const { return mEventHistory.size(); }

private:
    std::list<VXSD> mEventHistory;
};

// The "reqid" of a request, to be copied into its response.
class VXReqID
{
public:
    explicit VXReqID(const VXSD& request);
    // An undefined response becomes a map; a non-map response is left alone; an existing, different "reqid"
    // is kept. The refusals are logged at INFO.
    void stamp(VXSD& response) const;
    const VXSD& getReqID() const { return mReqid; }

private:
    VXSD mReqid;
};

namespace vxevents
{
// Posts a copy of the reply, stamped with the request's "reqid", on the pump the request names under the
// reply key (created when missing). False without posting when the request has no such key.
bool postReply(const VXSD& reply, const VXSD& request, const std::string& replyKey);
} // namespace vxevents
using vxevents::postReply;
