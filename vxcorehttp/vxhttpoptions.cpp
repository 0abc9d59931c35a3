// Request options and the process-wide peer-verification default.
#include "vxhttpoptions.h"

namespace VXCore
{
std::atomic<bool> HttpOptions::sDefaultVerifyPeer{false};

HttpOptions::HttpOptions() : mVerifyPeer(sDefaultVerifyPeer.load()) {}

void HttpOptions::setHeadersOnly(bool only)
{
    mNoBody = only;
    if (only)
    {
        mWantHeaders = true;
    }
}
} // namespace VXCore
