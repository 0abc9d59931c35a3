// Application-wide state and the viewer's forced departure from the grid.
#include "app/vxappviewer.h"

#include "vxerror.h"

std::atomic<bool> gViewerDisconnected{false};

namespace
{
VXAppViewer* sInstance = nullptr;
}

VXAppViewer::VXAppViewer()
{
    if (sInstance)
    {
        VX_WARNS("AppInit") << "A second application object replaces the first" << VX_ENDL;
    }
    sInstance = this;
}

VXAppViewer::~VXAppViewer()
{
    if (sInstance == this)
    {
        sInstance = nullptr;
    }
}

VXAppViewer* VXAppViewer::instance()
{
    return sInstance;
}

void VXAppViewer::disconnectWithMessage(const std::string& message)
{
    if (mForcedDisconnect)
    {
        return;
    }
    mForcedDisconnect = true;
    mDisconnectMessage = message;
    // Until notifications exist the text goes to the log; acknowledging it is what sets the viewer quitting,
    // so with nobody to acknowledge it the viewer quits at once.
    if (mStartupComplete)
    {
        VX_WARNS("AppInit") << "YouHaveBeenLoggedOut: " << message << VX_ENDL;
    }
    else
    {
        VX_WARNS("AppInit") << "ErrorMessage: " << message << VX_ENDL;
    }
    mQuitting = true;
}
