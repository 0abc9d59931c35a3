// The native window on SDL2 over X11: its own window thread, a GL context current on the main thread.
#pragma once

#include "vxwindow.h"

#include <functional>
#include <memory>

class VXWindowSDL : public VXWindow
{
public:
    VXWindowSDL(VXWindowCallbacks* callbacks, const VXWindowParams& params);
    ~VXWindowSDL() override;

    void show() override;
    void hide() override;
    void close() override;
    bool getVisible() override;
    bool getMinimized() override;
    bool getMaximized() override;
    bool maximize() override;
    void minimize() override;
    void restore() override;
    bool getPosition(VXCoordScreen* position) override;
    bool getSize(VXCoordWindow* size) override;
    bool getSize(VXCoordScreen* size) override;
    bool setPosition(VXCoordScreen position) override;
    bool switchContext(bool fullscreen, const VXCoordScreen& size, bool enable_vsync,
                       const VXCoordScreen* position = nullptr) override;
    void* createSharedContext() override;
    void makeContextCurrent(void* context) override;
    void destroySharedContext(void* context) override;
    void toggleVSync(bool enable_vsync) override;
    bool setCursorPosition(VXCoordWindow position) override;
    bool getCursorPosition(VXCoordWindow* position) override;
    bool getCursorDelta(VXCoordWindow* delta) override;
    bool canWarpCursor() override { return true; }
    void showCursor() override;
    void hideCursor() override;
    bool isCursorHidden() override { return mCursorHidden; }
    void showCursorFromMouseMove() override;
    void hideCursorUntilMouseMove() override;
    void setTitle(const std::string& title) override;
    void updateCursor() override;
    void captureMouse() override;
    void releaseMouse() override;
    void setMouseClipping(bool b) override;
    bool isClipboardTextAvailable() override;
    bool pasteTextFromClipboard(VXWString& dst) override;
    bool copyTextToClipboard(const VXWString& src) override;
    bool isPrimaryTextAvailable() override;
    bool pasteTextFromPrimary(VXWString& dst) override;
    bool copyTextToPrimary(const VXWString& src) override;
    void flashIcon(F32 seconds) override;
    F32 getGamma() override;
    bool setGamma(F32 gamma) override;
    void setFSAASamples(U32 samples) override { mFSAASamples = samples; }
    U32 getFSAASamples() override { return mFSAASamples; }
    bool restoreGamma() override;
    void gatherInput() override;
    void delayInputProcessing() override { mInputProcessingPaused = true; }
    void swapBuffers() override;
    void bringToFront() override;
    void focusClient() override;
    bool convertCoords(VXCoordGL from, VXCoordScreen* to) override;
    bool convertCoords(VXCoordScreen from, VXCoordGL* to) override;
    bool convertCoords(VXCoordGL from, VXCoordWindow* to) override;
    bool convertCoords(VXCoordWindow from, VXCoordGL* to) override;
    bool convertCoords(VXCoordWindow from, VXCoordScreen* to) override;
    bool convertCoords(VXCoordScreen from, VXCoordWindow* to) override;
    VXWindowResolution* getSupportedResolutions(S32& num_resolutions) override;
    F32 getNativeAspectRatio() override;
    F32 getPixelAspectRatio() override;
    void setNativeAspectRatio(F32 aspect) override { mOverrideAspectRatio = aspect; }
    void* getPlatformWindow() override;
    bool isValid() override;
    void spawnWebBrowser(const std::string& url, bool async) override;
    VXSD getNativeKeyData() override;
    // Desktop scale: the Xft.dpi resource when the desktop sets one, else the screen's DPI, over 96.
    F32 getSystemUISize() override;
    bool setSizeImpl(VXCoordWindow size) override;
    bool setSizeImpl(VXCoordScreen size) override;

    // Blocks until the window thread has handed over input or timeout_ms passed; true when input is waiting.
    // Lets a loop without a frame clock (tests, a modal wait) sleep on events instead of polling.
    bool waitForInput(int timeout_ms);
    // Runs fn on the window thread and waits for it (work that needs the thread owning the native window).
    void runOnWindowThread(const std::function<void()>& fn);
    // Hands fn to the main thread, to run in the next gatherInput in posting order; waits while the queue is full.
    void postToMainThread(std::function<void()> fn);
    // Posts fn to the window thread without waiting.
    void postToWindowThread(std::function<void()> fn);
    // The GL context of the window, made current on the main thread.
    void* getGLContext() const;
    static std::vector<std::string> monitorResolutionList();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    U32 mFSAASamples = 0;
    F32 mOverrideAspectRatio = 0.f;
    bool mInputProcessingPaused = false;
};
