// Decoding of the texture animation block from messages and packed object records.
#include "vxtextureanim.h"

#include <cstring>

#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxmessagesystem.h"

void VXTextureAnim::reset()
{
    mMode = 0;
    mFace = -1;
    mSizeX = 4;
    mSizeY = 4;
    mStart = 0.f;
    mLength = 0.f;
    mRate = 1.f;
}

void VXTextureAnim::unpackBlock(const uint8_t* data, bool raiseSizes)
{
    mMode = data[0];
    mFace = static_cast<int8_t>(data[1]);
    mSizeX = data[2];
    mSizeY = data[3];
    if (raiseSizes && !(mMode & SMOOTH))
    {
        mSizeX = mSizeX ? mSizeX : 1;
        mSizeY = mSizeY ? mSizeY : 1;
    }
    std::memcpy(&mStart, data + 4, 4);
    std::memcpy(&mLength, data + 8, 4);
    std::memcpy(&mRate, data + 12, 4);
}

void VXTextureAnim::packTABlock(uint8_t (&data)[TA_BLOCK_SIZE]) const
{
    data[0] = mMode;
    data[1] = static_cast<uint8_t>(mFace);
    data[2] = mSizeX;
    data[3] = mSizeY;
    std::memcpy(data + 4, &mStart, 4);
    std::memcpy(data + 8, &mLength, 4);
    std::memcpy(data + 12, &mRate, 4);
}

void VXTextureAnim::unpackTAMessage(VXMessageSystem* mesgsys, int32_t blockNum)
{
    // A negative size is an absent variable, as quiet as an empty one.
    int32_t size = mesgsys->getSizeFast(_PREHASH_ObjectData, blockNum, _PREHASH_TextureAnim);
    if (size != TA_BLOCK_SIZE)
    {
        if (size > 0)
        {
            VX_WARNS() << "Bad size " << size << " for TA block, ignoring." << VX_ENDL;
        }
        mMode = 0;
        return;
    }
    uint8_t data[TA_BLOCK_SIZE];
    mesgsys->getBinaryDataFast(_PREHASH_ObjectData, _PREHASH_TextureAnim, data, TA_BLOCK_SIZE, blockNum, TA_BLOCK_SIZE);
    unpackBlock(data, true);
}

void VXTextureAnim::unpackTAMessage(VXDataPacker& dp)
{
    uint8_t data[TA_BLOCK_SIZE];
    int32_t size = 0;
    if (!dp.unpackBinaryData(data, TA_BLOCK_SIZE, size, "TextureAnimation"))
    {
        size = 0;
    }
    if (size != TA_BLOCK_SIZE)
    {
        if (size != 0)
        {
            VX_WARNS() << "Bad size " << size << " for TA block, ignoring." << VX_ENDL;
        }
        mMode = 0;
        return;
    }
    unpackBlock(data, false);
}
