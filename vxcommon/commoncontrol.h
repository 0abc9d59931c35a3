// Settings read at run time over the "VXViewerControl" event pump, for code that cannot see the groups.
#pragma once

#include "vxexception.h"
#include "vxsd.h"

#include <string>

namespace VX
{
class CommonControl
{
public:
    class Error : public VXException
    {
    public:
        using VXException::VXException;
    };
    class NoListener : public Error
    {
    public:
        NoListener() : Error("No VXViewerControl listener instantiated") {}
    };
    class ParamError : public Error
    {
    public:
        using Error::Error;
    };

    // Posts the request with a "reply" pump added and returns the answer without "error" and "reqid".
    // The answer must come during the post, on this thread; calls must not overlap (the reply pump's
    // name is fixed).
    static VXSD access(const VXSD& request);
    // The value of a setting of a group; undefined when the answer has none.
    static VXSD get(const std::string& group, const std::string& key);
};
} // namespace VX
