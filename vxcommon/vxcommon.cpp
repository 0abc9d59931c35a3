// Start-up and shut-down of the process-wide services the common library needs before anything else runs.
#include "vxcommon.h"

#include "vxapr.h"
#include "vxcleanup.h"
#include "vxerror.h"
#include "vxthread.h"
#include "vxtimer.h"

bool VXCommon::sAprInitialized = false;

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
}

void VXCommon::cleanupClass()
{
    log_subsystem_cleanup(VXError::LEVEL_DEBUG, __FILE__, __LINE__, __PRETTY_FUNCTION__, "VXTimer");
    VXTimer::cleanupClass();
    if (sAprInitialized)
    {
        vx_cleanup_apr();
        sAprInitialized = false;
    }
}
