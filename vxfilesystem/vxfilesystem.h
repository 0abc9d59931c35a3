// A handle on one cached asset: positioned reads and writes, seeking, size, existence, removal, renaming.
#pragma once

#include "vxassettype.h"
#include "vxuuid.h"

#include <cstdint>
#include <string>

// Keeps no file open between calls: every read and write opens the cache file, works on it and closes it,
// so the purge may remove the file between two calls (the next read then fails). A handle belongs to the
// thread that made it.
//
// Writes never leave a half-written entry behind a crash: WRITE (and READ) replace the whole entry and
// READ_WRITE changes a copy, each published by renaming a complete temporary file onto the entry. APPEND
// adds to the entry in place (a failed append is cut back): an entry built in many pieces is written under
// a temporary id and renamed to its real id once complete.
class VXFileSystem
{
public:
    enum
    {
        READ = 0x00000001,
        WRITE = 0x00000002,
        READ_WRITE = 0x00000003,
        APPEND = 0x00000006
    };

    // Opening for READ refreshes the file's last-write time when it is more than an hour old.
    VXFileSystem(const VXUUID& file_id, const VXAssetType::EType file_type, int32_t mode = READ);
    ~VXFileSystem();

    // Up to bytes into buffer at the position; false when nothing could be read.
    bool read(uint8_t* buffer, int32_t bytes);
    int32_t getBytesRead() const { return mBytesRead; }
    bool isAtEnd();
    // True when every byte was written.
    bool write(const uint8_t* buffer, int32_t bytes);
    // origin is a byte offset (-1: the position); a target outside the file is clamped, warned, false.
    bool seek(int32_t offset, int32_t origin = -1);
    int32_t tell() const { return mPosition; }
    int32_t getSize() const;
    bool rename(const VXUUID& new_id, const VXAssetType::EType new_type);
    bool remove() const;
    void updateFileAccessTime();

    const std::string& getFilePath() const { return mFilePath; }
    const VXUUID& getID() const { return mFileID; }
    VXAssetType::EType getType() const { return mFileType; }
    int32_t getMode() const { return mMode; }

    // True when the cache file holds at least one byte.
    static bool exists(const VXUUID& file_id, const VXAssetType::EType file_type);
    // Always true; a failure is warned about unless its errno is suppress_error.
    static bool removeFile(const VXUUID& file_id, const VXAssetType::EType file_type, int suppress_error = 0);
    // Always true; a failure is warned about.
    static bool renameFile(const VXUUID& old_file_id, const VXAssetType::EType old_file_type, const VXUUID& new_file_id,
                           const VXAssetType::EType new_file_type);

private:
    bool writeReplacing(const uint8_t* buffer, int32_t bytes, bool keepContents);
    bool writeAppending(const uint8_t* buffer, int32_t bytes);

    std::string mFilePath;
    VXAssetType::EType mFileType;
    VXUUID mFileID;
    int32_t mPosition = 0;
    int32_t mMode;
    int32_t mBytesRead = 0;
};
