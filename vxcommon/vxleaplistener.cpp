// The pump through which a child program asks to be connected to other pumps.
#include "vxleaplistener.h"

#include "vxerror.h"
#include "vxevents.h"
#include "vxuuid.h"

namespace
{
struct Operation
{
    const char* name;
    const char* required[2];
};

const Operation sOperations[] = {
    {"newpump", {"name", nullptr}}, {"listen", {"source", "listener"}},  {"stoplistening", {"source", "listener"}},
    {"ping", {nullptr, nullptr}},   {"getFeatures", {nullptr, nullptr}}, {"getFeature", {"feature", nullptr}},
};

} // namespace

VXLeapListener::VXLeapListener(const ConnectFunc& connect)
    : mConnect(connect), mPump(std::make_unique<VXEventStream>(VXUUID::makeNew().asString()))
{
    mRequests = mPump->listen("VXLeapListener", [this](const VXSD& request) { return dispatch(request); });
}

VXLeapListener::~VXLeapListener()
{
    for (auto& entry : mConnections)
    {
        entry.second.disconnect();
    }
    mConnections.clear();
}

std::string VXLeapListener::getName() const
{
    return mPump->getName();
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

bool VXLeapListener::dispatch(const VXSD& request)
{
    const std::string op = request["op"].asString();
    const Operation* found = nullptr;
    for (const Operation& operation : sOperations)
    {
        if (op == operation.name)
        {
            found = &operation;
        }
    }
    VXSD reply;
    if (!found)
    {
        reply["error"] = "VXLeapListener: unknown op '" + op + "'";
        VX_WARNS("VXLeap") << reply["error"].asString() << VX_ENDL;
        postReply(reply, request, "reply");
        return false;
    }
    for (const char* key : found->required)
    {
        if (key && !request.has(key))
        {
            reply["error"] = std::string("VXLeapListener::") + op + ": missing required key '" + key + "'";
            VX_WARNS("VXLeap") << reply["error"].asString() << VX_ENDL;
            postReply(reply, request, "reply");
            return false;
        }
    }
    if (op == "newpump")
    {
        newpump(request, reply);
    }
    else if (op == "listen")
    {
        listen(request, reply);
    }
    else if (op == "stoplistening")
    {
        stoplistening(request, reply);
    }
    else if (op == "getFeatures")
    {
        reply = getFeatures();
    }
    else if (op == "getFeature")
    {
        const VXSD value = getFeatures()[request["feature"].asString()];
        if (value.type() != VXSD::TypeUndefined)
        {
            reply["feature"] = value;
        }
    }
    postReply(reply, request, "reply");
    return false;
}

void VXLeapListener::newpump(const VXSD& request, VXSD& reply)
{
    const std::string name = request["name"].asString();
    const std::string type = request["type"].asString();
    try
    {
        VXEventPump& pump = VXEventPumps::getInstance()->make(name, true, type);
        const std::string actual = pump.getName();
        reply["name"] = actual;
        saveConnection(actual, "vxleap", mConnect(pump, "vxleap"));
    }
    catch (const VXEventPumps::BadType& err)
    {
        reply["error"] = std::string(err.what());
    }
}

void VXLeapListener::listen(const VXSD& request, VXSD& reply)
{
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
    }
}

void VXLeapListener::stoplistening(const VXSD& request, VXSD& reply)
{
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
