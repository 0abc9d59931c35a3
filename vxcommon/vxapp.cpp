// The application object's base: the process-wide application status and the common services around it.
#include "vxapp.h"

#include "vxcleanup.h"
#include "vxcommon.h"
#include "vxerror.h"
#include "vxevents.h"
#include "vxtsan.h"

#include <boost/fiber/condition_variable.hpp>
#include <boost/fiber/mutex.hpp>

#include <atomic>
#include <map>
#include <mutex>

#include <unistd.h>

VXApp* VXApp::sInstance = nullptr;

namespace
{
struct StatusState
{
    // Coroutine-aware: a coroutine waiting for the status yields to the others of its thread.
    VXTsanVisibleMutex<boost::fibers::mutex> mMutex;
    boost::fibers::condition_variable_any mCondition;
    VXApp::Status mStatus = VXApp::STATUS_STOPPED;
};

StatusState& statusState()
{
    // Never destroyed: the status may be asked for while static objects go away at exit.
    static StatusState* state = new StatusState;
    return *state;
}

const std::map<int, const char*>& statusNames()
{
    static const std::map<int, const char*> names{{VXApp::STATUS_RUNNING, "running"},
                                                  {VXApp::STATUS_QUITTING, "quitting"},
                                                  {VXApp::STATUS_STOPPED, "stopped"},
                                                  {VXApp::STATUS_ERROR, "error"}};
    return names;
}

std::atomic<bool> sCrashLoggerDisabled{false};
} // namespace

VXApp::VXApp() : mCrashReporterPipeName(L"\\\\.\\pipe\\VXCrashReporterPipe")
{
    setStatus(STATUS_RUNNING);
    VXCommon::initClass();
    mOptions = VXSD::emptyArray();
    for (int level = 0; level < OPTION_LEVELS; ++level)
    {
        mOptions.append(VXSD());
    }
    sInstance = this;
}

VXApp::~VXApp()
{
    setStatus(STATUS_STOPPED);
    log_subsystem_cleanup(VXError::LEVEL_DEBUG, __FILE__, __LINE__, __PRETTY_FUNCTION__, "VXCommon");
    VXCommon::cleanupClass();
}

bool VXApp::reportCrash(const void*)
{
    return false;
}

void VXApp::sendOutOfDiskSpaceNotification()
{
    VX_WARNS() << "Should never be called" << VX_ENDL;
}

std::string VXApp::statusName(int status)
{
    const auto& names = statusNames();
    auto found = names.find(status);
    return found != names.end() ? std::string(found->second) : std::to_string(status);
}

void VXApp::setStatus(Status status)
{
    const std::string name = statusName(status);
    VX_INFOS() << "status: " << name << VX_ENDL;
    StatusState& state = statusState();
    {
        std::lock_guard lock(state.mMutex);
        state.mStatus = status;
    }
    state.mCondition.notify_all();

    // At the final tear-down the pump registry may be gone: the change still counts, only the event is skipped.
    if (!VXEventPumps::wasDeleted())
    {
        VXSD event = VXSD::emptyMap();
        event["status"] = name;
        VXEventPumps::getInstance()->getOrCreate("VXApp").post(event);
    }
}

VXApp::Status VXApp::getStatus()
{
    StatusState& state = statusState();
    std::lock_guard lock(state.mMutex);
    return state.mStatus;
}

void VXApp::setQuitting()
{
    if (isExiting())
    {
        return;
    }
    VX_INFOS() << "Setting app state to QUITTING" << VX_ENDL;
    setStatus(STATUS_QUITTING);
}

bool VXApp::isRunning()
{
    return getStatus() == STATUS_RUNNING;
}

bool VXApp::isQuitting()
{
    return getStatus() == STATUS_QUITTING;
}

bool VXApp::isStopped()
{
    return getStatus() == STATUS_STOPPED;
}

bool VXApp::isError()
{
    return getStatus() == STATUS_ERROR;
}

bool VXApp::isExiting()
{
    return isQuitting() || isError();
}

bool VXApp::waitWhileRunning(std::chrono::steady_clock::duration duration)
{
    StatusState& state = statusState();
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(state.mMutex);
    // Spurious or unrelated wake-ups go back to waiting until the deadline.
    return !state.mCondition.wait_until(lock, deadline, [&] { return state.mStatus != STATUS_RUNNING; });
}

int VXApp::getProcessId()
{
    return static_cast<int>(::getpid());
}

void VXApp::disableCrashLogger()
{
    sCrashLoggerDisabled.store(true);
}

bool VXApp::isCrashLoggerDisabled()
{
    return sCrashLoggerDisabled.load();
}

VXSD VXApp::getOption(const std::string& name) const
{
    for (int32_t level = 0; level < static_cast<int32_t>(mOptions.size()); ++level)
    {
        const VXSD value = mOptions.get(level).get(name);
        if (value.type() != VXSD::TypeUndefined)
        {
            return value;
        }
    }
    return VXSD();
}

void VXApp::setDebugFileNames(const std::string& folder)
{
    mStaticDebugFileName = folder + "static_debug_info.log";
    mDynamicDebugFileName = folder + "dynamic_debug_info.log";
}
