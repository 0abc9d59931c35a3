// Feeds arbitrary text to the GLTF material's glTF JSON reader; a material it reads must write a document
// that reads again.
#include "vxfuzzcommon.h"
#include "vxgltfmaterial.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool allFinite(const VXGLTFMaterial& m)
{
    bool finite =
        std::isfinite(m.mMetallicFactor) && std::isfinite(m.mRoughnessFactor) && std::isfinite(m.mAlphaCutoff);
    for (float v : m.mBaseColor.mV)
    {
        finite = finite && std::isfinite(v);
    }
    for (float v : m.mEmissiveColor.mV)
    {
        finite = finite && std::isfinite(v);
    }
    for (const auto& t : m.mTextureTransform)
    {
        finite = finite && t.mOffset.isFinite() && t.mScale.isFinite() && std::isfinite(t.mRotation);
    }
    return finite;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    VXGLTFMaterial m;
    std::string warning, error;
    if (!m.fromJSONText(text, warning, error))
    {
        return 0;
    }
    const std::string again = m.toJSONText(false);
    VXGLTFMaterial back;
    if (!back.fromJSONText(again, warning, error) && allFinite(m))
    {
        std::abort();
    }
    return 0;
}
