// Whether an item or object is for sale, in which way and at what price.
#include "vxsaleinfo.h"

#include "vxinventorytext.h"
#include "vxmessagesystem.h"
#include "vxsd.h"
#include "vxsdutil.h"

#include <cstring>

namespace
{
const char* const FOR_SALE_NAMES[] = {"not", "orig", "copy", "cntn"};

bool knownType(int32_t type)
{
    return type >= VXSaleInfo::FS_NOT && type < VXSaleInfo::FS_COUNT;
}
} // namespace

std::string VXSaleInfo::getSaleTypeAsString() const
{
    return knownType(mSaleType) ? FOR_SALE_NAMES[mSaleType] : FOR_SALE_NAMES[FS_NOT];
}

void VXSaleInfo::accumulate(const VXSaleInfo& other)
{
    if (mSaleType != other.mSaleType)
    {
        mSaleType = FS_NOT;
    }
    mSalePrice = int32_t(uint32_t(mSalePrice) + uint32_t(other.mSalePrice));
}

VXSaleInfo::EForSale VXSaleInfo::lookup(const char* name)
{
    for (int32_t type = FS_NOT; type < FS_COUNT; ++type)
    {
        if (name && std::strcmp(name, FOR_SALE_NAMES[type]) == 0)
        {
            return EForSale(type);
        }
    }
    return FS_NOT;
}

bool VXSaleInfo::exportLegacyStream(std::ostream& output) const
{
    output << "\tsale_info\t0\n\t{\n";
    output << "\t\tsale_type\t" << getSaleTypeAsString() << "\n";
    output << "\t\tsale_price\t" << mSalePrice << "\n";
    output << "\t}\n";
    return true;
}

bool VXSaleInfo::importLegacyStream(std::istream& input, bool& hasPermMask, PermissionMask& permMask)
{
    hasPermMask = false;
    std::string line;
    std::string_view keyword;
    std::string_view value;
    while (input.good())
    {
        if (!vxinvtext::readLine(input, line, 254))
        {
            break;
        }
        vxinvtext::splitKeyword(line, keyword, value, 254);
        if (keyword.empty() || keyword == "{")
        {
            continue;
        }
        if (keyword == "}")
        {
            break;
        }
        if (keyword == "sale_type")
        {
            mSaleType = lookup(std::string(value).c_str());
        }
        else if (keyword == "sale_price")
        {
            int32_t price = mSalePrice;
            vxinvtext::scanDecimal(value, price);
            setSalePrice(price);
        }
        else if (keyword == "perm_mask")
        {
            hasPermMask = true;
            vxinvtext::scanHex(value, permMask);
        }
        else
        {
            VX_WARNS() << "unknown keyword '" << std::string(keyword) << "' in sale info import" << VX_ENDL;
        }
    }
    return true;
}

VXSD VXSaleInfo::asVXSD() const
{
    if (!knownType(mSaleType))
    {
        VX_WARNS_ONCE() << "Unknown sale type: " << int32_t(mSaleType) << VX_ENDL;
    }
    VXSD sd;
    sd["sale_type"] = getSaleTypeAsString();
    sd["sale_price"] = mSalePrice;
    return sd;
}

bool VXSaleInfo::fromVXSD(const VXSD& sd, bool& hasPermMask, PermissionMask& permMask)
{
    hasPermMask = false;
    const VXSD& type = sd["sale_type"];
    if (type.type() == VXSD::TypeString)
    {
        mSaleType = lookup(type.asStringRef().c_str());
    }
    else if (type.type() == VXSD::TypeInteger)
    {
        mSaleType = EForSale(int8_t(type.asInteger()));
    }
    setSalePrice(sd["sale_price"].asInteger());
    if (sd.has("perm_mask"))
    {
        hasPermMask = true;
        permMask = vx_U32_from_sd(sd["perm_mask"]);
    }
    return true;
}

void VXSaleInfo::packMessage(VXMessageSystem* msg) const
{
    msg->addU8("SaleType", uint8_t(mSaleType));
    msg->addS32("SalePrice", mSalePrice);
}

void VXSaleInfo::unpackMessage(VXMessageSystem* msg, const char* block)
{
    unpackMultiMessage(msg, block, 0);
}

void VXSaleInfo::unpackMultiMessage(VXMessageSystem* msg, const char* block, int32_t blockNum)
{
    uint8_t saleType = 0;
    msg->getU8(block, "SaleType", saleType, blockNum);
    mSaleType = EForSale(saleType);
    int32_t price = 0;
    msg->getS32(block, "SalePrice", price, blockNum);
    setSalePrice(price);
}
