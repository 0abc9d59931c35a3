// A file on disk re-read when it changes, found by polling its status at most once per period.
#include "vxlivefile.h"

#include "vxerror.h"
#include "vxeventtimer.h"
#include "vxfile.h"
#include "vxframetimer.h"

#include <cerrno>

class VXLiveFile::Impl
{
    VX_LOG_CLASS(VXLiveFile);

public:
    Impl(VXLiveFile& master, const std::string& filename, float refreshPeriod)
        : mMaster(master), mRefreshPeriod(refreshPeriod), mFilename(filename)
    {
        mRefreshTimer.start();
    }
    ~Impl();

    bool check();
    bool reload();

    VXLiveFile& mMaster;
    bool mForceCheck = true;
    float mRefreshPeriod;
    VXFrameTimer mRefreshTimer;
    std::string mFilename;
    int64_t mLastModTime = 0;
    int64_t mLastStatTime = 0;
    bool mLastExists = false;
    std::unique_ptr<VXEventTimer> mEventTimer;
};

namespace
{
class LiveFileEventTimer : public VXEventTimer
{
public:
    LiveFileEventTimer(VXLiveFile::Impl& file, float period) : VXEventTimer(period), mFile(file) {}
    bool tick() override
    {
        mFile.reload();
        // Runs until the file object goes.
        return false;
    }

private:
    VXLiveFile::Impl& mFile;
};
} // namespace

VXLiveFile::Impl::~Impl() = default;

bool VXLiveFile::Impl::check()
{
    if (!mForceCheck && mRefreshTimer.getElapsedTimeF32() < mRefreshPeriod)
    {
        return false;
    }
    mForceCheck = false;
    mRefreshTimer.reset();

    // A missing file is an expected state; other failures are warned about and count as missing.
    VXFile::llstat info{};
    const bool exists = VXFile::stat(mFilename, &info, "live file", ENOENT) == 0;
    bool detected = false;
    if (!exists)
    {
        if (!mLastExists)
        {
            return false;
        }
        mLastExists = false;
        VX_DEBUGS() << "detected deleted file '" << mFilename << "'" << VX_ENDL;
        detected = true;
    }
    else
    {
        const int64_t modified = static_cast<int64_t>(info.st_mtime);
        if (mLastExists)
        {
            if (mLastModTime < modified)
            {
                VX_DEBUGS() << "detected updated file '" << mFilename << "'" << VX_ENDL;
                detected = true;
            }
        }
        else
        {
            VX_DEBUGS() << "detected created file '" << mFilename << "'" << VX_ENDL;
            detected = true;
        }
        mLastExists = true;
        mLastStatTime = modified;
    }
    if (detected)
    {
        VX_INFOS() << "detected file change '" << mFilename << "'" << VX_ENDL;
    }
    return detected;
}

bool VXLiveFile::Impl::reload()
{
    if (!check())
    {
        return false;
    }
    // A failed load keeps the old reference, so the next check reports the change again and retries.
    if (!mMaster.loadFile())
    {
        return false;
    }
    mLastModTime = mLastStatTime;
    mMaster.changed();
    return true;
}

VXLiveFile::VXLiveFile(const std::string& filename, float refreshPeriodSeconds)
    : mImpl(std::make_unique<Impl>(*this, filename, refreshPeriodSeconds))
{
}

VXLiveFile::~VXLiveFile()
{
    // The timer leaves the timer list before anything it points at goes.
    mImpl->mEventTimer.reset();
}

bool VXLiveFile::checkAndReload()
{
    return mImpl->reload();
}

std::string VXLiveFile::filename() const
{
    return mImpl->mFilename;
}

void VXLiveFile::addToEventTimer()
{
    if (!mImpl->mEventTimer)
    {
        mImpl->mEventTimer = std::make_unique<LiveFileEventTimer>(*mImpl, mImpl->mRefreshPeriod);
    }
}
