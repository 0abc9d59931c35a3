// Coroutine waits on event pumps through fiber promises, woken by the reply or by the program stopping.
#include "vxeventcoro.h"

#include "vxcoros.h"
#include "vxerror.h"
#include "vxevents.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"

#include <boost/fiber/all.hpp>
#include <boost/signals2/connection.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

VXEventPumpOrPumpName::VXEventPumpOrPumpName(const std::string& name)
    : mPump(&VXEventPumps::getInstance()->getOrCreate(name))
{
}

namespace
{
typedef boost::fibers::promise<VXSD> Promise;
// The promise and the listener's name in one block, so that each of the wait's two callbacks holds a single
// pointer instead of copying the name.
struct WaitState
{
    Promise mPromise;
    std::string mName;
    bool mConsuming = false;
};
typedef std::shared_ptr<WaitState> PromisePtr;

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
        name = VXEventPump::numberedName("coro");
        VX_INFOS("VXEventCoro") << "listenerNameForCoro(): inventing coro name '" << name << "'" << VX_ENDL;
    }
    return name;
}

// What one wait holds: the reply listener and the registration through which a stop reaches it. Both go
// when the wait returns or unwinds, so a later reply is not seen.
struct WaitHooks
{
    std::optional<VXCoros::Waiter> mWaiter;
    boost::signals2::scoped_connection mReply;
};

// Puts the caller's status back however the wait ends.
class StatusScope
{
public:
    explicit StatusScope(std::string status) : mSaved(VXCoros::exchangeStatus(std::move(status))) {}
    ~StatusScope() { VXCoros::exchangeStatus(std::move(mSaved)); }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

private:
    std::string mSaved;
};

void postAndSuspendSetup(const char* callerName, const std::string& listenerName, const PromisePtr& promise,
                         const VXSD& event, const VXEventPumpOrPumpName& requestPump,
                         const VXEventPumpOrPumpName& replyPump, const VXSD& replyPumpNamePath, WaitHooks& hooks)
{
    VXCoros::checkStop();
    promise->mConsuming = VXCoros::get_consuming();
    if (!replyPump)
    {
        VX_ERRS() << "replyPump required for " << callerName << VX_ENDL;
    }

    hooks.mWaiter.emplace(listenerName,
                          // A plain pointer: the wait state outlives the registration, whose end waits for
                          // a wake in progress.
                          [wait = promise.get()](const std::exception_ptr& error)
                          {
                              try
                              {
                                  wait->mPromise.set_exception(error);
                              }
                              catch (const boost::fibers::future_error&)
                              {
                                  VX_WARNS("vxeventcoro")
                                      << wait->mName << " couldn't throw Stopping because promise already set"
                                      << VX_ENDL;
                              }
                          });

    hooks.mReply = replyPump.getPump().listen(listenerName,
                                              [promise](const VXSD& reply)
                                              {
                                                  try
                                                  {
                                                      promise->mPromise.set_value(unsharedCopy(reply));
                                                  }
                                                  catch (const boost::fibers::future_error& e)
                                                  {
                                                      VX_DEBUGS("vxeventcoro")
                                                          << "promise already satisfied in '" << promise->mName
                                                          << "': " << e.what() << VX_ENDL;
                                                      return false;
                                                  }
                                                  return promise->mConsuming;
                                              });

    if (requestPump)
    {
        VXSD modevent(event);
        if (replyPumpNamePath.type() != VXSD::TypeUndefined)
        {
            // A copy: the caller's event stays as it was.
            modevent = unsharedCopy(event);
            vxsd::drill_ref(modevent, replyPumpNamePath) = replyPump.getPump().getName();
        }
        VX_DEBUGS("vxeventcoro") << callerName << ": coroutine " << listenerName << " posting to "
                                 << requestPump.getPump().getName() << VX_ENDL;
        requestPump.getPump().post(modevent);
    }
    VX_DEBUGS("vxeventcoro") << callerName << ": coroutine " << listenerName << " about to wait on VXEventPump "
                             << replyPump.getPump().getName() << VX_ENDL;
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
    auto promise = std::make_shared<WaitState>();
    boost::fibers::future<VXSD> future = promise->mPromise.get_future();
    promise->mName = listenerNameForCoro();
    const std::string& listenerName = promise->mName;
    WaitHooks hooks;
    postAndSuspendSetup("postAndSuspend()", listenerName, promise, event, requestPump, replyPump, replyPumpNamePath,
                        hooks);
    VXSD value;
    {
        StatusScope status("waiting for " + replyPump.getPump().getName());
        future.wait();
        VXCoros::noteResumed();
        value = future.get();
    }
    VX_DEBUGS("vxeventcoro") << "postAndSuspend(): coroutine " << listenerName << " resuming with " << value << VX_ENDL;
    return value;
}

VXSD postAndSuspendWithTimeout(const VXSD& event, const VXEventPumpOrPumpName& requestPump,
                               const VXEventPumpOrPumpName& replyPump, const VXSD& replyPumpNamePath, float timeout,
                               const VXSD& timeoutResult)
{
    auto promise = std::make_shared<WaitState>();
    boost::fibers::future<VXSD> future = promise->mPromise.get_future();
    promise->mName = listenerNameForCoro();
    const std::string& listenerName = promise->mName;
    WaitHooks hooks;
    postAndSuspendSetup("postAndSuspendWithTimeout()", listenerName, promise, event, requestPump, replyPump,
                        replyPumpNamePath, hooks);
    bool filled = false;
    {
        std::ostringstream status;
        status << "waiting for " << replyPump.getPump().getName() << " for " << timeout << "s";
        StatusScope scope(status.str());
        const auto deadline = std::chrono::steady_clock::now() + timeoutMillis(timeout);
        future.wait_until(deadline);
        VXCoros::noteResumed();
        // Read after the wait: a reply landing exactly at the deadline still counts.
        filled = future.wait_for(std::chrono::seconds(0)) == boost::fibers::future_status::ready;
    }
    if (filled)
    {
        VXSD value = future.get();
        VX_DEBUGS("vxeventcoro") << "postAndSuspendWithTimeout(): coroutine " << listenerName << " resuming with "
                                 << value << VX_ENDL;
        return value;
    }
    VX_DEBUGS("vxeventcoro") << "postAndSuspendWithTimeout(): coroutine " << listenerName << " timed out after "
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
    StatusScope status("waiting one tick");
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
