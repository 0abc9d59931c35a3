// Destructor checks of the reference-count bases.
#include "vxrefcount.h"

#include "vxerror.h"

VXRefCount::~VXRefCount()
{
    if (mRef != 0 && mRef != DELETE_MARKER)
    {
        VX_ERRS() << "deleting non-zero reference" << VX_ENDL;
    }
}

VXThreadSafeRefCount::~VXThreadSafeRefCount()
{
    const int32_t count = mRef.load(std::memory_order_acquire);
    if (count != 0)
    {
        VX_ERRS() << "deleting referenced object mRef = " << count << VX_ENDL;
    }
}
