// Feeds arbitrary reply header lines, one per input line, through the request operation's header parser with
// every processing flag on; the parsed range must stay consistent.
#include "vxhttpoprequest.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VXCore::HttpOpRequest op;
    op.mProcFlags = VXCore::HttpOpRequest::FLAG_SCAN_CONTENT_RANGE | VXCore::HttpOpRequest::FLAG_KEEP_REPLY_HEADERS |
                    VXCore::HttpOpRequest::FLAG_HONOUR_RETRY_AFTER;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size)
    {
        const void* newline = std::memchr(text + start, '\n', size - start);
        const size_t end = newline ? size_t(static_cast<const char*>(newline) - text) + 1 : size;
        op.processHeaderLine(text + start, end - start);
        start = end;
    }
    if (op.mReplyRetryAfter < 0)
    {
        __builtin_trap();
    }
    if (op.mReplyLength && op.mReplyFullLength && size_t(op.mReplyOffset) + op.mReplyLength > op.mReplyFullLength)
    {
        __builtin_trap();
    }
    return 0;
}
