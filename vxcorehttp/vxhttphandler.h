// Request handles and the completion interface that receives a finished request's response.
#pragma once

#include <cstdint>
#include <memory>

namespace VXCore
{
class HttpResponse;

// The address of the operation a request call created; null when the call failed.
typedef void* HttpHandle;
constexpr HttpHandle HTTP_HANDLE_INVALID = nullptr;

// Policy class of the global option values.
constexpr int32_t GLOBAL_POLICY_CLASS = -2;
// Most policy classes a service can have.
constexpr int32_t HTTP_POLICY_CLASS_LIMIT = 32;

class HttpHandler
{
public:
    typedef std::shared_ptr<HttpHandler> ptr_t;

    virtual ~HttpHandler() = default;
    // Runs on the thread that calls the request object's update; the response lives for the call only
    // (keep it with addRef).
    virtual void onCompleted(HttpHandle handle, HttpResponse* response) = 0;
};
} // namespace VXCore
