// A region's capabilities and its one event poll.
#include "world/vxviewerregion.h"

#include "net/vxeventpoll.h"

VXViewerRegion::VXViewerRegion(const VXHost& host) : mHost(host)
{
}

VXViewerRegion::~VXViewerRegion() = default;

void VXViewerRegion::setSeedCapability(const std::string& url)
{
    mEventPoll.reset();
    mCapabilities.clear();
    mCapabilities["Seed"] = url;
}

void VXViewerRegion::setCapability(const std::string& name, const std::string& url)
{
    if (name == "EventQueueGet")
    {
        // The old poll stops before the new one starts, so the simulator never sees two at once.
        mEventPoll.reset();
        mEventPoll = std::make_unique<VXEventPoll>(url, mHost);
    }
    mCapabilities[name] = url;
}

std::string VXViewerRegion::getCapability(const std::string& name) const
{
    auto it = mCapabilities.find(name);
    return it == mCapabilities.end() ? std::string() : it->second;
}
