// Skin search: the layered search list, language folders, the two constraints and the existence cache.
#include "vxdir.h"

#include "vxdirtestutil.h"
#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class VXDirSkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir.mSkinBaseDir = base("skins");
        mDir.mOSUserAppDir = base("user");
        mDir.mExecutableDir = base("exe");
        mDir.mWorkingDir = base("exe");
    }

    std::string base(const std::string& name) const { return (mTmp.path() / name).string(); }
    void touch(const std::string& relative)
    {
        const fs::path path = mTmp.path() / relative;
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(vxtest::writeFile(path, "x"));
    }

    vxtest::TempDir mTmp;
    TestDir mDir;
};
} // namespace

TEST_F(VXDirSkinTest, DefaultSkinWithoutThemeSearchesTwoFolders)
{
    // The same folder in another letter case is no build tree.
    mDir.mWorkingDir = base("EXE");
    mDir.setSkinFolder("default", "", "en");
    EXPECT_EQ(mDir.getSearchSkinDirs(), (std::vector<std::string>{base("skins/default"), base("user/skins/default")}));
    EXPECT_EQ(mDir.getSkinFolder(), "default");
    EXPECT_EQ(mDir.getLanguage(), "en");
}

TEST_F(VXDirSkinTest, FullListRunsFromGeneralToSpecific)
{
    mDir.mWorkingDir = base("elsewhere");
    mDir.setSkinFolder("dark", "night", "fr");
    EXPECT_EQ(mDir.getSearchSkinDirs(),
              (std::vector<std::string>{base("exe/skins"), base("exe/skins/default"), base("skins/default"),
                                        base("skins/dark"), base("skins/dark/themes/night"), base("user/skins/default"),
                                        base("user/skins/dark")}));
    EXPECT_EQ(mDir.getSkinThemeDir(), base("skins/dark/themes/night"));
    EXPECT_EQ(mDir.getExpandedFilename(VX_PATH_TOP_SKINTHEME, "c.xml"), base("skins/dark/themes/night/c.xml"));
    EXPECT_EQ(mDir.getExpandedFilename(VX_PATH_USER_SKIN, "c.xml"), base("user/skins/dark/c.xml"));
}

TEST_F(VXDirSkinTest, UnlocalizedFolderGivesTheMostSpecificFile)
{
    touch("skins/default/textures/t.png");
    touch("skins/dark/textures/t.png");
    mDir.setSkinFolder("dark", "", "fr");
    EXPECT_EQ(mDir.findSkinnedFilenames("textures", "t.png"),
              std::vector<std::string>{base("skins/dark/textures/t.png")});
    EXPECT_EQ(mDir.findSkinnedFilenames("textures", "t.png", VXDir::ALL_SKINS),
              (std::vector<std::string>{base("skins/default/textures/t.png"), base("skins/dark/textures/t.png")}));
}

TEST_F(VXDirSkinTest, LanguageFoldersGiveDefaultThenCurrentLanguage)
{
    touch("skins/default/xui_a/en/panel.xml");
    touch("skins/default/xui_a/fr/panel.xml");
    touch("skins/dark/xui_a/en/panel.xml");
    mDir.setSkinFolder("dark", "", "fr");
    EXPECT_EQ(
        mDir.findSkinnedFilenames("xui_a", "panel.xml"),
        (std::vector<std::string>{base("skins/dark/xui_a/en/panel.xml"), base("skins/default/xui_a/fr/panel.xml")}));
    EXPECT_EQ(mDir.findSkinnedFilename("xui_a", "panel.xml"), base("skins/default/xui_a/fr/panel.xml"));
    EXPECT_EQ(mDir.findSkinnedDefaultLanguageFilename("xui_a", "panel.xml"), base("skins/dark/xui_a/en/panel.xml"));
    EXPECT_EQ(
        mDir.findSkinnedFilenames("xui_a", "panel.xml", VXDir::ALL_SKINS),
        (std::vector<std::string>{base("skins/default/xui_a/en/panel.xml"), base("skins/default/xui_a/fr/panel.xml"),
                                  base("skins/dark/xui_a/en/panel.xml")}));
}

TEST_F(VXDirSkinTest, DefaultLanguageTriedOnceWhenItIsTheCurrentOne)
{
    touch("skins/default/xui_b/en/p.xml");
    mDir.setSkinFolder("default", "", "en");
    vxtest::LogCapture log;
    EXPECT_EQ(mDir.findSkinnedFilenames("xui_b", "p.xml", VXDir::ALL_SKINS),
              std::vector<std::string>{base("skins/default/xui_b/en/p.xml")});
}

TEST_F(VXDirSkinTest, EnUsServesAsDefaultLanguageWhenThereIsNoEn)
{
    touch("skins/default/xui_c/en-us/p.xml");
    touch("skins/default/xui_c/de/p.xml");
    mDir.setSkinFolder("default", "", "de");
    EXPECT_EQ(
        mDir.findSkinnedFilenames("xui_c", "p.xml"),
        (std::vector<std::string>{base("skins/default/xui_c/en-us/p.xml"), base("skins/default/xui_c/de/p.xml")}));
}

TEST_F(VXDirSkinTest, RelativeFileNamesAreRefused)
{
    touch("skins/default/textures/x..png");
    mDir.setSkinFolder("default", "", "en");
    vxtest::LogCapture log;
    EXPECT_TRUE(mDir.findSkinnedFilenames("textures", "x..png").empty());
    EXPECT_TRUE(mDir.findSkinnedFilenames("textures", "../../etc/passwd").empty());
    EXPECT_TRUE(log.contains("Ignoring potentially relative filename '../../etc/passwd'"));
}

TEST_F(VXDirSkinTest, FilesAreTestedOnDiskOncePerInstance)
{
    mDir.setSkinFolder("default", "", "en");
    EXPECT_EQ(mDir.findSkinnedFilename("textures", "late.png"), "");
    touch("skins/default/textures/late.png");
    EXPECT_EQ(mDir.findSkinnedFilename("textures", "late.png"), "");
    // A fresh instance looks again.
    TestDir other;
    other.mSkinBaseDir = base("skins");
    other.setSkinFolder("default", "", "en");
    EXPECT_EQ(other.findSkinnedFilename("textures", "late.png"), base("skins/default/textures/late.png"));
}

TEST_F(VXDirSkinTest, NoSkinSetFindsNothing)
{
    touch("skins/default/textures/t.png");
    EXPECT_TRUE(mDir.findSkinnedFilenames("textures", "t.png").empty());
    EXPECT_EQ(mDir.findSkinnedDefaultLanguageFilename("textures", "t.png"), "");
}
