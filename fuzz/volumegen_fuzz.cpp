// Builds volumes from arbitrary shape parameters: through the validating setters the geometry must stay finite
// with indices inside their faces; stored raw (as structured data may arrive) it must still end without a crash.
#include "vxfuzzcommon.h"
#include "vxpointer.h"
#include "vxvolume.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    // A value in [lo, hi] from two bytes, so the corpus can reach the ends of every range.
    float ranged(float lo, float hi)
    {
        const uint16_t v = uint16_t(byte() | (byte() << 8));
        return lo + (hi - lo) * (float(v) / 65535.f);
    }
    float raw()
    {
        float f = 0.f;
        uint8_t b[4] = {byte(), byte(), byte(), byte()};
        std::memcpy(&f, b, 4);
        return f;
    }
};

void checkFinite(const VXVolume& v)
{
    for (int32_t i = 0; i < v.getMesh().size(); ++i)
    {
        if (!v.getMesh()[i].isFinite4())
        {
            std::abort();
        }
    }
    for (int32_t f = 0; f < v.getNumVolumeFaces(); ++f)
    {
        const VXVolumeFace& face = v.getVolumeFace(f);
        for (int32_t i = 0; i < face.mNumIndices; ++i)
        {
            if (face.mIndices[i] >= face.mNumVertices)
            {
                std::abort();
            }
        }
        for (int32_t i = 0; i < face.mNumVertices; ++i)
        {
            if (!face.mPositions[i].isFinite4() || !face.mNormals[i].isFinite4() ||
                !std::isfinite(face.mTexCoords[i].mV[0]) || !std::isfinite(face.mTexCoords[i].mV[1]))
            {
                std::abort();
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    Reader in{data, size};
    const uint8_t mode = in.byte();
    const float detail = VXVolume::sDetailScales[mode & 3];
    const bool validated = (mode & 0x80) == 0;

    VXVolumeParams params;
    const uint8_t profile = in.byte();
    const uint8_t path = in.byte();
    if (validated)
    {
        params.setType(profile, path);
        params.setProfileCut(in.ranged(-0.1f, 1.1f), in.ranged(-0.1f, 1.1f));
        params.setPathCut(in.ranged(-0.1f, 1.1f), in.ranged(-0.1f, 1.1f));
        params.setHollow(in.ranged(-0.1f, 1.1f));
        params.setPathScale(in.ranged(-0.1f, 2.1f), in.ranged(-0.1f, 2.1f));
        params.setShear(in.ranged(-0.6f, 0.6f), in.ranged(-0.6f, 0.6f));
        params.setTaperX(in.ranged(-1.1f, 1.1f));
        params.setTaperY(in.ranged(-1.1f, 1.1f));
        params.setTwistBegin(in.ranged(-1.1f, 1.1f));
        params.setTwist(in.ranged(-1.1f, 1.1f));
        params.setRevolutions(in.ranged(0.9f, 4.1f));
        params.setRadiusOffset(in.ranged(-1.1f, 1.1f));
        params.setSkew(in.ranged(-1.f, 1.f));
    }
    else
    {
        VXProfileParams& pp = params.getProfileParams();
        VXPathParams& ph = params.getPathParams();
        pp.mCurve = profile;
        ph.mCurve = path;
        pp.mBegin = in.raw();
        pp.mEnd = in.raw();
        pp.mHollow = in.raw();
        ph.mBegin = in.raw();
        ph.mEnd = in.raw();
        ph.mScale = VXVector2(in.raw(), in.raw());
        ph.mShear = VXVector2(in.raw(), in.raw());
        ph.mTaper = VXVector2(in.raw(), in.raw());
        ph.mTwistBegin = in.raw();
        ph.mTwist = in.raw();
        ph.mRevolutions = in.raw();
        ph.mRadiusOffset = in.raw();
        ph.mSkew = in.raw();
    }
    const uint8_t sculptType = in.byte();
    params.mSculptType = sculptType & 0xC7;

    VXPointer<VXVolume> volume(new VXVolume(params, detail));
    if ((params.mSculptType & VX_SCULPT_KIND_MASK) != VX_SCULPT_NONE &&
        (params.mSculptType & VX_SCULPT_KIND_MASK) != VX_SCULPT_MESH)
    {
        // The rest of the input is a small sculpt image.
        const uint16_t width = uint16_t(1 + in.byte() % 16);
        const uint16_t height = uint16_t(1 + in.byte() % 16);
        const size_t need = size_t(width) * height * 3;
        if (size - in.pos >= need)
        {
            volume->sculpt(width, height, 3, data + in.pos, 1, (mode & 0x40) != 0);
        }
        else
        {
            volume->sculpt(width, height, 3, nullptr, 1, (mode & 0x40) != 0);
        }
    }
    if (validated)
    {
        checkFinite(*volume);
    }
    return 0;
}
