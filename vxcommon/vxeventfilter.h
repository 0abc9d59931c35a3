// Pumps fed by another pump, deciding event by event what to do with what arrives.
#pragma once

#include "vxevents.h"
#include "vxsd.h"

#include <string>

class VXEventFilter : public VXEventStream
{
public:
    // Listens on the source under this filter's final name; destroying the filter disconnects first.
    VXEventFilter(VXEventPump& source, const std::string& name, bool tweak);

protected:
    // The element at the path, the whole event for an undefined path, undefined when absent.
    static VXSD drillPath(const VXSD& event, const VXSD& path);

private:
    boost::signals2::scoped_connection mSource;
};

// Stores the part of each event at a path (the whole event when undefined) into a variable it does not own.
template <class T>
class VXStoreListener : public VXEventFilter
{
public:
    VXStoreListener(VXEventPump& source, T& target, const VXSD& path = VXSD(), bool consume = false)
        : VXEventFilter(source, "store", true), mTarget(&target), mPath(path), mConsume(consume)
    {
    }

    bool post(const VXSD& event) override
    {
        *mTarget = convert(VXEventFilter::drillPath(event, mPath));
        return mConsume;
    }

private:
    static T convert(const VXSD& value);

    T* mTarget;
    VXSD mPath;
    bool mConsume;
};

template <>
inline std::string VXStoreListener<std::string>::convert(const VXSD& value)
{
    return value.asString();
}
