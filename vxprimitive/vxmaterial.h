// VXMaterial: the legacy normal-and-specular material of a face and its structured-data form.
#pragma once

#include "v4coloru.h"
#include "vxrefcount.h"
#include "vxuuid.h"

#include <cstdint>

class VXSD;

class VXMaterial : public VXRefCount
{
public:
    enum EDiffuseAlphaMode : uint8_t
    {
        DIFFUSE_ALPHA_MODE_NONE = 0,
        DIFFUSE_ALPHA_MODE_BLEND = 1,
        DIFFUSE_ALPHA_MODE_MASK = 2,
        DIFFUSE_ALPHA_MODE_EMISSIVE = 3,
        // Only a request: asks shaderVariantIndex for the material's own mode.
        DIFFUSE_ALPHA_MODE_DEFAULT = 4
    };

    enum EShaderVariant : uint32_t
    {
        SHADER_SPEC = 0x4,
        SHADER_NORMAL = 0x8,
        SHADER_COUNT = 16
    };

    static constexpr uint8_t DEFAULT_SPECULAR_LIGHT_EXPONENT = 51; // 0.2 * 255, rounded
    static constexpr uint8_t DEFAULT_ENV_INTENSITY = 0;

    static const VXMaterial sNullMaterial;

    VXMaterial() = default;
    // Ids null and specular colour (0, 0, 0, 255) before every field is read from the map.
    explicit VXMaterial(const VXSD& data);
    ~VXMaterial() override = default;

    VXMaterial(const VXMaterial& other) = default;
    VXMaterial& operator=(const VXMaterial& other) = default;

    VXSD asVXSD() const;
    // Every field is set: from the map, or its zero value (with a warning) when missing or of another kind.
    void fromVXSD(const VXSD& data);

    const VXUUID& getNormalID() const { return mNormalID; }
    void setNormalID(const VXUUID& id) { mNormalID = id; }
    float getNormalOffsetX() const { return mNormalOffsetX; }
    float getNormalOffsetY() const { return mNormalOffsetY; }
    void getNormalOffset(float& x, float& y) const
    {
        x = mNormalOffsetX;
        y = mNormalOffsetY;
    }
    void setNormalOffsetX(float x) { mNormalOffsetX = x; }
    void setNormalOffsetY(float y) { mNormalOffsetY = y; }
    float getNormalRepeatX() const { return mNormalRepeatX; }
    float getNormalRepeatY() const { return mNormalRepeatY; }
    void getNormalRepeat(float& x, float& y) const
    {
        x = mNormalRepeatX;
        y = mNormalRepeatY;
    }
    void setNormalRepeatX(float x) { mNormalRepeatX = x; }
    void setNormalRepeatY(float y) { mNormalRepeatY = y; }
    void setNormalRepeat(float x, float y)
    {
        mNormalRepeatX = x;
        mNormalRepeatY = y;
    }
    float getNormalRotation() const { return mNormalRotation; }
    void setNormalRotation(float rotation) { mNormalRotation = rotation; }

    const VXUUID& getSpecularID() const { return mSpecularID; }
    void setSpecularID(const VXUUID& id) { mSpecularID = id; }
    float getSpecularOffsetX() const { return mSpecularOffsetX; }
    float getSpecularOffsetY() const { return mSpecularOffsetY; }
    void getSpecularOffset(float& x, float& y) const
    {
        x = mSpecularOffsetX;
        y = mSpecularOffsetY;
    }
    void setSpecularOffsetX(float x) { mSpecularOffsetX = x; }
    void setSpecularOffsetY(float y) { mSpecularOffsetY = y; }
    float getSpecularRepeatX() const { return mSpecularRepeatX; }
    float getSpecularRepeatY() const { return mSpecularRepeatY; }
    void getSpecularRepeat(float& x, float& y) const
    {
        x = mSpecularRepeatX;
        y = mSpecularRepeatY;
    }
    void setSpecularRepeatX(float x) { mSpecularRepeatX = x; }
    void setSpecularRepeatY(float y) { mSpecularRepeatY = y; }
    void setSpecularRepeat(float x, float y)
    {
        mSpecularRepeatX = x;
        mSpecularRepeatY = y;
    }
    float getSpecularRotation() const { return mSpecularRotation; }
    void setSpecularRotation(float rotation) { mSpecularRotation = rotation; }

    const VXColor4U& getSpecularLightColor() const { return mSpecularLightColor; }
    void setSpecularLightColor(const VXColor4U& color) { mSpecularLightColor = color; }
    uint8_t getSpecularLightExponent() const { return mSpecularLightExponent; }
    void setSpecularLightExponent(uint8_t exponent) { mSpecularLightExponent = exponent; }
    uint8_t getEnvironmentIntensity() const { return mEnvironmentIntensity; }
    void setEnvironmentIntensity(uint8_t intensity) { mEnvironmentIntensity = intensity; }
    uint8_t getDiffuseAlphaMode() const { return mDiffuseAlphaMode; }
    void setDiffuseAlphaMode(uint8_t mode) { mDiffuseAlphaMode = mode; }
    uint8_t getAlphaMaskCutoff() const { return mAlphaMaskCutoff; }
    void setAlphaMaskCutoff(uint8_t cutoff) { mAlphaMaskCutoff = cutoff; }

    bool operator==(const VXMaterial& other) const;
    bool operator!=(const VXMaterial& other) const { return !(*this == other); }

    bool isNull() const { return *this == sNullMaterial; }

    // XXH3-128 of the 80 field bytes in field order.
    VXUUID getHash() const;

    // Bits 0-1 the alpha mode, bit 2 a specular map, bit 3 a normal map.
    uint32_t shaderVariantIndex(uint32_t alphaMode, bool isAlpha) const;

private:
    VXUUID mNormalID;
    float mNormalOffsetX = 0.f;
    float mNormalOffsetY = 0.f;
    float mNormalRepeatX = 1.f;
    float mNormalRepeatY = 1.f;
    float mNormalRotation = 0.f;

    VXUUID mSpecularID;
    float mSpecularOffsetX = 0.f;
    float mSpecularOffsetY = 0.f;
    float mSpecularRepeatX = 1.f;
    float mSpecularRepeatY = 1.f;
    float mSpecularRotation = 0.f;

    VXColor4U mSpecularLightColor{255, 255, 255, 255};
    uint8_t mSpecularLightExponent = DEFAULT_SPECULAR_LIGHT_EXPONENT;
    uint8_t mEnvironmentIntensity = DEFAULT_ENV_INTENSITY;
    uint8_t mDiffuseAlphaMode = DIFFUSE_ALPHA_MODE_BLEND;
    uint8_t mAlphaMaskCutoff = 0;
};
