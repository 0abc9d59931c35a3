// Event pumps: listening with ordered placements, delivery, the registry and request ids.
#include "vxevents.h"

#include "vxerror.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"

#include <boost/signals2/signal.hpp>

#include <charconv>
#include <cmath>
#include <sstream>

namespace
{
// Calls the listeners in placement order until one handles the event.
struct VXStopWhenHandled
{
    typedef bool result_type;

    template <typename InputIterator>
    result_type operator()(InputIterator first, InputIterator last) const
    {
        for (; first != last; ++first)
        {
            try
            {
                if (*first)
                {
                    return true;
                }
            }
            catch (const VXContinueError&)
            {
                // The program may carry on after this one: report it and let the next listener have the event.
                VX_LOG_UNHANDLED_EXCEPTION("VXEventPump");
            }
        }
        return false;
    }
};
} // namespace

class VXEventPumpSignal : public boost::signals2::signal<bool(const VXSD&), VXStopWhenHandled, float, std::less<float>,
                                                         boost::function<bool(const VXSD&)>>
{
};

// ---------------------------------------------------------------------------------------------------------
// Registry

VXEventPumps::VXEventPumps()
{
    mFactories["VXEventStream"] = [](const std::string& name, bool tweak, const std::string&) -> VXEventPump*
    { return new VXEventStream(name, tweak); };
    mFactories["VXEventMailDrop"] = [](const std::string& name, bool tweak, const std::string&) -> VXEventPump*
    { return new VXEventMailDrop(name, tweak); };
}

VXEventPumps::~VXEventPumps()
{
    while (!mOwnedPumps.empty())
    {
        // The pump's destructor takes it out of both tables.
        delete *mOwnedPumps.begin();
    }
    reset(false);
    // Pumps that outlive the registry find no registry when they go: the handle provider's destructor sees to it.
}

VXEventPump& VXEventPumps::getOrCreate(const std::string& name)
{
    auto found = mPumpMap.find(name);
    if (found != mPumpMap.end())
    {
        return *found->second;
    }
    return make(name, false, std::string());
}

VXEventPump& VXEventPumps::make(const std::string& name, bool tweak, const std::string& type)
{
    const std::string kind = type.empty() ? std::string("VXEventStream") : type;
    auto factory = mFactories.find(kind);
    if (factory == mFactories.end())
    {
        VX_THROW(BadType(type));
    }
    VXEventPump* pump = factory->second(name, tweak, kind);
    mOwnedPumps.insert(pump);
    return *pump;
}

bool VXEventPumps::post(const std::string& name, const VXSD& event)
{
    auto found = mPumpMap.find(name);
    return found != mPumpMap.end() && found->second->post(event);
}

void VXEventPumps::reset(bool log)
{
    if (log)
    {
        VX_INFOS() << "Resetting " << mPumpMap.size() << " pumps" << VX_ENDL;
    }
    for (const auto& [name, pump] : mPumpMap)
    {
        if (log)
        {
            VX_INFOS() << "Resetting pump " << name << VX_ENDL;
        }
        pump->reset();
    }
}

VXEventPump* VXEventPumps::find(const std::string& name) const
{
    auto found = mPumpMap.find(name);
    return found == mPumpMap.end() ? nullptr : found->second;
}

std::vector<std::string> VXEventPumps::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : mPumpMap)
    {
        result.push_back(entry.first);
    }
    return result;
}

std::string VXEventPumps::registerNew(VXEventPump& pump, const std::string& name, bool tweak)
{
    auto inserted = mPumpMap.emplace(name, &pump);
    if (inserted.second)
    {
        return name;
    }
    if (!tweak)
    {
        VX_THROW(VXEventPump::DupPumpName("Duplicate VXEventPump name '" + name + "'"));
    }
    // Numbers already used after this name: name1, name07 (7)... Names sort by bytes, so every candidate
    // follows the taken name directly, and the walk ends at the first name beyond the digits.
    std::set<int32_t> used;
    for (auto it = std::next(inserted.first); it != mPumpMap.end(); ++it)
    {
        const std::string& key = it->first;
        if (key.compare(0, name.size(), name) != 0 || key.size() == name.size())
        {
            break;
        }
        const unsigned char next = static_cast<unsigned char>(key[name.size()]);
        if (next > '9')
        {
            break;
        }
        if (next < '0')
        {
            continue;
        }
        int32_t value = 0;
        const char* begin = key.data() + name.size();
        const char* end = key.data() + key.size();
        const auto parsed = std::from_chars(begin, end, value);
        if (parsed.ec == std::errc() && parsed.ptr == end)
        {
            used.insert(value);
        }
    }
    int32_t suffix = 1;
    while (used.count(suffix))
    {
        ++suffix;
    }
    return registerNew(pump, name + std::to_string(suffix), tweak);
}

void VXEventPumps::removePump(VXEventPump& pump)
{
    auto found = mPumpMap.find(pump.getName());
    if (found != mPumpMap.end() && found->second == &pump)
    {
        mPumpMap.erase(found);
    }
    mOwnedPumps.erase(&pump);
}

// ---------------------------------------------------------------------------------------------------------
// Pumps

VXEventPump::VXEventPump(const std::string& name, bool tweak)
{
    VXEventPumps* registry = VXEventPumps::getInstance();
    mRegistry = registry->getHandle();
    mName = registry->registerNew(*this, name, tweak);
    mSignal = std::make_shared<VXEventPumpSignal>();
}

VXEventPump::~VXEventPump()
{
    if (VXEventPumps* registry = mRegistry.get())
    {
        registry->removePump(*this);
    }
}

std::string VXEventPump::className() const
{
    return VXError::Log::demangle(typeid(*this).name());
}

std::string VXEventPump::numberedName(const std::string& prefix)
{
    static std::atomic<int32_t> sCount{0};
    return prefix + std::to_string(sCount.fetch_add(1));
}

std::shared_ptr<VXEventPumpSignal> VXEventPump::currentSignal() const
{
    std::lock_guard<std::mutex> lock(mSignalMutex);
    return mSignal;
}

boost::signals2::connection VXEventPump::listen_impl(const std::string& name, const VXEventListener& listener,
                                                     const VXEventNameList& after, const VXEventNameList& before)
{
    std::shared_ptr<VXEventPumpSignal> signal = currentSignal();
    if (!signal)
    {
        VX_WARNS() << "Can't connect listener" << VX_ENDL;
        return boost::signals2::connection();
    }

    std::lock_guard<std::mutex> lock(mConnectionListMutex);
    float placement = 1.0f;
    auto found = mConnections.end();
    if (!name.empty())
    {
        forgetDisconnectedListeners(name);
        found = mConnections.find(name);
        if (found != mConnections.end() && found->second.connected())
        {
            VX_THROW(DupListenerName("Attempt to register duplicate listener name '" + name + "' on " + className() +
                                     " '" + getName() + "'"));
        }

        mDeps.add(name, -1.0f, after, before);
        const VXDependencies<std::string, float>::SortedList* sorted = nullptr;
        try
        {
            sorted = &mDeps.sort();
        }
        catch (const VXDependenciesBase::Cycle& e)
        {
            mDeps.remove(name);
            VX_THROW(Cycle("New listener '" + name + "' on " + className() + " '" + getName() +
                           "' would cause cycle: " + e.what()));
        }

        // Placements of listeners already placed never change: the new one must fit between its neighbours
        // without moving anybody.
        float previous = 0.0f;
        float before_mine = 0.0f;
        size_t mine = sorted->size();
        for (size_t i = 0; i < sorted->size(); ++i)
        {
            const auto& entry = (*sorted)[i];
            if (entry.first == name)
            {
                mine = i;
                before_mine = previous;
            }
            else if (entry.second < previous)
            {
                std::vector<std::pair<float, std::string>> was;
                std::ostringstream now;
                const char* separator = "";
                for (const auto& other : *sorted)
                {
                    if (other.first != name)
                    {
                        was.emplace_back(other.second, other.first);
                    }
                    now << separator << other.first;
                    separator = ", ";
                }
                std::sort(was.begin(), was.end());
                std::ostringstream message;
                message << "New listener '" << name << "' on " << className() << " '" << getName()
                        << "' would move previous listener '" << entry.first << "'\nwas: ";
                separator = "";
                for (const auto& other : was)
                {
                    message << separator << other.second;
                    separator = ", ";
                }
                message << "\nnow: " << now.str();
                mDeps.remove(name);
                VX_THROW(OrderChange(message.str()));
            }
            else
            {
                previous = entry.second;
            }
        }
        if (mine + 1 < sorted->size())
        {
            placement = (before_mine + (*sorted)[mine + 1].second) * 0.5f;
        }
        else
        {
            placement = std::ceil(before_mine) + 1.0f;
        }
        *mDeps.get(name) = placement;
    }

    boost::signals2::connection connection = signal->connect(placement, listener, boost::signals2::at_back);
    if (!name.empty())
    {
        // The table is locked throughout, so the lookup above still holds.
        mConnections.insert_or_assign(found, name, connection);
    }
    return connection;
}

boost::signals2::connection VXEventPump::findListener(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mConnectionListMutex);
    auto found = mConnections.find(name);
    return found == mConnections.end() ? boost::signals2::connection() : found->second;
}

void VXEventPump::removeListener(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mConnectionListMutex);
    auto found = mConnections.find(name);
    if (found != mConnections.end())
    {
        found->second.disconnect();
        mConnections.erase(found);
        mDeps.remove(name);
    }
}

// Caller holds mConnectionListMutex. Listeners usually go by disconnecting their own connection, so the
// ordering table learns of it only here; without this sweep a pump that sees many short-lived names (one
// per coroutine wait) would keep and re-sort every name it ever had, and stale constraints of departed
// listeners could refuse a new listener as a cycle. The name about to listen again keeps its entry: a
// coroutine that waits on the same pump frame after frame then finds the order already sorted.
void VXEventPump::forgetDisconnectedListeners(const std::string& keep)
{
    for (auto it = mConnections.begin(); it != mConnections.end();)
    {
        if (it->second.connected() || it->first == keep)
        {
            ++it;
            continue;
        }
        mDeps.remove(it->first);
        it = mConnections.erase(it);
    }
}

void VXEventPump::clearListeners()
{
    std::lock_guard<std::mutex> lock(mConnectionListMutex);
    {
        // The old signal ends its connections when its last holder (maybe a running post) lets go.
        std::lock_guard<std::mutex> signalLock(mSignalMutex);
        mSignal = std::make_shared<VXEventPumpSignal>();
    }
    mConnections.clear();
    mDeps = VXDependencies<std::string, float>();
}

void VXEventPump::reset()
{
    std::lock_guard<std::mutex> lock(mConnectionListMutex);
    for (auto& entry : mConnections)
    {
        entry.second.disconnect();
    }
    mConnections.clear();
    mDeps = VXDependencies<std::string, float>();
    std::lock_guard<std::mutex> signalLock(mSignalMutex);
    mSignal.reset();
}

bool VXEventPump::deliver(const VXSD& event)
{
    if (!isEnabled())
    {
        return false;
    }
    std::shared_ptr<VXEventPumpSignal> signal = currentSignal();
    if (!signal)
    {
        return false;
    }
    return (*signal)(event);
}

bool VXEventMailDrop::post(const VXSD& event)
{
    if (VXEventStream::post(event))
    {
        return true;
    }
    mEventHistory.push_back(event);
    return false;
}

boost::signals2::connection VXEventMailDrop::listen_impl(const std::string& name, const VXEventListener& listener,
                                                         const VXEventNameList& after, const VXEventNameList& before)
{
    for (auto it = mEventHistory.begin(); it != mEventHistory.end();)
    {
        if (listener.slot_function()(*it))
        {
            it = mEventHistory.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return VXEventStream::listen_impl(name, listener, after, before);
}

// ---------------------------------------------------------------------------------------------------------
// Request ids

VXReqID::VXReqID(const VXSD& request)
{
    if (request.type() == VXSD::TypeMap)
    {
        mReqid = request.get("reqid");
    }
}

void VXReqID::stamp(VXSD& response) const
{
    if (response.type() != VXSD::TypeUndefined && response.type() != VXSD::TypeMap)
    {
        VX_INFOS("VXReqID") << "stamp(" << mReqid << ") leaving non-map response unmodified: " << response << VX_ENDL;
        return;
    }
    VXSD& existing = response["reqid"];
    if (existing.type() == VXSD::TypeUndefined || vxsd_equals(existing, mReqid))
    {
        existing = mReqid;
        return;
    }
    VX_INFOS("VXReqID") << "stamp(" << mReqid << ") preserving existing [\"reqid\"] value " << existing
                        << " in response: " << response << VX_ENDL;
}

namespace vxevents
{
bool postReply(const VXSD& reply, const VXSD& request, const std::string& replyKey)
{
    if (request.type() != VXSD::TypeMap || !request.has(replyKey))
    {
        return false;
    }
    VXSD stamped(reply);
    VXReqID(request).stamp(stamped);
    return VXEventPumps::getInstance()->getOrCreate(request[replyKey].asString()).post(stamped);
}
} // namespace vxevents
