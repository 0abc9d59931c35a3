// The process-wide file-transfer manager pointer.
#include "vxxfermanager.h"

VXXferManager* gXferManager = nullptr;
