// Operation carrying one HTTP request through the service: configuration, curl easy handle preparation,
// curl callbacks (bodies, header lines, trace, TLS) and reply delivery.
#pragma once

#include "vxhttpheaders.h"
#include "vxhttpoperation.h"
#include "vxhttpoptions.h"
#include "vxhttppolicyglobal.h"

#include <cstddef>
#include <cstdint>
#include <string>

typedef void CURL;
struct curl_slist;

namespace VXCore
{
class BufferArray;

class HttpOpRequest : public HttpOperation
{
public:
    typedef std::shared_ptr<HttpOpRequest> ptr_t;

    enum EMethod
    {
        HOR_GET = 0,
        HOR_POST = 1,
        HOR_PUT = 2,
        HOR_DELETE = 3,
        HOR_PATCH = 4,
        HOR_COPY = 5,
        HOR_MOVE = 6,
    };

    static constexpr uint32_t PF_SCAN_RANGE_HEADER = 1;
    static constexpr uint32_t PF_SAVE_HEADERS = 2;
    static constexpr uint32_t PF_USE_RETRY_AFTER = 4;
    static constexpr uint32_t FLAG_SCAN_CONTENT_RANGE = PF_SCAN_RANGE_HEADER;
    static constexpr uint32_t FLAG_KEEP_REPLY_HEADERS = PF_SAVE_HEADERS;
    static constexpr uint32_t FLAG_HONOUR_RETRY_AFTER = PF_USE_RETRY_AFTER;

    HttpOpRequest();
    ~HttpOpRequest() override;

    void stageFromRequest(HttpService* service) override;
    void stageFromReady(HttpService* service) override;
    void stageFromActive(HttpService* service) override;
    void deliverReply() override;
    HttpStatus cancel() override;

    HttpStatus configureGet(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                            const HttpHeaders::ptr_t& headers);
    HttpStatus configureGetRange(int32_t policy_id, const std::string& url, size_t offset, size_t len,
                                     const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers);
    HttpStatus configurePost(int32_t policy_id, const std::string& url, BufferArray* body,
                             const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers);
    HttpStatus configurePut(int32_t policy_id, const std::string& url, BufferArray* body,
                            const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers);
    HttpStatus configurePatch(int32_t policy_id, const std::string& url, BufferArray* body,
                              const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers);
    HttpStatus configureDelete(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                               const HttpHeaders::ptr_t& headers);
    HttpStatus configureCopy(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                             const HttpHeaders::ptr_t& headers);
    HttpStatus configureMove(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                             const HttpHeaders::ptr_t& headers);

    // Prepares the easy handle of one attempt; the transport calls it.
    HttpStatus prepareRequest(HttpService* service);

    static const std::string& methodToString(int method);

    // Reads one reply header line into the operation as the header callback does; for the transport and tests.
    void processHeaderLine(const char* line, size_t length);
    // Ends the attempt's body checks and frees per-attempt data; exposed for tests of the range check.
    void checkReplyBodyAgainstRange();

    // Retry-After seconds of a header value: a whole base-10 number above 0, else 0.
    static int parseRetryAfter(const std::string& value);
    // Content-Range results.
    enum ERangeParse
    {
        RANGE_OK,         // offset, length and full length set
        RANGE_BAD,        // recognised but inconsistent
        RANGE_UNRECOGNISED,
    };
    static ERangeParse parseContentRange(const std::string& value, unsigned int* first, unsigned int* last,
                                         unsigned int* length);
    // Escapes at most 200 bytes of trace data: printable bytes kept, others blank or %XX.
    static std::string escapeDebugData(const char* buffer, size_t len, bool scrub);

    // curl callbacks; their user data is the operation's handle.
    static size_t writeCallback(void* data, size_t size, size_t nmemb, void* userdata);
    static size_t readCallback(void* data, size_t size, size_t nmemb, void* userdata);
    static int seekCallback(void* data, int64_t offset, int origin);
    static size_t headerCallback(void* data, size_t size, size_t nmemb, void* userdata);
    static int debugCallback(CURL* handle, int info, char* buffer, size_t len, void* userdata);
    static int sslContextCallback(CURL* handle, void* sslctx, void* userdata);
    static int certVerifyCallback(void* storeContext, void* userdata);

protected:
    void configureCommon(int32_t policy_id, const std::string& url, BufferArray* body, const HttpOptions::ptr_t& options,
                     const HttpHeaders::ptr_t& headers);

public:
    uint32_t mProcFlags = 0;
    policyCallback_t mCallbackSSLVerify;

    int mReqMethod = HOR_GET;
    std::string mReqURL;
    BufferArray* mReqBody = nullptr;
    int32_t mReqOffset = 0;
    size_t mReqLength = 0;
    HttpHeaders::ptr_t mReqHeaders;
    HttpOptions::ptr_t mReqOptions;

    bool mCurlActive = false;
    CURL* mCurlHandle = nullptr;
    HttpService* mCurlService = nullptr;
    curl_slist* mCurlHeaders = nullptr;
    size_t mCurlBodyPos = 0;
    char* mCurlTemp = nullptr;
    size_t mCurlTempLen = 0;

    BufferArray* mReplyBody = nullptr;
    int32_t mReplyOffset = 0;
    size_t mReplyLength = 0;
    size_t mReplyFullLength = 0;
    HttpHeaders::ptr_t mReplyHeaders;
    std::string mReplyConType;
    int mReplyRetryAfter = 0;
    std::string mReplyPathEcho;
    double mXferSizeDownload = 0.0;
    double mXferTotalTime = 0.0;
    double mXferSpeedDownload = 0.0;

    int mPolicyRetries = 0;
    int mPolicy503Retries = 0;
    uint64_t mPolicyRetryAt = 0;
    int mPolicyRetryLimit = 5;
    uint64_t mPolicyMinRetryBackoff = 1000000;
    uint64_t mPolicyMaxRetryBackoff = 50000006;

private:
    void releaseReplyBody();
};

// Cancels another request by its handle.
class HttpOpCancel : public HttpOperation
{
public:
    explicit HttpOpCancel(HttpHandle handle) : mHandle(handle) {}
    void stageFromRequest(HttpService* service) override;

    HttpHandle mHandle;
};

// Sets a numeric policy option on the running service.
class HttpOpSetGet : public HttpOperation
{
public:
    HttpStatus configureSet(EPolicyOption opt, int32_t pclass, long value);
    void stageFromRequest(HttpService* service) override;

    EPolicyOption mReqOption = POLICY_OPT_CONNECTION_LIMIT;
    int32_t mReqClass = -1;
    bool mReqDoSet = false;
    long mReqValue = 0;
    long mReplyValue = 0;
};
} // namespace VXCore
