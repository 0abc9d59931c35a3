// Policy layer of the HTTP service: per-class ready and retry queues, connection limits, throttles, back-off.
#pragma once

#include "vxhttppolicyclass.h"
#include "vxhttppolicyglobal.h"
#include "vxhttpservice.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace VXCore
{
class HttpOpRequest;

class HttpPolicy
{
public:
    typedef std::shared_ptr<HttpOpRequest> opReqPtr_t;

    explicit HttpPolicy(HttpService* service);
    ~HttpPolicy();
    HttpPolicy(const HttpPolicy&) = delete;
    HttpPolicy& operator=(const HttpPolicy&) = delete;

    // -1 when HTTP_POLICY_CLASS_LIMIT classes exist.
    int32_t addPolicyClass();
    HttpPolicyClassOptions& getClassOptions(int32_t pclass);
    void queueOp(const opReqPtr_t& op);
    HttpService::ELoopSpeed processReadyQueue();
    // True when the request went to the retry queue, false when it was finished.
    bool stageAfterCompletion(const opReqPtr_t& op);
    void retryOp(const opReqPtr_t& op);
    bool cancel(void* handle);
    void shutdown();
    bool setClassStalled(int32_t pclass, bool stalled);
    int countPending(int32_t pclass) const;
    const HttpPolicyGlobal& getGlobalOptions() const { return mGlobalOptions; }
    HttpPolicyGlobal& getGlobalOptions() { return mGlobalOptions; }
    size_t classCount() const { return mClasses.size(); }

private:
    struct PolicyClassState;

    HttpPolicyGlobal mGlobalOptions;
    std::vector<std::unique_ptr<PolicyClassState>> mClasses;
    HttpService* mService;
};
} // namespace VXCore
