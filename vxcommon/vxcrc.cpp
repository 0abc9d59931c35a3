// VXCRC update over buffers and files, on zlib's CRC-32.
#include "vxcrc.h"

#include "vxerror.h"
#include "vxfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <zlib.h>

namespace
{
// Files are fed through a bounded buffer, so their size never decides how much memory is taken.
constexpr size_t FILE_CHUNK = 1 << 20;
} // namespace

void VXCRC::update(const unsigned char* buffer, size_t length)
{
    if (!buffer || length == 0)
    {
        return;
    }
    // zlib's crc32 is the same reflected CRC-32 (0xEDB88320) working on the complemented register, several
    // times faster than a one-table byte loop; long buffers go in pieces its 32-bit length can take.
    uLong crc = ~mCRC & 0xFFFFFFFFu;
    while (length > 0)
    {
        const uInt piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = crc32(crc, buffer, piece);
        buffer += piece;
        length -= piece;
    }
    mCRC = ~static_cast<uint32_t>(crc);
}

void VXCRC::update(const std::string& filename)
{
    VX_LOG_CLASS(VXCRC);
    if (filename.empty())
    {
        VX_ERRS() << "No filename specified" << VX_ENDL;
        return;
    }
    FILE* file = VXFile::fopen(filename, "rb", 0);
    if (!file)
    {
        return;
    }
    // A folder opens here but has no contents to read; treat it like a file that cannot be opened.
    struct stat info = {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        VXFile::fclose(file);
        return;
    }
    int64_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
    {
        size = ftello(file);
    }
    if (size <= 0 || fseeko(file, 0, SEEK_SET) != 0)
    {
        VXFile::fclose(file);
        return;
    }
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<int64_t>(size, FILE_CHUNK)));
    int64_t total = 0;
    while (total < size)
    {
        const size_t want = static_cast<size_t>(std::min<int64_t>(size - total, static_cast<int64_t>(buffer.size())));
        const size_t got = std::fread(buffer.data(), 1, want, file);
        update(buffer.data(), got);
        total += static_cast<int64_t>(got);
        if (got < want)
        {
            break;
        }
    }
    VXFile::fclose(file);
    if (total < size)
    {
        VX_WARNS() << "Short read on " << filename << VX_ENDL;
    }
}
