// Writes arbitrary bytes to a file and probes it as BMP, TGA, PNG and JPEG.
#include "vxfuzzcommon.h"
#include "vximagedimensionsinfo.h"
#include "vximageformatted.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size > (size_t(1) << 20))
    {
        return 0;
    }
    static const std::string path = "/tmp/vx_imagedimensions_fuzz_" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (int8_t codec : {IMAGE_CODEC_BMP, IMAGE_CODEC_TGA, IMAGE_CODEC_PNG, IMAGE_CODEC_JPEG})
    {
        VXImageDimensionsInfo info;
        info.openAndProbe(path, codec);
    }
    std::remove(path.c_str());
    return 0;
}
