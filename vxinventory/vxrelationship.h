// One friendship: the rights each side grants the other and whether the friend is online.
#pragma once

#include <cstdint>

class VXRelationship
{
public:
    enum
    {
        GRANT_NONE = 0x0,
        GRANT_ONLINE_STATUS = 0x1,
        GRANT_MAP_LOCATION = 0x2,
        GRANT_MODIFY_OBJECTS = 0x4
    };

    VXRelationship(int32_t grantedTo, int32_t grantedFrom, bool isOnline)
        : mGrantToAgent(grantedTo), mGrantFromAgent(grantedFrom), mIsOnline(isOnline)
    {
    }

    int32_t getRightsGrantedTo() const { return mGrantToAgent; }
    int32_t getRightsGrantedFrom() const { return mGrantFromAgent; }
    bool isRightGrantedTo(int32_t rights) const { return (mGrantToAgent & rights) == rights; }
    bool isRightGrantedFrom(int32_t rights) const { return (mGrantFromAgent & rights) == rights; }
    bool isOnline() const { return mIsOnline; }
    int32_t getChangeSerialNum() const { return mChangeSerialNum; }
    // Every call counts as a change, so views refresh even when the flag stays.
    void setOnline(bool isOnline)
    {
        ++mChangeSerialNum;
        mIsOnline = isOnline;
    }

private:
    int32_t mGrantToAgent;
    int32_t mGrantFromAgent;
    int32_t mChangeSerialNum = 0;
    bool mIsOnline;
};
