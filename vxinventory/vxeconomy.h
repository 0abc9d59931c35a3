// The grid's prices and limits as the simulator reports them in "EconomyData".
#pragma once

#include "vxsingleton.h"

#include <cstdint>

class VXMessageSystem;

class VXBaseEconomy
{
public:
    VXBaseEconomy() = default;
    virtual ~VXBaseEconomy() = default;

    virtual void print();

    // Replaces every value from the "Info" block of the current message.
    static void processEconomyData(VXMessageSystem* msg, VXBaseEconomy* economy);

    int32_t getObjectCount() const { return mObjectCount; }
    int32_t getObjectCapacity() const { return mObjectCapacity; }
    int32_t getPriceObjectClaim() const { return mPriceObjectClaim; }
    int32_t getPricePublicObjectDecay() const { return mPricePublicObjectDecay; }
    int32_t getPricePublicObjectDelete() const { return mPricePublicObjectDelete; }
    int32_t getPriceEnergyUnit() const { return mPriceEnergyUnit; }
    int32_t getPriceUpload() const { return mPriceUpload; }
    int32_t getPriceRentLight() const { return mPriceRentLight; }
    int32_t getTeleportMinPrice() const { return mTeleportMinPrice; }
    float getTeleportPriceExponent() const { return mTeleportPriceExponent; }
    int32_t getPriceGroupCreate() const { return mPriceGroupCreate; }

private:
    int32_t mObjectCount = -1;
    int32_t mObjectCapacity = -1;
    int32_t mPriceObjectClaim = -1;
    int32_t mPricePublicObjectDecay = -1;
    int32_t mPricePublicObjectDelete = -1;
    int32_t mPriceEnergyUnit = -1;
    int32_t mPriceUpload = -1;
    int32_t mPriceRentLight = -1;
    int32_t mTeleportMinPrice = -1;
    float mTeleportPriceExponent = -1.f;
    int32_t mPriceGroupCreate = -1;
};

class VXGlobalEconomy : public VXSingleton<VXGlobalEconomy>, public VXBaseEconomy
{
    VX_SINGLETON(VXGlobalEconomy);

private:
    VXGlobalEconomy() = default;
};
