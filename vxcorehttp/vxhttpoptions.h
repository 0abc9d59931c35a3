// Options of one HTTP request: timeouts, retries and back-off, redirects, certificate checks, what is wanted.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace VXCore
{
class HttpOptions
{
public:
    typedef std::shared_ptr<HttpOptions> ptr_t;

    HttpOptions();
    virtual ~HttpOptions() = default;

    void setWantHeaders(bool wanted) { mWantHeaders = wanted; }
    bool getWantHeaders() const { return mWantHeaders; }
    void setTrace(int32_t level) { mTracing = level; }
    int32_t getTrace() const { return mTracing; }
    void setTimeout(uint32_t seconds) { mTimeout = seconds; }
    uint32_t getTimeout() const { return mTimeout; }
    void setTransferTimeout(uint32_t seconds) { mTransferTimeout = seconds; }
    uint32_t getTransferTimeout() const { return mTransferTimeout; }
    void setRetries(uint32_t retries) { mRetries = retries; }
    uint32_t getRetries() const { return mRetries; }
    void setMinBackoff(uint64_t micros) { mMinRetryBackoff = micros; }
    uint64_t getMinBackoff() const { return mMinRetryBackoff; }
    void setMaxBackoff(uint64_t micros) { mMaxRetryBackoff = micros; }
    uint64_t getMaxBackoff() const { return mMaxRetryBackoff; }
    void setUseRetryAfter(bool use) { mUseRetryAfter = use; }
    bool getUseRetryAfter() const { return mUseRetryAfter; }
    void setFollowRedirects(bool follow) { mFollowRedirects = follow; }
    bool getFollowRedirects() const { return mFollowRedirects; }
    void setSSLVerifyPeer(bool verify) { mVerifyPeer = verify; }
    bool getSSLVerifyPeer() const { return mVerifyPeer; }
    void setSSLVerifyHost(bool verify) { mVerifyHost = verify; }
    bool getSSLVerifyHost() const { return mVerifyHost; }
    void setDNSCacheTimeout(int32_t seconds) { mDNSCacheTimeout = seconds; }
    int32_t getDNSCacheTimeout() const { return mDNSCacheTimeout; }
    // Headers only implies keeping the headers.
    void setHeadersOnly(bool only);
    bool getHeadersOnly() const { return mNoBody; }
    void setLastModified(int64_t seconds) { mLastModified = seconds; }
    int64_t getLastModified() const { return mLastModified; }

    // Peer verification of options made from now on.
    static void setDefaultSSLVerifyPeer(bool verify) { sDefaultVerifyPeer.store(verify); }
    static bool getDefaultSSLVerifyPeer() { return sDefaultVerifyPeer.load(); }

private:
    bool mWantHeaders = false;
    int32_t mTracing = 0;
    uint32_t mTimeout = 30;
    uint32_t mTransferTimeout = 0;
    uint32_t mRetries = 5;
    uint64_t mMinRetryBackoff = 1000000;
    uint64_t mMaxRetryBackoff = 50000006;
    bool mUseRetryAfter = true;
    bool mFollowRedirects = true;
    bool mVerifyPeer;
    bool mVerifyHost = false;
    int32_t mDNSCacheTimeout = -1;
    bool mNoBody = false;
    int64_t mLastModified = 0;

    static std::atomic<bool> sDefaultVerifyPeer;
};
} // namespace VXCore
