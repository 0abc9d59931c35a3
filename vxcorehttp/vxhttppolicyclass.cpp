// Clamped per-class policy option values.
#include "vxhttppolicyclass.h"

#include <algorithm>

namespace VXCore
{
HttpStatus HttpPolicyClassOptions::set(EPolicyOption opt, long value)
{
    switch (opt)
    {
    case POLICY_OPT_CONNECTION_LIMIT:
        mConnectionLimit = std::clamp(value, 1L, 256L);
        break;
    case POLICY_OPT_PER_HOST_LIMIT:
        mPerHostConnectionLimit = std::clamp(value, 1L, std::max(1L, mConnectionLimit));
        break;
    case POLICY_OPT_PIPELINING_DEPTH:
        mPipelining = std::clamp(value, 0L, 20L);
        break;
    case POLICY_OPT_THROTTLE_RATE:
        mThrottleRate = std::clamp(value, 0L, 1000000L);
        break;
    default:
        return coreStatus(CORE_INVALID_ARG);
    }
    return HttpStatus();
}

HttpStatus HttpPolicyClassOptions::get(EPolicyOption opt, long* value) const
{
    switch (opt)
    {
    case POLICY_OPT_CONNECTION_LIMIT:
        *value = mConnectionLimit;
        break;
    case POLICY_OPT_PER_HOST_LIMIT:
        *value = mPerHostConnectionLimit;
        break;
    case POLICY_OPT_PIPELINING_DEPTH:
        *value = mPipelining;
        break;
    case POLICY_OPT_THROTTLE_RATE:
        *value = mThrottleRate;
        break;
    default:
        return coreStatus(CORE_INVALID_ARG);
    }
    return HttpStatus();
}
} // namespace VXCore
