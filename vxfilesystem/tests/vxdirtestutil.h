// Test helpers for the directory service: an instance whose folders a test may set, and environment guards.
#pragma once

#include "vxdir_linux.h"

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or with nullopt unsets) an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : mName(name)
    {
        if (const char* old = std::getenv(name))
        {
            mOld = old;
        }
        if (value)
        {
            ::setenv(name, value->c_str(), 1);
        }
        else
        {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (mOld)
        {
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        }
        else
        {
            ::unsetenv(mName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    std::optional<std::string> mOld;
};

// The folders are protected members; tests set them directly.
class TestDir : public VXDir_Linux
{
public:
    using VXDir::buildDefaultCacheDir;
    using VXDir::mAppRODataDir;
    using VXDir::mChatLogsDir;
    using VXDir::mDefaultCacheDir;
    using VXDir::mExecutableDir;
    using VXDir::mOSCacheDir;
    using VXDir::mOSUserAppDir;
    using VXDir::mOSUserDir;
    using VXDir::mSkinBaseDir;
    using VXDir::mTempDir;
    using VXDir::mWorkingDir;
};

// Points gDirService at another instance for the life of the object.
class ScopedDirService
{
public:
    explicit ScopedDirService(VXDir* dir) : mOld(gDirService) { gDirService = dir; }
    ~ScopedDirService() { gDirService = mOld; }
    ScopedDirService(const ScopedDirService&) = delete;
    ScopedDirService& operator=(const ScopedDirService&) = delete;

private:
    VXDir* mOld;
};
