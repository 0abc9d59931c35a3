// Application-wide state.
#include "app/vxappviewer.h"

std::atomic<bool> gViewerDisconnected{false};
