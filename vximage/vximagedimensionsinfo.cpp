// Header probes of image files: BMP, TGA and PNG from their first bytes, JPEG through libjpeg-turbo.
#include "vximagedimensionsinfo.h"

#include "vxerror.h"
#include "vxfile.h"
#include "vximageformatted.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace
{
constexpr int32_t BMP_PROBE_BYTES = 26;
constexpr int32_t TGA_PROBE_BYTES = 16;
constexpr int32_t PNG_PROBE_BYTES = 24;
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Progressive files make the decoder keep whole-image coefficient arrays; the probe needs none of that much.
constexpr long MAX_PROBE_DECODER_MEMORY = 512L * 1024 * 1024;

const char* const FORMAT_ERROR = "texture_load_format_error";
const char* const EMPTY_FILE = "texture_load_empty_file";

inline int32_t le32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

inline int32_t be32(const uint8_t* p)
{
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

// The library's error manager with this probe's own recovery point.
struct ProbeErrorMgr
{
    jpeg_error_mgr mPub;
    jmp_buf mSetjmpBuffer;
};

[[noreturn]] void on_jpeg_error(j_common_ptr cinfo)
{
    ProbeErrorMgr* mgr = reinterpret_cast<ProbeErrorMgr*>(cinfo->err);
    longjmp(mgr->mSetjmpBuffer, 1);
}

// The library's messages say nothing the probe's caller needs beyond its own warning.
void quietOutputMessage(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    VX_DEBUGS("Image") << "libjpeg: " << buffer << VX_ENDL;
}
} // namespace

VXImageDimensionsInfo::VXImageDimensionsInfo() = default;

VXImageDimensionsInfo::~VXImageDimensionsInfo()
{
    mInfile.close();
}

void VXImageDimensionsInfo::clean()
{
    mInfile.close();
    mWidth = 0;
    mHeight = 0;
}

void VXImageDimensionsInfo::setLastError(const std::string& message, const std::string& filename)
{
    mLastError = message;
    if (!filename.empty())
    {
        mLastError += " FILE: ";
        mLastError += filename;
    }
}

bool VXImageDimensionsInfo::openAndProbe(const std::string& filename, int8_t codec)
{
    clean();
    mSrcFilename = filename;
    mLastError.clear();
    mWarning.clear();

    if (!vx_apr_initialized())
    {
        vx_init_apr();
    }
    // The size is asked of the file system rather than of the open file, so that files of 2 GiB and more are
    // probed like any other.
    mInfile.open(filename, VXAPR::FOPEN_READ | VXAPR::FOPEN_BINARY, nullptr, nullptr);
    if (!mInfile.isOpen())
    {
        setLastError("Unable to open file for reading", filename);
        return false;
    }
    if (VXFile::size(filename) == 0)
    {
        mWarning = EMPTY_FILE;
        setLastError("File is empty", filename);
        return false;
    }

    switch (codec)
    {
    case IMAGE_CODEC_BMP:
        return getImageDimensionsBmp();
    case IMAGE_CODEC_TGA:
        return getImageDimensionsTga();
    case IMAGE_CODEC_JPEG:
        return getImageDimensionsJpeg();
    case IMAGE_CODEC_PNG:
        return getImageDimensionsPng();
    default:
        return false;
    }
}

bool VXImageDimensionsInfo::readHeader(uint8_t* buffer, int32_t count)
{
    const int32_t got = mInfile.isOpen() ? mInfile.read(buffer, count) : 0;
    mInfile.seek(VXAPR::SEEK_FROM_START, 0);
    if (got < count)
    {
        VX_WARNS() << "Premature end of file" << VX_ENDL;
        return false;
    }
    return true;
}

bool VXImageDimensionsInfo::getImageDimensionsBmp()
{
    uint8_t header[BMP_PROBE_BYTES];
    if (!readHeader(header, BMP_PROBE_BYTES))
    {
        return false;
    }
    if (header[0] != 'B' || header[1] != 'M')
    {
        VX_WARNS() << "Not a BMP" << VX_ENDL;
        mWarning = FORMAT_ERROR;
        return false;
    }
    mWidth = le32(header + 18);
    mHeight = le32(header + 22);
    return true;
}

bool VXImageDimensionsInfo::getImageDimensionsTga()
{
    uint8_t header[TGA_PROBE_BYTES];
    if (!readHeader(header, TGA_PROBE_BYTES))
    {
        return false;
    }
    mWidth = header[12] + 256 * header[13];
    mHeight = header[14] + 256 * header[15];
    return true;
}

bool VXImageDimensionsInfo::getImageDimensionsPng()
{
    uint8_t header[PNG_PROBE_BYTES];
    if (!readHeader(header, PNG_PROBE_BYTES))
    {
        return false;
    }
    if (memcmp(header, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) != 0)
    {
        VX_WARNS() << "Not a PNG" << VX_ENDL;
        mWarning = FORMAT_ERROR;
        return false;
    }
    mWidth = be32(header + 16);
    mHeight = be32(header + 20);
    return true;
}

bool VXImageDimensionsInfo::getImageDimensionsJpeg()
{
    clean();
    FILE* fp = VXFile::fopen(mSrcFilename, "rb");
    if (!fp)
    {
        setLastError("Unable to open file for reading", mSrcFilename);
        return false;
    }
    uint8_t magic[2];
    if (fread(magic, 1, 2, fp) != 2)
    {
        VX_WARNS() << "Premature end of file" << VX_ENDL;
        fclose(fp);
        return false;
    }
    if (magic[0] != 0xFF || magic[1] != 0xD8)
    {
        VX_WARNS() << "Not a JPEG" << VX_ENDL;
        mWarning = FORMAT_ERROR;
        fclose(fp);
        return false;
    }
    fseek(fp, 0, SEEK_SET);

    jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof(cinfo));
    ProbeErrorMgr jerr;
    cinfo.err = jpeg_std_error(&jerr.mPub);
    jerr.mPub.error_exit = &on_jpeg_error;
    jerr.mPub.output_message = &quietOutputMessage;
    if (setjmp(jerr.mSetjmpBuffer))
    {
        VX_WARNS() << "Libjpeg has encountered an error!" << VX_ENDL;
        jpeg_destroy_decompress(&cinfo);
        fclose(fp);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = MAX_PROBE_DECODER_MEMORY;
    jpeg_stdio_src(&cinfo, fp);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    mWidth = int32_t(cinfo.output_width);
    mHeight = int32_t(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    fclose(fp);
    return true;
}
