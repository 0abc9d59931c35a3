// Launchers for a conditional GET, a raw-body GET and a raw-body POST, each run in a coroutine of its own that
// ends by calling a success or failure callback.
#pragma once

#include "vxhttpcoroutineadapter.h"

#include <cstdint>
#include <string>

namespace HYCoreHttpUtil
{
typedef VXCoreHttpUtil::HttpCoroutineAdapter::completionCallback_t completionCallback_t;

// A structured-data GET, conditional on the resource having changed since lastModified (seconds since 1970;
// 0: unconditional).
void launchGetWithCallbacks(const std::string& url, int64_t lastModified, completionCallback_t success,
                            completionCallback_t failure);
void launchGetRawWithCallbacks(const std::string& url, completionCallback_t success, completionCallback_t failure,
                               VXCore::HttpHeaders::ptr_t headers = VXCore::HttpHeaders::ptr_t(),
                               VXCore::HttpOptions::ptr_t options = VXCore::HttpOptions::ptr_t());
void launchPostRawWithCallbacks(const std::string& url, const std::string& body, completionCallback_t success,
                                completionCallback_t failure,
                                VXCore::HttpHeaders::ptr_t headers = VXCore::HttpHeaders::ptr_t(),
                                VXCore::HttpOptions::ptr_t options = VXCore::HttpOptions::ptr_t());
} // namespace HYCoreHttpUtil
