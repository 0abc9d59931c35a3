// The directory service: location prefixes, path joining and name helpers, listings, deletion, the
// per-account folders and the skin search.
#include "vxdir.h"

#include "vxdiriterator.h"
#include "vxerror.h"
#include "vxfile.h"
#include "vxstring.h"
#include "vxuuid.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

const char* const VX_PRODUCT_NAME = "Orrelis";

namespace
{
std::string sDumpDir;

// The main grid; its accounts get no grid suffix on their folders.
const char* const MAIN_GRID = "aervale";

// Lower case, spaces as underscores. Account and grid names come from outside, so characters that would
// make the name a path of its own are scrubbed, and a name of dots alone cannot name a parent folder.
std::string normalizeAccountName(const std::string& name)
{
    std::string result = name;
    VXStringUtil::toLower(result);
    std::replace(result.begin(), result.end(), ' ', '_');
    result = VXDir::scrubFileName(result);
    if (result.find_first_not_of('.') == std::string::npos)
    {
        result.assign(result.size(), '_');
    }
    return result;
}
} // namespace

VXDir::VXDir() : mDirDelimiter("/"), mLanguage("en"), mUserName("undefined") {}

VXDir::~VXDir() = default;

// --- Joining ---------------------------------------------------------------------------------------------

void VXDir::append(std::string& path, const std::string& name) const
{
    if (path.empty() || name.empty())
    {
        path += name;
        return;
    }
    const std::string& delim = mDirDelimiter;
    const bool pathEnds =
        path.size() >= delim.size() && path.compare(path.size() - delim.size(), delim.size(), delim) == 0;
    const bool nameStarts = name.compare(0, delim.size(), delim) == 0;
    if (pathEnds && nameStarts)
    {
        path.append(name, delim.size(), std::string::npos);
    }
    else if (pathEnds || nameStarts)
    {
        path += name;
    }
    else
    {
        path += delim;
        path += name;
    }
}

std::string VXDir::add(const std::string& path, const std::string& name) const
{
    std::string result = path;
    append(result, name);
    return result;
}

std::string VXDir::add(const std::string& path, const std::string& name1, const std::string& name2) const
{
    std::string result = path;
    append(result, name1);
    append(result, name2);
    return result;
}

// --- Locations -------------------------------------------------------------------------------------------

std::string VXDir::getLocationName(int32_t location)
{
    // Codes without a spelling here print as invalid even where they resolve (dump, resources, sound cache).
    static const std::map<int32_t, const char*> sNames = {
        {VX_PATH_NONE, "VX_PATH_NONE"},
        {VX_PATH_USER_SETTINGS, "VX_PATH_USER_SETTINGS"},
        {VX_PATH_APP_SETTINGS, "VX_PATH_APP_SETTINGS"},
        {VX_PATH_PER_KW_ACCOUNT, "VX_PATH_PER_KW_ACCOUNT"},
        {VX_PATH_CACHE, "VX_PATH_CACHE"},
        {VX_PATH_CHARACTER, "VX_PATH_CHARACTER"},
        {VX_PATH_HELP, "VX_PATH_HELP"},
        {VX_PATH_LOGS, "VX_PATH_LOGS"},
        {VX_PATH_TEMP, "VX_PATH_TEMP"},
        {VX_PATH_SKINS, "VX_PATH_SKINS"},
        {VX_PATH_TOP_SKIN, "VX_PATH_TOP_SKIN"},
        {VX_PATH_CHAT_LOGS, "VX_PATH_CHAT_LOGS"},
        {VX_PATH_PER_ACCOUNT_CHAT_LOGS, "VX_PATH_PER_ACCOUNT_CHAT_LOGS"},
        {VX_PATH_USER_SKIN, "VX_PATH_USER_SKIN"},
        {VX_PATH_LOCAL_ASSETS, "VX_PATH_LOCAL_ASSETS"},
        {VX_PATH_EXECUTABLE, "VX_PATH_EXECUTABLE"},
        {VX_PATH_DEFAULT_SKIN, "VX_PATH_DEFAULT_SKIN"},
        {VX_PATH_FONTS, "VX_PATH_FONTS"},
        {VX_PATH_TOP_SKINTHEME, "VX_PATH_TOP_SKINTHEME"},
        {VX_PATH_LAST, "VX_PATH_LAST"},
    };
    const auto found = sNames.find(location);
    if (found != sNames.end())
    {
        return found->second;
    }
    return "Invalid EVXPath value " + std::to_string(location);
}

std::string VXDir::getExpandedFilename(EVXPath location, const std::string& filename) const
{
    return getExpandedFilename(location, "", "", filename);
}

std::string VXDir::getExpandedFilename(EVXPath location, const std::string& subdir, const std::string& filename) const
{
    return getExpandedFilename(location, "", subdir, filename);
}

std::string VXDir::getExpandedFilename(EVXPath location, const std::string& subdir1, const std::string& subdir2,
                                       const std::string& filename) const
{
    std::string prefix;
    switch (location)
    {
    case VX_PATH_NONE:
        break;
    case VX_PATH_USER_SETTINGS:
        prefix = add(mOSUserAppDir, "user_settings");
        break;
    case VX_PATH_APP_SETTINGS:
        prefix = add(mAppRODataDir, "app_settings");
        break;
    case VX_PATH_PER_KW_ACCOUNT:
        prefix = getVarrowUserDir();
        if (prefix.empty())
        {
            VX_DEBUGS("VXDir") << "getVarrowUserDir() not yet set: " << getLocationName(location) << ", '" << subdir1
                               << "', '" << subdir2 << "', '" << filename << "' => ''" << VX_ENDL;
            return std::string();
        }
        break;
    case VX_PATH_CACHE:
        prefix = getCacheDir();
        break;
    case VX_PATH_CHARACTER:
        prefix = add(mAppRODataDir, "character");
        break;
    case VX_PATH_HELP:
        prefix = "help";
        break;
    case VX_PATH_LOGS:
        prefix = add(mOSUserAppDir, "logs");
        break;
    case VX_PATH_TEMP:
        prefix = mTempDir;
        break;
    case VX_PATH_SKINS:
        prefix = mSkinBaseDir;
        break;
    case VX_PATH_TOP_SKIN:
        prefix = mSkinDir;
        break;
    case VX_PATH_CHAT_LOGS:
        prefix = mChatLogsDir;
        break;
    case VX_PATH_PER_ACCOUNT_CHAT_LOGS:
        prefix = mPerAccountChatLogsDir;
        if (prefix.empty())
        {
            VX_DEBUGS("VXDir") << "Conversation log directory is not yet set" << VX_ENDL;
            return std::string();
        }
        break;
    case VX_PATH_USER_SKIN:
        prefix = mUserSkinDir;
        break;
    case VX_PATH_LOCAL_ASSETS:
        prefix = add(mAppRODataDir, "local_assets");
        break;
    case VX_PATH_EXECUTABLE:
        prefix = mExecutableDir;
        break;
    case VX_PATH_DEFAULT_SKIN:
        prefix = mDefaultSkinDir;
        break;
    case VX_PATH_FONTS:
        prefix = add(mAppRODataDir, "fonts");
        break;
    case VX_PATH_DUMP:
        prefix = getDumpDir();
        break;
    case VX_PATH_TOP_SKINTHEME:
        prefix = mSkinThemeDir;
        break;
    case VX_PATH_HY_RESOURCES:
        prefix = mAppRODataDir + mDirDelimiter + "hy_resources";
        break;
    case VX_PATH_SOUND_CACHE:
        prefix = mSoundCacheDir;
        break;
    default:
        break;
    }

    if (prefix.empty() && location != VX_PATH_NONE)
    {
        VX_WARNS() << getLocationName(location) << ", '" << subdir1 << "', '" << subdir2 << "', '" << filename
                   << "': prefix is empty, possible bad filename" << VX_ENDL;
    }

    std::string expanded = add(prefix, subdir1, subdir2);
    if (expanded.empty() && filename.empty())
    {
        return std::string();
    }
    // Plain concatenation: an empty file name leaves a folder path ending with the delimiter, which callers
    // glue file names to.
    expanded += mDirDelimiter;
    expanded += filename;

    VX_DEBUGS("VXDir") << getLocationName(location) << ", '" << subdir1 << "', '" << subdir2 << "', '" << filename
                       << "' => '" << expanded << "'" << VX_ENDL;
    return expanded;
}

const std::string& VXDir::getVarrowUserDir() const
{
    if (mVarrowUserDir.empty())
    {
        VX_DEBUGS() << "getVarrowUserDir() called early, we don't have the user name yet - returning empty string to "
                       "caller"
                    << VX_ENDL;
    }
    return mVarrowUserDir;
}

std::string VXDir::buildDefaultCacheDir() const
{
    if (!mOSCacheDir.empty())
    {
        return add(mOSCacheDir, std::string(VX_PRODUCT_NAME) + "OS_x64");
    }
    if (mOSUserAppDir.empty())
    {
        return "data";
    }
    return add(mOSUserAppDir, "cache");
}

std::string VXDir::getCacheDir(bool get_default) const
{
    if (!mCacheDir.empty() && !get_default)
    {
        return mCacheDir;
    }
    if (!mDefaultCacheDir.empty())
    {
        return mDefaultCacheDir;
    }
    return buildDefaultCacheDir();
}

// --- Name helpers ----------------------------------------------------------------------------------------

std::string VXDir::baseFileName(const std::string& filepath, bool strip_exten) const
{
    const size_t sep = filepath.rfind(mDirDelimiter);
    std::string base = sep == std::string::npos ? filepath : filepath.substr(sep + mDirDelimiter.size());
    if (strip_exten)
    {
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot != 0)
        {
            base.erase(dot);
        }
    }
    return base;
}

std::string VXDir::dirName(const std::string& filepath) const
{
    const size_t sep = filepath.rfind(mDirDelimiter);
    return sep == std::string::npos ? std::string() : filepath.substr(0, sep);
}

std::string VXDir::getExtension(const std::string& filepath) const
{
    if (filepath.empty())
    {
        return std::string();
    }
    const std::string base = baseFileName(filepath);
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
    {
        return std::string();
    }
    std::string exten = base.substr(dot + 1);
    for (char& c : exten)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return exten;
}

std::string VXDir::scrubFileName(const std::string& original_filename)
{
    static const std::string sIllegal = "\\/:*?\"<>|";
    std::string result = original_filename;
    for (char& c : result)
    {
        if (sIllegal.find(c) != std::string::npos)
        {
            c = '_';
        }
    }
    return result;
}

std::string VXDir::getTempFilename() const
{
    VXUUID id;
    id.generate();
    return add(mTempDir, id.asString() + ".tmp");
}

std::string VXDir::findFile(const std::string& filename, const std::vector<std::string>& search_paths) const
{
    for (const std::string& folder : search_paths)
    {
        if (folder.empty())
        {
            continue;
        }
        std::string candidate = folder;
        if (!filename.empty())
        {
            candidate += mDirDelimiter;
            candidate += filename;
        }
        if (fileExists(candidate))
        {
            return candidate;
        }
    }
    return std::string();
}

std::string VXDir::findFile(const std::string& filename, const std::string& searchPath1, const std::string& searchPath2,
                            const std::string& searchPath3) const
{
    return findFile(filename, std::vector<std::string>{searchPath1, searchPath2, searchPath3});
}

bool VXDir::fileExists(const std::string& filename) const
{
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(filename), ec);
    return status.type() != fs::file_type::none && status.type() != fs::file_type::not_found;
}

// --- Listing and deleting --------------------------------------------------------------------------------

std::vector<std::string> VXDir::listFilesInDirectory(const std::string& dir) const
{
    std::vector<std::string> names;
    const fs::path path(dir);
    if (!fs::is_directory(path))
    {
        return names;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(path))
    {
        if (entry.is_regular_file())
        {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

std::vector<std::string> VXDir::listSubdirectories(const std::string& dir) const
{
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path path(dir);
    if (!fs::is_directory(path, ec))
    {
        return names;
    }
    fs::directory_iterator iter(path, ec);
    for (; !ec && iter != fs::directory_iterator(); iter.increment(ec))
    {
        std::error_code statusError;
        if (iter->is_directory(statusError))
        {
            names.push_back(iter->path().filename().string());
        }
    }
    return names;
}

uint32_t VXDir::deleteFilesInDir(const std::string& dirname, const std::string& mask)
{
    if (!fileExists(dirname))
    {
        return 0;
    }
    if (!mask.empty() && mask.compare(0, mDirDelimiter.size(), mDirDelimiter) == 0)
    {
        VX_WARNS() << "Invalid file mask: " << mask << VX_ENDL;
    }

    constexpr int MAX_ATTEMPTS = 5;
    uint32_t count = 0;
    VXDirIterator iter(dirname, mask);
    std::string filename;
    while (iter.next(filename))
    {
        const std::string fullpath = add(dirname, filename);
        if (VXFile::isDirectory(fullpath))
        {
            ++count;
            continue;
        }
        bool removed = false;
        for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt)
        {
            std::error_code ec;
            fs::remove(fs::path(fullpath), ec);
            if (VXFile::warnif("remove", fullpath, ec) == 0)
            {
                if (attempt > 1)
                {
                    VX_WARNS() << "Successfully removed " << fullpath << VX_ENDL;
                }
                removed = true;
                break;
            }
            VX_WARNS() << "Problem removing " << fullpath << " - errorcode: " << ec.value() << " attempt " << attempt
                       << VX_ENDL;
            if (attempt < MAX_ATTEMPTS)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (!removed)
        {
            VX_WARNS() << "Failed to remove " << fullpath << VX_ENDL;
            return count;
        }
        ++count;
    }
    return count;
}

uint32_t VXDir::deleteDirAndContents(const std::string& dir_name)
{
    try
    {
        const fs::path path(dir_name);
        if (!fs::is_directory(path))
        {
            return 0;
        }
        if (fs::is_empty(path))
        {
            fs::remove(path);
            return 0;
        }
        return static_cast<uint32_t>(fs::remove_all(path));
    }
    catch (const fs::filesystem_error& e)
    {
        VX_WARNS() << "Failed to delete " << dir_name << " with error " << e.code().message() << VX_ENDL;
        return 0;
    }
}

// --- Dump folder -----------------------------------------------------------------------------------------

std::string VXDir::getDumpDir()
{
    if (sDumpDir.empty())
    {
        VXUUID id;
        id.generate();
        sDumpDir = gDirService->getExpandedFilename(VX_PATH_LOGS, "") + "dump-" + id.asString();
        VXFile::mkdir(sDumpDir);
    }
    return sDumpDir;
}

bool VXDir::dumpDirExists()
{
    return !sDumpDir.empty();
}

std::string VXDir::getDumpLogsFilename(const std::string& filename) const
{
    return getExpandedFilename(VX_PATH_LOGS, "dump_logs", filename);
}

// --- Setters ---------------------------------------------------------------------------------------------

bool VXDir::probeWritableFolder(const std::string& path) const
{
    VXFile::mkdir(path);
    // A name of our own, made exclusively, so that a file the user keeps in that folder is never touched.
    VXUUID id;
    id.generate();
    const std::string probe = add(path, "temp-" + id.asString());
    VXFile file;
    std::error_code ec;
    if (file.open(probe, VXFile::out | VXFile::noreplace, ec, 0600) != 0)
    {
        return false;
    }
    file.close();
    VXFile::remove(probe);
    return true;
}

bool VXDir::setCacheDir(const std::string& path)
{
    if (path.empty())
    {
        mCacheDir.clear();
        return true;
    }
    if (!probeWritableFolder(path))
    {
        return false;
    }
    mCacheDir = path;
    return true;
}

bool VXDir::setSoundCacheDir(const std::string& path)
{
    mSoundCacheDir = getCacheDir(false);
    bool ok = true;
    if (!path.empty())
    {
        ok = probeWritableFolder(path);
        if (ok)
        {
            mSoundCacheDir = path;
        }
    }
    VX_INFOS("AppInit", "Directories") << "Setting sound cache directory: " << mSoundCacheDir << VX_ENDL;
    return ok;
}

void VXDir::setChatLogsDir(const std::string& path)
{
    if (path.empty())
    {
        VX_WARNS() << "Invalid name for VXDir::setChatLogsDir" << VX_ENDL;
        return;
    }
    mChatLogsDir = path;
}

void VXDir::setVarrowUserDir(const std::string& username, const std::string& gridname)
{
    if (username.empty())
    {
        VX_ERRS() << "NULL name for VXDir::setVarrowUserDir" << VX_ENDL;
        return;
    }
    mVarrowUserDir = add(mOSUserAppDir, normalizeAccountName(username));
    const std::string grid = normalizeAccountName(gridname);
    if (!gridname.empty() && grid != MAIN_GRID)
    {
        mVarrowUserDir += "." + grid;
    }
    dumpCurrentDirectories(0);
}

void VXDir::setPerAccountChatLogsDir(const std::string& username, const std::string& gridname)
{
    if (username.empty())
    {
        VX_ERRS() << "NULL name for VXDir::setPerAccountChatLogsDir" << VX_ENDL;
        return;
    }
    mUserName = normalizeAccountName(username);
    updatePerAccountChatLogsDir();
    const std::string grid = normalizeAccountName(gridname);
    if (!gridname.empty() && grid != MAIN_GRID)
    {
        mPerAccountChatLogsDir += "." + grid;
    }
}

void VXDir::updatePerAccountChatLogsDir()
{
    mPerAccountChatLogsDir = add(mChatLogsDir, mUserName);
}

void VXDir::dumpCurrentDirectories(int level)
{
    std::ostringstream out;
    out << "Current Directories:\n"
        << "  CurPath:               " << getCurPath() << "\n"
        << "  AppName:               " << mAppName << "\n"
        << "  ExecutableFilename:    " << mExecutableFilename << "\n"
        << "  ExecutableDir:         " << mExecutableDir << "\n"
        << "  ExecutablePathAndName: " << mExecutablePathAndName << "\n"
        << "  WorkingDir:            " << mWorkingDir << "\n"
        << "  AppRODataDir:          " << mAppRODataDir << "\n"
        << "  OSUserDir:             " << mOSUserDir << "\n"
        << "  OSUserAppDir:          " << mOSUserAppDir << "\n"
        << "  VarrowUserDir:         " << getVarrowUserDir() << "\n"
        << "  TempDir:               " << mTempDir << "\n"
        << "  CAFile:                " << mCAFile << "\n"
        << "  SkinBaseDir:           " << mSkinBaseDir << "\n"
        << "  SkinDir:               " << mSkinDir << "\n"
        << "  SkinThemeDir:          " << mSkinThemeDir;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line))
    {
        // Error level would end the program, so a dump asked for at that level is written as a warning.
        if (level == 0)
        {
            VX_DEBUGS("AppInit", "Directories") << line << VX_ENDL;
        }
        else if (level == 1)
        {
            VX_INFOS("AppInit", "Directories") << line << VX_ENDL;
        }
        else
        {
            VX_WARNS("AppInit", "Directories") << line << VX_ENDL;
        }
    }
}

// --- Skin search -----------------------------------------------------------------------------------------

void VXDir::addSearchSkinDir(const std::string& skindir)
{
    if (std::find(mSearchSkinDirs.begin(), mSearchSkinDirs.end(), skindir) == mSearchSkinDirs.end())
    {
        VX_DEBUGS("VXDir") << "search skin: '" << skindir << "'" << VX_ENDL;
        mSearchSkinDirs.push_back(skindir);
    }
}

void VXDir::setSkinFolder(const std::string& skin_folder, const std::string& theme_folder, const std::string& language)
{
    VX_DEBUGS("VXDir") << "Setting skin '" << skin_folder << "', theme '" << theme_folder << "', language '" << language
                       << "'" << VX_ENDL;
    mSkinName = skin_folder;
    mSkinThemeName = theme_folder;
    mLanguage = language;
    mSearchSkinDirs.clear();

    // Running from a build tree: the executable's own skins come first, as the most general ones.
    if (VXStringUtil::compareInsensitive(mExecutableDir, mWorkingDir) != 0)
    {
        addSearchSkinDir(add(mExecutableDir, "skins"));
        addSearchSkinDir(add(mExecutableDir, "skins", "default"));
    }

    mDefaultSkinDir = add(mSkinBaseDir, "default");
    addSearchSkinDir(mDefaultSkinDir);

    mSkinDir = add(mSkinBaseDir, skin_folder);
    addSearchSkinDir(mSkinDir);

    updatePerAccountChatLogsDir();

    if (!theme_folder.empty())
    {
        mSkinThemeDir = add(mSkinDir, "themes", theme_folder);
        addSearchSkinDir(mSkinThemeDir);
    }

    mUserDefaultSkinDir = add(mOSUserAppDir, "skins", "default");
    mUserSkinDir = add(mOSUserAppDir, "skins", skin_folder);
    addSearchSkinDir(mUserDefaultSkinDir);
    addSearchSkinDir(mUserSkinDir);
}

template <typename Function>
void VXDir::forEachSearchSkinFile(const std::string& subdir, const std::vector<std::string>& subsubdirs,
                                  const std::string& filename, const Function& function) const
{
    for (const std::string& skindir : mSearchSkinDirs)
    {
        const std::string subdirPath = add(skindir, subdir);
        for (const std::string& subsubdir : subsubdirs)
        {
            const std::string candidate = add(subdirPath, subsubdir, filename);
            auto found = mPathExistsCache.find(candidate);
            if (found == mPathExistsCache.end())
            {
                found = mPathExistsCache.emplace(candidate, fileExists(candidate)).first;
            }
            if (found->second)
            {
                function(subsubdir, candidate);
            }
        }
    }
}

std::vector<std::string> VXDir::findSkinnedFilenames(const std::string& subdir, const std::string& filename,
                                                     ESkinConstraint constraint) const
{
    VX_DEBUGS("VXDir") << "subdir '" << subdir << "', filename '" << filename << "', constraint "
                       << (constraint != CURRENT_SKIN ? "ALL_SKINS" : "CURRENT_SKIN") << VX_ENDL;

    if (filename.find("..") != std::string::npos)
    {
        VX_WARNS("VXDir") << "Ignoring potentially relative filename '" << filename << "'" << VX_ENDL;
        return {};
    }

    // Sub-folders without language folders, and the default-language folder each other sub-folder has, as
    // found the first time it was asked about.
    static const std::set<std::string> sUnlocalizedSubdirs = {"", "textures"};
    static std::map<std::string, std::string> sDefaultLanguageFolders;

    auto found = sDefaultLanguageFolders.find(subdir);
    if (found == sDefaultLanguageFolders.end())
    {
        std::string language;
        if (sUnlocalizedSubdirs.find(subdir) == sUnlocalizedSubdirs.end())
        {
            if (fileExists(add(mDefaultSkinDir, subdir, "en")))
            {
                language = "en";
            }
            else if (fileExists(add(mDefaultSkinDir, subdir, "en-us")))
            {
                language = "en-us";
            }
        }
        found = sDefaultLanguageFolders.emplace(subdir, language).first;
    }
    const std::string& defaultLanguage = found->second;

    std::vector<std::string> subsubdirs;
    if (!defaultLanguage.empty())
    {
        subsubdirs.push_back(defaultLanguage);
        if (mLanguage != defaultLanguage)
        {
            subsubdirs.push_back(mLanguage);
        }
    }
    else
    {
        subsubdirs.push_back("");
    }

    std::vector<std::string> results;
    if (constraint == ALL_SKINS)
    {
        forEachSearchSkinFile(subdir, subsubdirs, filename,
                              [&results](const std::string&, const std::string& path) { results.push_back(path); });
    }
    else
    {
        // A later, more specific skin folder replaces what an earlier one gave for the same language.
        std::map<std::string, std::string> byLanguage;
        forEachSearchSkinFile(subdir, subsubdirs, filename,
                              [&byLanguage](const std::string& language, const std::string& path)
                              { byLanguage[language] = path; });
        for (const std::string& language : subsubdirs)
        {
            const auto path = byLanguage.find(language);
            if (path != byLanguage.end())
            {
                results.push_back(path->second);
            }
        }
    }

    std::string listed;
    for (const std::string& path : results)
    {
        listed += (listed.empty() ? "'" : ", '") + path + "'";
    }
    VX_DEBUGS("VXDir") << listed << VX_ENDL;
    return results;
}

std::string VXDir::findSkinnedFilename(const std::string& subdir, const std::string& filename,
                                       ESkinConstraint constraint) const
{
    const std::vector<std::string> found = findSkinnedFilenames(subdir, filename, constraint);
    return found.empty() ? std::string() : found.back();
}

std::string VXDir::findSkinnedDefaultLanguageFilename(const std::string& subdir, const std::string& filename,
                                                      ESkinConstraint constraint) const
{
    const std::vector<std::string> found = findSkinnedFilenames(subdir, filename, constraint);
    return found.empty() ? std::string() : found.front();
}
