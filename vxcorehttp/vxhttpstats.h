// Process-wide HTTP statistics: bytes moved, request objects made and result codes, dumped at shut-down.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace VXCore
{
class HTTPStats
{
public:
    HTTPStats();

    // The object createService made; null before and after the service's life.
    static HTTPStats* instance();
    static void setInstance(HTTPStats* stats);

    void recordRequest();
    void recordDataDown(size_t bytes);
    void recordDataUp(size_t bytes);
    void recordResultCode(int32_t code);
    void resetStats();
    void dumpStats();
    // The text dumpStats logs.
    std::string statsText();

private:
    std::mutex mMutex;
    float mDataDown = 0.0f;
    float mDataUp = 0.0f;
    int32_t mRequests = 0;
    std::map<int32_t, int32_t> mResultCodes;
};
} // namespace VXCore
