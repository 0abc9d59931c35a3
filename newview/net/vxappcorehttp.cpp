// Start-up and shut-down of the HTTP layer, the traffic classes and their settings, and the certificate check.
#include "net/vxappcorehttp.h"

#include "app/vxappviewer.h"
#include "app/vxsechandler_basic.h"

#include "vxhttpcommon.h"
#include "vxhttpcorohandler.h"
#include "vxhttpoptions.h"
#include "vxhttpstats.h"

#include "vxcontrol.h"
#include "vxdir.h"
#include "vxerror.h"
#include "vxexception.h"
#include "vxfile.h"
#include "vxtimer.h"
#include "vxuri.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace
{
const VXAppCoreHttp::HttpClassDefinition sHttpClassDefinitions[VXAppCoreHttp::HTTP_CLASS_COUNT] = {
    {8, 8, 8, 0, false, "", "other"},
    {12, 1, 16, 0, true, "AssetFetchConcurrency", "asset fetch"},
    {8, 1, 12, 0, true, "TextureFetchConcurrency", "texture fetch"},
    {32, 1, 128, 0, false, "MeshMaxConcurrentRequests", "mesh fetch"},
    {8, 1, 32, 0, true, "Mesh2MaxConcurrentRequests", "mesh2 fetch"},
    {2, 1, 8, 0, false, "", "large mesh fetch"},
    {2, 1, 8, 0, false, "", "asset upload"},
    {32, 32, 32, 0, false, "", "long poll"},
    {4, 1, 4, 0, false, "", "inventory"},
    {2, 1, 8, 0, false, "RenderMaterials", "material manager requests"},
    {2, 1, 32, 0, false, "Agent", "Agent requests"},
};

constexpr double STOP_WAIT_SECONDS = 10.0;
constexpr long STOP_DELIVERY_BUDGET_USECS = 200000;
constexpr uint32_t STOP_PAUSE_MS = 50;

VXAppCoreHttp* sInstance = nullptr;
} // namespace

VXAppCoreHttp::VXAppCoreHttp() = default;

VXAppCoreHttp::~VXAppCoreHttp()
{
    mRequest.reset();
}

VXAppCoreHttp* VXAppCoreHttp::instance()
{
    return sInstance;
}

void VXAppCoreHttp::setInstance(VXAppCoreHttp* instance)
{
    sInstance = instance;
}

const VXAppCoreHttp::HttpClassDefinition& VXAppCoreHttp::classDefinition(EHttpClass cls)
{
    return sHttpClassDefinitions[cls];
}

void VXAppCoreHttp::init()
{
    VXCoreHttpUtil::setSettingAccessors([](const std::string& name) { return gSavedSettings.getBOOL(name); },
                                        [](const std::string& name, bool value, const std::string& comment)
                                        {
                                            if (!gSavedSettings.controlExists(name))
                                            {
                                                gSavedSettings.declareBOOL(name, value, comment,
                                                                           VXControlVariable::PERSIST_NONDEFAULT);
                                            }
                                        });
    VXCore::VXHttp::initialize();

    VXCore::HttpStatus status = VXCore::HttpRequest::createService();
    if (!status)
    {
        VX_ERRS("Init") << "Failed to initialize HTTP services.  Reason:  " << status.toString() << VX_ENDL;
    }

    const std::string caFile = !mCAFilePath.empty() ? mCAFilePath : (gDirService ? gDirService->getCAFile() : "");
    VXFile::llstat info;
    if (!caFile.empty() && VXFile::stat(caFile, &info, nullptr, ENOENT) == 0 && S_ISREG(info.st_mode))
    {
        VX_DEBUGS("Init") << "Setting CA File to " << caFile << VX_ENDL;
        status = VXCore::HttpRequest::setStaticPolicyOption(VXCore::POLICY_OPT_CA_FILE, VXCore::GLOBAL_POLICY_CLASS,
                                                            caFile, nullptr);
    }
    else
    {
        VXError::showMissingFilesWarning();
        VX_ERRS("Init") << "Missing CA File; should be at " << caFile << VX_ENDL;
    }
    if (!status)
    {
        VX_ERRS("Init") << "Failed to set CA File for HTTP services.  Reason:  " << status.toString() << VX_ENDL;
    }
    // The certificate check validates against the same file unless the application set up its own store.
    if (!gSecAPIHandler)
    {
        gSecAPIHandler = new VXSecAPIHandler();
    }
    if (!gSecAPIHandler->findCertificateStore(std::string()))
    {
        gSecAPIHandler->addCertificateStore(std::string(), new VXBasicCertificateStore(caFile));
    }

    status = VXCore::HttpRequest::setStaticPolicyOption(VXCore::POLICY_OPT_USE_PROXY_SERVICE,
                                                        VXCore::GLOBAL_POLICY_CLASS, 1L, nullptr);
    if (!status)
    {
        VX_WARNS("Init") << "Failed to set HTTP proxy for HTTP services.  Reason:  " << status.toString() << VX_ENDL;
    }

    status = VXCore::HttpRequest::setStaticPolicyOption(VXCore::POLICY_OPT_SSL_VERIFY_CALLBACK,
                                                        VXCore::GLOBAL_POLICY_CLASS,
                                                        VXCore::policyCallback_t(&VXAppCoreHttp::sslVerify), nullptr);
    if (!status)
    {
        VX_WARNS("Init") << "Failed to set SSL Verification.  Reason:  " << status.toString() << VX_ENDL;
    }

    const std::string noVerify("NoVerifySSLCert");
    if (gSavedSettings.controlExists(noVerify))
    {
        VXControlVariablePtr control = gSavedSettings.getControl(noVerify);
        if (!control)
        {
            VX_WARNS("Init") << "Unable to set signal on global setting '" << noVerify << "'" << VX_ENDL;
        }
        else
        {
            mSslVerifySettingConnection = control->getCommitSignal()->connect(
                [](VXControlVariable*, const VXSD&, const VXSD&) { onNoVerifySSLCertChanged(); });
            VXCore::HttpOptions::setDefaultSSLVerifyPeer(!control->getValue().asBoolean());
        }
    }

    if (gSavedSettings.controlExists("QAModeHttpTrace"))
    {
        VXCore::HttpRequest::setStaticPolicyOption(VXCore::POLICY_OPT_TRACE, VXCore::GLOBAL_POLICY_CLASS,
                                                   long(gSavedSettings.getU32("QAModeHttpTrace")), nullptr);
    }

    mClassStates[HTTP_CLASS_DEFAULT].mPolicyId = 0;
    for (int cls = HTTP_CLASS_DEFAULT + 1; cls < HTTP_CLASS_COUNT; ++cls)
    {
        const VXCore::HttpRequest::policy_t id = VXCore::HttpRequest::createPolicyClass();
        if (id <= 0)
        {
            VX_WARNS("Init") << "Failed to create HTTP policy class for " << sHttpClassDefinitions[cls].mUsageName
                             << ".  Using default policy." << VX_ENDL;
            mClassStates[cls].mPolicyId = mClassStates[HTTP_CLASS_DEFAULT].mPolicyId;
        }
        else
        {
            mClassStates[cls].mPolicyId = uint32_t(id);
        }
    }

    mRequest = std::make_unique<VXCore::HttpRequest>();

    // Read before the first refresh, the only place that consults it, so the preference takes effect.
    if (gSavedSettings.controlExists("HttpPipelining"))
    {
        mPipeliningEnabled = gSavedSettings.getBOOL("HttpPipelining");
        VX_INFOS("Init") << "HTTP Pipelining " << (mPipeliningEnabled ? "enabled" : "disabled") << "!" << VX_ENDL;
    }

    refreshSettings(true);

    status = VXCore::HttpRequest::startThread();
    if (!status)
    {
        VX_ERRS("Init") << "Failed to start HTTP servicing thread.  Reason:  " << status.toString() << VX_ENDL;
    }

    for (int cls = 0; cls < HTTP_CLASS_COUNT; ++cls)
    {
        const std::string& name = sHttpClassDefinitions[cls].mSettingName;
        if (name.empty() || !gSavedSettings.controlExists(name))
        {
            continue;
        }
        VXControlVariablePtr control = gSavedSettings.getControl(name);
        if (!control)
        {
            VX_WARNS("Init") << "Unable to set signal on global setting '" << name << "'" << VX_ENDL;
            continue;
        }
        mClassStates[cls].mSettingConnection = control->getCommitSignal()->connect(
            [](VXControlVariable*, const VXSD&, const VXSD&) { onHttpClassSettingChanged(); });
    }
}

void VXAppCoreHttp::refreshSettings(bool initial)
{
    for (int cls = 0; cls < HTTP_CLASS_COUNT; ++cls)
    {
        const HttpClassDefinition& row = sHttpClassDefinitions[cls];
        HttpClassState& state = mClassStates[cls];
        const VXCore::HttpRequest::policy_t policy = VXCore::HttpRequest::policy_t(state.mPolicyId);
        if (initial)
        {
            if (row.mThrottleRate)
            {
                VXCore::HttpStatus status = VXCore::HttpRequest::setStaticPolicyOption(
                    VXCore::POLICY_OPT_THROTTLE_RATE, policy, long(row.mThrottleRate), nullptr);
                if (!status)
                {
                    VX_WARNS("Init") << "Unable to set " << row.mUsageName
                                     << " throttle rate.  Reason:  " << status.toString() << VX_ENDL;
                }
            }
            const bool wanted = mPipeliningEnabled && row.mAllowPipelining;
            if (wanted != state.mIsPipelined)
            {
                const long depth = wanted ? HTTP_PIPELINING_DEPTH : 0;
                const VXCore::HttpHandle handle =
                    mRequest->setPolicyOption(VXCore::POLICY_OPT_PIPELINING_DEPTH, policy, depth, nullptr);
                if (handle == VXCore::HTTP_HANDLE_INVALID)
                {
                    VX_WARNS("Init") << "Unable to set " << row.mUsageName
                                     << " pipelining.  Reason:  " << mRequest->getStatus().toString() << VX_ENDL;
                }
                else
                {
                    VX_DEBUGS("Init") << "Changed " << row.mUsageName << " pipelining.  New value:  " << depth
                                      << VX_ENDL;
                    state.mIsPipelined = wanted;
                }
            }
        }

        uint32_t setting = row.mDefaultConnections;
        if (!row.mSettingName.empty() && gSavedSettings.controlExists(row.mSettingName))
        {
            const uint32_t value = gSavedSettings.getU32(row.mSettingName);
            if (value)
            {
                setting = std::clamp(value, row.mMinConnections, row.mMaxConnections);
            }
        }

        if (initial || setting != state.mConnectionLimit)
        {
            const long total = state.mIsPipelined ? 2 * long(setting) : long(setting);
            VXCore::HttpHandle handle =
                mRequest->setPolicyOption(VXCore::POLICY_OPT_CONNECTION_LIMIT, policy, total, nullptr);
            if (handle == VXCore::HTTP_HANDLE_INVALID)
            {
                VX_WARNS("Init") << "Unable to set " << row.mUsageName
                                 << " concurrency.  Reason:  " << mRequest->getStatus().toString() << VX_ENDL;
                continue;
            }
            handle = mRequest->setPolicyOption(VXCore::POLICY_OPT_PER_HOST_LIMIT, policy, long(setting), nullptr);
            if (handle == VXCore::HTTP_HANDLE_INVALID)
            {
                VX_WARNS("Init") << "Unable to set " << row.mUsageName << " per-host concurrency.  Reason:  "
                                 << mRequest->getStatus().toString() << VX_ENDL;
                continue;
            }
            VX_DEBUGS("Init") << "Changed " << row.mUsageName << " concurrency.  New value:  " << setting << VX_ENDL;
            state.mConnectionLimit = setting;
            if (initial && setting != row.mDefaultConnections)
            {
                VX_INFOS("Init") << "Application settings overriding default " << row.mUsageName
                                 << " concurrency.  New value:  " << setting << VX_ENDL;
            }
        }
    }
}

VXCore::HttpStatus VXAppCoreHttp::sslVerify(const std::string& url, const VXCore::HttpHandler::ptr_t&, void* appdata)
{
    if (gViewerDisconnected.load())
    {
        return VXCore::HttpStatus(VXCore::TYPE_CURL_EASY, 28);
    }
    try
    {
        VXPointer<VXSecAPIHandler> handler = gSecAPIHandler;
        VXPointer<VXCertificateStore> store = handler ? handler->findCertificateStore(std::string()) : nullptr;
        if (!store)
        {
            throw std::runtime_error("No certificate store to verify against");
        }
        VXPointer<VXCertificateChain> chain = handler->chainFromTLSContext(appdata);
        VXSD params = VXSD::emptyMap();
        params["hostname"] = VXURI(url).host();
        store->validate(VAL_STRICT | VAL_TIME | VAL_HOSTNAME | VAL_TRUSTED | VAL_CHAIN | VAL_PURPOSE, chain, params);
        return VXCore::HttpStatus();
    }
    catch (const VXCertValidationTrustException& cert_exception)
    {
        VXCore::HttpStatus status(VXCore::TYPE_CURL_EASY, 60);
        status.setMessage(cert_exception.what());
        status.setErrorData(cert_exception.getCertData());
        return status;
    }
    catch (const VXCertException& cert_exception)
    {
        VXCore::HttpStatus status(VXCore::TYPE_CURL_EASY, 51);
        status.setMessage(cert_exception.what());
        status.setErrorData(cert_exception.getCertData());
        return status;
    }
    catch (...)
    {
        VX_LOG_UNHANDLED_EXCEPTION("('" + url + "')");
        return VXCore::HttpStatus(VXCore::TYPE_CURL_EASY, 35);
    }
}

void VXAppCoreHttp::requestStop()
{
    vx_assert(mRequest);
    // This object outlives the stop: the handler pointer must not delete it.
    VXCore::HttpHandler::ptr_t self(this, [](VXCore::HttpHandler*) {});
    mStopRequestHandle = mRequest->requestStopThread(self);
    if (mStopRequestHandle != VXCore::HTTP_HANDLE_INVALID)
    {
        mStopRequestTime = total_time_seconds();
    }
}

void VXAppCoreHttp::cleanup()
{
    if (VXCore::HTTPStats* stats = VXCore::HTTPStats::instance())
    {
        stats->dumpStats();
    }
    if (mStopRequestHandle == VXCore::HTTP_HANDLE_INVALID && mRequest)
    {
        requestStop();
    }
    if (mStopRequestHandle == VXCore::HTTP_HANDLE_INVALID)
    {
        VX_WARNS("Cleanup") << "Attempting to cleanup HTTP services without thread shutdown" << VX_ENDL;
    }
    else
    {
        while (!mStopCompleted && total_time_seconds() < mStopRequestTime + STOP_WAIT_SECONDS)
        {
            mRequest->update(STOP_DELIVERY_BUDGET_USECS);
            if (mStopCompleted)
            {
                break;
            }
            sleep_milliseconds(STOP_PAUSE_MS);
        }
        if (!mStopCompleted)
        {
            VX_WARNS("Cleanup") << "Attempting to cleanup HTTP services with thread shutdown incomplete" << VX_ENDL;
        }
    }
    for (HttpClassState& state : mClassStates)
    {
        state.mSettingConnection.disconnect();
    }
    mSslVerifySettingConnection.disconnect();
    mRequest.reset();
    VXCore::HttpStatus status = VXCore::HttpRequest::destroyService();
    if (!status)
    {
        VX_WARNS("Cleanup") << "Failed to shutdown HTTP services, continuing.  Reason:  " << status.toString()
                            << VX_ENDL;
    }
}

void VXAppCoreHttp::onCompleted(VXCore::HttpHandle, VXCore::HttpResponse*)
{
    mStopCompleted = true;
}

void onHttpClassSettingChanged()
{
    if (VXAppCoreHttp* app = VXAppCoreHttp::instance())
    {
        app->refreshSettings(false);
    }
}

void onNoVerifySSLCertChanged()
{
    VXCore::HttpOptions::setDefaultSSLVerifyPeer(!gSavedSettings.getBOOL("NoVerifySSLCert"));
}
