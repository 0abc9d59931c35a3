// Feeds arbitrary glob masks (masks are often built from chat and conversation names) to the folder
// iterator, over a small folder of names made once.
#include "vxdiriterator.h"
#include "vxerror.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace
{
std::string fixtureFolder()
{
    static std::string folder;
    static std::once_flag made;
    std::call_once(made,
                   []
                   {
                       folder = (std::filesystem::temp_directory_path() /
                                 ("vx-globmask-" + std::to_string(static_cast<int>(::getpid()))))
                                    .string();
                       std::filesystem::create_directories(folder);
                       for (const char* name : {"a.xml", ".hidden.xml", "b{c}.txt", "chat-2024-01-02.txt", "x?y",
                                                "[br]", "a,b.txt", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"})
                       {
                           if (FILE* f = std::fopen((folder + "/" + name).c_str(), "w"))
                           {
                               std::fclose(f);
                           }
                       }
                       std::filesystem::create_directories(folder + "/sub.xml");
                       std::atexit(
                           []
                           {
                               std::error_code ec;
                               std::filesystem::remove_all(folder, ec);
                           });
                   });
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    // Masks longer than any file name say nothing new.
    if (size > 512)
    {
        return 0;
    }
    const std::string folder = fixtureFolder();
    const std::string mask(reinterpret_cast<const char*>(data), size);
    (void)glob_to_regex(mask);
    VXDirIterator iter(folder, mask);
    std::string name;
    int guard = 0;
    while (iter.next(name) && ++guard < 64)
    {
    }
    return 0;
}
