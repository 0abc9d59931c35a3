// Feeds arbitrary bytes to the mesh level-of-detail block decoder and checks what it accepts.
#include "vxfuzzcommon.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "vxpointer.h"
#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxvolume.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size < 1 || size > (size_t(1) << 20))
    {
        return 0;
    }
    // The first byte chooses the mirror and invert flags, and with bit 0 set hands the rest to the face
    // decoder as inflated binary structured data, so that mutations reach it past the zlib checksum.
    // Otherwise the rest is the compressed block.
    VXVolumeParams params;
    params.mSculptType = VX_SCULPT_MESH | (data[0] & (VX_SCULPT_MIRROR | VX_SCULPT_INVERT));
    VXPointer<VXVolume> volume(new VXVolume(params, 1.f));
    if (data[0] & 1)
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        VXSD mdl;
        if (VXSDSerialize::fromBinary(mdl, in, int64_t(size - 1), 96) <= 0 || !volume->unpackVolumeFacesInternal(mdl))
        {
            return 0;
        }
    }
    else if (!volume->unpackVolumeFaces(data + 1, static_cast<int32_t>(size - 1)))
    {
        return 0;
    }
    // Every accepted face is usable: indices inside the vertices, streams present where counted.
    for (int32_t f = 0; f < volume->getNumVolumeFaces(); ++f)
    {
        const VXVolumeFace& face = volume->getVolumeFace(f);
        if (face.mNumVertices > 0 && (!face.mPositions || !face.mNormals || !face.mTexCoords))
        {
            std::abort();
        }
        for (int32_t i = 0; i < face.mNumIndices; ++i)
        {
            if (face.mIndices[i] >= face.mNumVertices)
            {
                std::abort();
            }
        }
        for (int32_t v = 0; v < face.mNumVertices; ++v)
        {
            if (face.mTangents && !(face.mTangents[v].w == 1.f || face.mTangents[v].w == -1.f))
            {
                std::abort();
            }
        }
    }
    // A ray cast through every face must not fault.
    volume->lineSegmentIntersect(VXVector4a(0.1f, 0.2f, 10.f, 0.f), VXVector4a(-0.1f, -0.2f, -10.f, 0.f));
    return 0;
}
