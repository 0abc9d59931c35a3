// Structured-data forms of the vector, rotation, colour and rectangle values.
#include "vxsettingvalues.h"

#include <ostream>

namespace
{
template <class F, size_t N>
VXSD realArray(const F (&v)[N])
{
    VXSD sd = VXSD::emptyArray(N);
    for (size_t i = 0; i < N; ++i)
    {
        sd.append(VXSD(static_cast<double>(v[i])));
    }
    return sd;
}
} // namespace

VXSD VXVector3::getValue() const
{
    return realArray(mV);
}

void VXVector3::setValue(const VXSD& sd)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        mV[i] = static_cast<float>(sd.get(i).asReal());
    }
}

VXSD VXVector3d::getValue() const
{
    return realArray(mdV);
}

void VXVector3d::setValue(const VXSD& sd)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        mdV[i] = sd.get(i).asReal();
    }
}

VXQuaternion::VXQuaternion(const VXSD& sd)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        mQ[i] = static_cast<float>(sd.get(i).asReal());
    }
}

VXSD VXQuaternion::getValue() const
{
    return realArray(mQ);
}

VXSD VXColor3::getValue() const
{
    return realArray(mV);
}

void VXColor3::setValue(const VXSD& sd)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        mV[i] = static_cast<float>(sd.get(i).asReal());
    }
}

const VXColor4 VXColor4::white(1.f, 1.f, 1.f, 1.f);
const VXColor4 VXColor4::black(0.f, 0.f, 0.f, 1.f);

VXSD VXColor4::getValue() const
{
    return realArray(mV);
}

void VXColor4::setValue(const VXSD& sd)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        mV[i] = static_cast<float>(sd.get(i).asReal());
    }
}

std::ostream& operator<<(std::ostream& out, const VXColor4& color)
{
    return out << "{ " << color.mV[0] << ", " << color.mV[1] << ", " << color.mV[2] << ", " << color.mV[3] << " }";
}

VXSD VXRect::getValue() const
{
    VXSD sd = VXSD::emptyArray(4);
    sd.append(VXSD(mLeft));
    sd.append(VXSD(mTop));
    sd.append(VXSD(mRight));
    sd.append(VXSD(mBottom));
    return sd;
}
