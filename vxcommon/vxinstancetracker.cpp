// The fatal report of a duplicate key in a keyed instance registry.
#include "vxinstancetracker.h"

#include "vxerror.h"

#include <cstdlib>

namespace VXInstanceTrackerPrivate
{
void logerrs(const char* typeName, const std::string& text1, const std::string& text2, const std::string& text3)
{
    VX_ERRS("VXInstanceTracker") << VXError::Log::demangle(typeName) << text1 << text2 << text3 << VX_ENDL;
    // Reached only when the fatal statement was disabled by configuration.
    std::abort();
}
} // namespace VXInstanceTrackerPrivate
