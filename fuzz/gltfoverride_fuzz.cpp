// Feeds structured data read from arbitrary JSON text to the GLTF override reader; whatever it reads must
// write back to the same override and lay over a material without harm.
#include "vxfuzzcommon.h"
#include "vxgltfmaterial.h"
#include "vxsd.h"
#include "vxsdjson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    VXSD sd;
    if (VxsdFromJsonText(std::string_view(reinterpret_cast<const char*>(data), size), sd) <= 0)
    {
        return 0;
    }
    VXGLTFMaterial o;
    o.overrideFromSD(sd);

    VXSD written;
    VXGLTFMaterial::sDefaultMaterial.overrideToSD(o, written);
    VXGLTFMaterial back;
    back.overrideFromSD(written);
    // A NaN never equals itself, so only NaN-free overrides can be compared.
    if (o == o && back != o)
    {
        std::abort();
    }

    VXGLTFMaterial drawn;
    drawn.setBaseColorFactor(VXColor4(1.f, 0.f, 0.f, 1.f));
    drawn.applyOverrideFields(o);
    (void)drawn.computeHash();
    (void)drawn.resetKeepingTransforms();
    return 0;
}
