// Pumps fed by another pump, deciding event by event what to do with what arrives.
#include "vxeventfilter.h"

#include "vxsdutil.h"

VXEventFilter::VXEventFilter(VXEventPump& source, const std::string& name, bool tweak) : VXEventStream(name, tweak)
{
    mSource = source.listen_impl(
        getName(), [this](const VXSD& event) { return post(event); }, VXEventNameList(), VXEventNameList());
}

VXSD VXEventFilter::drillPath(const VXSD& event, const VXSD& path)
{
    return vxsd::drill(event, path);
}
