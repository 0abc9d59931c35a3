// VXGLTFMaterial: the metallic-roughness material of one face, its per-face override form and its glTF JSON text.
#pragma once

#include "v2math.h"
#include "v3color.h"
#include "v4color.h"
#include "vxrefcount.h"
#include "vxuuid.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class VXSD;
class VXTextureEntry;

namespace tinygltf
{
class Model;
}

class VXGLTFMaterial : public VXRefCount
{
public:
    enum TextureInfo : uint32_t
    {
        TEXTURE_BASE_COLOR = 0,
        TEXTURE_NORMAL = 1,
        // Occlusion lives in the red channel of this map, so it is also written as the occlusion texture.
        TEXTURE_METALLIC_ROUGHNESS = 2,
        TEXTURE_EMISSIVE = 3,
        TEXTURE_COUNT = 4
    };

    // Blend is 1 and mask is 2, unlike the order of the glTF text.
    enum AlphaMode : int32_t
    {
        MODE_OPAQUE = 0,
        MODE_BLEND = 1,
        MODE_MASK = 2
    };

    // The transform of the "KHR_texture_transform" extension.
    struct TextureTransform
    {
        VXVector2 mOffset{0.f, 0.f};
        VXVector2 mScale{1.f, 1.f};
        float mRotation = 0.f;

        // Scale x, scale y, rotation, 0, offset x, offset y, 0, 0: two four-float shader vectors.
        std::array<float, 8> packForShader() const;
        // Scale x, scale y, rotation, offset x, offset y.
        std::array<float, 5> packTight() const;

        // To and from a face's legacy mapping: repeats (s, t), offsets (s, t) and rotation in radians.
        void toLegacy(VXVector2& repeats, VXVector2& offsets, float& rotation) const;
        void fromLegacy(const VXVector2& repeats, const VXVector2& offsets, float rotation);

        // All five floats compared with ==.
        bool operator==(const TextureTransform& other) const;
        bool operator!=(const TextureTransform& other) const { return !(*this == other); }
    };

    // The material every default is read from.
    static const VXGLTFMaterial sDefaultMaterial;
    // Never a real asset: in an override it clears the slot to the null id.
    static constexpr VXUUID CLEAR_TEXTURE_ID = VXUUID::fromLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff");
    // Versions of the material asset format that are decoded.
    static const std::array<std::string, 2> sAcceptedAssetVersions;

    VXGLTFMaterial() = default;
    VXGLTFMaterial(const VXGLTFMaterial& other);
    VXGLTFMaterial& operator=(const VXGLTFMaterial& other);
    ~VXGLTFMaterial() override = default;

    // Compares ids, transforms, factors, modes and override flags; local-texture tracking takes no part.
    bool operator==(const VXGLTFMaterial& other) const;
    bool operator!=(const VXGLTFMaterial& other) const { return !(*this == other); }

    // XXH3-128 of the value fields; tells materials apart for batching, never stored or sent.
    VXUUID computeHash() const;

    // "BLEND" for 1, "MASK" for 2, "OPAQUE" for anything else.
    static const char* alphaModeName(int32_t mode);
    const char* alphaModeName() const { return alphaModeName(mAlphaMode); }

    void resetTextureTransforms();

    static VXColor4 defaultBaseColor() { return sDefaultMaterial.mBaseColor; }
    static VXColor3 defaultEmissiveColor() { return sDefaultMaterial.mEmissiveColor; }
    static float defaultMetallicFactor() { return sDefaultMaterial.mMetallicFactor; }
    static float defaultRoughnessFactor() { return sDefaultMaterial.mRoughnessFactor; }
    static float defaultAlphaCutoff() { return sDefaultMaterial.mAlphaCutoff; }
    static int32_t defaultAlphaMode() { return sDefaultMaterial.mAlphaMode; }
    static bool defaultDoubleSided() { return sDefaultMaterial.mDoubleSided; }

    // Setters clamp as a full material needs; with forOverride they also keep a value that equals the default
    // distinguishable from "no change" (a one-ulp nudge or an override flag).
    void setBaseColorTexture(const VXUUID& id, bool forOverride = false);
    void setNormalTexture(const VXUUID& id, bool forOverride = false);
    void setMetallicRoughnessTexture(const VXUUID& id, bool forOverride = false);
    void setEmissiveTexture(const VXUUID& id, bool forOverride = false);
    void setBaseColorFactor(const VXColor4& color, bool forOverride = false);
    void setEmissiveColorFactor(const VXColor3& color, bool forOverride = false);
    void setMetallicFactor(float value, bool forOverride = false);
    void setRoughnessFactor(float value, bool forOverride = false);
    void setAlphaCutoff(float value, bool forOverride = false);
    // Exactly "MASK" or "BLEND"; any other text is opaque.
    void setAlphaMode(const std::string& name, bool forOverride = false);
    void setAlphaMode(int32_t mode, bool forOverride = false);
    void setDoubleSided(bool value, bool forOverride = false);

    // Texture entries that start or stop using this material; only fetched materials keep track.
    virtual void attachTextureEntry(VXTextureEntry* te) {}
    virtual void detachTextureEntry(VXTextureEntry* te) {}

    // Watched local texture files: tracking id to the texture id standing for the file in this material.
    void setLocalTexture(const VXUUID& trackingId, const VXUUID& textureId);
    void removeLocalTexture(const VXUUID& trackingId);
    // A reloaded file got a new texture id: replaces the old id in every slot; keeps the tracking entry only
    // when some slot holds the new id afterwards. Returns whether a slot did.
    virtual bool swapLocalTexture(const VXUUID& trackingId, const VXUUID& oldId, const VXUUID& newId);
    // Derived materials register their tracking ids with the local texture manager.
    virtual void refreshLocalTextureTracking() {}
    void updateLocalTexDataDigest();

    // Material materialIndex of a glTF model; an index past the end changes nothing.
    void loadFromModel(const tinygltf::Model& model, int32_t materialIndex);
    // Into material materialIndex of a glTF model, growing its material list as needed.
    void saveToModel(tinygltf::Model& model, int32_t materialIndex) const;
    // A glTF JSON document holding this material as material 0.
    std::string toJSONText(bool prettyPrint = true) const;
    // Reads material 0 of a glTF JSON document. On failure returns false, leaves the material unchanged and
    // explains in error; reader warnings go to warning either way. Image URIs are only read as ids: the
    // document never makes the reader open a file.
    bool fromJSONText(const std::string& text, std::string& warning, std::string& error);

    // Override form. Lays the override over this material (a copy of the full material).
    virtual void applyOverrideFields(const VXGLTFMaterial& overrideMaterial);
    // Compact structured-data form of an override, texture ids measured against this material; data is
    // passed undefined and stays so when nothing changes.
    void overrideToSD(const VXGLTFMaterial& overrideMaterial, VXSD& data) const;
    // Reads the compact form into this default-constructed material; members of the wrong kind are skipped.
    void overrideFromSD(const VXSD& data);
    // Forgets everything but the texture transforms; true when anything else had been set.
    bool resetKeepingTransforms();

    std::map<VXUUID, VXUUID> mLocalTextures;
    uint64_t mLocalTexturesDigest = 0;

    std::array<VXUUID, TEXTURE_COUNT> mTextureId{};
    std::array<TextureTransform, TEXTURE_COUNT> mTextureTransform{};

    VXColor4 mBaseColor{1.f, 1.f, 1.f, 1.f};
    VXColor3 mEmissiveColor{0.f, 0.f, 0.f};
    float mMetallicFactor = 1.f;
    float mRoughnessFactor = 1.f;
    float mAlphaCutoff = 0.5f;
    int32_t mAlphaMode = MODE_OPAQUE;
    bool mDoubleSided = false;
    // An override that sets the mode or the flag to its default value says so here.
    bool mOverrideDoubleSided = false;
    bool mOverrideAlphaMode = false;

private:
    void setTexture(TextureInfo slot, const VXUUID& id, bool forOverride);
};
