// Reference counting of the HTTP layer's shared objects; misuse is fatal.
#include "vxrefcounted.h"

#include "vxerror.h"

namespace VXCoreInt
{
void RefCounted::addRef() const
{
    const int32_t count = ++mRefCount;
    vx_assert(count >= 0);
}

void RefCounted::release() const
{
    const int32_t count = mRefCount.load();
    vx_assert(count != NOT_REF_COUNTED);
    vx_assert(count > 0);
    if (--mRefCount == 0)
    {
        const_cast<RefCounted*>(this)->destroySelf();
    }
}

void RefCounted::destroySelf()
{
    delete this;
}
} // namespace VXCoreInt
