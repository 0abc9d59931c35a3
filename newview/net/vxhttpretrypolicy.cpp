// Adaptive retry pacing for callers that repeat failed fetches on their own schedule.
#include "net/vxhttpretrypolicy.h"

#include "vxerror.h"
#include "vxhttpheaders.h"
#include "vxhttpresponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{
// Longer values are no Retry-After a server sends; they are not handed to the parsers.
constexpr size_t MAX_RETRY_AFTER_LENGTH = 256;
} // namespace

VXAdaptiveRetryPolicy::VXAdaptiveRetryPolicy(float minDelay, float maxDelay, float backoffFactor, uint32_t maxRetries,
                                             bool retryOnClientErrors)
    : mMinDelay(minDelay), mMaxDelay(maxDelay), mBackoffFactor(backoffFactor), mMaxRetries(maxRetries),
      mDelay(minDelay), mRetryCount(0), mShouldRetry(true), mRetryOnClientErrors(retryOnClientErrors)
{
    init();
}

void VXAdaptiveRetryPolicy::init()
{
    mDelay = mMinDelay;
    mRetryCount = 0;
    mShouldRetry = true;
}

void VXAdaptiveRetryPolicy::reset()
{
    init();
}

void VXAdaptiveRetryPolicy::onSuccess()
{
    init();
}

void VXAdaptiveRetryPolicy::onFailure(const VXCore::HttpResponse* response)
{
    if (!response)
    {
        onFailureCommon(0, false, 0.f);
        return;
    }
    const int32_t status = static_cast<int32_t>(response->getStatus().getType());
    float retryAfter = 0.f;
    bool hasRetryAfter = false;
    if (const VXCore::HttpHeaders::ptr_t headers = response->getHeaders())
    {
        if (const std::string* value = headers->find("retry-after"))
        {
            hasRetryAfter = secondsUntilRetryAfter(*value, retryAfter);
        }
    }
    onFailureCommon(status, hasRetryAfter, retryAfter);
}

void VXAdaptiveRetryPolicy::onFailure(int32_t status, const VXSD& headers)
{
    float retryAfter = 0.f;
    bool hasRetryAfter = false;
    if (headers.type() == VXSD::TypeMap && headers.has("retry-after"))
    {
        hasRetryAfter = secondsUntilRetryAfter(headers["retry-after"].asString(), retryAfter);
    }
    onFailureCommon(status, hasRetryAfter, retryAfter);
}

bool VXAdaptiveRetryPolicy::shouldRetry(float& secondsToWait) const
{
    if (mRetryCount == 0 || !mShouldRetry)
    {
        secondsToWait = std::numeric_limits<float>::max();
        return mRetryCount == 0 ? false : mShouldRetry;
    }
    secondsToWait = mRetryTimer.getRemainingSeconds();
    return mShouldRetry;
}

void VXAdaptiveRetryPolicy::onFailureCommon(int32_t status, bool hasRetryAfter, float retryAfter)
{
    if (!mShouldRetry)
    {
        VX_INFOS() << "keep on failing" << VX_ENDL;
        return;
    }
    if (mRetryCount > 0)
    {
        mDelay = std::clamp(mDelay * mBackoffFactor, mMinDelay, mMaxDelay);
    }
    if (mRetryCount >= mMaxRetries)
    {
        VX_INFOS() << "Too many retries " << mRetryCount << ", will not retry" << VX_ENDL;
        mShouldRetry = false;
    }
    if (!mRetryOnClientErrors && status != 499 && (status < 500 || status > 599))
    {
        VX_INFOS() << "Non-server error " << status << ", will not retry" << VX_ENDL;
        mShouldRetry = false;
    }
    if (mShouldRetry)
    {
        const float wait = hasRetryAfter ? retryAfter : mDelay;
        VX_INFOS() << "Retry count " << mRetryCount << " should retry after " << wait << VX_ENDL;
        mRetryTimer.reset();
        mRetryTimer.setExpirySeconds(wait);
    }
    ++mRetryCount;
}

bool VXAdaptiveRetryPolicy::secondsUntilRetryAfter(const std::string& retryAfter, float& seconds)
{
    return secondsUntilRetryAfter(retryAfter, seconds, total_time_seconds());
}

bool VXAdaptiveRetryPolicy::secondsUntilRetryAfter(const std::string& retryAfter, float& seconds, double nowSeconds)
{
    if (retryAfter.size() > MAX_RETRY_AFTER_LENGTH)
    {
        VX_WARNS() << "Ignoring a Retry-After value of " << retryAfter.size() << " bytes" << VX_ENDL;
        return false;
    }
    const char* text = retryAfter.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text + retryAfter.size())
    {
        // Infinities, NaN and overflows would leave the timer without a sensible expiry.
        if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max())
        {
            return false;
        }
        seconds = static_cast<float>(value);
        return true;
    }
    const time_t date = curl_getdate(text, nullptr);
    if (date == -1)
    {
        return false;
    }
    seconds = static_cast<float>(static_cast<double>(date) - nowSeconds);
    return true;
}
