// The process's agent.
#include "world/vxagent.h"

VXAgent gAgent;
