// Coroutine waits on event pumps through a fiber hand-off, woken by the reply or by the program stopping.
#include "vxeventcoro.h"

#include "vxcoros.h"
#include "vxerror.h"
#include "vxevents.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"
#include "vxtsan.h"

#include <boost/fiber/condition_variable.hpp>
#include <boost/fiber/mutex.hpp>
#include <boost/fiber/operations.hpp>
#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <typeinfo>
#include <vector>

VXEventPumpOrPumpName::VXEventPumpOrPumpName(const std::string& name)
    : mPump(&VXEventPumps::getInstance()->getOrCreate(name))
{
}

namespace
{
// A copy that shares nothing with the original: use counts of shared values are not atomic, and the reply
// may come from a thread other than the waiting coroutine's.
VXSD unsharedCopy(const VXSD& value)
{
    switch (value.type())
    {
    case VXSD::TypeUndefined:
        return VXSD();
    case VXSD::TypeBoolean:
        return VXSD(value.asBoolean());
    case VXSD::TypeInteger:
        return VXSD(value.asInteger());
    case VXSD::TypeReal:
        return VXSD(value.asReal());
    case VXSD::TypeString:
        return VXSD(std::string(value.asStringRef()));
    case VXSD::TypeUUID:
        return VXSD(value.asUUID());
    case VXSD::TypeDate:
        return VXSD(value.asDate());
    case VXSD::TypeURI:
        return VXSD(value.asURI());
    case VXSD::TypeBinary:
        return VXSD(VXSD::Binary(value.asBinary()));
    case VXSD::TypeMap:
    {
        VXSD result = VXSD::emptyMap();
        for (auto it = value.beginMap(); it != value.endMap(); ++it)
        {
            result[std::string_view(it->first)] = unsharedCopy(it->second);
        }
        return result;
    }
    case VXSD::TypeArray:
    {
        VXSD result = VXSD::emptyArray(value.size());
        for (auto it = value.beginArray(); it != value.endArray(); ++it)
        {
            result.append(unsharedCopy(*it));
        }
        return result;
    }
    }
    return VXSD();
}

std::string listenerNameForCoro()
{
    std::string name = VXCoros::getName();
    if (name.empty())
    {
        name = VXEventPump::uniqueNameFor("coro");
        VX_INFOS("VXEventCoro") << "listenerNameForCoro(): inventing coro name '" << name << "'" << VX_ENDL;
    }
    return name;
}

// The hand-off between a waiting coroutine and whatever ends its wait: the reply listener or a stop, from any
// thread. A named coroutine keeps one for all its waits; between waits it is idle and takes nothing.
class Slot
{
public:
    enum State
    {
        IDLE,
        WAITING,
        FILLED,
        FAILED
    };

    explicit Slot(std::string name) : mName(std::move(name)) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    const std::string& name() const { return mName; }

    void begin(bool consuming)
    {
        std::lock_guard<Mutex> lock(mMutex);
        mState = WAITING;
        mConsuming = consuming;
    }

    // The reply listener's body: returns whether the reply is consumed.
    bool reply(const VXSD& event)
    {
        std::lock_guard<Mutex> lock(mMutex);
        if (mState == WAITING)
        {
            mValue = unsharedCopy(event);
            mState = FILLED;
            mCond.notify_one();
            return mConsuming;
        }
        if (mState != IDLE)
        {
            VX_DEBUGS("vxeventcoro") << "promise already satisfied in '" << mName
                                     << "': the wait already has its result" << VX_ENDL;
        }
        return false;
    }

    // Back to idle without waiting, when the wait is given up before it suspends.
    void cancel()
    {
        std::lock_guard<Mutex> lock(mMutex);
        mState = IDLE;
        mValue = VXSD();
        mError = nullptr;
    }

    // The stop registration's body: true when it ended a wait.
    bool stop(const std::exception_ptr& error)
    {
        std::lock_guard<Mutex> lock(mMutex);
        if (mState == WAITING)
        {
            mError = error;
            mState = FAILED;
            mCond.notify_one();
            return true;
        }
        if (mState != IDLE)
        {
            VX_WARNS("vxeventcoro") << mName << " couldn't throw Stopping because promise already set" << VX_ENDL;
        }
        return false;
    }

    // Suspends the caller until the wait is filled or, with a deadline, that passes. Returns the value, throws
    // the stop, or returns nothing on a time-out; the slot is idle again however the call ends, so a late reply
    // is not taken.
    std::optional<VXSD> wait(const std::chrono::steady_clock::time_point* deadline)
    {
        std::unique_lock<Mutex> lock(mMutex);
        struct Idle
        {
            Slot& mSlot;
            ~Idle()
            {
                mSlot.mState = IDLE;
                mSlot.mValue = VXSD();
                mSlot.mError = nullptr;
            }
        } idle{*this};
        if (deadline)
        {
            // The state is read after the wait: a reply landing exactly at the deadline still counts.
            mCond.wait_until(lock, *deadline, [this]() { return mState != WAITING; });
        }
        else
        {
            mCond.wait(lock, [this]() { return mState != WAITING; });
        }
        VXCoros::noteResumed();
        if (mState == FAILED)
        {
            std::rethrow_exception(mError);
        }
        if (mState == FILLED)
        {
            return std::move(mValue);
        }
        return std::nullopt;
    }

private:
    const std::string mName;
    using Mutex = VXTsanVisibleMutex<boost::fibers::mutex>;
    Mutex mMutex;
    boost::fibers::condition_variable_any mCond;
    State mState = IDLE;
    bool mConsuming = false;
    VXSD mValue;
    std::exception_ptr mError;
};
typedef std::shared_ptr<Slot> SlotPtr;

boost::signals2::connection listenWithSlot(VXEventPump& pump, const SlotPtr& slot)
{
    // The listener holds the slot: a post on another thread may still be calling it while the wait goes.
    return pump.listen(slot->name(), [slot](const VXSD& reply) { return slot->reply(reply); });
}

// A named coroutine's waits: its slot, its stop registration and its reply listeners stay from one wait to the
// next, so that waiting frame after frame on the same pump connects nothing and allocates nothing.
class CoroWaits : public VXCoros::WaitCache
{
public:
    struct Listener
    {
        VXEventPump* mPump = nullptr;
        boost::signals2::scoped_connection mConnection;
        // Swapped into the coroutine's status for the time of each wait.
        std::string mStatus;
    };

    explicit CoroWaits(const std::string& name)
        : mSlot(std::make_shared<Slot>(name)),
          mWaiter(name, [slot = mSlot.get()](const std::exception_ptr& error) { return slot->stop(error); })
    {
    }

    static std::unique_ptr<VXCoros::WaitCache> make() { return std::make_unique<CoroWaits>(VXCoros::getName()); }

    Slot& slot() { return *mSlot; }
    const SlotPtr& slotPtr() const { return mSlot; }

    // The standing listener on the pump, or null when the pump is not a plain stream: a mail drop hands its
    // kept events only to a listener that connects, so there the listener connects for every wait.
    Listener* listenerOn(VXEventPump& pump)
    {
        if (typeid(pump) != typeid(VXEventStream))
        {
            return nullptr;
        }
        for (Listener& listener : mListeners)
        {
            // A pump that went (another may have its address by now), or was cleared or reset, shows as a
            // broken connection.
            if (listener.mPump == &pump && listener.mConnection.connected())
            {
                return &listener;
            }
        }
        mListeners.erase(std::remove_if(mListeners.begin(), mListeners.end(),
                                        [](const Listener& listener) { return !listener.mConnection.connected(); }),
                         mListeners.end());
        boost::signals2::connection connection = listenWithSlot(pump, mSlot);
        if (!connection.connected())
        {
            // A reset pump: no listener to keep.
            return nullptr;
        }
        Listener& added = mListeners.emplace_back();
        added.mPump = &pump;
        added.mConnection = connection;
        added.mStatus = "waiting for " + pump.getName();
        return &added;
    }

private:
    // Declared in order of need: the listeners go first, then the stop registration, then the slot.
    SlotPtr mSlot;
    VXCoros::Waiter mWaiter;
    std::vector<Listener> mListeners;
};

// Sets the caller's status for the time of a wait and puts the previous one back however the wait ends. The
// texts are swapped, not copied.
class StatusScope
{
public:
    explicit StatusScope(std::string status) : mSaved(VXCoros::exchangeStatus(std::move(status))) {}
    // Lends the text, which must not be empty, and takes it back after the wait. One that is already lent
    // (empty) is copied from the fallback instead.
    StatusScope(std::string* lent, const char* fallback)
        : mLent(lent->empty() ? nullptr : lent),
          mSaved(VXCoros::exchangeStatus(mLent ? std::move(*lent) : std::string(fallback)))
    {
    }
    ~StatusScope()
    {
        std::string shown = VXCoros::exchangeStatus(std::move(mSaved));
        if (mLent)
        {
            *mLent = std::move(shown);
        }
    }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

private:
    std::string* mLent = nullptr;
    std::string mSaved;
};

// What one wait holds. A named coroutine's slot and standing listener come from its record; otherwise (a main
// coroutine, or a pump that needs a fresh listener) the listener and maybe the slot and the stop registration
// belong to this wait alone and go when it returns or unwinds, so a later reply is not seen.
struct WaitHooks
{
    Slot* mSlot = nullptr;
    CoroWaits::Listener* mStanding = nullptr;
    SlotPtr mOwnSlot;
    std::optional<VXCoros::Waiter> mWaiter;
    boost::signals2::scoped_connection mReply;
};

void postAndSuspendSetup(const char* callerName, const VXSD& event, const VXEventPumpOrPumpName& requestPump,
                         const VXEventPumpOrPumpName& replyPump, const VXSD& replyPumpNamePath, WaitHooks& hooks)
{
    VXCoros::checkStop();
    const bool consuming = VXCoros::get_consuming();
    if (!replyPump)
    {
        VX_ERRS() << "replyPump required for " << callerName << VX_ENDL;
    }
    VXEventPump& reply = replyPump.getPump();

    if (auto* waits = static_cast<CoroWaits*>(VXCoros::waitCache(&CoroWaits::make)))
    {
        hooks.mSlot = &waits->slot();
        // Waiting before any listener can see a reply (a standing one sees every post).
        hooks.mSlot->begin(consuming);
        hooks.mStanding = waits->listenerOn(reply);
        if (!hooks.mStanding)
        {
            hooks.mReply = listenWithSlot(reply, waits->slotPtr());
        }
    }
    else
    {
        hooks.mOwnSlot = std::make_shared<Slot>(listenerNameForCoro());
        hooks.mSlot = hooks.mOwnSlot.get();
        hooks.mSlot->begin(consuming);
        hooks.mWaiter.emplace(hooks.mSlot->name(),
                              // A plain pointer: the slot outlives the registration, whose end waits for a wake in
                              // progress.
                              [slot = hooks.mSlot](const std::exception_ptr& error) { return slot->stop(error); });
        hooks.mReply = listenWithSlot(reply, hooks.mOwnSlot);
    }
    // A status change that came after the check above and before the slot was waiting woke nobody: looked at
    // again now that any later one ends the wait, it cannot be missed, and the wait never starts.
    try
    {
        VXCoros::checkStop();
    }
    catch (...)
    {
        hooks.mSlot->cancel();
        throw;
    }
    const std::string& listenerName = hooks.mSlot->name();

    if (requestPump)
    {
        VXSD modevent(event);
        if (replyPumpNamePath.type() != VXSD::TypeUndefined)
        {
            // A copy: the caller's event stays as it was.
            modevent = unsharedCopy(event);
            vxsd::drill_ref(modevent, replyPumpNamePath) = reply.getName();
        }
        VX_DEBUGS("vxeventcoro") << callerName << ": coroutine " << listenerName << " posting to "
                                 << requestPump.getPump().getName() << VX_ENDL;
        requestPump.getPump().post(modevent);
    }
    VX_DEBUGS("vxeventcoro") << callerName << ": coroutine " << listenerName << " about to wait on VXEventPump "
                             << reply.getName() << VX_ENDL;
}

// Seconds to whole milliseconds as single-precision arithmetic truncates them; a value that is no number or
// out of range waits not at all or about 31 years rather than overflowing.
std::chrono::milliseconds timeoutMillis(float timeout)
{
    const float ms = timeout * 1000.0f;
    if (!(ms > 0.0f))
    {
        return std::chrono::milliseconds(0);
    }
    if (ms >= 1.0e12f)
    {
        return std::chrono::milliseconds(static_cast<long long>(1.0e12));
    }
    return std::chrono::milliseconds(static_cast<long long>(ms));
}
} // namespace

namespace vxcoro
{
VXSD postAndSuspend(const VXSD& event, const VXEventPumpOrPumpName& requestPump, const VXEventPumpOrPumpName& replyPump,
                    const VXSD& replyPumpNamePath)
{
    WaitHooks hooks;
    postAndSuspendSetup("postAndSuspend()", event, requestPump, replyPump, replyPumpNamePath, hooks);
    VXSD value;
    {
        std::optional<StatusScope> status;
        if (hooks.mStanding)
        {
            status.emplace(&hooks.mStanding->mStatus, "");
        }
        else
        {
            status.emplace("waiting for " + replyPump.getPump().getName());
        }
        value = *hooks.mSlot->wait(nullptr);
    }
    VX_DEBUGS("vxeventcoro") << "postAndSuspend(): coroutine " << hooks.mSlot->name() << " resuming with " << value
                             << VX_ENDL;
    return value;
}

VXSD postAndSuspendWithTimeout(const VXSD& event, const VXEventPumpOrPumpName& requestPump,
                               const VXEventPumpOrPumpName& replyPump, const VXSD& replyPumpNamePath, float timeout,
                               const VXSD& timeoutResult)
{
    WaitHooks hooks;
    postAndSuspendSetup("postAndSuspendWithTimeout()", event, requestPump, replyPump, replyPumpNamePath, hooks);
    std::optional<VXSD> value;
    {
        std::ostringstream status;
        status << "waiting for " << replyPump.getPump().getName() << " for " << timeout << "s";
        StatusScope scope(status.str());
        const auto deadline = std::chrono::steady_clock::now() + timeoutMillis(timeout);
        value = hooks.mSlot->wait(&deadline);
    }
    if (value)
    {
        VX_DEBUGS("vxeventcoro") << "postAndSuspendWithTimeout(): coroutine " << hooks.mSlot->name()
                                 << " resuming with " << *value << VX_ENDL;
        return std::move(*value);
    }
    VX_DEBUGS("vxeventcoro") << "postAndSuspendWithTimeout(): coroutine " << hooks.mSlot->name() << " timed out after "
                             << timeout << " seconds,"
                             << " resuming with " << timeoutResult << VX_ENDL;
    return timeoutResult;
}

void waitForNextFrame()
{
    // No status scope of its own: the wait's "waiting for mainloop" replaces it at once, and the setup checks
    // for a stop before anything else.
    postAndSuspend(VXSD(), VXEventPumpOrPumpName(), VXEventPumpOrPumpName("mainloop"), VXSD());
}

void waitOneTick()
{
    VXCoros::checkStop();
    // Lent rather than built each time: the main loop ticks every frame. Another coroutine of the thread
    // ticking meanwhile finds it lent and copies it.
    thread_local std::string sTickStatus = "waiting one tick";
    StatusScope status(&sTickStatus, "waiting one tick");
    boost::this_fiber::yield();
    VXCoros::noteResumed();
}

void suspendForSeconds(float seconds)
{
    VXCoros::checkStop();
    VXEventStream xyzzy("xyzzy", true);
    postAndSuspendWithTimeout(VXSD(), VXEventPumpOrPumpName(), xyzzy, VXSD(), seconds, VXSD());
}
} // namespace vxcoro
