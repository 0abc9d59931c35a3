// The directory service's Linux layer: XDG folders, the executable, folder enumeration and the start-up log.
#include "vxdir_linux.h"

#include "vxerror.h"
#include "vxfile.h"
#include "vxstring.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace
{
// A start-up log of its own: the directory service is built before logging is configured. Written only
// when PRELOG names a file.
void prelog(const std::string& message)
{
    enum State
    {
        NOT_TRIED,
        OPEN,
        UNAVAILABLE
    };
    static State sState = NOT_TRIED;
    static FILE* sFile = nullptr;
    if (sState == NOT_TRIED)
    {
        sState = UNAVAILABLE;
        const std::optional<std::string> path = vxstring_getoptenv("PRELOG");
        if (path)
        {
            sFile = std::fopen(path->c_str(), "a");
            if (sFile)
            {
                sState = OPEN;
                std::fprintf(sFile, "%s\n", std::string(72, '=').c_str());
            }
        }
    }
    if (sState == OPEN)
    {
        std::fprintf(sFile, "%s\n", message.c_str());
        std::fflush(sFile);
    }
}

bool isDirectory(const std::string& path)
{
    return VXFile::isDirectory(path);
}

std::string currentDirectory()
{
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

std::string homeDirectory()
{
    if (std::optional<std::string> home = vxstring_getoptenv("HOME"))
    {
        return *home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()))
    {
        return entry->pw_dir ? entry->pw_dir : "";
    }
    return std::string();
}

// Makes the folder and its missing parents, private to the user as the XDG rules ask.
bool makeFolders(const std::string& path)
{
    if (path.empty())
    {
        return false;
    }
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos)
    {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (!partial.empty() && !isDirectory(partial) && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
        {
            return false;
        }
    }
    return isDirectory(path);
}

// An XDG base folder: the variable when it names an existing absolute folder, else the default under the
// home folder (made when missing). The variable is then set, so that child programs agree with us.
std::string xdgFolder(const char* variable, const char* homeRelative)
{
    std::string folder = vxstring_getoptenv(variable).value_or(std::string());
    prelog(std::string(variable) + "='" + folder + "'");
    if (!folder.empty() && folder[0] == '/' && isDirectory(folder))
    {
        return folder;
    }
    prelog(std::string(variable) + " does not exist");
    const std::string home = homeDirectory();
    if (home.empty())
    {
        prelog("no home folder for " + std::string(variable));
        return std::string();
    }
    folder = home + "/" + homeRelative;
    const bool made = makeFolders(folder);
    prelog("default " + std::string(variable) + " '" + folder + "' " + (made ? "usable" : "unusable"));
    if (!made)
    {
        return std::string();
    }
    ::setenv(variable, folder.c_str(), 1);
    return folder;
}

std::string executablePath()
{
    // Read in full, however long the path.
    std::string buffer(256, '\0');
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
        {
            return std::string();
        }
        if (static_cast<size_t>(length) < buffer.size())
        {
            buffer.resize(static_cast<size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

VXDir_Linux::VXDir_Linux()
{
    mDirDelimiter = "/";

    mOSUserDir = xdgFolder("XDG_DATA_HOME", ".local/share");
    prelog("mOSUserDir='" + mOSUserDir + "'");
    mOSCacheDir = xdgFolder("XDG_CACHE_HOME", ".cache");
    prelog("mOSCacheDir='" + mOSCacheDir + "'");
    mOSConfigDir = xdgFolder("XDG_CONFIG_HOME", ".config");

    mTempDir = VXFile::tempDirectory();
    while (mTempDir.size() > 1 && mTempDir.back() == '/')
    {
        mTempDir.pop_back();
    }
    if (mOSUserDir.empty())
    {
        mOSUserDir = mTempDir;
    }
    if (mOSCacheDir.empty())
    {
        mOSCacheDir = mTempDir;
    }
    if (mOSConfigDir.empty())
    {
        mOSConfigDir = mOSUserDir;
    }

    mExecutablePathAndName = executablePath();
    if (!mExecutablePathAndName.empty())
    {
        const size_t slash = mExecutablePathAndName.rfind('/');
        if (slash == std::string::npos)
        {
            mExecutableFilename = mExecutablePathAndName;
        }
        else
        {
            mExecutableDir = mExecutablePathAndName.substr(0, slash);
            mExecutableFilename = mExecutablePathAndName.substr(slash + 1);
        }
        mWorkingDir = currentDirectory();
    }
    else
    {
        VX_WARNS("AppInit") << "Couldn't get APP path, assuming current directory!\n" << VX_ENDL;
        mExecutableDir = currentDirectory();
    }

    // Run from an installation or a source tree: the working folder wins when it holds the data.
    mAppRODataDir = mWorkingDir;
    if (!(isDirectory(add(mAppRODataDir, "skins")) && isDirectory(add(mAppRODataDir, "app_settings"))))
    {
        mAppRODataDir = mExecutableDir;
    }
    mSkinBaseDir = add(mAppRODataDir, "skins");

    mDefaultCacheDir = buildDefaultCacheDir();
    if (VXFile::mkdir(mDefaultCacheDir) == -1)
    {
        VX_WARNS("AppInit") << "Couldn't create VX_PATH_CACHE dir " << mDefaultCacheDir << VX_ENDL;
    }

    mPluginDir = add(mExecutableDir, "vxplugin");
}

VXDir_Linux::~VXDir_Linux()
{
    closeSearch();
}

void VXDir_Linux::initAppDirs(const std::string& app_name, const std::string& app_read_only_data_dir)
{
    if (!app_read_only_data_dir.empty())
    {
        mAppRODataDir = app_read_only_data_dir;
        mSkinBaseDir = add(mAppRODataDir, "skins");
    }
    mAppName = app_name;
    mOSUserAppDir = add(mOSUserDir, app_name);

    if (VXFile::mkdir(mOSUserAppDir) == -1)
    {
        VX_WARNS("AppInit") << "Couldn't create app user dir " << mOSUserAppDir << VX_ENDL;
        VX_WARNS("AppInit") << "Default to base dir" << mOSUserDir << VX_ENDL;
        mOSUserAppDir = mOSUserDir;
    }

    const struct
    {
        EVXPath location;
        const char* name;
    } folders[] = {{VX_PATH_LOGS, "VX_PATH_LOGS"},
                   {VX_PATH_USER_SETTINGS, "VX_PATH_USER_SETTINGS"},
                   {VX_PATH_CACHE, "VX_PATH_CACHE"}};
    for (const auto& folder : folders)
    {
        const std::string path = getExpandedFilename(folder.location, "");
        if (VXFile::mkdir(path) == -1)
        {
            VX_WARNS("AppInit") << "Couldn't create " << folder.name << " dir " << path << VX_ENDL;
        }
    }

    mCAFile = getExpandedFilename(VX_PATH_EXECUTABLE, "ca-bundle.crt");
}

namespace
{
// The pattern's folder part and its mask: the pattern is the folder glued directly to the mask.
void splitPattern(const std::string& pattern, std::string& folder, std::string& mask)
{
    const size_t slash = pattern.rfind('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        mask = pattern;
    }
    else
    {
        folder = slash == 0 ? "/" : pattern.substr(0, slash);
        mask = pattern.substr(slash + 1);
    }
}

bool matches(const std::string& mask, const char* name)
{
    return ::fnmatch(mask.c_str(), name, 0) == 0;
}

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
} // namespace

uint32_t VXDir_Linux::countFilesInDir(const std::string& dirname, const std::string& mask)
{
    std::string folder;
    std::string fileMask;
    splitPattern(dirname + mask, folder, fileMask);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
    {
        return 0;
    }
    uint32_t count = 0;
    while (const dirent* entry = ::readdir(dir))
    {
        if (matches(fileMask, entry->d_name))
        {
            ++count;
        }
    }
    ::closedir(dir);
    return count;
}

void VXDir_Linux::closeSearch()
{
    if (mDirSearchHandle)
    {
        ::closedir(static_cast<DIR*>(mDirSearchHandle));
        mDirSearchHandle = nullptr;
    }
}

bool VXDir_Linux::getNextFileInDir(const std::string& dirname, const std::string& mask, std::string& fname)
{
    fname.clear();
    const std::string pattern = dirname + mask;
    if (pattern != mCurrentSearchPattern)
    {
        closeSearch();
        mCurrentSearchPattern = pattern;
        mSearchMatchedNothing = false;
        std::string folder;
        splitPattern(pattern, folder, mSearchMask);
        mDirSearchHandle = ::opendir(folder.c_str());
        // A pattern matching nothing at all stays recorded and keeps answering false until another
        // pattern is asked for; one that ran out starts over on the next call.
        bool any = false;
        if (mDirSearchHandle)
        {
            DIR* dir = static_cast<DIR*>(mDirSearchHandle);
            while (const dirent* entry = ::readdir(dir))
            {
                if (matches(mSearchMask, entry->d_name))
                {
                    any = true;
                    break;
                }
            }
            ::rewinddir(dir);
        }
        if (!any)
        {
            closeSearch();
            mSearchMatchedNothing = true;
        }
    }
    if (mSearchMatchedNothing || !mDirSearchHandle)
    {
        return false;
    }

    DIR* dir = static_cast<DIR*>(mDirSearchHandle);
    while (const dirent* entry = ::readdir(dir))
    {
        if (isDotEntry(entry->d_name) || !matches(mSearchMask, entry->d_name))
        {
            continue;
        }
        fname = entry->d_name;
        return true;
    }
    closeSearch();
    mCurrentSearchPattern.clear();
    return false;
}

std::string VXDir_Linux::getCurPath()
{
    return currentDirectory();
}

std::string VXDir_Linux::getPluginLauncher()
{
    return mExecutableDir + mDirDelimiter + "VEDedazu";
}

std::string VXDir_Linux::getPluginFilename(const std::string& base_name)
{
    return mPluginDir + mDirDelimiter + base_name + ".so";
}

namespace
{
VXDir_Linux sDirService;
} // namespace

VXDir* gDirService = &sDirService;
