// Shared helpers of the test programs: temporary folders, fixture paths and file reading.
#pragma once

#include <filesystem>
#include <string>

namespace vxtest
{
// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes away.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    // Path of a file inside the folder, as a UTF-8 string.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path mPath;
};

// Whole contents of a file; an empty string when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes the bytes to the file, replacing it; returns false on failure.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

// Runs a command through the shell and returns its standard output; sets status to the exit
// code (-1 when it could not start). For tests that check our code against independent tools.
std::string runCommand(const std::string& command, int* status = nullptr);
// Whether a program is on the PATH.
bool haveProgram(const std::string& name);
} // namespace vxtest

// Fixture folder of the test program being built (<library>/tests/data), and the shared documents beside the
// checkout (../shared/data). Each test program defines these in one source file of its own, generated in its
// build folder: the folders are absolute paths, and a path in a compile definition of every test file would keep
// the compiler cache from serving a clone in another folder.
const char* vx_test_data_dir();
const char* vx_shared_data_dir();
#define VX_TEST_DATA_DIR (vx_test_data_dir())
#define VX_SHARED_DATA_DIR (vx_shared_data_dir())

inline std::filesystem::path vx_test_data(const std::string& name)
{
    return std::filesystem::path(vx_test_data_dir()) / name;
}

inline std::filesystem::path vx_shared_data(const std::string& name)
{
    return std::filesystem::path(vx_shared_data_dir()) / name;
}
