// Policy options through the service's checked calls: clamping, scopes, classes and the class limit.
#include "vxhttplibcurl.h"
#include "vxhttppolicy.h"
#include "vxhttprequest.h"
#include "vxhttpservice.h"
#include "vxhttpstats.h"

#include <gtest/gtest.h>

using namespace VXCore;

namespace
{
class HttpPolicyOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HttpRequest::createService();
        mClass = HttpRequest::createPolicyClass();
    }
    void TearDown() override { HttpRequest::destroyService(); }

    long setClass(EPolicyOption opt, long value)
    {
        long effective = -1;
        EXPECT_TRUE(HttpRequest::setStaticPolicyOption(opt, mClass, value, &effective));
        return effective;
    }

    int32_t mClass = 0;
};
} // namespace

TEST_F(HttpPolicyOptionsTest, ValuesAreClampedNeverRefused)
{
    EXPECT_EQ(setClass(POLICY_OPT_CONNECTION_LIMIT, 1000), 256);
    EXPECT_EQ(setClass(POLICY_OPT_CONNECTION_LIMIT, 8), 8);
    EXPECT_EQ(setClass(POLICY_OPT_PER_HOST_LIMIT, 20), 8);
    EXPECT_EQ(setClass(POLICY_OPT_PER_HOST_LIMIT, 0), 1);
    EXPECT_EQ(setClass(POLICY_OPT_PIPELINING_DEPTH, 25), 20);
    EXPECT_EQ(setClass(POLICY_OPT_THROTTLE_RATE, 2000000), 1000000);
    long effective = -1;
    EXPECT_TRUE(HttpRequest::setStaticPolicyOption(POLICY_OPT_TRACE, GLOBAL_POLICY_CLASS, 7L, &effective));
    EXPECT_EQ(effective, 3);
    EXPECT_TRUE(HttpRequest::setStaticPolicyOption(POLICY_OPT_USE_PROXY_SERVICE, GLOBAL_POLICY_CLASS, 5L, &effective));
    EXPECT_EQ(effective, 1);
    EXPECT_TRUE(HttpRequest::setStaticPolicyOption(POLICY_OPT_CONNECTION_LIMIT, GLOBAL_POLICY_CLASS, 0L, &effective));
    EXPECT_EQ(effective, 1);
    std::string path;
    EXPECT_TRUE(HttpRequest::setStaticPolicyOption(POLICY_OPT_CA_FILE, GLOBAL_POLICY_CLASS, std::string("/ca"), &path));
    EXPECT_EQ(path, "/ca");
}

TEST_F(HttpPolicyOptionsTest, ScopeAndKindChecks)
{
    HttpService* service = HttpService::instanceOf();
    long value = 0;
    std::string text;
    const HttpStatus invalid = coreStatus(CORE_INVALID_ARG);
    EXPECT_EQ(service->getPolicyOption(POLICY_OPT_THROTTLE_RATE, GLOBAL_POLICY_CLASS, &value), invalid);
    EXPECT_EQ(service->getPolicyOption(POLICY_OPT_CONNECTION_LIMIT, mClass + 1, &value), invalid);
    EXPECT_EQ(service->getPolicyOption(POLICY_OPT_CONNECTION_LIMIT, -1, &value), invalid);
    EXPECT_EQ(service->setPolicyOption(POLICY_OPT_CA_FILE, 0, std::string("x"), &text), invalid);
    EXPECT_EQ(service->setPolicyOption(POLICY_OPT_CA_FILE, GLOBAL_POLICY_CLASS, 1L, &value), invalid);
    EXPECT_EQ(service->setPolicyOption(POLICY_OPT_TRACE, 0, 1L, &value), invalid);
    EXPECT_EQ(service->setPolicyOption(EPolicyOption(10), GLOBAL_POLICY_CLASS, 1L, &value), invalid);
    EXPECT_EQ(service->setPolicyOption(POLICY_OPT_SSL_VERIFY_CALLBACK, GLOBAL_POLICY_CLASS, std::string("x"), &text),
              invalid);
    EXPECT_TRUE(service->setPolicyOption(POLICY_OPT_SSL_VERIFY_CALLBACK, GLOBAL_POLICY_CLASS,
                                         policyCallback_t([](const std::string&, const HttpHandler::ptr_t&, void*)
                                                          { return HttpStatus(); }),
                                         nullptr));
    EXPECT_TRUE(service->getPolicyOption(POLICY_OPT_CONNECTION_LIMIT, mClass, &value));
    EXPECT_EQ(value, 8);
}

TEST_F(HttpPolicyOptionsTest, ClassLimitIsThirtyTwo)
{
    for (int i = 2; i < HTTP_POLICY_CLASS_LIMIT; ++i)
    {
        EXPECT_EQ(HttpRequest::createPolicyClass(), i);
    }
    EXPECT_EQ(HttpRequest::createPolicyClass(), -1);
    EXPECT_EQ(HttpService::instanceOf()->getLastPolicy(), 31);
    EXPECT_EQ(HttpService::instanceOf()->getPolicy().countPending(40), 0);
    EXPECT_FALSE(HttpService::instanceOf()->getPolicy().setClassStalled(40, true));
}

TEST(HttpStatsTest, SummaryText)
{
    HTTPStats stats;
    stats.recordDataUp(3000);
    stats.recordDataDown(1048576);
    stats.recordResultCode(200);
    stats.recordResultCode(200);
    stats.recordResultCode(2);
    stats.recordRequest();
    const std::string text = stats.statsText();
    EXPECT_NE(text.find("Data Sent: 2.93K   (3000)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Data Recv: 1024K   (1.04858e+06)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Total requests: 1(request objects created)\n\nResult Codes:\n--- -----\n2 1\n200 2\n"),
              std::string::npos)
        << text;
}
