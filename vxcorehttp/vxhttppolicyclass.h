// Option values of one policy class: connection limits, pipelining depth and throttle.
#pragma once

#include "vxhttppolicyglobal.h"

namespace VXCore
{
class HttpPolicyClassOptions
{
public:
    HttpStatus set(EPolicyOption opt, long value);
    HttpStatus get(EPolicyOption opt, long* value) const;

    long mConnectionLimit = 8;
    long mPerHostConnectionLimit = 8;
    long mPipelining = 0;
    long mThrottleRate = 0;
};
} // namespace VXCore
