// Sky environment settings: sun and moon, clouds, atmosphere profiles and the older haze model, with
// defaults, validation, blending, the derived light values and the translation of legacy presets.
#pragma once

#include "vxsettingsbase.h"

#include "v2math.h"
#include "v3color.h"
#include "v3math.h"
#include "v4color.h"
#include "vxquaternion.h"

class VXSettingsSky : public VXSettingsBase
{
public:
    typedef std::shared_ptr<VXSettingsSky> ptr_t;

    static const std::string SETTING_AMBIENT;
    static const std::string SETTING_BLOOM_TEXTUREID;
    static const std::string SETTING_RAINBOW_TEXTUREID;
    static const std::string SETTING_HALO_TEXTUREID;
    static const std::string SETTING_BLUE_DENSITY;
    static const std::string SETTING_BLUE_HORIZON;
    static const std::string SETTING_DENSITY_MULTIPLIER;
    static const std::string SETTING_DISTANCE_MULTIPLIER;
    static const std::string SETTING_HAZE_DENSITY;
    static const std::string SETTING_HAZE_HORIZON;
    static const std::string SETTING_CLOUD_COLOR;
    static const std::string SETTING_CLOUD_POS_DENSITY1;
    static const std::string SETTING_CLOUD_POS_DENSITY2;
    static const std::string SETTING_CLOUD_SCALE;
    static const std::string SETTING_CLOUD_SCROLL_RATE;
    static const std::string SETTING_CLOUD_SHADOW;
    static const std::string SETTING_CLOUD_TEXTUREID;
    static const std::string SETTING_CLOUD_VARIANCE;
    static const std::string SETTING_DOME_OFFSET;
    static const std::string SETTING_DOME_RADIUS;
    static const std::string SETTING_GAMMA;
    static const std::string SETTING_GLOW;
    static const std::string SETTING_LIGHT_NORMAL;
    static const std::string SETTING_MAX_Y;
    static const std::string SETTING_MOON_ROTATION;
    static const std::string SETTING_MOON_SCALE;
    static const std::string SETTING_MOON_TEXTUREID;
    static const std::string SETTING_MOON_BRIGHTNESS;
    static const std::string SETTING_STAR_BRIGHTNESS;
    static const std::string SETTING_SUNLIGHT_COLOR;
    static const std::string SETTING_SUN_ROTATION;
    static const std::string SETTING_SUN_SCALE;
    static const std::string SETTING_SUN_TEXTUREID;
    static const std::string SETTING_PLANET_RADIUS;
    static const std::string SETTING_SKY_BOTTOM_RADIUS;
    static const std::string SETTING_SKY_TOP_RADIUS;
    static const std::string SETTING_SUN_ARC_RADIANS;
    static const std::string SETTING_MIE_ANISOTROPY_FACTOR;
    static const std::string SETTING_RAYLEIGH_CONFIG;
    static const std::string SETTING_MIE_CONFIG;
    static const std::string SETTING_ABSORPTION_CONFIG;
    static const std::string SETTING_DENSITY_PROFILE_WIDTH;
    static const std::string SETTING_DENSITY_PROFILE_EXP_TERM;
    static const std::string SETTING_DENSITY_PROFILE_EXP_SCALE_FACTOR;
    static const std::string SETTING_DENSITY_PROFILE_LINEAR_TERM;
    static const std::string SETTING_DENSITY_PROFILE_CONSTANT_TERM;
    static const std::string SETTING_SKY_MOISTURE_LEVEL;
    static const std::string SETTING_SKY_DROPLET_RADIUS;
    static const std::string SETTING_SKY_ICE_LEVEL;
    static const std::string SETTING_REFLECTION_PROBE_AMBIANCE;
    static const std::string SETTING_LEGACY_HAZE;

    static const VXUUID DEFAULT_SUN_ID;
    static const VXUUID DEFAULT_MOON_ID;
    static const VXUUID DEFAULT_CLOUD_ID;
    static const VXUUID DEFAULT_BLOOM_ID;
    static const VXUUID DEFAULT_RAINBOW_ID;
    static const VXUUID DEFAULT_HALO_ID;

    // Set by the environment manager from its settings; the ambiance of skies that adjust themselves.
    static float sAutoAdjustProbeAmbiance;

    // The default sky, dirty and replaced.
    VXSettingsSky();
    explicit VXSettingsSky(const VXSD& settings);

    std::string getSettingsType() const override { return "sky"; }
    VXSettingsType::type_e getSettingsTypeValue() const override { return VXSettingsType::TYPE_SKY; }

    void replaceSettings(const VXSD& settings) override;
    void replaceSettings(const VXSettingsBase::ptr_t& other) override;
    void blend(const VXSettingsBase::ptr_t& end, double blendf) override;
    VXSettingsBase::ptr_t buildBaseClone() const override { return buildClone(); }
    virtual ptr_t buildClone() const = 0;
    void updateSettings() override;
    const stringset_t& getSkipInterpolateKeys() const override;
    const stringset_t& getSlerpKeys() const override;
    validation_list_t getValidationList() const override { return validationList(); }

    // The map of the default sky; the position of the first call fixes the sun and moon for every call.
    static VXSD defaults(float position = 0.f);
    static const validation_list_t& validationList();
    // A current sky map from a legacy preset; undefined when the preset holds no sky key.
    static VXSD translateLegacySettings(const VXSD& legacy);
    static VXSD translateLegacyHazeSettings(const VXSD& legacy);

    // The rotation that turns the X axis toward the given azimuth and altitude (radians).
    static VXQuaternion rotationFromAzimuthAltitude(float azimuth, float altitude);
    static VXSD createDensityLayer(float width, float exponential_term, float exponential_scale_factor,
                                   float linear_term, float constant_term, float aniso_factor = 0.f);
    static VXSD createSingleLayerProfile(float width, float exponential_term, float exponential_scale_factor,
                                         float linear_term, float constant_term, float aniso_factor = 0.f);

    static const VXUUID& getDefaultSunTextureId() { return DEFAULT_SUN_ID; }
    static const VXUUID& getDefaultMoonTextureId() { return DEFAULT_MOON_ID; }
    static const VXUUID& getDefaultCloudNoiseTextureId() { return DEFAULT_CLOUD_ID; }
    static const VXUUID& getDefaultBloomTextureId() { return DEFAULT_BLOOM_ID; }

    static bool validateRayleighLayers(VXSD& value, uint32_t flags);
    static bool validateAbsorptionLayers(VXSD& value, uint32_t flags);
    static bool validateMieLayers(VXSD& value, uint32_t flags);
    static bool validateLegacyHaze(VXSD& value, uint32_t flags);

    // Textures.
    const VXUUID& getSunTextureId() const { return mSunTextureId; }
    void setSunTextureId(const VXUUID& id);
    const VXUUID& getMoonTextureId() const { return mMoonTextureId; }
    void setMoonTextureId(const VXUUID& id);
    const VXUUID& getCloudNoiseTextureId() const { return mCloudTextureId; }
    void setCloudNoiseTextureId(const VXUUID& id);
    const VXUUID& getBloomTextureId() const { return mBloomTextureId; }
    const VXUUID& getRainbowTextureId() const { return mRainbowTextureId; }
    const VXUUID& getHaloTextureId() const { return mHaloTextureId; }
    const VXUUID& getNextSunTextureId() const { return mNextSunTextureId; }
    const VXUUID& getNextMoonTextureId() const { return mNextMoonTextureId; }
    const VXUUID& getNextCloudNoiseTextureId() const { return mNextCloudTextureId; }
    const VXUUID& getNextBloomTextureId() const { return mNextBloomTextureId; }
    const VXUUID& getNextRainbowTextureId() const { return mNextRainbowTextureId; }
    const VXUUID& getNextHaloTextureId() const { return mNextHaloTextureId; }

    // Sun, moon and stars.
    const VXQuaternion& getSunRotation() const { return mSunRotation; }
    void setSunRotation(const VXQuaternion& rotation);
    const VXQuaternion& getMoonRotation() const { return mMoonRotation; }
    void setMoonRotation(const VXQuaternion& rotation);
    const VXColor3& getSunlightColor() const { return mSunlightColor; }
    void setSunlightColor(const VXColor3& color);
    float getSunScale() const { return mSunScale; }
    void setSunScale(float value);
    float getMoonScale() const { return mMoonScale; }
    void setMoonScale(float value);
    float getMoonBrightness() const { return mMoonBrightness; }
    void setMoonBrightness(float value);
    float getStarBrightness() const { return mStarBrightness; }
    void setStarBrightness(float value);
    const VXColor3& getGlow() const { return mGlow; }
    void setGlow(const VXColor3& glow);
    float getSunArcRadians() const { return mSunArcRadians; }

    // Atmosphere.
    float getMaxY() const { return mMaxY; }
    void setMaxY(float value);
    float getGamma() const { return mGamma; }
    void setGamma(float value);
    float getPlanetRadius() const { return mPlanetRadius; }
    float getSkyBottomRadius() const { return mSkyBottomRadius; }
    float getSkyTopRadius() const { return mSkyTopRadius; }
    float getDomeOffset() const { return 0.96f; }
    float getDomeRadius() const { return 15000.f; }
    VXSD getRayleighConfig() const { return mRayleighConfig; }
    void setRayleighConfig(const VXSD& config);
    VXSD getMieConfig() const { return mMieConfig; }
    void setMieConfig(const VXSD& config);
    VXSD getAbsorptionConfig() const { return mAbsorptionConfig; }
    void setAbsorptionConfig(const VXSD& config);
    float getMoistureLevel() const { return mMoistureLevel; }
    void setMoistureLevel(float value);
    float getDropletRadius() const { return mDropletRadius; }
    void setDropletRadius(float value);
    float getIceLevel() const { return mIceLevel; }
    void setIceLevel(float value);

    // Clouds.
    float getCloudShadow() const { return mCloudShadow; }
    void setCloudShadow(float value);
    const VXVector2& getCloudScrollRate() const { return mCloudScrollRate; }
    void setCloudScrollRate(const VXVector2& rate);
    const VXColor3& getCloudColor() const { return mCloudColor; }
    void setCloudColor(const VXColor3& color);
    const VXColor3& getCloudPosDensity1() const { return mCloudPosDensity1; }
    void setCloudPosDensity1(const VXColor3& value);
    const VXColor3& getCloudPosDensity2() const { return mCloudPosDensity2; }
    void setCloudPosDensity2(const VXColor3& value);
    float getCloudScale() const { return mCloudScale; }
    void setCloudScale(float value);
    float getCloudVariance() const { return mCloudVariance; }
    void setCloudVariance(float value);

    // The older haze model.
    float getHazeHorizon() const { return mHazeHorizon; }
    void setHazeHorizon(float value);
    float getHazeDensity() const { return mHazeDensity; }
    void setHazeDensity(float value);
    float getDistanceMultiplier() const { return mDistanceMultiplier; }
    void setDistanceMultiplier(float value);
    float getDensityMultiplier() const { return mDensityMultiplier; }
    void setDensityMultiplier(float value);
    const VXColor3& getBlueHorizon() const { return mBlueHorizon; }
    void setBlueHorizon(const VXColor3& value);
    const VXColor3& getBlueDensity() const { return mBlueDensity; }
    void setBlueDensity(const VXColor3& value);
    const VXColor3& getAmbientColor() const { return mAmbientColor; }
    void setAmbientColor(const VXColor3& value);
    bool hasLegacyHaze() const { return mLegacyHaze; }

    // Reflection probes, tone mapping and exposure.
    bool canAutoAdjust() const { return mCanAutoAdjust; }
    void setReflectionProbeAmbiance(float value);
    float getReflectionProbeAmbiance(bool auto_adjust = false) const;
    void setTonemapMix(float value) { mTonemapMix = value; }
    float getTonemapMix(bool auto_adjust = false) const;
    float getExposure(bool auto_adjust = false) const;
    float getExposureRangeUp(bool auto_adjust = false) const;
    float getExposureRangeDown(bool auto_adjust = false) const;

    // Derived values, recomputed when the sky changed.
    VXVector3 getSunDirection();
    VXVector3 getMoonDirection();
    bool getIsSunUp();
    bool getIsMoonUp();
    VXVector3 getLightDirection();
    VXColor3 getSunDiffuse();
    VXColor4 getTotalAmbient();
    float getSunMoonGlowFactor();

    // The haze model's light terms.
    VXColor3 getLightAttenuation(float distance) const;
    VXColor3 getLightTransmittance(float distance) const;
    static VXColor3 getLightTransmittanceFast(const VXColor3& total_density, float density_multiplier, float distance);
    VXColor3 getTotalDensity() const;
    static VXColor3 doubleAndClampColor(const VXColor3& color);

    void calculateHeavenlyBodyPositions();
    void calculateLightSettings();

protected:
    void loadValuesFromSD() override;
    void saveValuesToSD() override;

private:
    void clearMembers();
    void clearNextTextures();
    void updateWhenChanged();

    VXUUID mSunTextureId, mMoonTextureId, mCloudTextureId, mBloomTextureId, mRainbowTextureId, mHaloTextureId;
    VXUUID mNextSunTextureId, mNextMoonTextureId, mNextCloudTextureId, mNextBloomTextureId, mNextRainbowTextureId,
        mNextHaloTextureId;
    bool mCanAutoAdjust = true;
    VXQuaternion mSunRotation, mMoonRotation;
    VXColor3 mSunlightColor, mGlow;
    float mReflectionProbeAmbiance = 0.f;
    float mSunScale = 0.f, mStarBrightness = 0.f, mMoonBrightness = 0.f, mMoonScale = 0.f, mMaxY = 0.f, mGamma = 0.f,
          mCloudVariance = 0.f, mCloudShadow = 0.f, mCloudScale = 0.f;
    float mTonemapMix = 1.f, mExposure = 1.f, mExposureRangeUp = 2.f, mExposureRangeDown = 0.5f;
    VXVector2 mCloudScrollRate;
    VXColor3 mCloudPosDensity1, mCloudPosDensity2, mCloudColor;
    VXSD mAbsorptionConfig, mMieConfig, mRayleighConfig;
    float mSunArcRadians = 0.f, mSkyTopRadius = 0.f, mSkyBottomRadius = 0.f, mMoistureLevel = 0.f,
          mDropletRadius = 0.f, mIceLevel = 0.f, mPlanetRadius = 0.f;
    float mHazeHorizon = 0.f, mHazeDensity = 0.f, mDistanceMultiplier = 0.f, mDensityMultiplier = 0.f;
    VXColor3 mBlueHorizon, mBlueDensity, mAmbientColor;
    bool mLegacyHaze = false;
    bool mLegacyHazeHorizon = false, mLegacyHazeDensity = false, mLegacyDistanceMultiplier = false,
         mLegacyDensityMultiplier = false, mLegacyBlueHorizon = false, mLegacyBlueDensity = false, mLegacyAmbient = false;
    VXVector3 mSunDirection, mMoonDirection;
    VXColor3 mSunDiffuse;
    VXColor4 mTotalAmbient;
};
