// Log call sites, the enable decision and the log line.
#include "vxerror.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace VXError
{
namespace
{
const char* levelText(ELevel level)
{
    switch (level)
    {
    case LEVEL_DEBUG:
        return "DEBUG";
    case LEVEL_INFO:
        return "INFO";
    case LEVEL_WARN:
        return "WARNING";
    case LEVEL_ERROR:
        return "ERROR";
    default:
        return "XXX";
    }
}
} // namespace

CallSite::CallSite(ELevel level, const char* file, int line, const std::type_info& classType, const char* function,
                   bool printOnce, const char* const* tags, size_t tagCount)
    : mLevel(level), mFile(file), mLine(line), mClassInfo(classType), mFunction(function), mTags(nullptr),
      mTagCount(tagCount), mPrintOnce(printOnce), mLevelString(levelText(level)), mCached(false), mShouldLog(false)
{
    mLocationString = std::string(file) + "(" + std::to_string(line) + ")";
    mFunctionString = function;
    mTags = new const char*[tagCount ? tagCount : 1];
    mTagString = "#";
    for (size_t i = 0; i < tagCount; ++i)
    {
        mTags[i] = tags[i];
        mTagString += tags[i] ? tags[i] : "<NULL>";
        mTagString += "#";
    }
}

CallSite::~CallSite()
{
    delete[] mTags;
}

bool Log::shouldLog(CallSite& site)
{
    site.mShouldLog = site.mLevel >= LEVEL_INFO;
    site.mCached = true;
    return site.mShouldLog;
}

void Log::flush(const std::ostringstream& out, const CallSite& site)
{
    std::fprintf(stderr, "%s %s %s %s : %s\n", site.mLevelString, site.mTagString.c_str(),
                 site.mLocationString.c_str(), site.mFunctionString.c_str(), out.str().c_str());
    if (site.mLevel == LEVEL_ERROR)
    {
        std::abort();
    }
}
} // namespace VXError
