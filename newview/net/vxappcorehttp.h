// The application's side of the HTTP layer: start and stop of the service, the eleven traffic classes and
// their settings, and the certificate check.
#pragma once

#include "vxhttphandler.h"
#include "vxhttprequest.h"

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <memory>
#include <string>

class VXAppCoreHttp : public VXCore::HttpHandler
{
public:
    static constexpr long HTTP_PIPELINING_DEPTH = 5;

    enum EHttpClass
    {
        HTTP_CLASS_DEFAULT = 0,
        HTTP_CLASS_ASSET_FETCH,
        HTTP_CLASS_TEXTURE_FETCH,
        HTTP_CLASS_MESH_FETCH,
        HTTP_CLASS_MESH2_FETCH,
        HTTP_CLASS_LARGE_MESH_FETCH,
        HTTP_CLASS_ASSET_UPLOAD,
        HTTP_CLASS_LONG_POLL,
        HTTP_CLASS_INVENTORY,
        HTTP_CLASS_MATERIALS,
        HTTP_CLASS_AGENT,
        HTTP_CLASS_COUNT
    };

    struct HttpClassDefinition
    {
        uint32_t mDefaultConnections;
        uint32_t mMinConnections;
        uint32_t mMaxConnections;
        uint32_t mThrottleRate;
        bool mAllowPipelining;
        std::string mSettingName;
        const char* mUsageName;
    };

    VXAppCoreHttp();
    ~VXAppCoreHttp() override;
    VXAppCoreHttp(const VXAppCoreHttp&) = delete;
    VXAppCoreHttp& operator=(const VXAppCoreHttp&) = delete;

    // The application object's instance, which the setting-change slots refresh.
    static VXAppCoreHttp* instance();
    static void setInstance(VXAppCoreHttp* instance);

    // The CA file to use in place of the directory service's (set before init).
    void setCAFilePath(const std::string& path) { mCAFilePath = path; }

    void init();
    void refreshSettings(bool initial);
    void requestStop();
    void cleanup();

    void onCompleted(VXCore::HttpHandle handle, VXCore::HttpResponse* response) override;

    static VXCore::HttpStatus sslVerify(const std::string& url, const VXCore::HttpHandler::ptr_t& handler,
                                        void* appdata);

    VXCore::HttpRequest::policy_t getPolicyId(EHttpClass cls) const { return mClassStates[cls].mPolicyId; }
    bool isClassPipelined(EHttpClass cls) const { return mClassStates[cls].mIsPipelined; }
    uint32_t getConnectionLimit(EHttpClass cls) const { return mClassStates[cls].mConnectionLimit; }
    bool isStopCompleted() const { return mStopCompleted; }
    VXCore::HttpRequest* getRequest() const { return mRequest.get(); }

    static const HttpClassDefinition& classDefinition(EHttpClass cls);

private:
    struct HttpClassState
    {
        uint32_t mPolicyId = 0;
        uint32_t mConnectionLimit = 0;
        bool mIsPipelined = false;
        boost::signals2::connection mSettingConnection;
    };

    std::unique_ptr<VXCore::HttpRequest> mRequest;
    VXCore::HttpHandle mStopRequestHandle = VXCore::HTTP_HANDLE_INVALID;
    double mStopRequestTime = 0.0;
    bool mStopCompleted = false;
    HttpClassState mClassStates[HTTP_CLASS_COUNT];
    bool mPipeliningEnabled = true;
    boost::signals2::connection mSslVerifySettingConnection;
    std::string mCAFilePath;
};

void onHttpClassSettingChanged();
void onNoVerifySSLCertChanged();
