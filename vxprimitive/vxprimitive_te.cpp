// VXPrimitive: the packed texture-entry block ("TextureEntry") written from and applied to the faces.
#include "vxprimitive.h"

#include "message_prehash.h"
#include "v4color.h"
#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxmessagesystem.h"
#include "vxmessagetemplate.h"
#include "vxtextureentry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
static_assert(sizeof(VXUUID) == 16 && sizeof(VXMaterialID) == 16, "ids travel as their 16 bytes");

constexpr float TWO_PI = 6.2831855f;
// The largest block a reader keeps: the buffer less the zero it appends.
constexpr int32_t TE_BLOCK_MAX_DATA = TE_BLOCK_BUFFER_SIZE - 1;
// Longest face mask: 64 bits in groups of seven.
constexpr int32_t MAX_MASK_BYTES = 10;

// Values that cannot be converted (not a number) travel as zero rather than as an undefined conversion.
float finiteOrZero(float value)
{
    return std::isnan(value) ? 0.f : value;
}

uint8_t colorByte(float channel)
{
    const float scaled = std::floor(finiteOrZero(channel) * 255.f + 0.5f);
    return static_cast<uint8_t>(std::clamp(scaled, 0.f, 255.f));
}

int16_t packOffset(float offset)
{
    const float clamped = std::clamp(finiteOrZero(offset), -1.f, 1.f);
    return static_cast<int16_t>(std::floor(clamped * 32767.f + 0.5f));
}

int16_t packRotation(float rotation)
{
    const float reduced = std::fmod(finiteOrZero(rotation), TWO_PI);
    // Within (-2pi, 2pi) the result lies in (-32768, 32768]; the low 16 bits wrap 32768 to -32768.
    const int32_t quantised = static_cast<int32_t>(std::floor(reduced / TWO_PI * 32768.f + 0.5f));
    return static_cast<int16_t>(static_cast<uint16_t>(quantised & 0xFFFF));
}

uint8_t packGlow(float glow)
{
    const float clamped = std::clamp(finiteOrZero(glow), 0.f, 1.f);
    return static_cast<uint8_t>(std::floor(clamped * 255.f + 0.5f));
}

// Seven bits per byte, most significant group first, bit 7 set on all but the last byte.
int32_t packMask(uint8_t* out, uint64_t mask)
{
    uint8_t groups[MAX_MASK_BYTES];
    int32_t count = 0;
    do
    {
        groups[count++] = static_cast<uint8_t>(mask & 0x7F);
        mask >>= 7;
    } while (mask != 0);
    for (int32_t i = 0; i < count; ++i)
    {
        out[i] = groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0x00);
    }
    return count;
}

int32_t maskLength(uint64_t mask)
{
    uint8_t scratch[MAX_MASK_BYTES];
    return packMask(scratch, mask);
}

// Writes the default (the last face's value) and the exceptions of one field, without the terminator, as far as
// capacity allows; exceptions that would not fit are left out and reported through truncated.
int32_t pack_TEField(uint8_t* out, int32_t capacity, const uint8_t* values, int32_t size, int32_t lastFace,
                     EMsgVariableType type, bool& truncated)
{
    truncated = false;
    int32_t written = 0;
    if (capacity < size)
    {
        truncated = true;
        return 0;
    }
    htolememcpy(out, values + lastFace * size, type, size);
    written += size;

    for (int32_t face = lastFace - 1; face >= 0; --face)
    {
        const uint8_t* value = values + face * size;
        bool covered = false;
        for (int32_t later = face + 1; later <= lastFace; ++later)
        {
            if (std::memcmp(value, values + later * size, size) == 0)
            {
                covered = true;
                break;
            }
        }
        if (covered)
        {
            continue;
        }
        uint64_t mask = 0;
        for (int32_t earlier = face; earlier >= 0; --earlier)
        {
            if (std::memcmp(value, values + earlier * size, size) == 0)
            {
                mask |= uint64_t(1) << earlier;
            }
        }
        if (written + maskLength(mask) + size > capacity)
        {
            truncated = true;
            break;
        }
        written += packMask(out + written, mask);
        htolememcpy(out + written, value, type, size);
        written += size;
    }
    return written;
}

// Reads one field into faces 0..faceCount-1 (face 0 also when there are none).
bool unpack_TEField(uint8_t* dest, uint8_t faceCount, const uint8_t*& cur, const uint8_t* end, EMsgVariableType type,
                    int32_t size)
{
    if (end - cur < size + 1)
    {
        VX_WARNS("TEXTUREENTRY") << "Buffer exhausted! Requires " << size << " + 1 bytes for default, " << (end - cur)
                                 << " bytes remaning." << VX_ENDL;
        cur = end;
        return false;
    }
    const int32_t fill = std::max<int32_t>(faceCount, 1);
    for (int32_t face = 0; face < fill; ++face)
    {
        htolememcpy(dest + face * size, cur, type, size);
    }
    cur += size;

    while (cur < end)
    {
        uint64_t mask = 0;
        uint8_t byte = 0;
        do
        {
            if (cur >= end)
            {
                VX_WARNS("TEXTUREENTRY") << "Buffer exhausted! Reading index flags." << VX_ENDL;
                cur = end;
                return false;
            }
            byte = *cur++;
            mask = (mask << 7) | (byte & 0x7F);
        } while (byte & 0x80);

        if (mask == 0)
        {
            return true;
        }
        if (end - cur < size + 1)
        {
            VX_WARNS("TEXTUREENTRY") << "Buffer exhausted! Requires " << size << " + 1 bytes for default, "
                                     << (end - cur) << " bytes remaning." << VX_ENDL;
            cur = end;
            return false;
        }
        for (int32_t face = 0; face < faceCount; ++face)
        {
            if (mask & (uint64_t(1) << (face % 64)))
            {
                htolememcpy(dest + face * size, cur, type, size);
            }
        }
        cur += size;
    }
    return true;
}

// Fields 1 to 10 must be whole; a missing or damaged material-id field leaves null ids.
bool unpackFields(VXParsedTEBlock& parsed)
{
    const uint8_t* cur = parsed.mPackedBuffer;
    const uint8_t* end = cur + parsed.mSize;
    const uint8_t n = parsed.mFaceCount;

    const bool ok = unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mImageIDs), n, cur, end, MVT_VXUUID, 16) &&
                    unpack_TEField(&parsed.mColors[0][0], n, cur, end, MVT_U8, 4) &&
                    unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mScaleS), n, cur, end, MVT_F32, 4) &&
                    unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mScaleT), n, cur, end, MVT_F32, 4) &&
                    unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mOffsetS), n, cur, end, MVT_S16, 2) &&
                    unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mOffsetT), n, cur, end, MVT_S16, 2) &&
                    unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mImageRotation), n, cur, end, MVT_S16, 2) &&
                    unpack_TEField(parsed.mBump, n, cur, end, MVT_U8, 1) &&
                    unpack_TEField(parsed.mMediaFlags, n, cur, end, MVT_U8, 1) &&
                    unpack_TEField(parsed.mGlow, n, cur, end, MVT_U8, 1);
    if (!ok)
    {
        VX_WARNS("TEXTUREENTRY")
            << "Failure parsing Texture Entry Message due to malformed TE Field! Dropping changes on the floor. "
            << VX_ENDL;
        return false;
    }
    if (cur >= end || !unpack_TEField(reinterpret_cast<uint8_t*>(parsed.mMaterialIDs), n, cur, end, MVT_VXUUID, 16))
    {
        for (VXMaterialID& id : parsed.mMaterialIDs)
        {
            id.clear();
        }
    }
    return true;
}

// Caps a received size at what the buffer keeps and appends the zero every value relies on.
void terminateReceived(VXParsedTEBlock& parsed, uint32_t size)
{
    if (size >= static_cast<uint32_t>(TE_BLOCK_BUFFER_SIZE))
    {
        VX_WARNS("TEXTUREENTRY") << "Excessive buffer size detected in Texture Entry! Truncating." << VX_ENDL;
        size = TE_BLOCK_MAX_DATA;
    }
    parsed.mPackedBuffer[size] = 0;
    parsed.mSize = static_cast<int32_t>(size) + 1;
}
} // namespace

bool VXPrimitive::packTEMessage(VXMessageSystem* msg) const
{
    const int32_t n = std::min<int32_t>(getNumTEs(), TE_BLOCK_MAX_FACES);
    if (n == 0)
    {
        msg->addBinaryDataFast(_PREHASH_TextureEntry, nullptr, 0);
        return true;
    }

    VXUUID imageIDs[TE_BLOCK_MAX_FACES];
    uint8_t colors[TE_BLOCK_MAX_FACES][4];
    float scaleS[TE_BLOCK_MAX_FACES];
    float scaleT[TE_BLOCK_MAX_FACES];
    int16_t offsetS[TE_BLOCK_MAX_FACES];
    int16_t offsetT[TE_BLOCK_MAX_FACES];
    int16_t rotation[TE_BLOCK_MAX_FACES];
    uint8_t bump[TE_BLOCK_MAX_FACES];
    uint8_t media[TE_BLOCK_MAX_FACES];
    uint8_t glow[TE_BLOCK_MAX_FACES];
    VXMaterialID materialIDs[TE_BLOCK_MAX_FACES];

    for (int32_t face = 0; face < n; ++face)
    {
        const VXTextureEntry& entry = getTERef(static_cast<uint8_t>(face));
        imageIDs[face] = entry.getID();
        for (int32_t c = 0; c < 4; ++c)
        {
            colors[face][c] = static_cast<uint8_t>(255 - colorByte(entry.getColor().mV[c]));
        }
        scaleS[face] = entry.getScaleS();
        scaleT[face] = entry.getScaleT();
        offsetS[face] = packOffset(entry.getOffsetS());
        offsetT[face] = packOffset(entry.getOffsetT());
        rotation[face] = packRotation(entry.getRotation());
        bump[face] = entry.getBumpShinyFullbright();
        media[face] = entry.getMediaTexGen();
        glow[face] = packGlow(entry.getGlow());
        materialIDs[face] = entry.getMaterialID();
    }

    struct Field
    {
        const uint8_t* values;
        int32_t size;
        EMsgVariableType type;
    };
    const Field fields[] = {
        {reinterpret_cast<const uint8_t*>(imageIDs), 16, MVT_VXUUID},
        {&colors[0][0], 4, MVT_U8},
        {reinterpret_cast<const uint8_t*>(scaleS), 4, MVT_F32},
        {reinterpret_cast<const uint8_t*>(scaleT), 4, MVT_F32},
        {reinterpret_cast<const uint8_t*>(offsetS), 2, MVT_S16Array},
        {reinterpret_cast<const uint8_t*>(offsetT), 2, MVT_S16Array},
        {reinterpret_cast<const uint8_t*>(rotation), 2, MVT_S16Array},
        {bump, 1, MVT_U8},
        {media, 1, MVT_U8},
        {glow, 1, MVT_U8},
        {reinterpret_cast<const uint8_t*>(materialIDs), 16, MVT_VXUUID},
    };

    // A reader keeps at most TE_BLOCK_MAX_DATA bytes, so nothing longer is sent. The first ten fields always fit
    // (3285 bytes at worst); only the material-id exceptions of the most varied objects may not.
    uint8_t packed[TE_BLOCK_BUFFER_SIZE];
    int32_t length = 0;
    const int32_t lastFace = n - 1;
    for (const Field& field : fields)
    {
        bool truncated = false;
        const bool last = &field == &fields[std::size(fields) - 1];
        const int32_t capacity = TE_BLOCK_MAX_DATA - length - (last ? 0 : 1);
        length += pack_TEField(packed + length, capacity, field.values, field.size, lastFace, field.type, truncated);
        if (truncated)
        {
            VX_WARNS("TEXTUREENTRY") << "Texture entry block too long for " << n
                                     << " faces: the material ids of some faces are left at the default" << VX_ENDL;
            vx_assert(last);
        }
        if (!last)
        {
            packed[length++] = 0;
        }
    }

    msg->addBinaryDataFast(_PREHASH_TextureEntry, packed, length);
    return true;
}

bool VXPrimitive::parseTEMessage(VXMessageSystem* msg, const char* blockName, int32_t blockNum,
                                 VXParsedTEBlock& parsed) const
{
    return parseTEMessage(msg, blockName, blockNum, parsed, getNumTEs());
}

bool VXPrimitive::parseTEMessage(VXMessageSystem* msg, const char* blockName, int32_t blockNum, VXParsedTEBlock& parsed,
                                 uint8_t faceCount)
{
    int32_t size = blockNum < 0 ? msg->getSizeFast(blockName, _PREHASH_TextureEntry)
                                : msg->getSizeFast(blockName, blockNum, _PREHASH_TextureEntry);
    // An absent block or variable reads as an empty one.
    if (size <= 0)
    {
        parsed.mFaceCount = 0;
        return false;
    }
    if (size >= TE_BLOCK_BUFFER_SIZE)
    {
        VX_WARNS("TEXTUREENTRY") << "Excessive buffer size detected in Texture Entry! Truncating." << VX_ENDL;
        size = TE_BLOCK_MAX_DATA;
    }
    msg->getBinaryDataFast(blockName, _PREHASH_TextureEntry, parsed.mPackedBuffer, 0, std::max(blockNum, 0),
                           TE_BLOCK_MAX_DATA);
    parsed.mPackedBuffer[size] = 0;
    parsed.mSize = size + 1;
    parsed.mFaceCount = static_cast<uint8_t>(std::min<int32_t>(faceCount, TE_BLOCK_MAX_FACES));

    VX_DEBUGS("TEXTUREENTRY") << "Texture Entry with buffere sized: " << parsed.mSize << VX_ENDL;
    return unpackFields(parsed);
}

int32_t VXPrimitive::applyParsedFaces(const VXParsedTEBlock& parsed)
{
    int32_t changed = TE_CHANGE_NONE;
    const uint8_t n = std::min<uint8_t>(parsed.mFaceCount, static_cast<uint8_t>(TE_BLOCK_MAX_FACES));
    for (uint8_t face = 0; face < n; ++face)
    {
        changed |= setTETexture(face, parsed.mImageIDs[face]);
        changed |= setTEScale(face, parsed.mScaleS[face], parsed.mScaleT[face]);
        changed |= setTEOffset(face, static_cast<float>(parsed.mOffsetS[face] / 32767.0),
                               static_cast<float>(parsed.mOffsetT[face] / 32767.0));
        changed |= setTERotation(face, static_cast<float>(parsed.mImageRotation[face]) * (1.f / 32768.f) * TWO_PI);
        changed |= setTEBumpShinyFullbright(face, parsed.mBump[face]);
        changed |= setTEMediaTexGen(face, parsed.mMediaFlags[face]);
        changed |= setTEGlow(face, static_cast<float>(parsed.mGlow[face] / 255.0));
        changed |= setTEMaterialID(face, parsed.mMaterialIDs[face]);
        const uint8_t* c = parsed.mColors[face];
        changed |= setTEColor(
            face, VXColor4(static_cast<float>((255 - c[0]) / 255.0), static_cast<float>((255 - c[1]) / 255.0),
                           static_cast<float>((255 - c[2]) / 255.0), static_cast<float>((255 - c[3]) / 255.0)));
    }
    return changed;
}

int32_t VXPrimitive::applyTEBlock(const VXParsedTEBlock& parsed)
{
    return applyParsedFaces(parsed);
}

int32_t VXPrimitive::unpackTEMessage(VXMessageSystem* msg, const char* blockName, int32_t blockNum)
{
    VXParsedTEBlock parsed;
    if (!parseTEMessage(msg, blockName, blockNum, parsed))
    {
        return TE_CHANGE_NONE;
    }
    return applyTEBlock(parsed);
}

int32_t VXPrimitive::unpackTEMessage(VXDataPacker& packer)
{
    VXParsedTEBlock parsed;
    int32_t size = 0;
    if (!packer.unpackBinaryData(parsed.mPackedBuffer, TE_BLOCK_BUFFER_SIZE, size, "TextureEntry"))
    {
        VX_WARNS() << "Bad texture entry block!  Abort!" << VX_ENDL;
        return TE_INVALID;
    }
    if (size <= 0)
    {
        return TE_CHANGE_NONE;
    }
    terminateReceived(parsed, static_cast<uint32_t>(size));
    parsed.mFaceCount = static_cast<uint8_t>(std::min<int32_t>(getNumTEs(), TE_BLOCK_MAX_FACES));
    VX_DEBUGS("TEXTUREENTRY") << "Texture Entry with buffer sized: " << parsed.mSize << VX_ENDL;
    if (!unpackFields(parsed))
    {
        return TE_CHANGE_NONE;
    }
    return applyParsedFaces(parsed);
}
