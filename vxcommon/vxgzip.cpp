// Turning a plain file into a gzip file and back, never leaving a half-written destination.
#include "vxgzip.h"

#include "vxerror.h"
#include "vxfile.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t BLOCK_SIZE = 0x8000;

std::string gz_error_text(gzFile file)
{
    int code = Z_OK;
    const char* text = gzerror(file, &code);
    if (code == Z_ERRNO)
    {
        return std::strerror(errno);
    }
    return text ? text : "unknown error";
}

// A failed call must not leave its partial output behind for the next reader to trip on.
void discard_temp(const std::string& path)
{
    VXFile::remove(path);
}
} // namespace

bool gzip_file(const std::string& srcfile, const std::string& dstfile)
{
    const std::string tmpfile = dstfile + ".t";
    gzFile dst = gzopen(tmpfile.c_str(), "wb");
    if (!dst)
    {
        return false;
    }
    std::FILE* src = VXFile::fopen(srcfile, "rb", 0);
    if (!src)
    {
        gzclose(dst);
        discard_temp(tmpfile);
        return false;
    }

    char buffer[BLOCK_SIZE];
    bool ok = true;
    size_t bytes = 0;
    while ((bytes = std::fread(buffer, 1, sizeof(buffer), src)) > 0)
    {
        if (gzwrite(dst, buffer, static_cast<unsigned>(bytes)) <= 0)
        {
            VX_WARNS() << "gzwrite failed: " << gz_error_text(dst) << VX_ENDL;
            ok = false;
            break;
        }
    }
    if (ok && std::ferror(src))
    {
        VX_WARNS() << "Error reading " << srcfile << VX_ENDL;
        ok = false;
    }
    VXFile::fclose(src);

    // Closing writes the last compressed block and the trailer: a full disk shows up here.
    const int closed = gzclose(dst);
    if (ok && closed != Z_OK)
    {
        VX_WARNS() << "gzclose failed on " << tmpfile << " (zlib code " << closed << ")" << VX_ENDL;
        ok = false;
    }
    if (ok)
    {
        ok = VXFile::rename(tmpfile, dstfile) != -1;
    }
    if (!ok)
    {
        discard_temp(tmpfile);
    }
    return ok;
}

bool gunzip_file(const std::string& srcfile, const std::string& dstfile)
{
    const std::string tmpfile = dstfile + ".t";
    gzFile src = gzopen(srcfile.c_str(), "rb");
    if (!src)
    {
        return false;
    }
    std::FILE* dst = VXFile::fopen(tmpfile, "wb", 0);
    if (!dst)
    {
        gzclose(src);
        return false;
    }

    char buffer[BLOCK_SIZE];
    bool ok = true;
    while (true)
    {
        const int bytes = gzread(src, buffer, sizeof(buffer));
        if (bytes < 0)
        {
            VX_WARNS() << "Damaged compressed data: " << gz_error_text(src) << VX_ENDL;
            ok = false;
            break;
        }
        const size_t written = std::fwrite(buffer, 1, static_cast<size_t>(bytes), dst);
        if (written < static_cast<size_t>(bytes))
        {
            VX_WARNS() << "Short write on " << tmpfile << ": Wrote " << written << " of " << bytes << " bytes."
                       << VX_ENDL;
            ok = false;
            break;
        }
        if (gzeof(src))
        {
            // A stream cut short also ends at the end of the file, with a soft error the library
            // keeps for readers of growing files: for a finished file it means lost data.
            int code = Z_OK;
            gzerror(src, &code);
            if (code != Z_OK)
            {
                VX_WARNS() << "Damaged compressed data: " << gz_error_text(src) << VX_ENDL;
                ok = false;
            }
            break;
        }
        if (bytes == 0)
        {
            // No data and no end: the library is stuck on this input; stop rather than spin.
            VX_WARNS() << "Could not read " << srcfile << ": " << gz_error_text(src) << VX_ENDL;
            ok = false;
            break;
        }
    }
    gzclose(src);

    // Buffered bytes reach the file only on close: its failure is a failed write.
    if (VXFile::fclose(dst) != 0 && ok)
    {
        VX_WARNS() << "Short write on " << tmpfile << ": " << std::strerror(errno) << VX_ENDL;
        ok = false;
    }
    if (ok)
    {
        ok = VXFile::rename(tmpfile, dstfile) != -1;
    }
    if (!ok)
    {
        discard_temp(tmpfile);
    }
    return ok;
}
