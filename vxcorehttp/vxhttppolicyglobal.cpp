// Policy option descriptors and the validated, clamped global and per-class option values.
#include "vxhttppolicyglobal.h"


#include "vxerror.h"

#include <algorithm>

namespace VXCore
{
namespace
{
// numeric, dynamic, global, per class, callback
const PolicyOptionDescriptor sDescriptors[POLICY_OPT_LAST] = {
    {true, true, true, true, false},    // connection limit
    {true, true, false, true, false},   // per-host limit
    {false, false, true, false, false}, // CA path
    {false, false, true, false, false}, // CA file
    {false, true, true, false, false},  // HTTP proxy
    {true, true, true, false, false},   // use proxy service
    {true, true, true, false, false},   // trace
    {true, true, false, true, false},   // pipelining depth
    {true, true, false, true, false},   // throttle rate
    {false, false, true, false, true},  // certificate check
};
} // namespace

const PolicyOptionDescriptor& policyOptionDescriptor(int opt)
{
    return sDescriptors[opt];
}

HttpStatus HttpPolicyGlobal::set(EPolicyOption opt, long value)
{
    switch (opt)
    {
    case POLICY_OPT_CONNECTION_LIMIT:
        mConnectionLimit = std::clamp(value, 1L, 256L);
        break;
    case POLICY_OPT_USE_PROXY_SERVICE:
        mUseLLProxy = std::clamp(value, 0L, 1L);
        break;
    case POLICY_OPT_TRACE:
        mTrace = std::clamp(value, 0L, 3L);
        break;
    default:
        return coreStatus(CORE_INVALID_ARG);
    }
    return HttpStatus();
}

HttpStatus HttpPolicyGlobal::set(EPolicyOption opt, const std::string& value)
{
    switch (opt)
    {
    case POLICY_OPT_CA_PATH:
        VX_DEBUGS("CoreHttp") << "Setting global CA Path to " << value << VX_ENDL;
        mCAPath = value;
        break;
    case POLICY_OPT_CA_FILE:
        VX_DEBUGS("CoreHttp") << "Setting global CA File to " << value << VX_ENDL;
        mCAFile = value;
        break;
    case POLICY_OPT_HTTP_PROXY:
        VX_DEBUGS("CoreHttp") << "Setting global Proxy to " << value << VX_ENDL;
        mHttpProxy = value;
        break;
    default:
        return coreStatus(CORE_INVALID_ARG);
    }
    return HttpStatus();
}

HttpStatus HttpPolicyGlobal::set(EPolicyOption opt, policyCallback_t value)
{
    if (opt != POLICY_OPT_SSL_VERIFY_CALLBACK)
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    mSslCtxCallback = std::move(value);
    return HttpStatus();
}

HttpStatus HttpPolicyGlobal::get(EPolicyOption opt, long* value) const
{
    switch (opt)
    {
    case POLICY_OPT_CONNECTION_LIMIT:
        *value = mConnectionLimit;
        break;
    case POLICY_OPT_USE_PROXY_SERVICE:
        *value = mUseLLProxy;
        break;
    case POLICY_OPT_TRACE:
        *value = mTrace;
        break;
    default:
        return coreStatus(CORE_INVALID_ARG);
    }
    return HttpStatus();
}

HttpStatus HttpPolicyGlobal::get(EPolicyOption opt, std::string* value) const
{
    switch (opt)
    {
    case POLICY_OPT_CA_PATH:
        *value = mCAPath;
        break;
    case POLICY_OPT_CA_FILE:
        *value = mCAFile;
        break;
    case POLICY_OPT_HTTP_PROXY:
        *value = mHttpProxy;
        break;
    default:
        return coreStatus(CORE_INVALID_ARG);
    }
    return HttpStatus();
}

HttpStatus HttpPolicyGlobal::get(EPolicyOption opt, policyCallback_t* value) const
{
    if (opt != POLICY_OPT_SSL_VERIFY_CALLBACK)
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    *value = mSslCtxCallback;
    return HttpStatus();
}

} // namespace VXCore
