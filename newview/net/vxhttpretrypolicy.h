// Application-side retry pacing: a delay that grows between attempts, honours Retry-After and gives up.
#pragma once

#include "vxrefcount.h"
#include "vxsd.h"
#include "vxtimer.h"

#include <cstdint>
#include <string>

namespace VXCore
{
class HttpResponse;
}

class VXHTTPRetryPolicy : public VXThreadSafeRefCount
{
public:
    ~VXHTTPRetryPolicy() override = default;

    virtual void reset() = 0;
    virtual void onFailure(const VXCore::HttpResponse* response) = 0;
    virtual void onFailure(int32_t status, const VXSD& headers) = 0;
    // True when the caller should try again; secondsToWait receives the time left before that attempt.
    virtual bool shouldRetry(float& secondsToWait) const = 0;
    virtual void onSuccess() = 0;
};

class VXAdaptiveRetryPolicy : public VXHTTPRetryPolicy
{
public:
    VXAdaptiveRetryPolicy(float minDelay, float maxDelay, float backoffFactor, uint32_t maxRetries,
                          bool retryOnClientErrors = false);

    void reset() override;
    // The status code is the HTTP code of an HTTP reply, else the status's type value (0, 1 or 2).
    void onFailure(const VXCore::HttpResponse* response) override;
    void onFailure(int32_t status, const VXSD& headers) override;
    bool shouldRetry(float& secondsToWait) const override;
    void onSuccess() override;

    uint32_t getRetryCount() const { return mRetryCount; }
    float getCurrentDelay() const { return mDelay; }

    // Seconds until the moment a Retry-After value names: a plain number of seconds, or an HTTP date
    // (which may lie in the past, giving a negative value). False when the text is neither.
    static bool secondsUntilRetryAfter(const std::string& retryAfter, float& seconds);
    // The same with the current time given, in seconds since the Unix epoch.
    static bool secondsUntilRetryAfter(const std::string& retryAfter, float& seconds, double nowSeconds);

protected:
    void init();
    void onFailureCommon(int32_t status, bool hasRetryAfter, float retryAfter);

private:
    float mMinDelay;
    float mMaxDelay;
    float mBackoffFactor;
    uint32_t mMaxRetries;

    float mDelay;
    uint32_t mRetryCount;
    VXTimer mRetryTimer;
    bool mShouldRetry;
    bool mRetryOnClientErrors;
};
