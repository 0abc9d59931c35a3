// The browser launch against xdg-open with a URL handler registered through xdg-mime in a private profile.
#include "vxbrowserlaunch.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(VXBrowserLaunchTest, WhitelistIsByteExact)
{
    struct Case
    {
        const char* url;
        bool ok;
    };
    const Case cases[] = {{"https://example.org/", true}, {"aervale:///app/x", true}, {"http:x", true},
                          {"ftp://h/f", true},          {"data:text/plain,x", true}, {"mailto:a@b", true},
                          {"HTTP://example.org", false}, {"file:///etc/passwd", false}, {"-https:", false},
                          {"", false},                  {"javascript:alert(1)", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ok, vx_url_on_browser_whitelist(c.url)) << c.url;
    }
}

TEST(VXBrowserLaunchTest, OpensThroughTheDesktopHandlerWithoutAShell)
{
    if (!vxtest::haveProgram("xdg-open") || !vxtest::haveProgram("xdg-mime"))
    {
        GTEST_SKIP() << "xdg-utils missing";
    }
    vxtest::TempDir dir;
    const std::filesystem::path apps = dir.path() / "data" / "applications";
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(dir.path() / "config");
    const std::string log = dir.file("opened.txt");
    const std::string script = dir.file("record.sh");
    ASSERT_TRUE(vxtest::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n"));
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_TRUE(vxtest::writeFile(apps / "vxrecord.desktop",
                                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                                      " %u\nMimeType=x-scheme-handler/https;\n"));
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir.path() / "data").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
    unsetenv("BROWSER");
    int rc = -1;
    vxtest::runCommand("xdg-mime default vxrecord.desktop x-scheme-handler/https", &rc);
    ASSERT_EQ(0, rc);

    // Shell words in the URL stay one argument.
    const std::string url = "https://example.org/a?b=1&c=$(touch " + dir.file("pwned") + ");d";
    EXPECT_TRUE(vx_spawn_web_browser(url, false));
    EXPECT_EQ(url + "\n", vxtest::readFile(log));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));

    EXPECT_FALSE(vx_spawn_web_browser("file:///etc/passwd", false));
    EXPECT_FALSE(vx_spawn_web_browser("https://x/\nsecond", false));
    EXPECT_EQ(url + "\n", vxtest::readFile(log));
}
