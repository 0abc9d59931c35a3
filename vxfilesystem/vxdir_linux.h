// The directory service on Linux: XDG base folders, the temporary folder, the executable's place.
#pragma once

#include "vxdir.h"

#include <string>

// Where the folders come from: the per-user data folder is XDG_DATA_HOME (~/.local/share), the local
// cache folder XDG_CACHE_HOME (~/.cache), the configuration folder XDG_CONFIG_HOME (~/.config); each
// variable counts only when it holds an absolute path to an existing folder. The temporary folder is
// TMPDIR or /tmp; the executable is read from /proc/self/exe.
class VXDir_Linux : public VXDir
{
public:
    VXDir_Linux();
    ~VXDir_Linux() override;

    void initAppDirs(const std::string& app_name, const std::string& app_read_only_data_dir = "") override;
    uint32_t countFilesInDir(const std::string& dirname, const std::string& mask) override;
    bool getNextFileInDir(const std::string& dirname, const std::string& mask, std::string& fname) override;
    std::string getCurPath() override;
    std::string getPluginLauncher() override;
    std::string getPluginFilename(const std::string& base_name) override;

    // Per-user configuration folder; nothing of the program's own layout lives there yet.
    const std::string& getOSConfigDir() const { return mOSConfigDir; }

private:
    void closeSearch();

    // State of the enumeration of getNextFileInDir.
    void* mDirSearchHandle = nullptr;
    std::string mCurrentSearchPattern;
    std::string mSearchMask;
    bool mSearchMatchedNothing = false;

    std::string mOSConfigDir;
};
