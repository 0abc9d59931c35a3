// VXMaterialID: comparison, text and structured-data forms.
#include "vxmaterialid.h"

#include "vxsd.h"
#include "vxuuid.h"

#include <cstdio>
#include <ostream>

const VXMaterialID VXMaterialID::null;

VXMaterialID::VXMaterialID(const VXSD& binary) : mID{}
{
    if (binary.type() == VXSD::TypeBinary)
    {
        const VXSD::Binary& bytes = binary.asBinary();
        if (bytes.size() == MATERIAL_ID_SIZE)
        {
            set(bytes.data());
        }
    }
}

VXMaterialID::VXMaterialID(const VXUUID& id) : mID{}
{
    static_assert(VXUUID::UUID_BYTES == MATERIAL_ID_SIZE);
    std::memcpy(mID, id.mData, MATERIAL_ID_SIZE);
}

int VXMaterialID::compareTo(const VXMaterialID& other) const
{
    uint32_t a[4];
    uint32_t b[4];
    std::memcpy(a, mID, sizeof(a));
    std::memcpy(b, other.mID, sizeof(b));
    for (int i = 0; i < 4; ++i)
    {
        if (a[i] != b[i])
        {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

VXSD VXMaterialID::asVXSD() const
{
    return VXSD(VXSD::Binary(mID, mID + MATERIAL_ID_SIZE));
}

std::string VXMaterialID::asString() const
{
    uint32_t w[4];
    std::memcpy(w, mID, sizeof(w));
    char text[40];
    std::snprintf(text, sizeof(text), "%08x-%08x-%08x-%08x", w[0], w[1], w[2], w[3]);
    return text;
}

VXUUID VXMaterialID::asUUID() const
{
    VXUUID id;
    std::memcpy(id.mData, mID, MATERIAL_ID_SIZE);
    return id;
}

std::ostream& operator<<(std::ostream& out, const VXMaterialID& id)
{
    return out << id.asString();
}
