// Application-wide state the lower parts of the program consult.
#pragma once

#include <atomic>

// Set at the end of the viewer's disconnection from the world and never cleared; read on service threads.
extern std::atomic<bool> gViewerDisconnected;
