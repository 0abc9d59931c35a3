// Filter programs over raw images: the command table, the stencil, colour matrices, lookup tables, the screen and
// 3 x 3 convolutions.
#include "vximagefilter.h"

#include "vxerror.h"
#include "vxsdserialize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kE = 2.7182817f;
// Filter files are small; anything larger is not one.
constexpr int64_t kMaxProgramBytes = 16 * 1024 * 1024;

// Float to int32 as truncation does, without the undefined behaviour of out-of-range or non-finite values.
int32_t truncInt(float value)
{
    if (!(value == value))
    {
        return 0;
    }
    if (value >= 2147483520.f)
    {
        return INT32_MAX;
    }
    if (value <= -2147483648.f)
    {
        return INT32_MIN;
    }
    return int32_t(value);
}

uint8_t lowByte(float value)
{
    return uint8_t(uint32_t(truncInt(value)) & 0xFF);
}

uint8_t clampByte(float value)
{
    return uint8_t(std::clamp(truncInt(value), 0, 255));
}

float arg(const VXSD& command, int index)
{
    return float(command[size_t(index)].asReal());
}

void amountsFrom(const VXSD& command, int first, float amounts[3])
{
    for (int c = 0; c < 3; ++c)
    {
        amounts[c] = arg(command, first + c);
    }
}

void multiply(const float a[3][3], const float b[3][3], float out[3][3])
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0.f;
            for (int k = 0; k < 3; ++k)
            {
                sum += a[i][k] * b[k][j];
            }
            out[i][j] = sum;
        }
    }
}

void transpose(const float a[3][3], float out[3][3])
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            out[i][j] = a[j][i];
        }
    }
}

// The rotation that turns the grey axis onto the third axis.
void greyAxisRotation(float r[3][3])
{
    const float r1[3][3] = {{0.70710677f, 0.70710677f, 0.f}, {-0.70710677f, 0.70710677f, 0.f}, {0.f, 0.f, 1.f}};
    const float r2[3][3] = {{0.57735026f, 0.f, -0.81649655f}, {0.f, 1.f, 0.f}, {0.81649655f, 0.f, 0.57735026f}};
    multiply(r2, r1, r);
}

// transpose(r) x m x r
void aroundGreyAxis(const float m[3][3], float out[3][3])
{
    float r[3][3];
    greyAxisRotation(r);
    float rt[3][3];
    transpose(r, rt);
    float tmp[3][3];
    multiply(rt, m, tmp);
    multiply(tmp, r, out);
}
} // namespace

VXImageFilter::VXImageFilter(const std::string& filePath)
{
    std::ifstream in(filePath, std::ios::binary);
    if (in)
    {
        if (VXSDSerialize::fromXML(mFilterData, in, kMaxProgramBytes) < 0)
        {
            VX_WARNS() << "Filter file could not be parsed: " << filePath << VX_ENDL;
            mFilterData = VXSD();
        }
    }
}

VXImageFilter::VXImageFilter(const VXSD& program) : mFilterData(program) {}

VXImageFilter::~VXImageFilter()
{
    mImage = nullptr;
    delete[] mHistoRed;
    delete[] mHistoGreen;
    delete[] mHistoBlue;
    delete[] mHistoBrightness;
}

void VXImageFilter::executeFilter(const VXPointer<VXImageRaw>& rawImage)
{
    mImage = rawImage;
    if (mImage.isNull())
    {
        return;
    }
    VXImageDataLock lock(mImage.get());
    if (mImage->getComponents() < 3 || mImage->isBufferInvalid())
    {
        mImage = nullptr;
        return;
    }
    for (auto it = mFilterData.beginArray(); it != mFilterData.endArray(); ++it)
    {
        const VXSD& command = *it;
        const std::string name = command[size_t(0)].asString();
        colorCorrect(name, command);
    }
    mImage = nullptr;
}

void VXImageFilter::colorCorrect(const std::string& name, const VXSD& command)
{
    float amounts[3];
    if (name == "stencil")
    {
        const std::string shapeName = command[size_t(1)].asString();
        const std::string modeName = command[size_t(2)].asString();
        EStencilShape shape = STENCIL_SHAPE_UNIFORM; // "uniform", and any name not known
        if (shapeName == "gradient")
        {
            shape = STENCIL_SHAPE_GRADIENT;
        }
        else if (shapeName == "vignette")
        {
            shape = STENCIL_SHAPE_VIGNETTE;
        }
        else if (shapeName == "scanlines")
        {
            shape = STENCIL_SHAPE_SCAN_LINES;
        }
        EStencilBlendMode mode = STENCIL_BLEND_MODE_BLEND;
        if (modeName == "add")
        {
            mode = STENCIL_BLEND_MODE_ADD;
        }
        else if (modeName == "add_back")
        {
            mode = STENCIL_BLEND_MODE_ABACK;
        }
        else if (modeName == "fade")
        {
            mode = STENCIL_BLEND_MODE_FADE;
        }
        const float params[4] = {arg(command, 5), arg(command, 6), arg(command, 7), arg(command, 8)};
        applyStencilSettings(shape, mode, arg(command, 3), arg(command, 4), params);
    }
    else if (name == "sepia")
    {
        const float rows[3][3] = {{0.3588f, 0.7044f, 0.1368f}, {0.299f, 0.587f, 0.114f}, {0.2392f, 0.4696f, 0.0912f}};
        float t[3][3];
        transpose(rows, t);
        transformColours(t);
    }
    else if (name == "grayscale")
    {
        const float rows[3][3] = {
            {0.2125f, 0.7154f, 0.0721f}, {0.2125f, 0.7154f, 0.0721f}, {0.2125f, 0.7154f, 0.0721f}};
        float t[3][3];
        transpose(rows, t);
        transformColours(t);
    }
    else if (name == "saturate")
    {
        filterSaturate(arg(command, 1));
    }
    else if (name == "rotate")
    {
        filterRotate(arg(command, 1));
    }
    else if (name == "gamma")
    {
        amountsFrom(command, 2, amounts);
        filterGamma(arg(command, 1), amounts);
    }
    else if (name == "colorize")
    {
        const float target[3] = {arg(command, 1), arg(command, 2), arg(command, 3)};
        amountsFrom(command, 4, amounts);
        filterColorize(target, amounts);
    }
    else if (name == "contrast")
    {
        amountsFrom(command, 2, amounts);
        filterContrast(arg(command, 1), amounts);
    }
    else if (name == "brighten")
    {
        amountsFrom(command, 2, amounts);
        filterBrightness(arg(command, 1), amounts);
    }
    else if (name == "darken")
    {
        amountsFrom(command, 2, amounts);
        filterBrightness(-arg(command, 1), amounts);
    }
    else if (name == "linearize")
    {
        amountsFrom(command, 2, amounts);
        filterLinearize(arg(command, 1), amounts);
    }
    else if (name == "posterize")
    {
        amountsFrom(command, 2, amounts);
        filterEqualize(truncInt(arg(command, 1)), amounts);
    }
    else if (name == "screen")
    {
        // "line", else the two-dimensional sine (written "2Dsine")
        const EScreenMode mode = command[size_t(1)].asString() == "line" ? SCREEN_MODE_LINE : SCREEN_MODE_2DSINE;
        filterScreen(mode, arg(command, 2), arg(command, 3));
    }
    else if (name == "blur")
    {
        const float kernel[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
        convolve(kernel, true, false);
    }
    else if (name == "sharpen")
    {
        const float kernel[3][3] = {{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}};
        convolve(kernel, false, false);
    }
    else if (name == "gradient")
    {
        const float kernel[3][3] = {{-1, -1, -1}, {-1, 8, -1}, {-1, -1, -1}};
        convolve(kernel, false, true);
    }
    else if (name == "convolve")
    {
        float kernel[3][3];
        for (int k = 0; k < 9; ++k)
        {
            kernel[k / 3][k % 3] = arg(command, 3 + k);
        }
        convolve(kernel, arg(command, 1) > 0.f, arg(command, 2) > 0.f);
    }
    else if (name == "colortransform")
    {
        float rows[3][3];
        for (int k = 0; k < 9; ++k)
        {
            rows[k / 3][k % 3] = arg(command, 1 + k);
        }
        float t[3][3];
        transpose(rows, t);
        transformColours(t);
    }
    else
    {
        VX_WARNS() << "Filter unknown, cannot execute filter command : " << name << VX_ENDL;
    }
}

void VXImageFilter::applyStencilSettings(EStencilShape shape, EStencilBlendMode mode, float min, float max,
                                         const float params[4])
{
    mStencilShape = shape;
    mStencilBlendMode = mode;
    mStencilMin = std::clamp(min, -1.f, 1.f);
    mStencilMax = std::clamp(max, -1.f, 1.f);
    const float width = mImage.notNull() ? float(mImage->getWidth()) : 0.f;
    const float height = mImage.notNull() ? float(mImage->getHeight()) : 0.f;

    mStencilCenterX = truncInt(height * params[0] + width) / 2;
    mStencilCenterY = truncInt(height * params[1] + height) / 2;
    mStencilWidth = truncInt(height * params[2]) / 2;
    mStencilPower = params[3] > 0.f ? params[3] : 1.f;

    mStencilWavelength = params[0] > 0.f ? height * params[0] * 0.5f : 10.f;
    mStencilSine = std::sin(params[1] * kDegToRad);
    mStencilCosine = std::cos(params[1] * kDegToRad);

    mStencilStartX = (height * params[0] + width) * 0.5f;
    mStencilStartY = (height * params[1] + height) * 0.5f;
    mStencilGradX = (height * params[2] + width) * 0.5f - mStencilStartX;
    mStencilGradY = (height * params[3] + height) * 0.5f - mStencilStartY;
    mStencilGradN = mStencilGradX * mStencilGradX + mStencilGradY * mStencilGradY;
}

float VXImageFilter::stencilAlphaAt(int32_t x, int32_t y) const
{
    float d = 1.f;
    switch (mStencilShape)
    {
    case STENCIL_SHAPE_GRADIENT:
        // A gradient of no length has no direction: the whole image is at its far end.
        d = mStencilGradN > 0.f
                ? ((float(x) - mStencilStartX) * mStencilGradX + (float(y) - mStencilStartY) * mStencilGradY) /
                      mStencilGradN
                : 1.f;
        d = std::clamp(d, 0.f, 1.f);
        break;
    case STENCIL_SHAPE_VIGNETTE:
    {
        const float dx = float(x - mStencilCenterX);
        const float dy = float(y - mStencilCenterY);
        const float r2 = dx * dx + dy * dy;
        const float w2 = float(mStencilWidth) * float(mStencilWidth);
        // A vignette of no width is a single point.
        const float ratio = w2 > 0.f ? r2 / w2 : (r2 > 0.f ? INFINITY : 0.f);
        d = std::pow(kE, -0.5f * std::pow(ratio, mStencilPower));
        break;
    }
    case STENCIL_SHAPE_SCAN_LINES:
        d = std::sin((float(x) * mStencilSine - float(y) * mStencilCosine) * kTwoPi / mStencilWavelength) > 0.f ? 1.f
                                                                                                                : 0.f;
        break;
    default:
        d = 1.f;
        break;
    }
    return mStencilMin + (mStencilMax - mStencilMin) * d;
}

void VXImageFilter::mixStencil(float alpha, uint8_t* pixel, int32_t red, int32_t green, int32_t blue) const
{
    const int32_t values[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
    {
        const float p = float(pixel[c]);
        const float v = float(values[c]);
        switch (mStencilBlendMode)
        {
        case STENCIL_BLEND_MODE_BLEND:
            pixel[c] = lowByte(p * (1.f - alpha) + v * alpha);
            break;
        case STENCIL_BLEND_MODE_ADD:
            pixel[c] = clampByte(p + v * alpha);
            break;
        case STENCIL_BLEND_MODE_ABACK:
            pixel[c] = clampByte(p * (1.f - alpha) + v);
            break;
        case STENCIL_BLEND_MODE_FADE:
            pixel[c] = lowByte(v * alpha);
            break;
        default:
            break;
        }
    }
}

void VXImageFilter::transformColours(const float matrix[3][3])
{
    const int32_t width = mImage->getWidth();
    const int32_t height = mImage->getHeight();
    const int32_t components = mImage->getComponents();
    uint8_t* data = mImage->getData();
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* pixel = data + (size_t(y) * width + x) * components;
            const float in[3] = {float(pixel[0]), float(pixel[1]), float(pixel[2])};
            int32_t out[3];
            for (int j = 0; j < 3; ++j)
            {
                const float value = in[0] * matrix[0][j] + in[1] * matrix[1][j] + in[2] * matrix[2][j];
                out[j] = truncInt(std::clamp(value, 0.f, 255.f));
            }
            mixStencil(stencilAlphaAt(x, y), pixel, out[0], out[1], out[2]);
        }
    }
}

void VXImageFilter::applyChannelTables(const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    const int32_t width = mImage->getWidth();
    const int32_t height = mImage->getHeight();
    const int32_t components = mImage->getComponents();
    uint8_t* data = mImage->getData();
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* pixel = data + (size_t(y) * width + x) * components;
            mixStencil(stencilAlphaAt(x, y), pixel, red[pixel[0]], green[pixel[1]], blue[pixel[2]]);
        }
    }
}

void VXImageFilter::buildHistograms()
{
    if (!mHistoRed)
    {
        mHistoRed = new uint32_t[256];
        mHistoGreen = new uint32_t[256];
        mHistoBlue = new uint32_t[256];
        mHistoBrightness = new uint32_t[256];
    }
    std::fill(mHistoRed, mHistoRed + 256, 0u);
    std::fill(mHistoGreen, mHistoGreen + 256, 0u);
    std::fill(mHistoBlue, mHistoBlue + 256, 0u);
    std::fill(mHistoBrightness, mHistoBrightness + 256, 0u);
    const int32_t pixels = int32_t(mImage->getWidth()) * mImage->getHeight();
    const int32_t components = mImage->getComponents();
    const uint8_t* data = mImage->getData();
    for (int32_t i = 0; i < pixels; ++i)
    {
        const uint8_t* pixel = data + size_t(i) * components;
        ++mHistoRed[pixel[0]];
        ++mHistoGreen[pixel[1]];
        ++mHistoBlue[pixel[2]];
        ++mHistoBrightness[(pixel[0] + pixel[1] + pixel[2]) / 3];
    }
}

void VXImageFilter::brightnessRunningSums(uint32_t sums[256])
{
    // Made on the first command that needs them, then kept for the rest of the run.
    if (!mHistoBrightness)
    {
        buildHistograms();
    }
    uint32_t running = 0;
    for (int i = 0; i < 256; ++i)
    {
        running += mHistoBrightness[i];
        sums[i] = running;
    }
}

void VXImageFilter::filterSaturate(float saturation)
{
    const float s[3][3] = {{saturation, 0.f, 0.f}, {0.f, saturation, 0.f}, {0.f, 0.f, 1.f}};
    float t[3][3];
    aroundGreyAxis(s, t);
    transformColours(t);
}

void VXImageFilter::filterRotate(float angle)
{
    const float a = angle * kDegToRad;
    const float z[3][3] = {{std::cos(a), std::sin(a), 0.f}, {-std::sin(a), std::cos(a), 0.f}, {0.f, 0.f, 1.f}};
    float t[3][3];
    aroundGreyAxis(z, t);
    transformColours(t);
}

void VXImageFilter::filterGamma(float gamma, const float amounts[3])
{
    uint8_t tables[3][256];
    for (int i = 0; i < 256; ++i)
    {
        const float level = std::clamp(std::pow(float(i) / 255.f, 1.f / gamma), 0.f, 1.f);
        for (int c = 0; c < 3; ++c)
        {
            tables[c][i] = lowByte(float(i) * (1.f - amounts[c]) + amounts[c] * 255.f * level);
        }
    }
    applyChannelTables(tables[0], tables[1], tables[2]);
}

void VXImageFilter::filterColorize(const float target[3], const float amounts[3])
{
    uint8_t tables[3][256];
    for (int i = 0; i < 256; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            tables[c][i] = clampByte(float(i) * (1.f - amounts[c]) + amounts[c] * 255.f * target[c]);
        }
    }
    applyChannelTables(tables[0], tables[1], tables[2]);
}

void VXImageFilter::filterContrast(float slope, const float amounts[3])
{
    uint8_t tables[3][256];
    for (int i = 0; i < 256; ++i)
    {
        const int32_t value = std::clamp(truncInt(float(i) * slope + (1.f - slope) * 128.f), 0, 255);
        for (int c = 0; c < 3; ++c)
        {
            tables[c][i] = lowByte(float(value) * amounts[c] + float(i) * (1.f - amounts[c]));
        }
    }
    applyChannelTables(tables[0], tables[1], tables[2]);
}

void VXImageFilter::filterBrightness(float add, const float amounts[3])
{
    const int32_t offset = truncInt(add * 255.f);
    uint8_t tables[3][256];
    for (int i = 0; i < 256; ++i)
    {
        const int32_t value = int32_t(std::clamp<int64_t>(int64_t(i) + offset, 0, 255));
        for (int c = 0; c < 3; ++c)
        {
            tables[c][i] = lowByte(float(value) * amounts[c] + float(i) * (1.f - amounts[c]));
        }
    }
    applyChannelTables(tables[0], tables[1], tables[2]);
}

void VXImageFilter::filterLinearize(float tail, const float amounts[3])
{
    tail = std::clamp(tail, 0.f, 1.f);
    uint32_t sums[256];
    brightnessRunningSums(sums);
    const uint32_t total = sums[255];
    const uint32_t lowCount = uint32_t(truncInt(float(total) * tail));
    int32_t low = 0;
    while (low < 255 && sums[low] < lowCount)
    {
        ++low;
    }
    const uint32_t highCount = uint32_t(std::max(truncInt((1.f - tail) * float(total)), 0));
    int32_t high = 0;
    if (highCount >= total)
    {
        high = 255;
    }
    else
    {
        for (int32_t i = 254; i >= 0; --i)
        {
            if (sums[i] <= highCount)
            {
                high = i;
                break;
            }
        }
    }

    uint8_t tables[3][256];
    for (int i = 0; i < 256; ++i)
    {
        int32_t value = 0;
        if (low == high)
        {
            value = i < low ? 0 : 255;
        }
        else
        {
            const float span = float(high - low);
            value = std::clamp(truncInt(float(i) * 255.f / span - float(low) * 255.f / span), 0, 255);
        }
        for (int c = 0; c < 3; ++c)
        {
            tables[c][i] = lowByte(float(value) * amounts[c] + (1.f - amounts[c]) * float(i));
        }
    }
    applyChannelTables(tables[0], tables[1], tables[2]);
}

void VXImageFilter::filterEqualize(int32_t levels, const float amounts[3])
{
    levels = levels < 3 ? 2 : std::min(levels, 255);
    uint32_t sums[256];
    brightnessRunningSums(sums);
    const uint32_t total = sums[255];
    const int32_t step = 256 / (levels - 1);
    const uint32_t quota = total / uint32_t(levels);
    int32_t value = 0;
    uint32_t threshold = quota;
    uint8_t tables[3][256];
    for (int i = 0; i < 256; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            tables[c][i] = lowByte(float(value) * amounts[c] + (1.f - amounts[c]) * float(i));
        }
        if (sums[i] >= threshold)
        {
            value = std::min(value + step, 255);
            threshold += quota;
        }
    }
    applyChannelTables(tables[0], tables[1], tables[2]);
}

void VXImageFilter::filterScreen(EScreenMode mode, float wavelength, float angle)
{
    const float sine = std::sin(angle * kDegToRad);
    const float cosine = std::cos(angle * kDegToRad);
    uint8_t ramp[256];
    for (int i = 0; i < 256; ++i)
    {
        ramp[i] = uint8_t(truncInt(std::clamp(std::pow(float(i) / 255.f, 0.25f), 0.f, 1.f) * 255.f));
    }
    const int32_t width = mImage->getWidth();
    const int32_t height = mImage->getHeight();
    const int32_t components = mImage->getComponents();
    float period = float(height) * wavelength * 0.5f;
    if (!(period > 0.f))
    {
        // No period: the screen would be undefined everywhere; use the stencil's default wave length.
        period = 10.f;
    }
    uint8_t* data = mImage->getData();
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            float o = 0.f;
            if (mode == SCREEN_MODE_LINE)
            {
                o = (std::sin((float(x) * sine - float(y) * cosine) * kTwoPi / period) + 1.f) * 255.f * 0.5f;
            }
            else
            {
                o = (std::sin((float(y) * sine + float(x) * cosine) * kTwoPi / period) *
                         std::sin((float(y) * cosine - float(x) * sine) * kTwoPi / period) +
                     1.f) *
                    255.f * 0.5f;
            }
            const int32_t k = truncInt(o);
            uint8_t* pixel = data + (size_t(y) * width + x) * components;
            const int32_t r = pixel[0];
            const int32_t g = r < k ? 0 : ramp[std::clamp(r - k, 0, 255)];
            mixStencil(stencilAlphaAt(x, y), pixel, g, g, g);
        }
    }
}

void VXImageFilter::convolve(const float kernel[3][3], bool normalize, bool absoluteValue)
{
    if (mImage.isNull())
    {
        return;
    }
    const int32_t width = mImage->getWidth();
    const int32_t height = mImage->getHeight();
    const int32_t components = mImage->getComponents();
    if (width == 0 || height == 0 || components < 3)
    {
        return;
    }
    float positive = 0.f;
    float negative = 0.f;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            (kernel[i][j] >= 0.f ? positive : negative) += kernel[i][j];
        }
    }
    float min = negative;
    float range = positive - negative;
    if (absoluteValue)
    {
        min = 0.f;
        range = std::max(std::fabs(positive), std::fabs(negative));
    }

    const size_t rowBytes = size_t(width) * components;
    uint8_t* data = mImage->getData();
    std::vector<uint8_t> previous(rowBytes);
    std::vector<uint8_t> current(rowBytes);

    // Row 0 keeps its unchanged bytes for the row above it, then goes black.
    std::memcpy(previous.data(), data, rowBytes);
    for (int32_t x = 0; x < width; ++x)
    {
        mixStencil(stencilAlphaAt(x, 0), data + size_t(x) * components, 0, 0, 0);
    }
    for (int32_t y = 1; y < height - 1; ++y)
    {
        uint8_t* row = data + size_t(y) * rowBytes;
        const uint8_t* next = row + rowBytes;
        std::memcpy(current.data(), row, rowBytes);
        const uint8_t* rows[3] = {previous.data(), current.data(), next};
        mixStencil(stencilAlphaAt(0, y), row, 0, 0, 0);
        for (int32_t x = 1; x < width - 1; ++x)
        {
            int32_t out[3];
            for (int c = 0; c < 3; ++c)
            {
                float sum = 0.f;
                for (int i = 0; i < 3; ++i)
                {
                    for (int j = 0; j < 3; ++j)
                    {
                        sum += kernel[i][j] * float(rows[i][size_t(x - 1 + j) * components + c]);
                    }
                }
                if (absoluteValue)
                {
                    sum = std::fabs(sum);
                }
                if (normalize)
                {
                    sum = range != 0.f ? (sum - min) / range : 0.f;
                }
                out[c] = truncInt(std::clamp(sum, 0.f, 255.f));
            }
            mixStencil(stencilAlphaAt(x, y), row + size_t(x) * components, out[0], out[1], out[2]);
        }
        if (width > 1)
        {
            mixStencil(stencilAlphaAt(width - 1, y), row + size_t(width - 1) * components, 0, 0, 0);
        }
        previous.swap(current);
    }
    if (height > 1)
    {
        uint8_t* last = data + size_t(height - 1) * rowBytes;
        for (int32_t x = 0; x < width; ++x)
        {
            mixStencil(stencilAlphaAt(x, height - 1), last + size_t(x) * components, 0, 0, 0);
        }
    }
}
