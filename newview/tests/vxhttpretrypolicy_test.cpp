// The adaptive retry policy: its growing delays, giving up, Retry-After in seconds and as HTTP dates.
#include "net/vxhttpretrypolicy.h"

#include "vxhttpheaders.h"
#include "vxhttpresponse.h"

#include "vxlogcapture.h"
#include "vxtimer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace
{
// Delays are read right after a failure, so the time left is the delay minus a small part of a second.
void expectWait(const VXAdaptiveRetryPolicy& policy, float delay)
{
    float wait = -1.f;
    EXPECT_TRUE(policy.shouldRetry(wait));
    EXPECT_LE(wait, delay + 0.01f);
    EXPECT_GT(wait, delay - 5.f);
}

void expectGivenUp(const VXAdaptiveRetryPolicy& policy)
{
    float wait = 0.f;
    EXPECT_FALSE(policy.shouldRetry(wait));
    EXPECT_EQ(std::numeric_limits<float>::max(), wait);
}

std::string httpDate(time_t when)
{
    char text[64];
    std::tm tm{};
    gmtime_r(&when, &tm);
    strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}
} // namespace

TEST(VXAdaptiveRetryPolicyTest, FreshPolicyDoesNotRetry)
{
    VXAdaptiveRetryPolicy policy(10.f, 3600.f, 2.f, 10);
    expectGivenUp(policy);
}

TEST(VXAdaptiveRetryPolicyTest, DelaysGrowToTheMaximumAndTheEleventhFailureGivesUp)
{
    vxtest::LogCapture log;
    VXAdaptiveRetryPolicy policy(10.f, 3600.f, 2.f, 10);
    const float expected[] = {10.f, 20.f, 40.f, 80.f, 160.f, 320.f, 640.f, 1280.f, 2560.f, 3600.f};
    for (float delay : expected)
    {
        policy.onFailure(503, VXSD());
        EXPECT_FLOAT_EQ(delay, policy.getCurrentDelay());
        expectWait(policy, delay);
    }
    policy.onFailure(503, VXSD());
    expectGivenUp(policy);
    EXPECT_TRUE(log.contains("Too many retries 10, will not retry"));

    policy.onFailure(503, VXSD());
    EXPECT_TRUE(log.contains("keep on failing"));
    EXPECT_EQ(11u, policy.getRetryCount());
    expectGivenUp(policy);

    policy.onSuccess();
    expectGivenUp(policy); // fresh again: no failure yet
    policy.onFailure(500, VXSD());
    expectWait(policy, 10.f);
}

TEST(VXAdaptiveRetryPolicyTest, StatusCodesDecideWhetherToRetry)
{
    struct Case
    {
        int32_t status;
        bool retryClientErrors;
        bool retries;
    };
    const Case cases[] = {
        {503, false, true},  {500, false, true}, {599, false, true}, {499, false, true}, {404, false, false},
        {600, false, false}, {0, false, false},  {1, false, false},  {2, false, false},  {404, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        vxtest::LogCapture log;
        VXAdaptiveRetryPolicy policy(1.f, 8.f, 2.f, 3, c.retryClientErrors);
        policy.onFailure(c.status, VXSD());
        if (c.retries)
        {
            expectWait(policy, 1.f);
        }
        else
        {
            expectGivenUp(policy);
            EXPECT_TRUE(log.contains("Non-server error " + std::to_string(c.status) + ", will not retry"));
        }
    }
}

TEST(VXAdaptiveRetryPolicyTest, NoRetriesAllowedGivesUpAtOnce)
{
    VXAdaptiveRetryPolicy policy(1.f, 8.f, 2.f, 0);
    policy.onFailure(503, VXSD());
    expectGivenUp(policy);
}

TEST(VXAdaptiveRetryPolicyTest, RetryAfterSetsTheWait)
{
    const time_t now = std::time(nullptr);
    struct Case
    {
        std::string value;
        float wait;
    };
    const Case cases[] = {
        {"120", 120.f},
        {"1.5", 1.5f},
        {"", 0.f},                     // reads as 0 seconds
        {httpDate(now + 30), 30.f},    // about 30 seconds ahead
        {httpDate(now - 3600), 0.f},   // in the past: the timer has already run out
        {"not a date", 10.f},          // no Retry-After: the back-off delay
        {std::string(300, '9'), 10.f}, // too long to be a real value
        {"inf", 10.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        VXAdaptiveRetryPolicy policy(10.f, 3600.f, 2.f, 10);
        VXSD headers;
        headers["retry-after"] = c.value;
        policy.onFailure(503, headers);
        float wait = -1.f;
        EXPECT_TRUE(policy.shouldRetry(wait));
        // The process clock is anchored to the wall clock to the second, so a date is read a second either way.
        EXPECT_LE(wait, c.wait + 1.01f);
        EXPECT_GE(wait, c.wait > 0.f ? c.wait - 3.f : 0.f);
    }
}

TEST(VXAdaptiveRetryPolicyTest, RetryAfterDatesAreMeasuredFromTheGivenTime)
{
    float seconds = 0.f;
    // 784111777 is Sun, 06 Nov 1994 08:49:37 GMT.
    ASSERT_TRUE(VXAdaptiveRetryPolicy::secondsUntilRetryAfter("Sun, 06 Nov 1994 08:49:37 GMT", seconds, 784111700.0));
    EXPECT_FLOAT_EQ(77.f, seconds);
    ASSERT_TRUE(VXAdaptiveRetryPolicy::secondsUntilRetryAfter("Sun, 06 Nov 1994 08:49:37 GMT", seconds, 784111800.0));
    EXPECT_FLOAT_EQ(-23.f, seconds);
    EXPECT_FALSE(VXAdaptiveRetryPolicy::secondsUntilRetryAfter("soon", seconds, 0.0));
}

TEST(VXAdaptiveRetryPolicyTest, ResponseGivesItsStatusTypeAndRetryAfterHeader)
{
    VXCore::HttpResponse* response = new VXCore::HttpResponse();
    response->setStatus(VXCore::HttpStatus(503));
    VXCore::HttpHeaders::ptr_t headers = std::make_shared<VXCore::HttpHeaders>();
    headers->append("retry-after", "60");
    response->setHeaders(headers);

    VXAdaptiveRetryPolicy policy(10.f, 3600.f, 2.f, 10);
    policy.onFailure(response);
    expectWait(policy, 60.f);

    // A transport failure carries no HTTP code: a non-server error.
    response->setStatus(VXCore::HttpStatus(VXCore::HttpStatus::EXT_CURL_EASY, 7));
    VXAdaptiveRetryPolicy other(10.f, 3600.f, 2.f, 10);
    other.onFailure(response);
    expectGivenUp(other);
    response->release();
}
