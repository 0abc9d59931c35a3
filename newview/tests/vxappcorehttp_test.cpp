// The application's HTTP set-up against local peers: traffic classes and their settings, certificate checks
// with certificates made at test time, and a shut-down that never hangs.
#include "net/vxappcorehttp.h"

#include "app/vxappviewer.h"
#include "app/vxsechandler_basic.h"

#include "vxhttpservicetestutil.h"
#include "vxhttptestpeer.h"

#include "vxhttplibcurl.h"
#include "vxhttppolicy.h"

#include "vxcontrol.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

using namespace VXCore;
using namespace vxhttptest;

namespace
{
void declareU32(const std::string& name, uint32_t value)
{
    if (!gSavedSettings.controlExists(name))
    {
        gSavedSettings.declareU32(name, 0, "test setting");
    }
    gSavedSettings.setU32(name, value);
}

void declareBOOL(const std::string& name, bool value)
{
    if (!gSavedSettings.controlExists(name))
    {
        gSavedSettings.declareBOOL(name, false, "test setting");
    }
    gSavedSettings.setBOOL(name, value);
}

class VXAppCoreHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gViewerDisconnected = false;
        declareBOOL("NoVerifySSLCert", false);
        VXAppCoreHttp::setInstance(&mApp);
    }
    void TearDown() override
    {
        if (mApp.getRequest())
        {
            mApp.cleanup();
        }
        VXAppCoreHttp::setInstance(nullptr);
        gSecAPIHandler = nullptr;
        VXCore::HttpOptions::setDefaultSSLVerifyPeer(false);
    }

    void start()
    {
        mApp.setCAFilePath(mCerts.caFile());
        mApp.init();
        mRequest = std::make_shared<HttpRequest>();
        mHandler = std::make_shared<RecordingHandler>();
    }

    // Waits until the option requests queued so far have been applied (the service takes operations in order).
    void barrier()
    {
        auto done = std::make_shared<RecordingHandler>();
        mRequest->setPolicyOption(POLICY_OPT_TRACE, GLOBAL_POLICY_CLASS, 0, done);
        ASSERT_TRUE(waitFor([&] { return !done->mReplies.empty(); }));
    }

    long classOption(VXAppCoreHttp::EHttpClass cls, EPolicyOption opt)
    {
        long value = -1;
        HttpService::instanceOf()->getPolicyOption(opt, mApp.getPolicyId(cls), &value);
        return value;
    }

    bool waitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            mRequest->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    Reply fetch(const std::string& url, const HttpOptions::ptr_t& options = HttpOptions::ptr_t())
    {
        const size_t before = mHandler->mReplies.size();
        mRequest->requestGet(mApp.getPolicyId(VXAppCoreHttp::HTTP_CLASS_DEFAULT), url, options, nullptr, mHandler);
        EXPECT_TRUE(waitFor([&] { return mHandler->mReplies.size() > before; }));
        return mHandler->mReplies.empty() ? Reply() : mHandler->mReplies.back();
    }

    VXAppCoreHttp mApp;
    TestCertificates mCerts;
    std::shared_ptr<HttpRequest> mRequest;
    std::shared_ptr<RecordingHandler> mHandler;
};
} // namespace

TEST_F(VXAppCoreHttpTest, ClassesTakeTheirSettingsWithinTheirLimits)
{
    declareU32("TextureFetchConcurrency", 13);
    declareU32("MeshMaxConcurrentRequests", 200);
    declareU32("AssetFetchConcurrency", 0);
    declareU32("Mesh2MaxConcurrentRequests", 1);
    vxtest::LogCapture log;
    start();
    barrier();
    for (int cls = 0; cls < VXAppCoreHttp::HTTP_CLASS_COUNT; ++cls)
    {
        EXPECT_EQ(mApp.getPolicyId(VXAppCoreHttp::EHttpClass(cls)), cls);
    }
    struct Case
    {
        VXAppCoreHttp::EHttpClass cls;
        uint32_t concurrency;
        bool pipelined;
    };
    const Case cases[] = {
        {VXAppCoreHttp::HTTP_CLASS_DEFAULT, 8, false},     {VXAppCoreHttp::HTTP_CLASS_ASSET_FETCH, 12, true},
        {VXAppCoreHttp::HTTP_CLASS_TEXTURE_FETCH, 12, true}, {VXAppCoreHttp::HTTP_CLASS_MESH_FETCH, 128, false},
        {VXAppCoreHttp::HTTP_CLASS_MESH2_FETCH, 1, true},  {VXAppCoreHttp::HTTP_CLASS_LONG_POLL, 32, false},
        {VXAppCoreHttp::HTTP_CLASS_INVENTORY, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(VXAppCoreHttp::classDefinition(c.cls).mUsageName);
        EXPECT_EQ(mApp.getConnectionLimit(c.cls), c.concurrency);
        EXPECT_EQ(mApp.isClassPipelined(c.cls), c.pipelined);
        EXPECT_EQ(classOption(c.cls, POLICY_OPT_CONNECTION_LIMIT), long(c.pipelined ? 2 * c.concurrency : c.concurrency));
        EXPECT_EQ(classOption(c.cls, POLICY_OPT_PER_HOST_LIMIT), long(c.concurrency));
        EXPECT_EQ(classOption(c.cls, POLICY_OPT_PIPELINING_DEPTH), c.pipelined ? 5 : 0);
    }
    EXPECT_TRUE(log.contains("Application settings overriding default texture fetch concurrency.  New value:  12"))
        << log.text();
    EXPECT_FALSE(log.contains("overriding default asset fetch"));

    // A run-time change refreshes the two limits of its class.
    gSavedSettings.setU32("AssetFetchConcurrency", 4);
    barrier();
    EXPECT_EQ(mApp.getConnectionLimit(VXAppCoreHttp::HTTP_CLASS_ASSET_FETCH), 4u);
    EXPECT_EQ(classOption(VXAppCoreHttp::HTTP_CLASS_ASSET_FETCH, POLICY_OPT_CONNECTION_LIMIT), 8);
    EXPECT_EQ(classOption(VXAppCoreHttp::HTTP_CLASS_ASSET_FETCH, POLICY_OPT_PER_HOST_LIMIT), 4);
}

TEST_F(VXAppCoreHttpTest, CertificatesAreCheckedAgainstTheApplicationCAFile)
{
    start();
    HttpPeer good(mCerts.cert("good"), mCerts.key("good"));
    HttpPeer other(mCerts.cert("other"), mCerts.key("other"));
    HttpPeer untrusted(mCerts.cert("untrusted"), mCerts.key("untrusted"));

    const Reply ok = fetch(good.url("/reply?body=secure", "127.0.0.1", "https"));
    EXPECT_TRUE(ok.status) << ok.status.toString() << " " << ok.status.getMessage();
    EXPECT_EQ(ok.body, "secure");

    const Reply wrongName = fetch(other.url("/reply", "127.0.0.1", "https"));
    EXPECT_EQ(wrongName.status, HttpStatus(TYPE_CURL_EASY, 51));
    EXPECT_NE(wrongName.status.getMessage().find("127.0.0.1"), std::string::npos) << wrongName.status.getMessage();
    EXPECT_NE(wrongName.status.getErrorData()["subject_name"].asString().find("other.example"), std::string::npos);

    const Reply notTrusted = fetch(untrusted.url("/reply", "127.0.0.1", "https"));
    EXPECT_EQ(notTrusted.status, HttpStatus(TYPE_CURL_EASY, 60));
    EXPECT_NE(notTrusted.status.getErrorData()["issuer_name"].asString().find("RogueCA"), std::string::npos);

    // A new server, so no kept-alive connection skips the handshake.
    HttpPeer fresh(mCerts.cert("good"), mCerts.key("good"));
    gViewerDisconnected = true;
    // The refusal reads as a time-out, which would be retried: one attempt is enough here.
    auto once = std::make_shared<HttpOptions>();
    once->setRetries(0);
    const Reply afterDisconnect = fetch(fresh.url("/reply", "127.0.0.1", "https"), once);
    EXPECT_EQ(afterDisconnect.status, HttpStatus(TYPE_CURL_EASY, 28));
    gViewerDisconnected = false;

    // Turning verification off lets an untrusted server through (new requests take the default).
    gSavedSettings.setBOOL("NoVerifySSLCert", true);
    const Reply unchecked = fetch(untrusted.url("/reply?body=unchecked", "127.0.0.1", "https"));
    EXPECT_TRUE(unchecked.status) << unchecked.status.toString();
    EXPECT_EQ(unchecked.body, "unchecked");
    gSavedSettings.setBOOL("NoVerifySSLCert", false);
}

TEST_F(VXAppCoreHttpTest, ValidationOfAChainWithoutTheService)
{
    // The store alone, on chains read from the certificate files.
    vxtest::TempDir dir;
    auto chainOf = [&](const std::string& pemFile)
    {
        const std::string derFile = dir.file("cert.der");
        vxtest::runCommand("openssl x509 -in " + pemFile + " -outform DER -out " + derFile);
        return VXPointer<VXCertificateChain>(new VXCertificateChain({vxtest::readFile(derFile)}));
    };
    VXBasicCertificateStore store(mCerts.caFile());
    VXSD params;
    params["hostname"] = "127.0.0.1";
    EXPECT_NO_THROW(store.validate(VAL_HOSTNAME | VAL_TIME, chainOf(mCerts.cert("good")), params));
    EXPECT_THROW(store.validate(VAL_HOSTNAME, chainOf(mCerts.cert("untrusted")), params),
                 VXCertValidationTrustException);
    try
    {
        store.validate(VAL_HOSTNAME, chainOf(mCerts.cert("other")), params);
        ADD_FAILURE() << "a certificate for another name passed";
    }
    catch (const VXCertValidationTrustException&)
    {
        ADD_FAILURE() << "a name mismatch is not a trust failure";
    }
    catch (const VXCertException& error)
    {
        EXPECT_NE(std::string(error.what()).find("127.0.0.1"), std::string::npos);
    }
    EXPECT_THROW(store.validate(0, VXPointer<VXCertificateChain>(), params), VXCertException);
}

TEST_F(VXAppCoreHttpTest, CleanupFinishesWithRequestsInFlightAndWithoutAnEarlierStop)
{
    start();
    HttpPeer peer;
    for (int i = 0; i < 5; ++i)
    {
        mRequest->requestGet(mApp.getPolicyId(VXAppCoreHttp::HTTP_CLASS_LONG_POLL), peer.url("/hang"), nullptr,
                             nullptr, mHandler);
    }
    ASSERT_TRUE(waitFor([&] { return peer.requests().size() == 5; }));
    // Replies to the in-flight requests go to the other request object; only the stop's reply matters here.
    mApp.cleanup();
    EXPECT_TRUE(mApp.isStopCompleted());
    EXPECT_EQ(mApp.getRequest(), nullptr);
    EXPECT_EQ(HttpService::instanceOf(), nullptr);
    mRequest->update(0);
    ASSERT_EQ(mHandler->mReplies.size(), 5u);
    for (const Reply& reply : mHandler->mReplies)
    {
        EXPECT_EQ(reply.status, coreStatus(CORE_OP_CANCELED));
    }
    mRequest.reset();
}
