// Integer rectangle.
#include "vxrect.h"

#include "vxsd.h"

VXSD VXRect::getValue() const
{
    VXSD sd = VXSD::emptyArray(4);
    sd.append(VXSD(mLeft));
    sd.append(VXSD(mTop));
    sd.append(VXSD(mRight));
    sd.append(VXSD(mBottom));
    return sd;
}
