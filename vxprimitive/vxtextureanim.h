// VXTextureAnim: an object's texture animation parameters and the decoding of their 16-byte block.
#pragma once

#include <cstdint>

class VXDataPacker;
class VXMessageSystem;

class VXTextureAnim
{
public:
    // Mode bits.
    enum
    {
        ON = 0x01,
        LOOP = 0x02,
        REVERSE = 0x04,
        PING_PONG = 0x08,
        SMOOTH = 0x10,
        ROTATE = 0x20,
        SCALE = 0x40,
    };
    static constexpr int32_t TA_BLOCK_SIZE = 16;

    VXTextureAnim() = default;
    virtual ~VXTextureAnim() = default;

    virtual void reset();

    // Reads the "TextureAnim" variable of the "ObjectData" block repetition of the current message. A missing
    // block, or one of the wrong size, switches the animation off and keeps the other fields.
    void unpackTAMessage(VXMessageSystem* mesgsys, int32_t blockNum);
    // Reads the binary field "TextureAnimation" of a packed object record.
    void unpackTAMessage(VXDataPacker& dp);
    // The 16-byte block of the current fields.
    void packTABlock(uint8_t (&data)[TA_BLOCK_SIZE]) const;

    uint8_t mMode = 0;
    // Negative: every face.
    int8_t mFace = -1;
    uint8_t mSizeX = 4;
    uint8_t mSizeY = 4;
    float mStart = 0.f;
    // 0: size X times size Y frames.
    float mLength = 0.f;
    float mRate = 1.f;

private:
    void unpackBlock(const uint8_t* data, bool raiseSizes);
};
