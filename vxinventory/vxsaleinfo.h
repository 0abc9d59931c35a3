// Whether an item or object is for sale, in which way and at what price.
#pragma once

#include "vxpermissions.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class VXMessageSystem;
class VXSD;

class VXSaleInfo
{
public:
    enum EForSale : int32_t
    {
        FS_NOT = 0,
        FS_ORIGINAL = 1,
        FS_COPY = 2,
        FS_CONTENTS = 3,
        FS_COUNT = 4
    };

    static constexpr int32_t DEFAULT_PRICE = 10;

    VXSaleInfo() = default;
    VXSaleInfo(EForSale saleType, int32_t salePrice) : mSaleType(saleType), mSalePrice(salePrice < 0 ? 0 : salePrice) {}

    bool isForSale() const { return mSaleType != FS_NOT; }
    EForSale getSaleType() const { return mSaleType; }
    int32_t getSalePrice() const { return mSalePrice; }
    void setSaleType(EForSale type) { mSaleType = type; }
    void setSalePrice(int32_t price) { mSalePrice = price < 0 ? 0 : price; }
    // The name of the sale type, "not" for a number outside the table.
    std::string getSaleTypeAsString() const;

    void accumulate(const VXSaleInfo& other);
    uint32_t getCRC32() const { return uint32_t(mSaleType) * 0x07073096u + uint32_t(mSalePrice); }

    static EForSale lookup(const char* name);

    bool exportLegacyStream(std::ostream& output) const;
    // hasPermMask and permMask report a next-owner mask that older data kept with the sale terms.
    bool importLegacyStream(std::istream& input, bool& hasPermMask, PermissionMask& permMask);
    VXSD asVXSD() const;
    bool fromVXSD(const VXSD& sd, bool& hasPermMask, PermissionMask& permMask);

    void packMessage(VXMessageSystem* msg) const;
    void unpackMessage(VXMessageSystem* msg, const char* block);
    void unpackMultiMessage(VXMessageSystem* msg, const char* block, int32_t blockNum);

    bool operator!=(const VXSaleInfo& rhs) const { return mSaleType != rhs.mSaleType || mSalePrice != rhs.mSalePrice; }
    bool operator==(const VXSaleInfo& rhs) const { return !(*this != rhs); }

private:
    EForSale mSaleType = FS_NOT;
    int32_t mSalePrice = DEFAULT_PRICE;
};
