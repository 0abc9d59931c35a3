// The SDL window on a private X server, driven and read by independent X tools (xdotool, xclip, xprop, glxinfo).
#include "vxgl.h"
#include "vxglentry.h"
#include "vxkeyboard.h"
#include "vxtestutil.h"
#include "vxwindowcallbacks.h"
#include "vxwindowsdl.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The GL driver is unloaded when the window closes, and the leak report cannot name a library that is
// gone; pinning the driver libraries lets the suppressions of tests/lsan.supp name them.
const bool sDriversPinned = []
{
    for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    {
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    return true;
}();

struct Event
{
    std::string what;
    S32 x = 0;
    S32 y = 0;
    MASK mask = 0;
    S32 extra = 0;
};

class Recorder : public VXWindowCallbacks
{
public:
    std::vector<Event> events;
    std::u32string chars;
    bool quit = false;
    bool allow_close = true;

    void add(const std::string& what, S32 x = 0, S32 y = 0, MASK mask = 0, S32 extra = 0)
    {
        events.push_back({what, x, y, mask, extra});
    }
    bool handleTranslatedKeyDown(KEY key, MASK mask, bool repeated) override
    {
        add("keydown", key, 0, mask, repeated);
        return true;
    }
    bool handleTranslatedKeyUp(KEY key, MASK mask) override
    {
        add("keyup", key, 0, mask);
        return true;
    }
    bool handleUnicodeChar(vxwchar c, MASK) override
    {
        chars.push_back(c);
        return true;
    }
    bool handleMouseDown(VXWindow*, VXCoordGL p, MASK m) override { return add("ldown", p.mX, p.mY, m), true; }
    bool handleMouseUp(VXWindow*, VXCoordGL p, MASK m) override { return add("lup", p.mX, p.mY, m), true; }
    bool handleRightMouseDown(VXWindow*, VXCoordGL p, MASK m) override { return add("rdown", p.mX, p.mY, m), true; }
    bool handleRightMouseUp(VXWindow*, VXCoordGL p, MASK m) override { return add("rup", p.mX, p.mY, m), true; }
    bool handleMiddleMouseDown(VXWindow*, VXCoordGL p, MASK m) override { return add("mdown", p.mX, p.mY, m), true; }
    bool handleMiddleMouseUp(VXWindow*, VXCoordGL p, MASK m) override { return add("mup", p.mX, p.mY, m), true; }
    bool handleOtherMouseDown(VXWindow*, VXCoordGL p, MASK m, S32 b) override
    {
        return add("odown", p.mX, p.mY, m, b), true;
    }
    bool handleOtherMouseUp(VXWindow*, VXCoordGL p, MASK m, S32 b) override { return add("oup", p.mX, p.mY, m, b), true; }
    bool handleDoubleClick(VXWindow*, VXCoordGL p, MASK m) override { return add("double", p.mX, p.mY, m), true; }
    void handleMouseMove(VXWindow*, VXCoordGL p, MASK m) override { add("move", p.mX, p.mY, m); }
    void handleScrollWheel(VXWindow*, S32 clicks) override { add("wheel", clicks); }
    void handleScrollHWheel(VXWindow*, S32 clicks) override { add("hwheel", clicks); }
    void handleResize(VXWindow*, S32 w, S32 h) override { add("resize", w, h); }
    void handleFocus(VXWindow*) override { add("focus"); }
    void handleFocusLost(VXWindow*) override { add("focuslost"); }
    void handleSessionInterrupt() override {}
    bool handleCloseRequest(VXWindow*, bool from_user) override
    {
        add("close", from_user);
        return allow_close;
    }
    void handleQuit(VXWindow*) override { quit = true; }

    size_t count(const std::string& what) const
    {
        size_t n = 0;
        for (const Event& e : events)
        {
            n += e.what == what ? 1 : 0;
        }
        return n;
    }
    const Event* last(const std::string& what) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
        {
            if (it->what == what)
            {
                return &*it;
            }
        }
        return nullptr;
    }
};

class VXWindowSDLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
        {
            GTEST_SKIP() << "no X display (the test runs under tests/with_xvfb.sh)";
        }
        gDebugGL = true;
        VXWindowParams params;
        params.title = "vx test";
        params.width = 320;
        params.height = 240;
        window = static_cast<VXWindowSDL*>(VXWindowManager::createWindow(&rec, params));
        ASSERT_NE(nullptr, window);
        window->show();
        ASSERT_TRUE(waitFor([&] { return rec.count("focus") > 0; })) << "window never got focus";
        id = std::to_string(reinterpret_cast<uintptr_t>(window->getPlatformWindow()));
        VXCoordWindow size;
        window->getSize(&size);
        height = size.mY;
    }

    void TearDown() override
    {
        if (window)
        {
            VXWindowManager::destroyWindow(window);
        }
        gDebugGL = false;
    }

    // Gathers input until the condition holds; the deadline only guards against a peer that never answers.
    bool waitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            window->gatherInput();
            if (done())
            {
                return true;
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::seconds(0))
            {
                return false;
            }
            window->waitForInput(
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        }
    }

    std::string run(const std::string& cmd, int* status = nullptr)
    {
        int rc = 0;
        std::string out = vxtest::runCommand(cmd, &rc);
        if (status)
        {
            *status = rc;
        }
        else
        {
            EXPECT_EQ(0, rc) << cmd;
        }
        return out;
    }

    // Runs a command with the window thread's queue flushed first, so posted work is on the server.
    void settle() { window->runOnWindowThread([] {}); }

    Recorder rec;
    VXWindowSDL* window = nullptr;
    std::string id;
    S32 height = 0;
};

std::string lineAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
    {
        return {};
    }
    const size_t start = at + label.size();
    const size_t end = text.find('\n', start);
    return text.substr(start, end - start);
}
} // namespace

TEST_F(VXWindowSDLTest, GLManagerReadsWhatGlxinfoReports)
{
    ASSERT_TRUE(gGLManager.mInited);
    const std::string info = run("glxinfo -l 2>/dev/null");
    EXPECT_EQ(lineAfter(info, "OpenGL vendor string: "), gGLManager.mRawVendor);
    EXPECT_EQ(lineAfter(info, "OpenGL renderer string: "), gGLManager.mRawRenderer);
    EXPECT_EQ(lineAfter(info, "OpenGL core profile version string: "), gGLManager.mGLVersionString);
    EXPECT_GE(gGLManager.mGLVersion, 3.29f);
    EXPECT_TRUE(gGLManager.mHasDebugOutput);

    // Extensions: the core profile list plus the GLX client/server list.
    const size_t core = info.find("OpenGL core profile extensions:");
    ASSERT_NE(std::string::npos, core);
    const size_t core_end = info.find("OpenGL core profile limits:", core);
    std::set<std::string> expected;
    {
        std::istringstream in(info.substr(core, core_end - core));
        std::string word;
        while (in >> word)
        {
            if (word.rfind("GL_", 0) == 0)
            {
                expected.insert(word.substr(0, word.find(',')));
            }
        }
    }
    std::set<std::string> gl_only;
    for (const std::string& e : gGLManager.mGLExtensions)
    {
        if (e.rfind("GL_", 0) == 0)
        {
            gl_only.insert(e);
        }
    }
    EXPECT_EQ(expected, gl_only);
    EXPECT_TRUE(gGLManager.hasExtension("GLX_ARB_create_context"));

    // Limits of the core profile block.
    const std::string limits = info.substr(info.find("OpenGL core profile limits:"));
    EXPECT_EQ(std::stoi(lineAfter(limits, "GL_MAX_TEXTURE_SIZE = ")), gGLManager.mGLMaxTextureSize);
    EXPECT_EQ(std::stoi(lineAfter(limits, "GL_MAX_TEXTURE_IMAGE_UNITS = ")), gGLManager.mNumTextureImageUnits);
    EXPECT_EQ(std::stoi(lineAfter(limits, "GL_MAX_SAMPLES = ")), gGLManager.mMaxSamples);
    const std::string vram = lineAfter(run("glxinfo -B 2>/dev/null"), "Video memory: ");
    ASSERT_FALSE(vram.empty());
    EXPECT_EQ(std::stoi(vram), gGLManager.mVRAM);
    EXPECT_EQ(gGLManager.mVRAM, gGLManager.mVideoMemoryMB);

    // The context draws: a cleared frame reads back as the colour, and no GL error is pending.
    glViewport(0, 0, 4, 4);
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(255, px[0]);
    EXPECT_EQ(0, px[1]);
    EXPECT_EQ(0, assert_glerror());
    window->swapBuffers();
}

TEST_F(VXWindowSDLTest, KeysWithModifiersReachTheCallbacks)
{
    run("xdotool key --clearmodifiers ctrl+a shift+F5 Return");
    ASSERT_TRUE(waitFor([&] { return rec.count("keyup") >= 5; }));
    std::vector<std::pair<S32, MASK>> downs;
    for (const Event& e : rec.events)
    {
        if (e.what == "keydown")
        {
            downs.emplace_back(e.x, e.mask);
        }
    }
    const std::vector<std::pair<S32, MASK>> expected = {
        {KEY_CONTROL, MASK_CONTROL}, {'A', MASK_CONTROL}, {KEY_SHIFT, MASK_SHIFT},
        {KEY_F1 + 4, MASK_SHIFT},    {KEY_RETURN, MASK_NONE}};
    EXPECT_EQ(expected, downs);
}

TEST_F(VXWindowSDLTest, NativeKeyDataDescribesTheLastKey)
{
    run("xdotool key F5");
    ASSERT_TRUE(waitFor([&] { return rec.count("keyup") >= 1; }));
    const VXSD data = window->getNativeKeyData();
    EXPECT_EQ(62, data["scan_code"].asInteger()); // the F5 key's USB usage
    EXPECT_EQ(4u, data["msg"].asBinary().size());
    EXPECT_EQ(4u, data["w_param"].asBinary().size());
    EXPECT_EQ(4u, data["l_param"].asBinary().size());
}

TEST_F(VXWindowSDLTest, TypedUnicodeArrivesAsCharacters)
{
    // The characters get keys of their own first: typing a character the keymap lacks makes xdotool remap a
    // key just for that press, and a client that reads the keymap after the remap is undone sees nothing.
    run("xmodmap -e 'keycode 200 = eacute' -e 'keycode 201 = EuroSign' -e 'keycode 202 = U1F600'");
    run("xdotool key a eacute EuroSign U1F600");
    ASSERT_TRUE(waitFor([&] { return rec.chars.size() >= 4; }));
    EXPECT_EQ(std::u32string(U"aé€😀"), rec.chars);
}

TEST_F(VXWindowSDLTest, ClicksArriveInGLCoordinatesAfterAMove)
{
    run("xdotool mousemove --window " + id + " 10 20 click 1 click 3 click 2 click 8 click 9");
    ASSERT_TRUE(waitFor([&] { return rec.count("oup") >= 2; }));
    const S32 gy = height - 20 - 1;
    std::vector<std::string> order;
    for (const Event& e : rec.events)
    {
        if (e.what != "move" && e.what != "focus")
        {
            order.push_back(e.what);
            EXPECT_EQ(10, e.x) << e.what;
            EXPECT_EQ(gy, e.y) << e.what;
        }
    }
    const std::vector<std::string> expected = {"ldown", "lup", "rdown", "rup", "mdown", "mup",
                                               "odown", "oup", "odown", "oup"};
    EXPECT_EQ(expected, order);
    const Event* move = rec.last("move");
    ASSERT_NE(nullptr, move);
    EXPECT_EQ(10, move->x);
    EXPECT_EQ(gy, move->y);
    EXPECT_EQ(4, rec.events[std::distance(rec.events.begin(),
                                          std::find_if(rec.events.begin(), rec.events.end(),
                                                       [](const Event& e) { return e.what == "odown"; }))]
                     .extra);
}

TEST_F(VXWindowSDLTest, DoubleClickAndWheel)
{
    run("xdotool mousemove --window " + id + " 50 60 click --repeat 2 --delay 50 1 click 4 click 5 click 5");
    ASSERT_TRUE(waitFor([&] { return rec.count("wheel") >= 3; }));
    EXPECT_EQ(1u, rec.count("double"));
    EXPECT_EQ(1u, rec.count("ldown"));
    std::vector<S32> clicks;
    for (const Event& e : rec.events)
    {
        if (e.what == "wheel")
        {
            clicks.push_back(e.x);
        }
    }
    EXPECT_EQ((std::vector<S32>{-1, 1, 1}), clicks);
}

TEST_F(VXWindowSDLTest, ManyMovesGiveOneMoveCallbackPerGathering)
{
    run("xdotool mousemove --window " + id + " 5 5 mousemove --window " + id + " 6 6 mousemove --window " + id +
        " 7 7 click 1");
    ASSERT_TRUE(waitFor([&] { return rec.count("lup") >= 1; }));
    // Moves are reported once per gathering at the latest position, never once per motion event.
    EXPECT_LE(rec.count("move"), 4u);
    EXPECT_EQ(7, rec.last("move")->x);
}

TEST_F(VXWindowSDLTest, ClipboardTravelsBothWaysWithXclip)
{
    ASSERT_TRUE(window->copyTextToClipboard(U"one\ntwo é"));
    EXPECT_EQ("one\ntwo é", run("xclip -selection clipboard -o"));

    run("printf 'a\\r\\nb\\rc' | xclip -selection clipboard -i >/dev/null 2>&1 &");
    // xclip owns the selection once it has started; ask until its text is ours to read.
    VXWString pasted;
    ASSERT_TRUE(waitFor([&] { return window->pasteTextFromClipboard(pasted) && !pasted.empty() && pasted != U"one\ntwo é"; }));
    EXPECT_EQ(VXWString(U"a\nb\rc"), pasted);
}

TEST_F(VXWindowSDLTest, TitleIsSetValidAndCapped)
{
    window->setTitle("Hello \xC3\xA9 world");
    settle();
    EXPECT_NE(std::string::npos, run("xprop -id " + id + " _NET_WM_NAME").find("\"Hello é world\""));

    window->setTitle(std::string(300, 'x'));
    settle();
    const std::string prop = run("xprop -id " + id + " _NET_WM_NAME");
    EXPECT_NE(std::string::npos, prop.find("\"" + std::string(255, 'x') + "\""));
    EXPECT_EQ(std::string::npos, prop.find(std::string(256, 'x')));

    window->setTitle("bad \xFF\xFE bytes");
    settle();
    EXPECT_EQ(std::string::npos, run("xprop -id " + id + " _NET_WM_NAME").find("\xFF"));

    window->setTitle("");
    settle();
    EXPECT_NE(std::string::npos, run("xprop -id " + id + " _NET_WM_NAME").find("\"OpenGL Window\""));
}

TEST_F(VXWindowSDLTest, BusyCountTurnsTheArrowIntoWorking)
{
    window->incBusyCount();
    window->setCursor(UI_CURSOR_ARROW);
    window->updateCursor();
    EXPECT_EQ(UI_CURSOR_WORKING, window->getCursor());
    EXPECT_EQ(UI_CURSOR_WORKING, window->getNextCursor());
    window->setCursor(UI_CURSOR_HAND);
    window->updateCursor();
    EXPECT_EQ(UI_CURSOR_HAND, window->getCursor());
    window->decBusyCount();
    window->decBusyCount();
    EXPECT_EQ(0, window->getBusyCount());
    // Every shape can be shown.
    for (int c = 0; c < UI_CURSOR_COUNT; ++c)
    {
        window->setCursor(static_cast<ECursorType>(c));
        window->updateCursor();
    }
    settle();
}

TEST_F(VXWindowSDLTest, FocusLossReleasesHeldKeys)
{
    run("xdotool keydown shift keydown b");
    ASSERT_TRUE(waitFor([&] { return rec.count("keydown") >= 2; }));
    ASSERT_TRUE(gKeyboard->getKeyDown('B'));
    // The window goes away while the keys are still down; their releases never reach it.
    run("xdotool windowminimize --sync " + id);
    ASSERT_TRUE(waitFor([&] { return rec.count("focuslost") > 0; }));
    EXPECT_FALSE(gKeyboard->getKeyDown('B'));
    EXPECT_FALSE(gKeyboard->getKeyDown(KEY_SHIFT));
    EXPECT_EQ(2u, rec.count("keyup"));
    run("xdotool keyup b keyup shift");
}

TEST_F(VXWindowSDLTest, CoordinatesFlipBetweenWindowAndGL)
{
    VXCoordGL gl;
    ASSERT_TRUE(window->convertCoords(VXCoordWindow(3, 0), &gl));
    EXPECT_EQ(VXCoordGL(3, height - 1), gl);
    VXCoordWindow back;
    ASSERT_TRUE(window->convertCoords(gl, &back));
    EXPECT_EQ(VXCoordWindow(3, 0), back);
    EXPECT_EQ(VXCoordGL(3, height - 1), VXCoordWindow(3, 0).convertToGL());
    EXPECT_EQ(VXCoordWindow(3, 0), VXCoordGL(3, height - 1).convertToWindow());
    VXCoordScreen screen;
    ASSERT_TRUE(window->convertCoords(VXCoordWindow(0, 0), &screen));
    EXPECT_EQ(screen, VXCoordGL(0, height - 1).convertToScreen());
    VXCoordWindow round;
    ASSERT_TRUE(window->convertCoords(screen, &round));
    EXPECT_EQ(VXCoordWindow(0, 0), round);
}

TEST_F(VXWindowSDLTest, SetCursorPositionReportsTheMoveAtOnce)
{
    ASSERT_TRUE(window->setCursorPosition(VXCoordWindow(30, 40)));
    const Event* move = rec.last("move");
    ASSERT_NE(nullptr, move);
    EXPECT_EQ(30, move->x);
    EXPECT_EQ(height - 41, move->y);
    settle();
    const std::string loc = run("xdotool getmouselocation --shell");
    VXCoordScreen expect;
    window->convertCoords(VXCoordWindow(30, 40), &expect);
    EXPECT_NE(std::string::npos, loc.find("X=" + std::to_string(expect.mX) + "\n")) << loc;
    EXPECT_NE(std::string::npos, loc.find("Y=" + std::to_string(expect.mY) + "\n")) << loc;
}

TEST_F(VXWindowSDLTest, SharedContextServesAnotherThread)
{
    void* shared = window->createSharedContext();
    ASSERT_NE(nullptr, shared);
    window->destroySharedContext(shared);
    EXPECT_EQ(0, assert_glerror());
}

TEST_F(VXWindowSDLTest, EndSignalBecomesSessionExitAndQuit)
{
    // Without the window's handler the default action would end the test program here.
    ASSERT_EQ(0, raise(SIGTERM));
    ASSERT_TRUE(waitFor([&] { return rec.quit; }));
    ASSERT_EQ(0, raise(SIGHUP));
    rec.quit = false;
    ASSERT_TRUE(waitFor([&] { return rec.quit; }));
}

TEST_F(VXWindowSDLTest, SystemUISizeFollowsTheServerDPI)
{
    // The wrapper's server runs at its default 96 DPI unless the run asks for another (VX_EXPECT_UI_SIZE
    // comes with VX_XVFB_ARGS=-dpi N in the DPI run of the test list).
    const char* expected = getenv("VX_EXPECT_UI_SIZE");
    EXPECT_FLOAT_EQ(expected ? std::stof(expected) : 1.f, window->getSystemUISize());
}
