// VXTextureEntry: the texture, mapping, colour, material and media settings of one face.
#pragma once

#include "v4color.h"
#include "vxgltfmaterial.h"
#include "vxmaterial.h"
#include "vxmaterialid.h"
#include "vxpointer.h"
#include "vxuuid.h"

#include <cstdint>
#include <memory>
#include <string>

class VXColor3;
class VXMediaEntry;
class VXSD;

// Change flags of the per-face setters, OR-ed together by callers.
constexpr int32_t TE_CHANGE_NONE = 0;
constexpr int32_t TE_CHANGE_COLOR = 1;
constexpr int32_t TE_CHANGE_TEXTURE = 2;
constexpr int32_t TE_CHANGE_MEDIA = 4;
// A texture-entry block that could not be delivered at all.
constexpr int32_t TE_INVALID = 8;

class VXTextureEntry
{
public:
    // Bump byte.
    static constexpr uint8_t TEM_BUMP_MASK = 0x1F;
    static constexpr uint8_t TEM_FULLBRIGHT_MASK = 0x01; // after the shift
    static constexpr uint8_t TEM_FULLBRIGHT_SHIFT = 5;
    static constexpr uint8_t TEM_SHINY_MASK = 0x03; // after the shift
    static constexpr uint8_t TEM_SHINY_SHIFT = 6;
    static constexpr uint8_t TEM_BUMP_SHINY_MASK = 0xDF; // everything but full-bright
    // Media byte.
    static constexpr uint8_t TEM_MEDIA_MASK = 0x01;
    static constexpr uint8_t TEM_TEX_GEN_MASK = 0x06; // kept in place

    enum e_texgen : uint8_t
    {
        TEX_GEN_DEFAULT = 0x00,
        TEX_GEN_PLANAR = 0x02,
        TEX_GEN_SPHERICAL = 0x04,
        TEX_GEN_CYLINDRICAL = 0x06
    };

    // Keys of the object-media protocol.
    static const char* const OBJECT_ID_KEY;
    static const char* const OBJECT_MEDIA_DATA_KEY;
    static const char* const MEDIA_VERSION_KEY;
    static const char* const TEXTURE_INDEX_KEY;
    static const char* const TEXTURE_MEDIA_DATA_KEY;
    static const char* const MEDIA_VERSION_STRING_PREFIX;

    static const VXTextureEntry sDefaultEntry;
    static VXTextureEntry* createDefaultEntry();

    VXTextureEntry();
    // Starts unselected, with nothing pending and no render material, then takes what assignment copies.
    VXTextureEntry(const VXTextureEntry& other);
    // Keeps its own selected flag, pending flag and render material; the override is copied, never shared.
    VXTextureEntry& operator=(const VXTextureEntry& other);
    virtual ~VXTextureEntry();

    virtual VXTextureEntry* createBlank() const;
    virtual VXTextureEntry* createCopy() const;
    virtual const VXUUID& getID() const { return mID; }

    // Compares id, scales, offsets, rotation, colour, both bytes, glow and material id only.
    bool operator!=(const VXTextureEntry& other) const;
    bool operator==(const VXTextureEntry& other) const { return !(*this != other); }

    VXSD asVXSD() const;
    void asVXSD(VXSD& data) const;
    // False at the first missing required key; what was set before stays set.
    bool fromVXSD(const VXSD& data);

    int32_t setID(const VXUUID& id);
    int32_t setColor(const VXColor4& color);
    int32_t setColor(const VXColor3& color);
    int32_t setAlpha(float alpha);
    int32_t setScale(float s, float t);
    int32_t setScaleS(float s);
    int32_t setScaleT(float t);
    int32_t setOffset(float s, float t);
    int32_t setOffsetS(float s);
    int32_t setOffsetT(float t);
    // Infinite or not-a-number rotations are ignored.
    int32_t setRotation(float rotation);
    int32_t setBumpmap(uint8_t bump);
    int32_t setFullbright(uint8_t fullbright);
    int32_t setShiny(uint8_t shiny);
    int32_t setBumpShiny(uint8_t bumpShiny);
    int32_t setBumpShinyFullbright(uint8_t bump);
    int32_t setTexGen(uint8_t texGen);
    // Creates or deletes the media entry with the has-media bit.
    int32_t setMediaFlags(uint8_t mediaFlags);
    int32_t setMediaTexGen(uint8_t media);
    int32_t setGlow(float glow);
    // A change arriving while the face is selected stays pending until the selection ends.
    int32_t setMaterialID(const VXMaterialID& id);
    int32_t setMaterialParams(const VXPointer<VXMaterial>& params);
    int32_t setGLTFMaterialOverride(VXGLTFMaterial* material);
    int32_t setGLTFRenderMaterial(VXGLTFMaterial* material);
    // The override forgets everything but its texture transforms, and goes when nothing is left.
    int32_t resetOverrideToBase();
    void setGLTFMaterial(VXGLTFMaterial* material);
    void setSelected(bool selected) { mSelected = selected; }

    const VXColor4& getColor() const { return mColor; }
    float getAlpha() const { return mColor.mV[3]; }
    float getScaleS() const { return mScaleS; }
    float getScaleT() const { return mScaleT; }
    void getScale(float* s, float* t) const
    {
        *s = mScaleS;
        *t = mScaleT;
    }
    float getOffsetS() const { return mOffsetS; }
    float getOffsetT() const { return mOffsetT; }
    void getOffset(float* s, float* t) const
    {
        *s = mOffsetS;
        *t = mOffsetT;
    }
    float getRotation() const { return mRotation; }
    float getGlow() const { return mGlow; }
    bool isSelected() const { return mSelected; }

    uint8_t getBumpShinyFullbright() const { return mBump; }
    uint8_t getBumpmap() const { return mBump & TEM_BUMP_MASK; }
    uint8_t getFullbright() const { return (mBump >> TEM_FULLBRIGHT_SHIFT) & TEM_FULLBRIGHT_MASK; }
    uint8_t getShiny() const { return (mBump >> TEM_SHINY_SHIFT) & TEM_SHINY_MASK; }
    uint8_t getBumpShiny() const { return mBump & TEM_BUMP_SHINY_MASK; }
    uint8_t getMediaTexGen() const { return mMediaFlags; }
    e_texgen getTexGen() const { return static_cast<e_texgen>(mMediaFlags & TEM_TEX_GEN_MASK); }
    bool hasMedia() const { return (mMediaFlags & TEM_MEDIA_MASK) != 0; }

    const VXMaterialID& getMaterialID() const { return mMaterialID; }
    const VXPointer<VXMaterial>& getMaterialParams() const { return mMaterial; }
    bool getMaterialUpdatePending() const { return mMaterialUpdatePending; }
    VXGLTFMaterial* getGLTFMaterial() const { return mGLTFMaterial.get(); }
    VXGLTFMaterial* getGLTFMaterialOverride() const { return mGLTFMaterialOverrides.get(); }
    // The render material when one is set, else the GLTF material.
    VXGLTFMaterial* getGLTFRenderMaterial() const;

    VXMediaEntry* getMediaData() const { return mMediaEntry.get(); }
    // Undefined clears the has-media bit and deletes the entry (false); anything else is read in full.
    bool setMediaData(const VXSD& mediaData);
    // Only the keys present change.
    void mergeMediaData(const VXSD& mediaData);

    // "x-mv:" version "/" agent id.
    static bool isMediaVersionString(const std::string& text);
    static uint32_t parseMediaVersion(const std::string& text);
    static VXUUID parseMediaVersionAgent(const std::string& text);

private:
    void updateMediaEntry(bool hasMedia);

    float mScaleS = 1.f;
    float mScaleT = 1.f;
    float mOffsetS = 0.f;
    float mOffsetT = 0.f;
    float mRotation = 0.f;
    bool mSelected = false;
    VXUUID mID;
    VXColor4 mColor{1.f, 1.f, 1.f, 1.f};
    uint8_t mBump = 0;
    uint8_t mMediaFlags = 0;
    float mGlow = 0.f;
    bool mMaterialUpdatePending = false;
    VXMaterialID mMaterialID;
    VXPointer<VXMaterial> mMaterial;
    VXPointer<VXGLTFMaterial> mGLTFMaterial;
    VXPointer<VXGLTFMaterial> mGLTFMaterialOverrides;
    VXPointer<VXGLTFMaterial> mGLTFRenderMaterial;
    std::unique_ptr<VXMediaEntry> mMediaEntry;
};
