// Window-layer logic that needs no display: UTF-16 joining, minimum size, busy cursor, click routing, key names.
#include "vxkeyboard.h"
#include "vxkeyboardsdl.h"
#include "vxlogcapture.h"
#include "vxmousehandler.h"
#include "vxwindowcallbacks.h"
#include "vxwindowheadless.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CharRecorder : public VXWindowCallbacks
{
public:
    std::vector<vxwchar> chars;
    std::vector<std::string> keys;
    bool handleUnicodeChar(vxwchar c, MASK) override
    {
        chars.push_back(c);
        return true;
    }
    bool handleTranslatedKeyDown(KEY key, MASK mask, bool repeated) override
    {
        keys.push_back("down " + std::to_string(key) + " " + std::to_string(mask) + (repeated ? " r" : ""));
        return true;
    }
    bool handleTranslatedKeyUp(KEY key, MASK mask) override
    {
        keys.push_back("up " + std::to_string(key) + " " + std::to_string(mask));
        return true;
    }
    void handleScanKey(KEY key, bool down, bool up, bool level) override
    {
        keys.push_back("scan " + std::to_string(key) + (down ? " d" : "") + (up ? " u" : "") + (level ? " l" : ""));
    }
};

// A windowless window whose size and maximised state the test sets, to watch the base-class size rules.
class SizedWindow : public VXWindowHeadless
{
public:
    explicit SizedWindow(VXWindowCallbacks* cb) : VXWindowHeadless(cb, VXWindowParams()) {}
    bool getMaximized() override { return maximized; }
    bool getSize(VXCoordScreen* size) override
    {
        *size = outer;
        return true;
    }
    bool setSizeImpl(VXCoordScreen size) override
    {
        asked.push_back(size);
        return true;
    }
    void updateCursor() override
    {
        if (mNextCursor == UI_CURSOR_ARROW && mBusyCount > 0)
        {
            mNextCursor = UI_CURSOR_WORKING;
        }
        mCurrentCursor = mNextCursor;
    }
    bool maximized = false;
    VXCoordScreen outer{640, 900};
    std::vector<VXCoordScreen> asked;
};

class RoutingHandler : public VXMouseHandler
{
public:
    std::vector<std::string> calls;
    bool rec(const char* what)
    {
        calls.emplace_back(what);
        return true;
    }
    bool handleMouseDown(S32, S32, MASK) override { return rec("down"); }
    bool handleMouseUp(S32, S32, MASK) override { return rec("up"); }
    bool handleMiddleMouseDown(S32, S32, MASK) override { return rec("mdown"); }
    bool handleMiddleMouseUp(S32, S32, MASK) override { return rec("mup"); }
    bool handleRightMouseDown(S32, S32, MASK) override { return rec("rdown"); }
    bool handleRightMouseUp(S32, S32, MASK) override { return rec("rup"); }
    bool handleDoubleClick(S32, S32, MASK) override { return rec("double"); }
    bool handleHover(S32, S32, MASK) override { return false; }
    bool handleScrollWheel(S32, S32, S32) override { return false; }
    bool handleScrollHWheel(S32, S32, S32) override { return false; }
    bool handleToolTip(S32, S32, MASK) override { return false; }
    const std::string& getName() const override { return mName; }
    void onMouseCaptureLost() override {}
    void screenPointToLocal(S32, S32, S32*, S32*) const override {}
    void localPointToScreen(S32, S32, S32*, S32*) const override {}
    bool hasMouseCapture() override { return false; }
    std::string mName = "handler";
};
} // namespace

TEST(VXWindowTest, UTF16UnitsJoinIntoCharacters)
{
    struct Case
    {
        std::vector<U16> units;
        std::vector<vxwchar> chars;
    };
    const Case cases[] = {
        {{0xD83D, 0xDE00}, {0x1F600}},
        {{0xD83D, 0x0041}, {0xD83D, 0x41}},
        {{0xDE00}, {0xDE00}},
        {{0xD83D, 0xD83D, 0xDE00}, {0xD83D, 0x1F600}},
        {{0x41, 0xE9}, {0x41, 0xE9}},
    };
    for (const Case& c : cases)
    {
        CharRecorder rec;
        VXWindowHeadless window(&rec, VXWindowParams());
        for (U16 u : c.units)
        {
            window.handleUnicodeUTF16(u, 0);
        }
        EXPECT_EQ(c.chars, rec.chars);
    }
}

TEST(VXWindowTest, MinimumSizeGrowsOnlyAnUnmaximisedWindow)
{
    CharRecorder rec;
    SizedWindow window(&rec);
    window.setMinSize(800, 600, true);
    ASSERT_EQ(1u, window.asked.size());
    EXPECT_EQ(VXCoordScreen(800, 900), window.asked[0]);

    window.setSize(VXCoordScreen(500, 2000));
    EXPECT_EQ(VXCoordScreen(800, 2000), window.asked.back());

    window.maximized = true;
    window.asked.clear();
    window.setMinSize(1000, 1000, true);
    EXPECT_TRUE(window.asked.empty());
    EXPECT_EQ(1000, window.getMinWindowWidth());
    window.setSize(VXCoordScreen(500, 2000));
    EXPECT_EQ(VXCoordScreen(500, 2000), window.asked.back());
}

TEST(VXWindowTest, BusyCountNeverGoesNegativeAndShowsWorking)
{
    CharRecorder rec;
    SizedWindow window(&rec);
    window.decBusyCount();
    EXPECT_EQ(0, window.getBusyCount());
    window.incBusyCount();
    window.setCursor(UI_CURSOR_ARROW);
    window.updateCursor();
    EXPECT_EQ(UI_CURSOR_WORKING, window.getCursor());
}

TEST(VXWindowTest, HeadlessWindowFromTheManager)
{
    CharRecorder rec;
    VXWindowParams params;
    params.use_gl = false;
    VXWindow* window = VXWindowManager::createWindow(&rec, params);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->isValid());
    EXPECT_EQ(1.f, window->getGamma());
    EXPECT_EQ(nullptr, window->getPlatformWindow());
    ASSERT_NE(nullptr, gKeyboard);
    EXPECT_EQ(&rec, gKeyboard->getCallbacks());
    EXPECT_TRUE(VXWindowManager::destroyWindow(window));
    EXPECT_EQ(nullptr, gKeyboard);
}

TEST(VXMouseHandlerTest, ClicksRouteByType)
{
    RoutingHandler h;
    for (int type = CLICK_LEFT; type <= CLICK_DOUBLELEFT; ++type)
    {
        h.handleAnyMouseClick(0, 0, 0, static_cast<EMouseClickType>(type), true);
        h.handleAnyMouseClick(0, 0, 0, static_cast<EMouseClickType>(type), false);
    }
    const std::vector<std::string> expected = {"down", "up", "mdown", "mup", "rdown", "rup", "double", "double"};
    EXPECT_EQ(expected, h.calls);

    vxtest::LogCapture log;
    EXPECT_FALSE(h.handleAnyMouseClick(0, 0, 0, CLICK_BUTTON4, true));
    EXPECT_FALSE(h.handleAnyMouseClick(0, 0, 0, static_cast<EMouseClickType>(42), true));
    EXPECT_TRUE(log.contains("Handle mouse button 4 down."));
    EXPECT_TRUE(log.contains("Unhandled enum."));
}

TEST(VXKeyboardTest, NamesMasksAndMouseButtons)
{
    struct Case
    {
        const char* name;
        KEY key;
    };
    const Case keys[] = {{"Space", ' '}, {"a", 'A'}, {"7", '7'}, {"pad_enter", KEY_PAD_RETURN}, {"F12", KEY_F12},
                         {"PAD_BUTTON15", KEY_BUTTON0 + 15}, {"CapsLock", KEY_CAPSLOCK}, {"-", KEY_HYPHEN}};
    for (const Case& c : keys)
    {
        KEY key = 0;
        EXPECT_TRUE(VXKeyboard::keyFromString(c.name, &key)) << c.name;
        EXPECT_EQ(c.key, key) << c.name;
    }
    KEY key = 0;
    EXPECT_FALSE(VXKeyboard::keyFromString("NoSuchKey", &key));
    EXPECT_FALSE(VXKeyboard::keyFromString("", &key));
    EXPECT_EQ("PAD_Enter", VXKeyboard::stringFromKey(KEY_PAD_RETURN));
    EXPECT_EQ(std::string(1, static_cast<char>(153)), VXKeyboard::stringFromKey(153));

    MASK mask = 99;
    EXPECT_TRUE(VXKeyboard::maskFromString("CTL_ALT_SHIFT", &mask));
    EXPECT_EQ(7u, mask);
    EXPECT_FALSE(VXKeyboard::maskFromString("ctl", &mask));
    EXPECT_EQ("CTL_SHIFT", VXKeyboard::stringFromMask(MASK_CONTROL | MASK_SHIFT));
    EXPECT_EQ("Ctrl+Shift+A", VXKeyboard::stringFromAccelerator(MASK_CONTROL | MASK_SHIFT, 'A'));

    EMouseClickType click = CLICK_NONE;
    EXPECT_TRUE(VXKeyboard::mouseFromString("Double LMB", &click));
    EXPECT_EQ(CLICK_DOUBLELEFT, click);
    EXPECT_FALSE(VXKeyboard::mouseFromString("MB6", &click));
    EXPECT_EQ(CLICK_NONE, click);
    EXPECT_EQ("MB4", VXKeyboard::stringFromMouse(CLICK_BUTTON4));
    EXPECT_EQ("", VXKeyboard::stringFromMouse(static_cast<EMouseClickType>(9)));
}

TEST(VXKeyboardTest, KeyStatesFeedTheScanOnceAndReleaseOnReset)
{
    CharRecorder rec;
    VXKeyboardSDL kb;
    kb.setCallbacks(&rec);
    const U16 a = VXKeyboardSDL::osKeyFromKeycode(SDLK_a);
    const U16 f1 = VXKeyboardSDL::osKeyFromKeycode(SDLK_F1);
    EXPECT_TRUE(kb.handleKeyDown(a, MASK_SHIFT));
    EXPECT_TRUE(kb.handleKeyDown(a, MASK_SHIFT));
    EXPECT_TRUE(kb.handleKeyDown(f1, 0));
    kb.scanKeyboard();
    kb.scanKeyboard();
    EXPECT_TRUE(kb.handleKeyUp(a, 0));
    kb.scanKeyboard();
    kb.resetKeys();
    kb.scanKeyboard();
    EXPECT_FALSE(kb.handleKeyDown(0x7FFF, 0)) << "an unknown key is not raised";
    const std::vector<std::string> expected = {
        "down 65 4", "down 65 4 r", "down 161 0", "scan 65 d l", "scan 161 d l", "scan 65 l", "scan 161 l",
        "up 65 0",   "scan 65 u",   "scan 161 l", "up 161 0",    "scan 161 u"};
    EXPECT_EQ(expected, rec.keys);
}
