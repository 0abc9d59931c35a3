// The grid manager.
#include "places/vxgridmanager.h"

VXGridManager::VXGridManager() = default;
