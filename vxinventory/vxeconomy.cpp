// The grid's prices and limits as the simulator reports them in "EconomyData".
#include "vxeconomy.h"

#include "vxerror.h"
#include "vxmessagesystem.h"

void VXBaseEconomy::processEconomyData(VXMessageSystem* msg, VXBaseEconomy* economy)
{
    msg->getS32("Info", "ObjectCapacity", economy->mObjectCapacity);
    msg->getS32("Info", "ObjectCount", economy->mObjectCount);
    msg->getS32("Info", "PriceEnergyUnit", economy->mPriceEnergyUnit);
    msg->getS32("Info", "PriceObjectClaim", economy->mPriceObjectClaim);
    msg->getS32("Info", "PricePublicObjectDecay", economy->mPricePublicObjectDecay);
    msg->getS32("Info", "PricePublicObjectDelete", economy->mPricePublicObjectDelete);
    msg->getS32("Info", "PriceUpload", economy->mPriceUpload);
    msg->getS32("Info", "PriceRentLight", economy->mPriceRentLight);
    msg->getS32("Info", "TeleportMinPrice", economy->mTeleportMinPrice);
    msg->getF32("Info", "TeleportPriceExponent", economy->mTeleportPriceExponent);
    msg->getS32("Info", "PriceGroupCreate", economy->mPriceGroupCreate);
}

void VXBaseEconomy::print()
{
    VX_INFOS() << "Global Economy Settings: " << VX_ENDL;
    VX_INFOS() << "Object Capacity: " << mObjectCapacity << VX_ENDL;
    VX_INFOS() << "Object Count: " << mObjectCount << VX_ENDL;
    VX_INFOS() << "Claim Price Per Object: " << mPriceObjectClaim << VX_ENDL;
    VX_INFOS() << "Claim Price Per Public Object: " << mPricePublicObjectDecay << VX_ENDL;
    VX_INFOS() << "Delete Price Per Public Object: " << mPricePublicObjectDelete << VX_ENDL;
    VX_INFOS() << "Release Price Per Public Object: "
               << int32_t(uint32_t(mPriceObjectClaim) - uint32_t(mPricePublicObjectDelete)) << VX_ENDL;
    VX_INFOS() << "Price Per Energy Unit: " << mPriceEnergyUnit << VX_ENDL;
    VX_INFOS() << "Price Per Upload: " << mPriceUpload << VX_ENDL;
    VX_INFOS() << "Light Base Price: " << mPriceRentLight << VX_ENDL;
    VX_INFOS() << "Teleport Min Price: " << mTeleportMinPrice << VX_ENDL;
    VX_INFOS() << "Teleport Price Exponent: " << mTeleportPriceExponent << VX_ENDL;
    VX_INFOS() << "Price for group creation: " << mPriceGroupCreate << VX_ENDL;
}
