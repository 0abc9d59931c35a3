// The process-wide asset storage pointer.
#include "vxassetstorage.h"

VXAssetStorage* gAssetStorage = nullptr;
