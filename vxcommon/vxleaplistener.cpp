// The event API through which a child program asks to be connected to other pumps.
#include "vxleaplistener.h"

#include "lazyeventapi.h"
#include "vxerror.h"
#include "vxevents.h"
#include "vxuuid.h"

#include <set>

namespace
{
VXSD requiredKeys(std::initializer_list<const char*> keys)
{
    VXSD prototype = VXSD::emptyMap();
    for (const char* key : keys)
    {
        prototype[key] = VXSD();
    }
    return prototype;
}

// The child's own pumps connect under this listener name.
const char* const kChildListener = "vxleap";
} // namespace

VXLeapListener::VXLeapListener(const ConnectFunc& connect)
    : VXEventAPI(VXUUID::makeNew().asString(), "Operations relating to the VXSD Event API Plugin (LEAP) protocol"),
      mConnect(connect)
{
    addMethod("newpump",
              "Instantiate a new VXEventPump named like [\"name\"] and listen to it.\n"
              "[\"type\"] == \"VXEventStream\", \"VXEventMailDrop\" et al.\n"
              "Events sent through new VXEventPump will be decorated with [\"pump\"]=name.\n"
              "Returns actual name in [\"name\"] (may be different if collision).",
              &VXLeapListener::newpump, requiredKeys({"name"}));
    addMethod("listen",
              "Listen to an existing VXEventPump named [\"source\"], with listener name\n"
              "[\"listener\"].\n"
              "By default, send events on [\"source\"] to the plugin, decorated\n"
              "with [\"pump\"]=[\"source\"].\n"
              "If [\"dest\"] specified, send undecorated events on [\"source\"] to the\n"
              "VXEventPump named [\"dest\"].\n"
              "Returns [\"status\"] boolean indicating whether the connection was made.",
              &VXLeapListener::listen, requiredKeys({"source", "listener"}));
    addMethod("stoplistening",
              "Disconnect a connection previously established by \"listen\".\n"
              "Pass same [\"source\"] and [\"listener\"] arguments.\n"
              "Returns [\"status\"] boolean indicating whether such a listener existed.",
              &VXLeapListener::stoplistening, requiredKeys({"source", "listener"}));
    addMethod("ping", "No arguments, just a round-trip sanity check.", &VXLeapListener::ping);
    addMethod("getAPIs", "Enumerate all VXEventAPI instances by name and description.", &VXLeapListener::getAPIs);
    addMethod("getAPI", "Get name, description, dispatch key and operations for VXEventAPI [\"api\"].",
              &VXLeapListener::getAPI, requiredKeys({"api"}));
    addMethod("getFeatures", "Return an VXSD map of feature strings (deltas from baseline LEAP protocol)",
              static_cast<void (VXLeapListener::*)(const VXSD&)>(&VXLeapListener::getFeatures));
    addMethod("getFeature", "Return the feature value with key [\"feature\"]", &VXLeapListener::getFeature,
              requiredKeys({"feature"}));
}

VXLeapListener::~VXLeapListener()
{
    for (auto& entry : mConnections)
    {
        entry.second.disconnect();
    }
    mConnections.clear();
}

VXSD VXLeapListener::getFeatures()
{
    // Deviations from the baseline protocol: none yet.
    static const VXSD features = VXSD::emptyMap();
    return features;
}

void VXLeapListener::saveConnection(const std::string& pump, const std::string& listener,
                                    const boost::signals2::connection& connection)
{
    mConnections.emplace(std::make_pair(pump, listener), connection);
}

void VXLeapListener::newpump(const VXSD& request)
{
    Response reply(VXSD(), request);
    const std::string name = request["name"].asString();
    const std::string type = request["type"].asString();
    try
    {
        VXEventPump& pump = VXEventPumps::getInstance()->make(name, true, type);
        const std::string actual = pump.getName();
        reply["name"] = actual;
        saveConnection(actual, kChildListener, mConnect(pump, kChildListener));
    }
    catch (const VXEventPumps::BadType& err)
    {
        reply.error(err.what());
    }
}

void VXLeapListener::listen(const VXSD& request)
{
    Response reply(VXSD(), request);
    const std::string source = request["source"].asString();
    const std::string listener = request["listener"].asString();
    reply["status"] = false;
    if (mConnections.count(std::make_pair(source, listener)))
    {
        return;
    }
    VXEventPumps* pumps = VXEventPumps::getInstance();
    VXEventPump& sourcePump = pumps->getOrCreate(source);
    try
    {
        boost::signals2::connection connection;
        if (request["dest"].type() != VXSD::TypeUndefined)
        {
            const std::string destName = pumps->getOrCreate(request["dest"].asString()).getName();
            // Looked up per event, so the relay stops by itself once the destination pump is gone.
            connection = sourcePump.listen(listener,
                                           [destName](const VXSD& event)
                                           {
                                               if (VXEventPumps::instanceExists())
                                               {
                                                   if (VXEventPump* dest = VXEventPumps::getInstance()->find(destName))
                                                   {
                                                       dest->post(event);
                                                   }
                                               }
                                               return false;
                                           });
        }
        else
        {
            connection = mConnect(sourcePump, listener);
        }
        saveConnection(source, listener, connection);
        reply["status"] = true;
    }
    catch (const VXEventPump::DupListenerName&)
    {
        // Somebody else's listener of that name: nothing made, nothing saved.
    }
}

void VXLeapListener::stoplistening(const VXSD& request)
{
    Response reply(VXSD(), request);
    const auto key = std::make_pair(request["source"].asString(), request["listener"].asString());
    reply["status"] = false;
    auto found = mConnections.find(key);
    if (found != mConnections.end())
    {
        reply["status"] = true;
        found->second.disconnect();
        mConnections.erase(found);
    }
}

void VXLeapListener::ping(const VXSD& request)
{
    Response reply(VXSD(), request);
}

void VXLeapListener::getAPIs(const VXSD& request)
{
    Response reply(VXSD(), request);
    std::set<std::string> seen;
    VXInstanceTracker<VXEventAPI, std::string>::snapshot().forEach(
        [&](const std::string& name, VXEventAPI& api)
        {
            seen.insert(name);
            VXSD entry = VXSD::emptyMap();
            entry["desc"] = api.getDesc();
            reply[name] = entry;
        });
    VX::LazyEventAPIBase::snapshot().forEach(
        [&](VX::LazyEventAPIBase& api)
        {
            if (!seen.count(api.getName()))
            {
                VXSD entry = VXSD::emptyMap();
                entry["desc"] = api.getDesc();
                reply[api.getName()] = entry;
            }
        });
}

void VXLeapListener::getAPI(const VXSD& request)
{
    Response reply(VXSD(), request);
    const std::string name = request["api"].asString();
    if (std::shared_ptr<VXEventAPI> api = VXEventAPI::getInstance(name))
    {
        VXEventAPI::describe(reply, *api);
    }
    else if (VX::LazyEventAPIBase* lazy = VX::LazyEventAPIBase::find(name))
    {
        VXEventAPI::describe(reply, *lazy);
    }
}

void VXLeapListener::getFeatures(const VXSD& request)
{
    Response reply(getFeatures(), request);
}

void VXLeapListener::getFeature(const VXSD& request)
{
    Response reply(VXSD(), request);
    const VXSD value = getFeatures()[request["feature"].asString()];
    if (value.type() != VXSD::TypeUndefined)
    {
        reply["feature"] = value;
    }
}
