// The native window as the rest of the program sees it, the window manager, and the live-window set.
#pragma once

#include "vxsd.h"
#include "vxunicode.h"
#include "vxwindowtypes.h"

#include <memory>
#include <string>
#include <vector>

class VXWindowCallbacks;
class VXPreeditor;

typedef VXCodepointString VXWString;

// The coordinate kinds that convert themselves through the live window.
template <> VXCoordScreen VXCoordGL::convertToScreen() const;
template <> VXCoordWindow VXCoordGL::convertToWindow() const;
template <> VXCoordGL VXCoordWindow::convertToGL() const;

class VXWindow
{
public:
    virtual ~VXWindow();

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual bool getVisible() = 0;
    virtual bool getMinimized() = 0;
    virtual bool getMaximized() = 0;
    virtual bool maximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual bool getPosition(VXCoordScreen* position) = 0;
    virtual bool getSize(VXCoordWindow* size) = 0;
    virtual bool getSize(VXCoordScreen* size) = 0;
    virtual bool setPosition(VXCoordScreen position) = 0;
    virtual void setMinSize(U32 min_width, U32 min_height, bool enforce_immediately = true);
    virtual bool switchContext(bool fullscreen, const VXCoordScreen& size, bool enable_vsync,
                               const VXCoordScreen* position = nullptr) = 0;
    virtual void* createSharedContext() = 0;
    virtual void makeContextCurrent(void* context) = 0;
    virtual void destroySharedContext(void* context) = 0;
    virtual void toggleVSync(bool enable_vsync) = 0;
    virtual bool setCursorPosition(VXCoordWindow position) = 0;
    virtual bool getCursorPosition(VXCoordWindow* position) = 0;
    virtual bool getCursorDelta(VXCoordWindow* delta) = 0;
    virtual bool canWarpCursor() = 0;
    virtual void showCursor() = 0;
    virtual void hideCursor() = 0;
    virtual bool isCursorHidden() = 0;
    virtual void showCursorFromMouseMove() = 0;
    virtual void hideCursorUntilMouseMove() = 0;
    virtual void setTitle(const std::string& title) = 0;

    virtual void incBusyCount();
    virtual void decBusyCount();
    virtual void resetBusyCount() { mBusyCount = 0; }
    virtual S32 getBusyCount() const { return mBusyCount; }
    virtual void setCursor(ECursorType cursor) { mNextCursor = cursor; }
    virtual ECursorType getCursor() const { return mCurrentCursor; }
    virtual ECursorType getNextCursor() const { return mNextCursor; }
    virtual void updateCursor() = 0;

    virtual void captureMouse() = 0;
    virtual void releaseMouse() = 0;
    virtual void setMouseClipping(bool b) = 0;
    virtual bool isClipboardTextAvailable() = 0;
    virtual bool pasteTextFromClipboard(VXWString& dst) = 0;
    virtual bool copyTextToClipboard(const VXWString& src) = 0;
    virtual bool isPrimaryTextAvailable() { return false; }
    virtual bool pasteTextFromPrimary(VXWString&) { return false; }
    virtual bool copyTextToPrimary(const VXWString&) { return false; }
    virtual void flashIcon(F32 seconds) = 0;
    virtual F32 getGamma() = 0;
    virtual bool setGamma(F32 gamma) = 0;
    virtual void setFSAASamples(U32 samples) = 0;
    virtual U32 getFSAASamples() = 0;
    virtual bool restoreGamma() = 0;
    virtual ESwapMethod getSwapMethod() { return mSwapMethod; }
    virtual void processMiscNativeEvents() {}
    virtual void gatherInput() = 0;
    virtual void delayInputProcessing() = 0;
    virtual void swapBuffers() = 0;
    virtual void bringToFront() = 0;
    virtual void focusClient() = 0;
    virtual bool convertCoords(VXCoordGL from, VXCoordScreen* to) = 0;
    virtual bool convertCoords(VXCoordScreen from, VXCoordGL* to) = 0;
    virtual bool convertCoords(VXCoordGL from, VXCoordWindow* to) = 0;
    virtual bool convertCoords(VXCoordWindow from, VXCoordGL* to) = 0;
    virtual bool convertCoords(VXCoordWindow from, VXCoordScreen* to) = 0;
    virtual bool convertCoords(VXCoordScreen from, VXCoordWindow* to) = 0;
    virtual VXWindowResolution* getSupportedResolutions(S32& num_resolutions) = 0;
    virtual F32 getNativeAspectRatio() = 0;
    virtual F32 getPixelAspectRatio() = 0;
    virtual void setNativeAspectRatio(F32 aspect) = 0;
    virtual bool dialogColorPicker(F32*, F32*, F32*) { return false; }
    virtual void* getPlatformWindow() = 0;
    virtual void allowLanguageTextInput(VXPreeditor*, bool) {}
    virtual void setLanguageTextInput(const VXCoordGL&) {}
    virtual void updateLanguageTextInputArea() {}
    virtual void interruptLanguageTextInput() {}
    virtual void spawnWebBrowser(const std::string&, bool) {}
    virtual void openFile(const std::string&) {}
    // The last key event as a map for media plugins: "scan_code", "virtual_key", and "msg", "w_param",
    // "l_param" as 4-byte big-endian binaries.
    virtual VXSD getNativeKeyData() { return VXSD(); }
    virtual F32 getSystemUISize() { return 1.f; }
    virtual S32 getRefreshRate() { return mRefreshRate; }
    virtual void initWatchdog() {}
    virtual bool isValid() { return true; }
    virtual bool setSizeImpl(VXCoordWindow size) = 0;
    virtual bool setSizeImpl(VXCoordScreen size) = 0;
    virtual void getWindowChrome(U32& width, U32& height);

    bool setSize(VXCoordScreen size);
    bool setSize(VXCoordWindow size);
    // Joins UTF-16 units into characters for handleUnicodeChar.
    void handleUnicodeUTF16(U16 utf16, MASK mask);
    VXWindowCallbacks* getCallbacks() const { return mCallbacks; }
    S32 getMinWindowWidth() const { return mMinWindowWidth; }
    S32 getMinWindowHeight() const { return mMinWindowHeight; }

    // Snapshot of the windows alive now, for the coordinate conversions.
    static std::vector<VXWindow*> liveWindows();
    static std::vector<std::string> getMonitorResolutionList();

protected:
    VXWindow(VXWindowCallbacks* callbacks, bool fullscreen, U32 flags);

    VXWindowCallbacks* mCallbacks;
    bool mPostQuit = true;
    bool mFullscreen;
    S32 mFullscreenWidth = 0;
    S32 mFullscreenHeight = 0;
    S32 mFullscreenRefresh = 0;
    std::unique_ptr<VXWindowResolution[]> mSupportedResolutions;
    S32 mNumSupportedResolutions = 0;
    ECursorType mCurrentCursor = UI_CURSOR_ARROW;
    ECursorType mNextCursor = UI_CURSOR_ARROW;
    bool mCursorHidden = false;
    S32 mBusyCount = 0;
    bool mIsMouseClipping = false;
    ESwapMethod mSwapMethod = SWAP_METHOD_UNDEFINED;
    bool mHideCursorPermanent = false;
    U32 mFlags;
    U16 mHighSurrogate = 0;
    S32 mMinWindowWidth = 0;
    S32 mMinWindowHeight = 0;
    S32 mRefreshRate = 0;
};

// Creation arguments of a window, as the application passes its settings.
struct VXWindowParams
{
    std::string title = "OpenGL Window";
    std::string name = "Window";
    S32 x = 0;
    S32 y = 0;
    S32 width = 800;
    S32 height = 600;
    U32 flags = 0;
    bool fullscreen = false;
    bool clear_background = false;
    bool enable_vsync = false;
    bool use_gl = true;
    bool ignore_pixel_depth = false;
    U32 antialiasing_samples = 0;
    U32 max_cores = 0;
    F32 max_gl_version = 4.6f;
    bool use_legacy_cursors = false;
};

class VXWindowManager
{
public:
    static VXWindow* createWindow(VXWindowCallbacks* callbacks, const VXWindowParams& params);
    // A window the manager did not make is a programmer error (fatal).
    static bool destroyWindow(VXWindow* window);
    static bool isWindowValid(VXWindow* window);
};
