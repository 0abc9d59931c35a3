// Filter programs run over raw images in place: colour transforms, channel lookup tables, a halftone screen,
// 3 x 3 convolutions, and a stencil that sets how strongly and with which blend each command applies.
#pragma once

#include "vximage.h"
#include "vxpointer.h"
#include "vxsd.h"

#include <cstdint>
#include <string>

class VXImageFilter
{
public:
    enum EStencilBlendMode
    {
        STENCIL_BLEND_MODE_BLEND = 0,
        STENCIL_BLEND_MODE_ADD = 1,
        STENCIL_BLEND_MODE_ABACK = 2,
        STENCIL_BLEND_MODE_FADE = 3
    };
    enum EStencilShape
    {
        STENCIL_SHAPE_UNIFORM = 0,
        STENCIL_SHAPE_GRADIENT = 1,
        STENCIL_SHAPE_VIGNETTE = 2,
        STENCIL_SHAPE_SCAN_LINES = 3
    };
    enum EScreenMode
    {
        SCREEN_MODE_2DSINE = 0,
        SCREEN_MODE_LINE = 1
    };

    // Reads the program (the structured-data XML form) from the file; a file that does not open or parse gives
    // an empty program.
    explicit VXImageFilter(const std::string& filePath);
    // A program given directly: an array of commands, each an array of the name and its arguments.
    explicit VXImageFilter(const VXSD& program);
    ~VXImageFilter();
    VXImageFilter(const VXImageFilter&) = delete;
    VXImageFilter& operator=(const VXImageFilter&) = delete;

    // Runs every command in order on the image (3 or 4 components), holding its data lock throughout.
    void executeFilter(const VXPointer<VXImageRaw>& rawImage);

    void convolve(const float kernel[3][3], bool normalize, bool absoluteValue);
    void applyStencilSettings(EStencilShape shape, EStencilBlendMode mode, float min, float max, const float params[4]);
    float stencilAlphaAt(int32_t x, int32_t y) const;
    void mixStencil(float alpha, uint8_t* pixel, int32_t red, int32_t green, int32_t blue) const;
    // The row vector (R, G, B) of each pixel times the matrix.
    void transformColours(const float matrix[3][3]);
    void applyChannelTables(const uint8_t* red, const uint8_t* green, const uint8_t* blue);
    void buildHistograms();

    const VXSD& getProgram() const { return mFilterData; }

private:
    void colorCorrect(const std::string& name, const VXSD& command);
    // Running sums of the brightness histogram; the last is the pixel count.
    void brightnessRunningSums(uint32_t sums[256]);
    void filterSaturate(float saturation);
    void filterRotate(float angle);
    void filterGamma(float gamma, const float amounts[3]);
    void filterColorize(const float target[3], const float amounts[3]);
    void filterContrast(float slope, const float amounts[3]);
    void filterBrightness(float add, const float amounts[3]);
    void filterLinearize(float tail, const float amounts[3]);
    void filterEqualize(int32_t levels, const float amounts[3]);
    void filterScreen(EScreenMode mode, float wavelength, float angle);

    VXSD mFilterData;
    VXPointer<VXImageRaw> mImage;
    uint32_t* mHistoRed = nullptr;
    uint32_t* mHistoGreen = nullptr;
    uint32_t* mHistoBlue = nullptr;
    uint32_t* mHistoBrightness = nullptr;

    int32_t mStencilBlendMode = STENCIL_BLEND_MODE_BLEND;
    int32_t mStencilShape = STENCIL_SHAPE_UNIFORM;
    float mStencilMin = 0.f;
    float mStencilMax = 1.f;
    int32_t mStencilCenterX = 0;
    int32_t mStencilCenterY = 0;
    int32_t mStencilWidth = 0;
    float mStencilPower = 1.f;
    float mStencilWavelength = 0.f;
    float mStencilSine = 0.f;
    float mStencilCosine = 0.f;
    float mStencilStartX = 0.f;
    float mStencilStartY = 0.f;
    float mStencilGradX = 0.f;
    float mStencilGradY = 0.f;
    float mStencilGradN = 0.f;
};
