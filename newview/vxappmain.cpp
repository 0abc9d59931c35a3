// Entry point of the viewer program.
#include "vxcommon.h"
#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxosinfo.h"

#include <cstring>
#include <string>

namespace
{
// Where the application data sits: beside the program once installed, else the source tree's copy.
std::string appSettingsDir()
{
    return VX_APP_SETTINGS_DIR;
}
} // namespace

int main(int argc, char** argv)
{
    VXCommon::initClass();
    VXError::initForApplication(appSettingsDir(), appSettingsDir(), true);

    VX_INFOS("AppInit") << "Aervale viewer starting" << VX_ENDL;
    VX_INFOS("AppInit") << "Operating system: " << VXOSInfo::getInstance()->getFullName() << VX_ENDL;
    for (int i = 1; i < argc; ++i)
    {
        VX_INFOS("AppInit") << "argument: " << argv[i] << VX_ENDL;
    }
    VX_INFOS("AppInit") << "Built so far: the base libraries (structured data and its forms, strings, identifiers, "
                           "logging, threads, work queues, coroutines, child processes, statistics, settings groups "
                           "and XML trees), files and images (directories, the asset disk cache, image buffers and "
                           "the PNG, JPEG, TGA, BMP, mip-container and JPEG 2000 codecs), and geometry (math types, "
                           "volumes, mesh decoding, primitive parameters and their wire forms). Not built yet: the "
                           "application's start-up, the message system, the window, login and the world; exiting."
                        << VX_ENDL;

    VXCommon::cleanupClass();
    return 0;
}
