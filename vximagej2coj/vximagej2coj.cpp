// The JPEG 2000 engine over OpenJPEG: memory streams, header reads, decodes with the row flip, encodes with the
// layer and resolution choices of textures.
#include "vximagej2coj.h"

#include "vxerror.h"
#include "vxj2cstreamcheck.h"
#include "vxstring.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
void quietHandler(const char*, void*)
{
    // OpenJPEG's own messages are not wanted: failures show in the return values.
}

// One in-memory stream: over the image's bytes for reads, over a growing buffer of our own for writes.
struct MemoryStream
{
    uint8_t* data = nullptr;
    OPJ_SIZE_T size = 0; // readable bytes (decode) or capacity (encode)
    OPJ_SIZE_T position = 0;
    bool ownsData = false;
};

constexpr OPJ_SIZE_T kMaxOutputCapacity = 536870912;

OPJ_SIZE_T streamRead(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->position < stream->size)
    {
        const OPJ_SIZE_T count = std::min(bytes, stream->size - stream->position);
        std::memcpy(buffer, stream->data + stream->position, count);
        stream->position += count;
        return count;
    }
    stream->position = stream->size;
    return static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T streamSkip(OPJ_OFF_T bytes, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    const OPJ_OFF_T target = static_cast<OPJ_OFF_T>(stream->position) + bytes;
    if (target >= 0 && target <= static_cast<OPJ_OFF_T>(stream->size))
    {
        stream->position = static_cast<OPJ_SIZE_T>(target);
        return bytes;
    }
    stream->position = target < 0 ? 0 : stream->size;
    return -1;
}

OPJ_BOOL streamSeek(OPJ_OFF_T offset, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (offset >= 0 && offset <= static_cast<OPJ_OFF_T>(stream->size))
    {
        stream->position = static_cast<OPJ_SIZE_T>(offset);
        return OPJ_TRUE;
    }
    return OPJ_FALSE;
}

OPJ_SIZE_T streamWrite(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    OPJ_SIZE_T end = 0;
    if (__builtin_add_overflow(stream->position, bytes, &end))
    {
        return 0;
    }
    if (end > stream->size)
    {
        OPJ_SIZE_T capacity = stream->size;
        if (capacity == 0)
        {
            capacity = 1024;
        }
        while (capacity < end)
        {
            if (capacity > kMaxOutputCapacity)
            {
                break;
            }
            capacity *= 2;
        }
        if (capacity > kMaxOutputCapacity || capacity < end)
        {
            return 0;
        }
        auto* grown = static_cast<uint8_t*>(std::malloc(capacity));
        if (!grown)
        {
            return 0;
        }
        if (stream->data && stream->position)
        {
            std::memcpy(grown, stream->data, stream->position);
        }
        if (stream->ownsData)
        {
            std::free(stream->data);
        }
        stream->data = grown;
        stream->size = capacity;
        stream->ownsData = true;
    }
    std::memcpy(stream->data + stream->position, buffer, bytes);
    stream->position = end;
    return bytes;
}

void streamFree(void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->ownsData)
    {
        std::free(stream->data);
    }
    stream->data = nullptr;
    stream->size = 0;
    stream->position = 0;
    stream->ownsData = false;
}

opj_stream_t* makeStream(MemoryStream& memory, bool input)
{
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream)
    {
        return nullptr;
    }
    opj_stream_set_user_data(stream, &memory, streamFree);
    opj_stream_set_user_data_length(stream, memory.size);
    opj_stream_set_read_function(stream, streamRead);
    opj_stream_set_write_function(stream, streamWrite);
    opj_stream_set_skip_function(stream, streamSkip);
    opj_stream_set_seek_function(stream, streamSeek);
    return stream;
}

void quiet(opj_codec_t* codec)
{
    opj_set_info_handler(codec, quietHandler, nullptr);
    opj_set_warning_handler(codec, quietHandler, nullptr);
    opj_set_error_handler(codec, quietHandler, nullptr);
}

// Everything one decode or header read holds, released however the call ends.
struct DecodeRecord
{
    MemoryStream memory;
    opj_dparameters_t parameters;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    opj_stream_t* stream = nullptr;
    opj_codestream_info_v2_t* info = nullptr;
    bool headerRead = false;

    DecodeRecord(uint8_t* data, OPJ_SIZE_T size)
    {
        memory.data = data;
        memory.size = size;
        opj_set_default_decoder_parameters(&parameters);
        parameters.cp_reduce = 0;
    }
    ~DecodeRecord()
    {
        if (info)
        {
            opj_destroy_cstr_info(&info);
        }
        if (image)
        {
            opj_image_destroy(image);
        }
        if (stream)
        {
            opj_stream_destroy(stream);
        }
        if (codec)
        {
            opj_destroy_codec(codec);
        }
    }

    bool open()
    {
        codec = opj_create_decompress(OPJ_CODEC_J2K);
        if (!codec || !opj_setup_decoder(codec, &parameters))
        {
            return false;
        }
        quiet(codec);
        stream = makeStream(memory, true);
        if (!stream)
        {
            return false;
        }
        opj_decoder_set_strict_mode(codec, OPJ_FALSE);
        return true;
    }

    bool readHeader()
    {
        headerRead = opj_read_header(stream, codec, &image) && image;
        return headerRead;
    }
};
} // namespace

void VXImageJ2COJ::registerCodec()
{
    VXImageJ2C::setImplFactory([]() -> VXImageJ2CImpl* { return new VXImageJ2COJ(); });
    VXImageFormatted::registerCodecFactory(IMAGE_CODEC_J2C, []() -> VXImageFormatted* { return new VXImageJ2C(); });
}

std::string VXImageJ2COJ::findComment(const uint8_t* data, int32_t size)
{
    if (!data)
    {
        return std::string();
    }
    for (int32_t offset = 0; offset < size - 7 && offset <= 1023; ++offset)
    {
        if (data[offset] != 0xFF || data[offset + 1] != 0x64)
        {
            continue;
        }
        const int32_t length = (int32_t(data[offset + 2]) << 8) | int32_t(data[offset + 3]);
        if (length > 200 || length < 4)
        {
            return std::string();
        }
        const int32_t end = offset + length + 2;
        if (end <= size && (end == size || data[end] == 0xFF))
        {
            return std::string(reinterpret_cast<const char*>(data + offset + 6), size_t(length - 4));
        }
        return std::string();
    }
    return std::string();
}

bool VXImageJ2COJ::readMetadata(VXImageJ2C& base)
{
    VXImageDataLock lock(&base);
    // The library allocates for what the main header declares before anything else is checked.
    VXJ2CStreamCheck check;
    if (!check.readMainHeader(base.getData(), size_t(std::max(base.getDataSize(), 0))))
    {
        base.recordLastError(check.error());
        return false;
    }
    DecodeRecord record(base.getData(), OPJ_SIZE_T(std::max(base.getDataSize(), 0)));
    if (!record.memory.data || !record.open() || !record.readHeader())
    {
        return false;
    }
    record.info = opj_get_cstr_info(record.codec);
    if (!record.info)
    {
        return false;
    }
    uint32_t tilesAcross = record.info->tw;
    uint32_t tilesDown = record.info->th;
    const uint64_t width = uint64_t(record.info->tdx) * tilesAcross;
    const uint64_t height = uint64_t(record.info->tdy) * tilesDown;
    const uint32_t components = record.info->nbcomps;
    // The header speaks for a buffer that could be far beyond what any image here may hold.
    if (width == 0 || height == 0 ||
        !VXImageBase::dimensionsStorable(int64_t(width), int64_t(height),
                                         int64_t(std::min<uint32_t>(components, 127))) ||
        components == 0 || components > 127)
    {
        base.recordLastError("Unsupported JPEG 2000 dimensions");
        return false;
    }
    int32_t levels = 0;
    while (tilesAcross > 1 && tilesDown > 1 && levels < 5)
    {
        ++levels;
        tilesAcross >>= 1;
        tilesDown >>= 1;
    }
    base.setDiscardLevel(int8_t(levels));
    base.setDimensions(uint16_t(width), uint16_t(height), int8_t(components));
    return true;
}

bool VXImageJ2COJ::decodeImpl(VXImageJ2C& base, VXImageRaw& rawImage, float, int32_t firstChannel,
                              int32_t maxChannelCount)
{
    VXImageDataLock imageLock(&base);
    VXImageDataLock rawLock(&rawImage);

    const int32_t dataSize = base.getDataSize();
    rawImage.setComment(findComment(base.getData(), dataSize));

    OPJ_SIZE_T usable = OPJ_SIZE_T(std::max(dataSize, 0));
    if (base.getMaxBytes() > 0)
    {
        usable = std::min<OPJ_SIZE_T>(usable, OPJ_SIZE_T(base.getMaxBytes()));
    }
    // The library is handed only what it reads safely: tile-part lengths bounded by the data present, and no
    // packet of a dropped resolution reaching past its tile's data.
    const int32_t discard = std::clamp<int32_t>(base.getDiscardLevel(), 0, 31);
    VXJ2CStreamCheck check;
    const bool checked = check.readMainHeader(base.getData(), usable) && check.prepare(uint32_t(discard));
    if (!checked)
    {
        VX_WARNS() << "JPEG 2000 codestream refused: " << check.error() << VX_ENDL;
        base.recordLastError(check.error());
    }
    DecodeRecord record(checked ? const_cast<uint8_t*>(check.data()) : nullptr, checked ? check.size() : 0);
    bool decoded = false;
    if (record.memory.data && record.open())
    {
        opj_set_decoded_resolution_factor(record.codec, OPJ_UINT32(discard));
        if (record.readHeader())
        {
            // Sizes as the header declares them at this reduction: refuse what no image here may hold before
            // the library allocates for it.
            const opj_image_t* header = record.image;
            bool acceptable = header->numcomps > 0;
            for (OPJ_UINT32 c = 0; acceptable && c < header->numcomps; ++c)
            {
                const uint64_t w = (uint64_t(header->x1) - header->x0 + (uint64_t(1) << discard) - 1) >> discard;
                const uint64_t h = (uint64_t(header->y1) - header->y0 + (uint64_t(1) << discard) - 1) >> discard;
                acceptable = VXImageBase::dimensionsStorable(int64_t(w), int64_t(h), 4) &&
                             w * h * 4 <= uint64_t(VX_IMAGE_MAX_ALLOCATION);
            }
            if (acceptable)
            {
                decoded = opj_decode(record.codec, record.stream, record.image) && record.image->numcomps > 0;
            }
            opj_end_decompress(record.codec, record.stream);
        }
    }

    const opj_image_t* image = record.image;
    const int32_t headerComponents = image ? int32_t(image->numcomps) : 0;
    const int32_t channels = std::max(0, std::min(headerComponents - firstChannel, maxChannelCount));

    // A component the library left empty (a tile-part it gave up on) is a failed decode, not a 0 x 0 image.
    if (decoded && (image->comps[0].w == 0 || image->comps[0].h == 0))
    {
        decoded = false;
    }
    if (decoded && channels > 0 && firstChannel >= 0)
    {
        const opj_image_comp_t& first = image->comps[0];
        const int32_t width = int32_t(first.w);
        const int32_t height = int32_t(first.h);
        if (rawImage.reshape(width, height, channels) && !rawImage.isBufferInvalid())
        {
            uint8_t* out = rawImage.getData();
            for (int32_t k = firstChannel; k < firstChannel + channels; ++k)
            {
                const opj_image_comp_t& comp = image->comps[k];
                // A component of another size (sub-sampled) cannot be interleaved with the first.
                if (!comp.data || int32_t(comp.w) != width || int32_t(comp.h) != height)
                {
                    VX_DEBUGS("Texture") << "ERROR -> decodeImpl: failed! (OpenJPEG bug)" << VX_ENDL;
                    base.markDecodeFailed();
                    break;
                }
                const int32_t offset = k - firstChannel;
                for (int32_t y = 0; y < height; ++y)
                {
                    const OPJ_INT32* source = comp.data + size_t(height - 1 - y) * size_t(width);
                    uint8_t* row = out + (size_t(y) * size_t(width)) * size_t(channels) + size_t(offset);
                    for (int32_t x = 0; x < width; ++x)
                    {
                        row[size_t(x) * size_t(channels)] = uint8_t(source[x] & 0xFF);
                    }
                }
            }
            base.setDiscardLevel(int8_t(first.factor));
        }
        else
        {
            base.recordLastError("Memory error");
            base.markDecodeFailed();
        }
    }
    else
    {
        if (channels != rawImage.getComponents() && channels > 0 && rawImage.getWidth() > 0 && rawImage.getHeight() > 0)
        {
            rawImage.reshape(rawImage.getWidth(), rawImage.getHeight(), channels);
        }
        VX_DEBUGS("Texture") << "ERROR -> decodeImpl: failed to decode image!" << VX_ENDL;
        base.markDecodeFailed();
    }
    return true;
}

bool VXImageJ2COJ::encodeImpl(VXImageJ2C& base, const VXImageRaw& rawImage, const char* comment, float, bool reversible)
{
    if (rawImage.isBufferInvalid())
    {
        base.recordLastError("Invalid input, no buffer");
        return false;
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.cod_format = 0; // a raw codestream
    parameters.prog_order = OPJ_RLCP;
    parameters.cp_disto_alloc = 1;
    if (reversible)
    {
        parameters.irreversible = 0;
        parameters.tcp_numlayers = 1;
        parameters.tcp_rates[0] = 0.f;
    }
    else
    {
        parameters.irreversible = 1;
    }
    std::string commentCopy = comment ? comment : "no comment";
    parameters.cp_comment = commentCopy.data();

    VXImageDataSharedLock rawLock(&rawImage);
    VXImageDataLock imageLock(&base);

    const int32_t width = rawImage.getWidth();
    const int32_t height = rawImage.getHeight();
    const int32_t components = rawImage.getComponents();
    if (width <= 0 || height <= 0 || components <= 0)
    {
        base.recordLastError("Invalid input, no buffer");
        return false;
    }

    std::vector<opj_image_cmptparm_t> componentParameters(static_cast<size_t>(components));
    for (opj_image_cmptparm_t& cp : componentParameters)
    {
        std::memset(&cp, 0, sizeof(cp));
        cp.dx = OPJ_UINT32(parameters.subsampling_dx);
        cp.dy = OPJ_UINT32(parameters.subsampling_dy);
        cp.w = OPJ_UINT32(width);
        cp.h = OPJ_UINT32(height);
        cp.prec = 8;
        cp.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), componentParameters.data(), OPJ_CLRSPC_SRGB);
    if (!image)
    {
        VX_WARNS() << "Openjpeg encoding was unsuccessful, returning false" << VX_ENDL;
        return false;
    }
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);

    const uint8_t* pixels = rawImage.getData();
    for (int32_t y = 0; y < height; ++y)
    {
        // Codestream row 0 is the top; raw row 0 is the bottom.
        const uint8_t* row = pixels + size_t(height - 1 - y) * size_t(width) * size_t(components);
        for (int32_t x = 0; x < width; ++x)
        {
            for (int32_t c = 0; c < components; ++c)
            {
                image->comps[c].data[size_t(y) * size_t(width) + size_t(x)] =
                    row[size_t(x) * size_t(components) + size_t(c)];
            }
        }
    }

    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    bool result = false;
    MemoryStream memory;
    opj_stream_t* stream = nullptr;
    if (codec)
    {
        quiet(codec);
        parameters.tcp_mct = components > 2 ? 1 : 0;
        if (!reversible)
        {
            const int64_t pixelCount = int64_t(width) * int64_t(height);
            int32_t layers = 6;
            if (pixelCount <= 1024)
            {
                layers = 2;
            }
            else if (pixelCount <= 16384)
            {
                layers = 3;
            }
            else if (pixelCount <= 262144)
            {
                layers = 4;
            }
            else if (pixelCount <= 1048576)
            {
                layers = 5;
            }
            parameters.tcp_numlayers = layers;
            for (int32_t k = 0; k < layers; ++k)
            {
                parameters.tcp_rates[k] = float(8 << (2 * (layers - 1 - k)));
            }
        }
        if ((width >= 4 && width <= 127) || (height >= 4 && height <= 127))
        {
            parameters.numresolution = int(std::floor(std::log2(double(std::min(width, height))))) + 1;
        }
        if (opj_setup_encoder(codec, &parameters, image))
        {
            auto blocks = [](int32_t side) { return (side >= 4 && side <= 63) ? 1 : std::max(side / 64, 1); };
            const size_t initial = size_t(12288) * size_t(blocks(height)) * size_t(blocks(width));
            memory.data = static_cast<uint8_t*>(std::calloc(initial, 1));
            if (memory.data)
            {
                memory.size = initial;
                memory.ownsData = true;
                stream = makeStream(memory, false);
            }
            if (stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream))
            {
                result = opj_end_compress(codec, stream);
                if (result)
                {
                    const int32_t written = int32_t(memory.position);
                    uint8_t* target = base.allocateData(written);
                    if (target)
                    {
                        std::memcpy(target, memory.data, size_t(written));
                        base.updateData();
                    }
                    else
                    {
                        result = false;
                    }
                }
            }
        }
    }
    if (!result)
    {
        VX_WARNS() << "Openjpeg encoding was unsuccessful, returning false" << VX_ENDL;
    }
    if (stream)
    {
        opj_stream_destroy(stream); // frees the output buffer
    }
    else if (memory.ownsData)
    {
        std::free(memory.data);
    }
    if (codec)
    {
        opj_destroy_codec(codec);
    }
    opj_image_destroy(image);
    return result;
}

bool VXImageJ2COJ::prepareDecode(VXImageJ2C& base, VXImageRaw&, int32_t discardLevel, const int32_t*)
{
    base.setDiscardLevel(int8_t(discardLevel));
    return false;
}

bool VXImageJ2COJ::prepareEncode(VXImageJ2C&, const VXImageRaw&, int32_t, int32_t, int32_t)
{
    return false;
}

std::string VXImageJ2COJ::engineInfo() const
{
    return vx_format("OpenJPEG: %i.%i.%i, Runtime: %s", OPJ_VERSION_MAJOR, OPJ_VERSION_MINOR, OPJ_VERSION_BUILD,
                     opj_version());
}
