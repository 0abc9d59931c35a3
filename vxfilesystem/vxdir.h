// The directory service: every folder of the installation and of the user, and the shared path helpers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Location codes for getExpandedFilename.
typedef enum EVXPath : int32_t
{
    VX_PATH_NONE = 0,
    VX_PATH_USER_SETTINGS = 1,
    VX_PATH_APP_SETTINGS = 2,
    VX_PATH_PER_KW_ACCOUNT = 3,
    VX_PATH_CACHE = 4,
    VX_PATH_CHARACTER = 5,
    VX_PATH_HELP = 6,
    VX_PATH_LOGS = 7,
    VX_PATH_TEMP = 8,
    VX_PATH_SKINS = 9,
    VX_PATH_TOP_SKIN = 10,
    VX_PATH_CHAT_LOGS = 11,
    VX_PATH_PER_ACCOUNT_CHAT_LOGS = 12,
    VX_PATH_USER_SKIN = 14,
    VX_PATH_LOCAL_ASSETS = 15,
    VX_PATH_EXECUTABLE = 16,
    VX_PATH_DEFAULT_SKIN = 17,
    VX_PATH_FONTS = 18,
    VX_PATH_DUMP = 19,
    VX_PATH_TOP_SKINTHEME = 20,
    VX_PATH_HY_RESOURCES = 21,
    VX_PATH_SOUND_CACHE = 22,
    VX_PATH_LAST = 23
} EVXPath;

// Abstract: the platform class supplies the system folders, the folder enumeration and the plugin paths.
// One instance exists (gDirService). The setters belong to the main thread during start-up and login;
// other threads only read, after those have run.
class VXDir
{
public:
    VXDir();
    virtual ~VXDir();
    VXDir(const VXDir&) = delete;
    VXDir& operator=(const VXDir&) = delete;

    // Search constraints of the skin search.
    enum ESkinConstraint
    {
        CURRENT_SKIN = 0, // one result per language folder, from the most specific skin folder holding it
        ALL_SKINS = 1     // every match in every skin folder
    };

    virtual void initAppDirs(const std::string& app_name, const std::string& app_read_only_data_dir = "") = 0;
    // Removes the files in dirname that match mask (sub-folders are counted but left); returns the count.
    virtual uint32_t deleteFilesInDir(const std::string& dirname, const std::string& mask);
    // Entries matching dirname followed directly by mask ("." and ".." included when they match).
    virtual uint32_t countFilesInDir(const std::string& dirname, const std::string& mask) = 0;
    // One enumeration at a time: the same arguments continue it, other ones restart it.
    virtual bool getNextFileInDir(const std::string& dirname, const std::string& mask, std::string& fname) = 0;
    virtual std::string getCurPath() = 0;
    // True for anything that exists: a file, a folder or another object.
    virtual bool fileExists(const std::string& filename) const;
    virtual std::string getPluginLauncher() = 0;
    virtual std::string getPluginFilename(const std::string& base_name) = 0;
    virtual void setChatLogsDir(const std::string& path);
    virtual void setPerAccountChatLogsDir(const std::string& username, const std::string& gridname);
    virtual void setVarrowUserDir(const std::string& username, const std::string& gridname);
    virtual void setSkinFolder(const std::string& skin_folder, const std::string& theme_folder,
                               const std::string& language);
    virtual std::string getSkinFolder() const { return mSkinName; }
    virtual std::string getSkinThemeFolder() const { return mSkinThemeName; }
    virtual std::string getLanguage() const { return mLanguage; }
    // Empty: back to the default. Otherwise the folder is made and must accept a file; false leaves the
    // previous choice.
    virtual bool setCacheDir(const std::string& path);
    virtual void updatePerAccountChatLogsDir();
    virtual bool setSoundCacheDir(const std::string& path);
    // Level 0 debug, 1 info, 2 and above warning.
    virtual void dumpCurrentDirectories(int level = 0);

    // A folder path ending with the delimiter when filename is empty.
    std::string getExpandedFilename(EVXPath location, const std::string& filename) const;
    std::string getExpandedFilename(EVXPath location, const std::string& subdir, const std::string& filename) const;
    std::string getExpandedFilename(EVXPath location, const std::string& subdir1, const std::string& subdir2,
                                    const std::string& filename) const;

    std::string add(const std::string& path, const std::string& name) const;
    std::string add(const std::string& path, const std::string& name1, const std::string& name2) const;
    void append(std::string& path, const std::string& name) const;
    const std::string& dirDelimiter() const { return mDirDelimiter; }

    std::string baseFileName(const std::string& filepath, bool strip_exten = false) const;
    std::string dirName(const std::string& filepath) const;
    // Lower-cased; empty when the base name has no dot past its first character.
    std::string getExtension(const std::string& filepath) const;
    static std::string scrubFileName(const std::string& original_filename);

    // A fresh name in the temporary folder; the file is not created.
    std::string getTempFilename() const;

    // The first folder in which filename exists, joined with it; empty when none.
    std::string findFile(const std::string& filename, const std::vector<std::string>& filenames) const;
    std::string findFile(const std::string& filename, const std::string& searchPath1 = "",
                         const std::string& searchPath2 = "", const std::string& searchPath3 = "") const;

    // Regular files directly inside dir; file-system errors propagate as exceptions.
    std::vector<std::string> listFilesInDirectory(const std::string& dir) const;
    std::vector<std::string> listSubdirectories(const std::string& dir) const;
    uint32_t deleteDirAndContents(const std::string& dir_name);

    const std::string& getAppName() const { return mAppName; }
    const std::string& getExecutablePathAndName() const { return mExecutablePathAndName; }
    const std::string& getExecutableFilename() const { return mExecutableFilename; }
    const std::string& getExecutableDir() const { return mExecutableDir; }
    const std::string& getWorkingDir() const { return mWorkingDir; }
    const std::string& getAppRODataDir() const { return mAppRODataDir; }
    const std::string& getOSUserDir() const { return mOSUserDir; }
    const std::string& getOSUserAppDir() const { return mOSUserAppDir; }
    const std::string& getVarrowUserDir() const;
    const std::string& getPerAccountChatLogsDir() const { return mPerAccountChatLogsDir; }
    const std::string& getChatLogsDir() const { return mChatLogsDir; }
    const std::string& getCAFile() const { return mCAFile; }
    const std::string& getTempDir() const { return mTempDir; }
    const std::string& getOSCacheDir() const { return mOSCacheDir; }
    std::string getCacheDir(bool get_default = false) const;
    const std::string& getSkinDir() const { return mSkinDir; }
    const std::string& getDefaultSkinDir() const { return mDefaultSkinDir; }
    const std::string& getSkinThemeDir() const { return mSkinThemeDir; }
    const std::string& getUserDefaultSkinDir() const { return mUserDefaultSkinDir; }
    const std::string& getUserSkinDir() const { return mUserSkinDir; }
    const std::string& getSkinBaseDir() const { return mSkinBaseDir; }
    const std::string& getPluginDir() const { return mPluginDir; }
    const std::string& getUserName() const { return mUserName; }
    const std::string& getSoundCacheDir() const { return mSoundCacheDir; }
    const std::vector<std::string>& getSearchSkinDirs() const { return mSearchSkinDirs; }

    static std::string getLocationName(int32_t location);

    // One folder per run under the logs folder, made on first use.
    static std::string getDumpDir();
    static bool dumpDirExists();
    std::string getDumpLogsFilename(const std::string& filename) const;

    // Skin search: every existing candidate (ALL_SKINS), or one per language folder, default language
    // first (CURRENT_SKIN). Each candidate path is tested on disk once per instance.
    std::vector<std::string> findSkinnedFilenames(const std::string& subdir, const std::string& filename,
                                                  ESkinConstraint constraint = CURRENT_SKIN) const;
    // The file in the current language when there is one, else the default language's; empty when none.
    std::string findSkinnedFilename(const std::string& subdir, const std::string& filename,
                                    ESkinConstraint constraint = CURRENT_SKIN) const;
    std::string findSkinnedDefaultLanguageFilename(const std::string& subdir, const std::string& filename,
                                                   ESkinConstraint constraint = CURRENT_SKIN) const;
    void addSearchSkinDir(const std::string& skindir);

protected:
    std::string buildDefaultCacheDir() const;

    std::string mAppName;
    std::string mExecutablePathAndName;
    std::string mExecutableFilename;
    std::string mExecutableDir;
    std::string mWorkingDir;
    std::string mAppRODataDir;
    std::string mOSUserDir;
    std::string mOSUserAppDir;
    std::string mVarrowUserDir;
    std::string mPerAccountChatLogsDir;
    std::string mChatLogsDir;
    std::string mCAFile;
    std::string mTempDir;
    std::string mCacheDir;
    std::string mDefaultCacheDir;
    std::string mOSCacheDir;
    std::string mDirDelimiter;
    std::string mSkinName;
    std::string mSkinThemeName;
    std::string mSkinBaseDir;
    std::string mDefaultSkinDir;
    std::string mSkinDir;
    std::string mSkinThemeDir;
    std::string mUserDefaultSkinDir;
    std::string mUserSkinDir;
    std::vector<std::string> mSearchSkinDirs;
    std::string mLanguage;
    std::string mPluginDir;
    std::string mUserName;
    std::string mSoundCacheDir;
    mutable std::map<std::string, bool> mPathExistsCache;

private:
    // Calls fn(language folder, path) for each existing candidate of the skin search, in search order.
    template <typename Function>
    void forEachSearchSkinFile(const std::string& subdir, const std::vector<std::string>& subsubdirs,
                               const std::string& filename, const Function& function) const;
    bool probeWritableFolder(const std::string& path) const;
};

// The one directory service, valid from load time on.
extern VXDir* gDirService;

// The product name in the default cache folder's name.
extern const char* const VX_PRODUCT_NAME;
