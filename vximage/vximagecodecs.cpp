// The codecs built into the image library, by codec code.
#include "vximageformatted.h"

VXImageFormatted::Factory vx_builtin_image_codec_factory(int8_t codec)
{
    switch (codec)
    {
    default:
        return nullptr;
    }
}
