// Policy option identifiers with their descriptors, and the global option values of the HTTP service.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttphandler.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VXCore
{
enum EPolicyOption
{
    POLICY_OPT_CONNECTION_LIMIT = 0,
    POLICY_OPT_PER_HOST_LIMIT = 1,
    POLICY_OPT_CA_PATH = 2,
    POLICY_OPT_CA_FILE = 3,
    POLICY_OPT_HTTP_PROXY = 4,
    POLICY_OPT_USE_PROXY_SERVICE = 5,
    POLICY_OPT_TRACE = 6,
    POLICY_OPT_PIPELINING_DEPTH = 7,
    POLICY_OPT_THROTTLE_RATE = 8,
    POLICY_OPT_SSL_VERIFY_CALLBACK = 9,
    POLICY_OPT_LAST = 10,
};

// Certificate check: URL, the request's handler and the TLS layer's verification context.
typedef std::function<HttpStatus(const std::string& url, const HttpHandler::ptr_t& handler, void* appdata)>
    policyCallback_t;

struct PolicyOptionDescriptor
{
    bool mIsLong;
    bool mIsDynamic;
    bool mIsGlobal;
    bool mIsClass;
    bool mIsCallback;
};

// Descriptor of an option id below POLICY_OPT_LAST.
const PolicyOptionDescriptor& policyOptionDescriptor(int opt);

class HttpPolicyGlobal
{
public:
    HttpStatus set(EPolicyOption opt, long value);
    HttpStatus set(EPolicyOption opt, const std::string& value);
    HttpStatus set(EPolicyOption opt, policyCallback_t value);
    HttpStatus get(EPolicyOption opt, long* value) const;
    HttpStatus get(EPolicyOption opt, std::string* value) const;
    HttpStatus get(EPolicyOption opt, policyCallback_t* value) const;

    long mConnectionLimit = 8;
    std::string mCAPath;
    std::string mCAFile;
    std::string mHttpProxy;
    long mTrace = 0;
    long mUseLLProxy = 0;
    policyCallback_t mSslCtxCallback;
};
} // namespace VXCore
