// Fixture of the live HTTP tests: the service with its thread, a request object and a recording handler.
#pragma once

#include "bufferarray.h"
#include "vxhttprequest.h"
#include "vxhttpresponse.h"
#include "vxhttpservice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vxhttptest
{
struct Reply
{
    VXCore::HttpHandle handle = nullptr;
    VXCore::HttpStatus status;
    std::string body;
    std::string contentType;
    VXCore::HttpHeaders::ptr_t headers;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t full = 0;
    int32_t retries = 0;
    int32_t retries503 = 0;
    std::string method;
    std::string url;
};

// Keeps what each completed operation delivered, in delivery order.
class RecordingHandler : public VXCore::HttpHandler
{
public:
    void onCompleted(VXCore::HttpHandle handle, VXCore::HttpResponse* response) override
    {
        Reply reply;
        reply.handle = handle;
        reply.status = response->getStatus();
        if (VXCore::BufferArray* body = response->getBody())
        {
            reply.body.resize(body->size());
            body->read(0, reply.body.data(), reply.body.size());
        }
        reply.contentType = response->getContentType();
        reply.headers = response->getHeaders();
        response->getRange(&reply.offset, &reply.length, &reply.full);
        response->getRetries(&reply.retries, &reply.retries503);
        reply.method = response->getRequestMethod();
        reply.url = response->getRequestURL();
        mReplies.push_back(reply);
    }
    std::vector<Reply> mReplies;
};

// Service created and started before each test, stopped and destroyed after it.
class HttpServiceFixture : public ::testing::Test
{
protected:
    // Classes to create before the thread starts, with their static options.
    virtual void configureService() {}

    void SetUp() override
    {
        VXCore::VXHttp::initialize();
        VXCore::HttpRequest::createService();
        configureService();
        VXCore::HttpRequest::startThread();
        mRequest = std::make_shared<VXCore::HttpRequest>();
        mHandler = std::make_shared<RecordingHandler>();
    }

    void TearDown() override
    {
        auto stopHandler = std::make_shared<RecordingHandler>();
        if (mRequest->requestStopThread(stopHandler) != VXCore::HTTP_HANDLE_INVALID)
        {
            // A stop queued earlier may end the thread first, and this one is then dropped unanswered.
            waitFor([&]
                    { return !stopHandler->mReplies.empty() || VXCore::HttpService::getState() == VXCore::HttpService::STOPPED; });
        }
        mRequest.reset();
        VXCore::HttpRequest::destroyService();
        VXCore::VXHttp::cleanup();
    }

    // Delivers replies until the predicate holds; false after a generous limit for a loaded machine.
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            mRequest->update(0);
            if (!done())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return true;
    }

    bool waitForReplies(size_t count)
    {
        return waitFor([&] { return mHandler->mReplies.size() >= count; });
    }

    static VXCore::BufferArray* makeBody(const std::string& bytes)
    {
        auto* body = new VXCore::BufferArray();
        body->append(bytes.data(), bytes.size());
        return body;
    }

    std::shared_ptr<VXCore::HttpRequest> mRequest;
    std::shared_ptr<RecordingHandler> mHandler;
};
} // namespace vxhttptest
