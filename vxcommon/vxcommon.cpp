// Start-up and shut-down of the process-wide services the common library needs before anything else runs.
#include "vxcommon.h"

#include "vxapr.h"
#include "vxcleanup.h"
#include "vxerror.h"
#include "vxthread.h"
#include "vxtimer.h"
#include "vxtracethreadrecorder.h"

#include <memory>

bool VXCommon::sAprInitialized = false;

namespace
{
// The master thread recorder when this class made it; one installed by someone else stays theirs.
std::unique_ptr<VXTrace::ThreadRecorder>& owned_master_recorder()
{
    static std::unique_ptr<VXTrace::ThreadRecorder> sRecorder;
    return sRecorder;
}
} // namespace

void VXCommon::initClass()
{
    if (!sAprInitialized)
    {
        vx_init_apr();
        sAprInitialized = true;
    }
    VXTimer::initClass();
    // The first call names the calling thread the main thread for the rest of the process.
    assert_main_thread();
    if (!VXTrace::get_master_thread_recorder())
    {
        owned_master_recorder() = std::make_unique<VXTrace::ThreadRecorder>();
        VXTrace::set_master_thread_recorder(owned_master_recorder().get());
    }
}

void VXCommon::cleanupClass()
{
    if (owned_master_recorder())
    {
        // The recorder clears the master pointer as it goes.
        owned_master_recorder().reset();
    }
    log_subsystem_cleanup(VXError::LEVEL_DEBUG, __FILE__, __LINE__, __PRETTY_FUNCTION__, "VXTimer");
    VXTimer::cleanupClass();
    if (sAprInitialized)
    {
        vx_cleanup_apr();
        sAprInitialized = false;
    }
}
