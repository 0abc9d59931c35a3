// JPEG codec: header reading, decoding to RGB raw images and encoding grey or RGB images on libjpeg-turbo.
#include "vximagejpeg.h"

#include "vxerror.h"
#include "vxexception.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace
{
// The library's error manager, extended with the recovery point of the call that owns the library object and the
// image whose last error the messages become.
struct VXJpegErrorMgr
{
    jpeg_error_mgr mPub;
    jmp_buf mSetjmpBuffer;
    VXImageJPEG* mImage;
};

// Slack over the raw size for the first output buffer: enough for the headers and tables, so that compressed output
// rarely has to grow.
constexpr int64_t OUTPUT_SLACK = 1024;
// Working memory the decoder may take beside the raw image.
constexpr long MAX_DECODER_MEMORY = 512L * 1024 * 1024;

[[noreturn]] void errorQuit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    jpeg_destroy(cinfo);
    VXJpegErrorMgr* mgr = reinterpret_cast<VXJpegErrorMgr*>(cinfo->err);
    longjmp(mgr->mSetjmpBuffer, 1);
}

// The library's usual rule for warnings and trace messages.
void errorFilterMessage(j_common_ptr cinfo, int msgLevel)
{
    jpeg_error_mgr* err = cinfo->err;
    if (msgLevel < 0)
    {
        if (err->num_warnings == 0 || err->trace_level >= 3)
        {
            (*err->output_message)(cinfo);
        }
        err->num_warnings++;
    }
    else if (err->trace_level >= msgLevel)
    {
        (*err->output_message)(cinfo);
    }
}

void setupErrorManager(VXJpegErrorMgr& mgr, VXImageJPEG* image)
{
    jpeg_std_error(&mgr.mPub);
    mgr.mPub.error_exit = &errorQuit;
    mgr.mPub.emit_message = &errorFilterMessage;
    mgr.mPub.output_message = &VXImageJPEG::errorOutputMessage;
    mgr.mImage = image;
}

void decodeInitSource(j_decompress_ptr) {}

void decodeTermSource(j_decompress_ptr) {}

// Called only when the data is used up: there is no more to give.
boolean decodeNoMoreInput(j_decompress_ptr cinfo)
{
    ERREXIT(cinfo, JERR_INPUT_EMPTY);
    return FALSE;
}

void decodeSkipBytes(j_decompress_ptr cinfo, long numBytes)
{
    if (numBytes <= 0)
    {
        return;
    }
    jpeg_source_mgr* src = cinfo->src;
    if (size_t(numBytes) > src->bytes_in_buffer)
    {
        decodeNoMoreInput(cinfo);
        return;
    }
    src->next_input_byte += numBytes;
    src->bytes_in_buffer -= size_t(numBytes);
}

void setupMemorySource(j_decompress_ptr cinfo, jpeg_source_mgr& src, const uint8_t* data, int32_t size)
{
    src.init_source = &decodeInitSource;
    src.fill_input_buffer = &decodeNoMoreInput;
    src.skip_input_data = &decodeSkipBytes;
    src.resync_to_restart = &jpeg_resync_to_restart;
    src.term_source = &decodeTermSource;
    src.next_input_byte = data;
    src.bytes_in_buffer = size_t(size);
    cinfo->src = &src;
}
} // namespace

VXImageJPEG::VXImageJPEG(int quality) : VXImageFormatted(IMAGE_CODEC_JPEG), mEncodeQuality(quality) {}

VXImageJPEG::~VXImageJPEG()
{
    freeOutputBuffer();
}

void VXImageJPEG::freeOutputBuffer()
{
    free(mOutputBuffer);
    mOutputBuffer = nullptr;
    mOutputBufferSize = 0;
}

void VXImageJPEG::errorOutputMessage(jpeg_common_struct* cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    VXJpegErrorMgr* mgr = reinterpret_cast<VXJpegErrorMgr*>(cinfo->err);
    if (mgr->mImage)
    {
        mgr->mImage->recordLastError(buffer);
    }
    else
    {
        setThreadLastError(buffer);
    }
    VX_WARNS() << "VXImageJPEG " << (cinfo->is_decompressor ? "decode " : "encode ") << " failed: " << buffer
               << VX_ENDL;
}

bool VXImageJPEG::updateData()
{
    clearLastError();
    VXImageDataLock lock(this);
    if (!mData || mDataSize == 0)
    {
        recordLastError("Uninitialized instance of VXImageJPEG");
        return false;
    }

    jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof(cinfo));
    VXJpegErrorMgr jerr;
    jpeg_source_mgr src;
    setupErrorManager(jerr, this);
    cinfo.err = &jerr.mPub;
    if (setjmp(jerr.mSetjmpBuffer))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    setupMemorySource(&cinfo, src, mData, mDataSize);
    jpeg_read_header(&cinfo, TRUE);
    setDimensions(uint16_t(cinfo.image_width), uint16_t(cinfo.image_height), 3);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool VXImageJPEG::decode(VXImageRaw* raw_image, float decodeTime)
{
    vx_assert(raw_image);
    clearLastError();
    VXImageDataLock lock(this);
    VXImageDataLock rawLock(raw_image);

    if (!mData || mDataSize == 0)
    {
        recordLastError("VXImageJPEG trying to decode an image with no data!");
        return true;
    }

    jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof(cinfo));
    VXJpegErrorMgr jerr;
    jpeg_source_mgr src;
    setupErrorManager(jerr, this);
    cinfo.err = &jerr.mPub;
    if (setjmp(jerr.mSetjmpBuffer))
    {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    jpeg_create_decompress(&cinfo);
    // Progressive and multi-scan files keep whole-image coefficient arrays: bound them like image buffers.
    cinfo.mem->max_memory_to_use = MAX_DECODER_MEMORY;
    setupMemorySource(&cinfo, src, mData, mDataSize);
    jpeg_read_header(&cinfo, TRUE);

    setDimensions(uint16_t(cinfo.image_width), uint16_t(cinfo.image_height), 3);
    if (!raw_image->reshape(int32_t(cinfo.image_width), int32_t(cinfo.image_height), 3))
    {
        recordLastError("Out of memory");
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    cinfo.out_color_space = JCS_RGB;
    cinfo.out_color_components = 3;
    jpeg_start_decompress(&cinfo);

    // The raw image was sized from the header; the output must fill exactly that.
    if (cinfo.output_width != raw_image->getWidth() || cinfo.output_height != raw_image->getHeight() ||
        cinfo.output_components != 3)
    {
        recordLastError("Unable to decode JPEG image.");
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    const size_t rowStride = size_t(cinfo.output_width) * cinfo.output_components;
    uint8_t* rowPointer = raw_image->getData() + rowStride * (cinfo.output_height - 1);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = rowPointer;
        jpeg_read_scanlines(&cinfo, &row, 1);
        rowPointer -= rowStride;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    if (jerr.mPub.num_warnings > 0)
    {
        recordLastError("Unable to decode JPEG image.");
    }
    return true;
}

bool VXImageJPEG::encode(const VXImageRaw* raw_image, float encodeTime)
{
    vx_assert(raw_image);
    clearLastError();
    if (raw_image->hasInvalidBuffer())
    {
        recordLastError("Invalid input, no buffer");
        return false;
    }
    VXImageDataSharedLock rawLock(raw_image);
    VXImageDataLock lock(this);

    const int components = raw_image->getComponents();
    if (components != 1 && components != 3)
    {
        recordLastError("Unable to encode a JPEG image that doesn't have 1 or 3 components.");
        return false;
    }
    // The compressor reads every row the dimensions promise.
    const int64_t rawBytes = int64_t(raw_image->getWidth()) * raw_image->getHeight() * components;
    if (rawBytes < 1 || rawBytes > raw_image->getDataSize())
    {
        recordLastError("Invalid input, no buffer");
        return false;
    }

    setDimensions(raw_image->getWidth(), raw_image->getHeight(), int8_t(components));
    freeOutputBuffer();
    const int64_t bufferSize = rawBytes + OUTPUT_SLACK;
    mOutputBuffer = bufferSize <= INT32_MAX ? static_cast<uint8_t*>(malloc(size_t(bufferSize))) : nullptr;
    if (!mOutputBuffer)
    {
        mOutputBufferSize = 0;
        recordLastError("Failed to allocate output buffer");
        return false;
    }
    mOutputBufferSize = int32_t(bufferSize);

    jpeg_compress_struct cinfo;
    memset(&cinfo, 0, sizeof(cinfo));
    VXJpegErrorMgr jerr;
    jpeg_destination_mgr dest;
    setupErrorManager(jerr, this);
    cinfo.err = &jerr.mPub;
    if (setjmp(jerr.mSetjmpBuffer))
    {
        jpeg_destroy_compress(&cinfo);
        freeOutputBuffer();
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.client_data = this;
    dest.init_destination = &VXImageJPEG::encodeStartDestination;
    dest.empty_output_buffer = &VXImageJPEG::encodeEmptyOutputBuffer;
    dest.term_destination = &VXImageJPEG::encodeTermDestination;
    cinfo.dest = &dest;

    cinfo.image_width = raw_image->getWidth();
    cinfo.image_height = raw_image->getHeight();
    if (components == 1)
    {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    }
    else
    {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    try
    {
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, mEncodeQuality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        const size_t rowStride = size_t(cinfo.image_width) * components;
        const uint8_t* base = raw_image->getData();
        while (cinfo.next_scanline < cinfo.image_height)
        {
            JSAMPROW row = const_cast<JSAMPROW>(base + rowStride * (cinfo.image_height - 1 - cinfo.next_scanline));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    }
    catch (...)
    {
        // The output buffer could not grow: the library object goes, the error travels on to the caller.
        jpeg_destroy_compress(&cinfo);
        throw;
    }
    freeOutputBuffer();
    jpeg_destroy_compress(&cinfo);
    return true;
}

void VXImageJPEG::encodeStartDestination(jpeg_compress_struct* cinfo)
{
    VXImageJPEG* self = static_cast<VXImageJPEG*>(cinfo->client_data);
    cinfo->dest->next_output_byte = self->mOutputBuffer;
    cinfo->dest->free_in_buffer = size_t(self->mOutputBufferSize);
}

int VXImageJPEG::encodeEmptyOutputBuffer(jpeg_compress_struct* cinfo)
{
    VXImageJPEG* self = static_cast<VXImageJPEG*>(cinfo->client_data);
    const int64_t newSize = int64_t(self->mOutputBufferSize) * 2;
    uint8_t* newBuffer = newSize <= INT32_MAX ? static_cast<uint8_t*>(malloc(size_t(newSize))) : nullptr;
    if (!newBuffer)
    {
        const char* message = "Out of memory in VXImageJPEG::encodeEmptyOutputBuffer( j_compress_ptr cinfo )";
        self->recordLastError(message);
        vx_throw_with_trace(VXContinueError(message), BOOST_CURRENT_LOCATION);
    }
    memcpy(newBuffer, self->mOutputBuffer, size_t(self->mOutputBufferSize));
    free(self->mOutputBuffer);
    self->mOutputBuffer = newBuffer;
    cinfo->dest->next_output_byte = newBuffer + self->mOutputBufferSize;
    cinfo->dest->free_in_buffer = size_t(self->mOutputBufferSize);
    self->mOutputBufferSize = int32_t(newSize);
    return TRUE;
}

void VXImageJPEG::encodeTermDestination(jpeg_compress_struct* cinfo)
{
    VXImageJPEG* self = static_cast<VXImageJPEG*>(cinfo->client_data);
    VXImageDataLock lock(self);
    const int32_t length = self->mOutputBufferSize - int32_t(cinfo->dest->free_in_buffer);
    if (uint8_t* data = self->allocateData(length))
    {
        memcpy(data, self->mOutputBuffer, size_t(length));
    }
    else
    {
        VX_WARNS() << "allocateData() failed." << VX_ENDL;
    }
}
