// Hook through which the layer that owns the proxy settings applies them to each request's curl easy handle.
#pragma once

#include <functional>

namespace VXCore
{
// Receives the curl easy handle (as an untyped pointer) while a request is prepared, when the global option
// POLICY_OPT_USE_PROXY_SERVICE is on. Set once at start-up, before the service thread runs.
typedef std::function<void(void* curlEasyHandle)> proxyHook_t;

void setProxyHook(proxyHook_t hook);
const proxyHook_t& getProxyHook();
} // namespace VXCore
