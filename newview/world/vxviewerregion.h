// A region the viewer knows: its simulator host and the services it reaches through capabilities.
#pragma once

#include "vxhost.h"

#include <map>
#include <memory>
#include <string>

class VXEventPoll;

class VXViewerRegion
{
public:
    explicit VXViewerRegion(const VXHost& host);
    ~VXViewerRegion();
    VXViewerRegion(const VXViewerRegion&) = delete;
    VXViewerRegion& operator=(const VXViewerRegion&) = delete;

    const VXHost& getHost() const { return mHost; }

    // A new seed capability starts the capability set afresh, so the event poll of the old set ends.
    void setSeedCapability(const std::string& url);
    // "EventQueueGet" replaces the region's event poll with one on the new URL.
    void setCapability(const std::string& name, const std::string& url);
    // The URL of a capability, or an empty text.
    std::string getCapability(const std::string& name) const;

    bool hasEventPoll() const { return mEventPoll != nullptr; }

private:
    VXHost mHost;
    std::map<std::string, std::string> mCapabilities;
    std::unique_ptr<VXEventPoll> mEventPoll;
};
