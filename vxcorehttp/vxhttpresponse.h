// Reply record handed to a completion handler: status, body, headers, range and transfer figures.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttpheaders.h"
#include "vxrefcounted.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VXCore
{
class BufferArray;

class HttpResponse : public VXCoreInt::RefCounted
{
public:
    struct TransferStats
    {
        typedef std::shared_ptr<TransferStats> ptr_t;
        double mSizeDownload = 0.0;
        double mTotalTime = 0.0;
        double mSpeedDownload = 0.0;
    };

    HttpResponse() = default;

    const HttpStatus& getStatus() const { return mStatus; }
    void setStatus(const HttpStatus& status) { mStatus = status; }

    BufferArray* getBody() const { return mBufferArray; }
    size_t getBodySize() const;
    // Takes its own reference on the new body and releases the old one.
    void setBody(BufferArray* ba);

    HttpHeaders::ptr_t getHeaders() const { return mHeaders; }
    void setHeaders(const HttpHeaders::ptr_t& headers) { mHeaders = headers; }

    void getRange(uint32_t* offset, uint32_t* length, uint32_t* full) const
    {
        *offset = mReplyOffset;
        *length = mReplyLength;
        *full = mReplyFullLength;
    }
    void setRange(uint32_t offset, uint32_t length, uint32_t full)
    {
        mReplyOffset = offset;
        mReplyLength = length;
        mReplyFullLength = full;
    }

    const std::string& getContentType() const { return mContentType; }
    void setContentType(const std::string& type) { mContentType = type; }
    const std::string& getRequestURL() const { return mRequestUrl; }
    void setRequestURL(const std::string& url) { mRequestUrl = url; }
    const std::string& getRequestMethod() const { return mRequestMethod; }
    void setRequestMethod(const std::string& method) { mRequestMethod = method; }

    void getRetries(int32_t* retries, int32_t* retries503) const
    {
        if (retries)
        {
            *retries = mRetries;
        }
        if (retries503)
        {
            *retries503 = m503Retries;
        }
    }
    void setRetries(int32_t retries, int32_t retries503)
    {
        mRetries = retries;
        m503Retries = retries503;
    }

    TransferStats::ptr_t getTransferStats() const { return mStats; }
    void setTransferStats(const TransferStats::ptr_t& stats) { mStats = stats; }

protected:
    ~HttpResponse() override;

private:
    HttpStatus mStatus;
    uint32_t mReplyOffset = 0;
    uint32_t mReplyLength = 0;
    uint32_t mReplyFullLength = 0;
    BufferArray* mBufferArray = nullptr;
    HttpHeaders::ptr_t mHeaders;
    std::string mContentType;
    int32_t mRetries = 0;
    int32_t m503Retries = 0;
    std::string mRequestUrl;
    std::string mRequestMethod;
    TransferStats::ptr_t mStats;
};
} // namespace VXCore
