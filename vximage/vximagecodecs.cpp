// The codecs built into the image library, by codec code.
#include "vximageformatted.h"

#include "vximagebmp.h"
#include "vximagedxt.h"
#include "vximagejpeg.h"
#include "vximagepng.h"
#include "vximagetga.h"

namespace
{
template <class Codec>
VXImageFormatted* makeCodec()
{
    return new Codec();
}
} // namespace

VXImageFormatted::Factory vx_builtin_image_codec_factory(int8_t codec)
{
    switch (codec)
    {
    case IMAGE_CODEC_BMP:
        return &makeCodec<VXImageBMP>;
    case IMAGE_CODEC_TGA:
        return &makeCodec<VXImageTGA>;
    case IMAGE_CODEC_JPEG:
        return []() -> VXImageFormatted* { return new VXImageJPEG(75); };
    case IMAGE_CODEC_DXT:
        return &makeCodec<VXImageDXT>;
    case IMAGE_CODEC_PNG:
        return &makeCodec<VXImagePNG>;
    default:
        return nullptr;
    }
}
