// Water environment settings: fog above and below the surface, Fresnel terms, waves, normal-map scale,
// blur, refraction scales and textures.
#pragma once

#include "vxsettingsbase.h"

#include "v2math.h"
#include "v3color.h"
#include "v3math.h"

class VXSettingsWater : public VXSettingsBase
{
public:
    typedef std::shared_ptr<VXSettingsWater> ptr_t;

    static const std::string SETTING_BLUR_MULTIPLIER;
    static const std::string SETTING_FOG_COLOR;
    static const std::string SETTING_FOG_DENSITY;
    static const std::string SETTING_FOG_MOD;
    static const std::string SETTING_FRESNEL_OFFSET;
    static const std::string SETTING_FRESNEL_SCALE;
    static const std::string SETTING_TRANSPARENT_TEXTURE;
    static const std::string SETTING_NORMAL_MAP;
    static const std::string SETTING_NORMAL_SCALE;
    static const std::string SETTING_SCALE_ABOVE;
    static const std::string SETTING_SCALE_BELOW;
    static const std::string SETTING_WAVE1_DIR;
    static const std::string SETTING_WAVE2_DIR;

    static const VXUUID DEFAULT_TRANSPARENT_WATER_TEXTURE;
    static const VXUUID DEFAULT_WATER_NORMAL;
    static const VXUUID DEFAULT_OPAQUE_WATER_TEXTURE;

    // The default water, dirty and replaced.
    VXSettingsWater();
    explicit VXSettingsWater(const VXSD& settings);

    std::string getSettingsType() const override { return "water"; }
    VXSettingsType::type_e getSettingsTypeValue() const override { return VXSettingsType::TYPE_WATER; }

    void replaceSettings(const VXSD& settings) override;
    void replaceSettings(const VXSettingsBase::ptr_t& other) override;
    void blend(const VXSettingsBase::ptr_t& end, double blendf) override;
    validation_list_t getValidationList() const override { return validationList(); }
    VXSettingsBase::ptr_t buildBaseClone() const override { return buildClone(); }
    // Only the environment manager's water class, which knows the renderer, can be cloned.
    virtual ptr_t buildClone() const { return nullptr; }

    // The map of the default water; the position of the first call fixes the normal scale for every call.
    static VXSD defaults(float position = 0.f);
    // A current map from a legacy water preset; undefined when the preset holds no water key.
    static VXSD translateLegacySettings(const VXSD& legacy);
    static const validation_list_t& validationList();

    static const VXUUID& getDefaultTransparentTextureAssetId() { return DEFAULT_TRANSPARENT_WATER_TEXTURE; }
    static const VXUUID& getDefaultWaterNormalAssetId() { return DEFAULT_WATER_NORMAL; }
    static const VXUUID& getDefaultOpaqueTextureAssetId() { return DEFAULT_OPAQUE_WATER_TEXTURE; }

    // The fog density the renderer uses, raised to the under-water modifier below the surface.
    float getModifiedWaterFogDensity(bool underwater) const;

    float getBlurMultiplier() const { return mBlurMultiplier; }
    void setBlurMultiplier(float value);
    VXColor3 getWaterFogColor() const { return mWaterFogColor; }
    void setWaterFogColor(const VXColor3& value);
    float getWaterFogDensity() const { return mWaterFogDensity; }
    void setWaterFogDensity(float value);
    float getFogMod() const { return mFogMod; }
    void setFogMod(float value);
    float getFresnelOffset() const { return mFresnelOffset; }
    void setFresnelOffset(float value);
    float getFresnelScale() const { return mFresnelScale; }
    void setFresnelScale(float value);
    const VXUUID& getTransparentTextureID() const { return mTransparentTextureID; }
    void setTransparentTextureID(const VXUUID& value);
    const VXUUID& getNormalMapID() const { return mNormalMapID; }
    void setNormalMapID(const VXUUID& value);
    VXVector3 getNormalScale() const { return mNormalScale; }
    void setNormalScale(const VXVector3& value);
    float getScaleAbove() const { return mScaleAbove; }
    void setScaleAbove(float value);
    float getScaleBelow() const { return mScaleBelow; }
    void setScaleBelow(float value);
    VXVector2 getWave1Dir() const { return mWave1Dir; }
    void setWave1Dir(const VXVector2& value);
    VXVector2 getWave2Dir() const { return mWave2Dir; }
    void setWave2Dir(const VXVector2& value);
    const VXUUID& getNextNormalMapID() const { return mNextNormalMapID; }
    const VXUUID& getNextTransparentTextureID() const { return mNextTransparentTextureID; }

protected:
    void loadValuesFromSD() override;
    void saveValuesToSD() override;

    VXUUID mTransparentTextureID;
    VXUUID mNormalMapID;
    VXUUID mNextTransparentTextureID;
    VXUUID mNextNormalMapID;
    float mBlurMultiplier = 0.f;
    VXColor3 mWaterFogColor;
    float mWaterFogDensity = 0.f;
    float mFogMod = 0.f;
    float mFresnelOffset = 0.f;
    float mFresnelScale = 0.f;
    VXVector3 mNormalScale;
    float mScaleAbove = 0.f;
    float mScaleBelow = 0.f;
    VXVector2 mWave1Dir;
    VXVector2 mWave2Dir;
};
