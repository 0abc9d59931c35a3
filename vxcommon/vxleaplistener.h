// The event API through which a child program asks to be connected to other pumps.
#pragma once

#include "vxeventapi.h"
#include "vxsd.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <map>
#include <string>
#include <utility>

class VXEventPump;

// Requests arrive on the pump named getName() (a fresh UUID) and are dispatched on "op"; replies go to the pump
// the request names under "reply", with its "reqid".
class VXLeapListener : public VXEventAPI
{
public:
    // Makes the child receive the pump's events decorated with the pump's name.
    typedef std::function<boost::signals2::connection(VXEventPump&, const std::string& listener)> ConnectFunc;

    explicit VXLeapListener(const ConnectFunc& connect);
    ~VXLeapListener() override;
    VXLeapListener(const VXLeapListener&) = delete;
    VXLeapListener& operator=(const VXLeapListener&) = delete;

    // The deviations from the baseline protocol (none): sent to the child at start.
    static VXSD getFeatures();
    // An existing key keeps its entry.
    void saveConnection(const std::string& pump, const std::string& listener,
                        const boost::signals2::connection& connection);

private:
    void newpump(const VXSD& request);
    void listen(const VXSD& request);
    void stoplistening(const VXSD& request);
    void ping(const VXSD& request);
    void getAPIs(const VXSD& request);
    void getAPI(const VXSD& request);
    void getFeatures(const VXSD& request);
    void getFeature(const VXSD& request);

    ConnectFunc mConnect;
    // Keyed by (pump name, listener name); the connections are not owned: either side may end them.
    std::map<std::pair<std::string, std::string>, boost::signals2::connection> mConnections;
};
