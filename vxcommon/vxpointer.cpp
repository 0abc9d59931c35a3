// Out-of-line diagnostics of the counted pointer.
#include "vxpointer.h"

#include "vxerror.h"

namespace vxpointer_detail
{
void warnReassignedInDestructor()
{
    VX_WARNS() << "Unreference did assignment to non-NULL because of destructor" << VX_ENDL;
}
} // namespace vxpointer_detail
