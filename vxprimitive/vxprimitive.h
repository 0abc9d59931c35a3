// VXPrimitive: the primitive parameters of an in-world object (code, material, volume, per-face texture entries).
#pragma once

#include "v3math.h"
#include "vxmaterialid.h"
#include "vxpointer.h"
#include "vxprimtexturelist.h"
#include "vxuuid.h"
#include "xform.h"

#include <cstdint>
#include <string>

class VXColor3;
class VXColor4;
class VXDataPacker;
class VXMaterial;
class VXMessageSystem;
class VXTextureEntry;
class VXVolume;
class VXVolumeMgr;
class VXVolumeParams;

// Object codes: the low four bits are the base shape; 15 in them marks a legacy whole-object code.
constexpr uint8_t VX_PCODE_NULL = 0x00;
constexpr uint8_t VX_PCODE_CUBE = 1;
constexpr uint8_t VX_PCODE_PRISM = 2;
constexpr uint8_t VX_PCODE_TETRAHEDRON = 3;
constexpr uint8_t VX_PCODE_PYRAMID = 4;
constexpr uint8_t VX_PCODE_CYLINDER = 5;
constexpr uint8_t VX_PCODE_CONE = 6;
constexpr uint8_t VX_PCODE_SPHERE = 7;
constexpr uint8_t VX_PCODE_VOLUME = 9;
constexpr uint8_t VX_PCODE_APP = 14;
constexpr uint8_t VX_PCODE_LEGACY = 15;
constexpr uint8_t VX_PCODE_BASE_MASK = 0x0F;
constexpr uint8_t VX_PCODE_HEMI_MASK = 0x10;
constexpr uint8_t VX_PCODE_LEGACY_AVATAR = 0x20 | VX_PCODE_LEGACY;
constexpr uint8_t VX_PCODE_LEGACY_GRASS = 0x50 | VX_PCODE_LEGACY;
constexpr uint8_t VX_PCODE_TREE_NEW = 0x60 | VX_PCODE_LEGACY;
constexpr uint8_t VX_PCODE_LEGACY_PART_SYS = 0x80 | VX_PCODE_LEGACY;
constexpr uint8_t VX_PCODE_LEGACY_TEXT_BUBBLE = 0xE0 | VX_PCODE_LEGACY;
constexpr uint8_t VX_PCODE_LEGACY_TREE = 0xF0 | VX_PCODE_LEGACY;

// Faces the texture-entry block can carry, and the size of the buffer it is built and received in.
constexpr int32_t TE_BLOCK_MAX_FACES = 45;
constexpr int32_t TE_BLOCK_BUFFER_SIZE = 4096;

// A texture-entry block as it travels, before conversion to entry values.
struct VXParsedTEBlock
{
    uint8_t mPackedBuffer[TE_BLOCK_BUFFER_SIZE] = {};
    // Bytes received, the appended zero included.
    int32_t mSize = 0;
    uint8_t mFaceCount = 0;

    VXUUID mImageIDs[TE_BLOCK_MAX_FACES];
    // Red, green, blue, alpha, each stored as 255 minus the byte.
    uint8_t mColors[TE_BLOCK_MAX_FACES][4] = {};
    float mScaleS[TE_BLOCK_MAX_FACES] = {};
    float mScaleT[TE_BLOCK_MAX_FACES] = {};
    int16_t mOffsetS[TE_BLOCK_MAX_FACES] = {};
    int16_t mOffsetT[TE_BLOCK_MAX_FACES] = {};
    int16_t mImageRotation[TE_BLOCK_MAX_FACES] = {};
    uint8_t mBump[TE_BLOCK_MAX_FACES] = {};
    uint8_t mMediaFlags[TE_BLOCK_MAX_FACES] = {};
    uint8_t mGlow[TE_BLOCK_MAX_FACES] = {};
    VXMaterialID mMaterialIDs[TE_BLOCK_MAX_FACES];
};

class VXPrimitive : public VXXform
{
public:
    // Set in mChanged whenever the volume is replaced; the transform owns the bits below it.
    static constexpr uint32_t GEOMETRY = 0x10;

    VXPrimitive();
    ~VXPrimitive() override;
    VXPrimitive(const VXPrimitive&) = delete;
    VXPrimitive& operator=(const VXPrimitive&) = delete;

    // Detail -1 builds a private single-face volume; otherwise a level of detail 0 to 3 (others are clamped)
    // of a unique or a shared volume. True when a new volume was taken (or the shared one was already held).
    virtual bool setVolume(const VXVolumeParams& params, int32_t detail, bool unique = false);

    virtual void setNumTEs(uint8_t count);
    virtual void setAllTESelected(bool selected);
    virtual void setAllTETextures(const VXUUID& imageID);
    virtual void setTE(uint8_t face, const VXTextureEntry& entry);
    virtual int32_t setTEColor(uint8_t face, const VXColor3& color);
    virtual int32_t setTEColor(uint8_t face, const VXColor4& color);
    virtual int32_t setTEAlpha(uint8_t face, float alpha);
    virtual int32_t setTETexture(uint8_t face, const VXUUID& imageID);
    virtual int32_t setTEScale(uint8_t face, float s, float t);
    virtual int32_t setTEScaleS(uint8_t face, float s);
    virtual int32_t setTEScaleT(uint8_t face, float t);
    virtual int32_t setTEOffset(uint8_t face, float s, float t);
    virtual int32_t setTEOffsetS(uint8_t face, float s);
    virtual int32_t setTEOffsetT(uint8_t face, float t);
    virtual int32_t setTERotation(uint8_t face, float radians);
    virtual int32_t setTEBumpShinyFullbright(uint8_t face, uint8_t bump);
    virtual int32_t setTEBumpShiny(uint8_t face, uint8_t bumpShiny);
    virtual int32_t setTEMediaTexGen(uint8_t face, uint8_t media);
    virtual int32_t setTEBumpmap(uint8_t face, uint8_t bump);
    virtual int32_t setTETexGen(uint8_t face, uint8_t texGen);
    virtual int32_t setTEShiny(uint8_t face, uint8_t shiny);
    virtual int32_t setTEFullbright(uint8_t face, uint8_t fullbright);
    virtual int32_t setTEMediaFlags(uint8_t face, uint8_t flags);
    virtual int32_t setTEGlow(uint8_t face, float glow);
    virtual int32_t setTEMaterialID(uint8_t face, const VXMaterialID& id);
    virtual int32_t setTEMaterialParams(uint8_t face, const VXPointer<VXMaterial>& params);
    virtual bool setMaterial(uint8_t material);
    // Leaving the selection applies a material change that waited for it.
    virtual void setTESelected(uint8_t face, bool selected);

    void setPCode(uint8_t code) { mPrimitiveCode = code; }
    uint8_t getPCode() const { return mPrimitiveCode; }
    uint8_t getMaterial() const { return mMaterial; }

    uint8_t getNumTEs() const { return static_cast<uint8_t>(mTextureList.size()); }
    // Null for a face past the end.
    VXTextureEntry* getTE(uint8_t face) const;
    // A face past the end is a fatal error.
    VXTextureEntry& getTERef(uint8_t face) const;
    VXVolume* getVolume() const { return mVolume.get(); }

    // The packed texture-entry block ("TextureEntry") of the faces.
    bool packTEMessage(VXMessageSystem* msg) const;
    // Reads the block of the current incoming message; false for an empty or malformed block.
    bool parseTEMessage(VXMessageSystem* msg, const char* blockName, int32_t blockNum, VXParsedTEBlock& parsed) const;
    static bool parseTEMessage(VXMessageSystem* msg, const char* blockName, int32_t blockNum, VXParsedTEBlock& parsed,
                               uint8_t faceCount);
    // The parsed values through the per-face setters; the OR of their change flags.
    int32_t applyTEBlock(const VXParsedTEBlock& parsed);
    int32_t unpackTEMessage(VXMessageSystem* msg, const char* blockName, int32_t blockNum = -1);
    // TE_INVALID when the packer cannot deliver the block.
    int32_t unpackTEMessage(VXDataPacker& packer);

    // Owned from the call on; a second call, or a null manager, is a fatal error.
    static void setVolumeManager(VXVolumeMgr* manager);
    static VXVolumeMgr* getVolumeManager() { return sVolumeManager; }
    static bool cleanupVolumeManager();

    static std::string pCodeToString(uint8_t code);
    // Axes (0 x, 1 y, 2 z) along which s and t run on a face of a box-like shape.
    static bool getFaceTextureAxes(uint8_t face, uint32_t* sAxis, uint32_t* tAxis);

    uint8_t mPrimitiveCode = 0;
    VXVector3 mVelocity;
    VXVector3 mAcceleration;
    VXVector3 mAngularVelocity;

protected:
    // Drops the current volume, handing a managed one back to the manager.
    void releaseVolume();
    // Parsed values of up to 45 faces through the per-face setters.
    int32_t applyParsedFaces(const VXParsedTEBlock& parsed);

    VXPointer<VXVolume> mVolume;
    VXPrimTextureList mTextureList;
    uint8_t mMaterial = 0;

    static VXVolumeMgr* sVolumeManager;
};
