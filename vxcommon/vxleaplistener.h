// The pump through which a child program asks to be connected to other pumps.
#pragma once

#include "vxsd.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class VXEventPump;
class VXEventStream;

// Requests arrive on the pump named getName() and are dispatched on "op"; replies go to the pump the request
// names under "reply", with its "reqid".
class VXLeapListener
{
public:
    // Makes the child receive the pump's events decorated with the pump's name.
    typedef std::function<boost::signals2::connection(VXEventPump&, const std::string& listener)> ConnectFunc;

    explicit VXLeapListener(const ConnectFunc& connect);
    ~VXLeapListener();
    VXLeapListener(const VXLeapListener&) = delete;
    VXLeapListener& operator=(const VXLeapListener&) = delete;

    std::string getName() const;
    static VXSD getFeatures();
    void saveConnection(const std::string& pump, const std::string& listener,
                        const boost::signals2::connection& connection);

private:
    bool dispatch(const VXSD& request);
    void newpump(const VXSD& request, VXSD& reply);
    void listen(const VXSD& request, VXSD& reply);
    void stoplistening(const VXSD& request, VXSD& reply);

    ConnectFunc mConnect;
    std::unique_ptr<VXEventStream> mPump;
    boost::signals2::scoped_connection mRequests;
    std::map<std::pair<std::string, std::string>, boost::signals2::connection> mConnections;
};
