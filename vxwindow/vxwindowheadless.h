// A window that does nothing, for running without graphics.
#pragma once

#include "vxwindow.h"

class VXWindowHeadless : public VXWindow
{
public:
    VXWindowHeadless(VXWindowCallbacks* callbacks, const VXWindowParams& params);
    ~VXWindowHeadless() override;

    void show() override {}
    void hide() override {}
    void close() override {}
    bool getVisible() override { return false; }
    bool getMinimized() override { return false; }
    bool getMaximized() override { return false; }
    bool maximize() override { return false; }
    void minimize() override {}
    void restore() override {}
    bool getPosition(VXCoordScreen*) override { return false; }
    bool getSize(VXCoordWindow*) override { return false; }
    bool getSize(VXCoordScreen*) override { return false; }
    bool setPosition(VXCoordScreen) override { return false; }
    bool switchContext(bool, const VXCoordScreen&, bool, const VXCoordScreen*) override { return false; }
    void* createSharedContext() override { return nullptr; }
    void makeContextCurrent(void*) override {}
    void destroySharedContext(void*) override {}
    void toggleVSync(bool) override {}
    bool setCursorPosition(VXCoordWindow) override { return false; }
    bool getCursorPosition(VXCoordWindow*) override { return false; }
    bool getCursorDelta(VXCoordWindow*) override { return false; }
    bool canWarpCursor() override { return true; }
    void showCursor() override {}
    void hideCursor() override {}
    bool isCursorHidden() override { return false; }
    void showCursorFromMouseMove() override {}
    void hideCursorUntilMouseMove() override {}
    void setTitle(const std::string&) override {}
    void updateCursor() override {}
    void captureMouse() override {}
    void releaseMouse() override {}
    void setMouseClipping(bool) override {}
    bool isClipboardTextAvailable() override { return false; }
    bool pasteTextFromClipboard(VXWString&) override { return false; }
    bool copyTextToClipboard(const VXWString&) override { return false; }
    void flashIcon(F32) override {}
    F32 getGamma() override { return 1.f; }
    bool setGamma(F32) override { return false; }
    void setFSAASamples(U32) override {}
    U32 getFSAASamples() override { return 0; }
    bool restoreGamma() override { return false; }
    void gatherInput() override {}
    void delayInputProcessing() override {}
    void swapBuffers() override {}
    void bringToFront() override {}
    void focusClient() override {}
    bool convertCoords(VXCoordGL, VXCoordScreen*) override { return false; }
    bool convertCoords(VXCoordScreen, VXCoordGL*) override { return false; }
    bool convertCoords(VXCoordGL, VXCoordWindow*) override { return false; }
    bool convertCoords(VXCoordWindow, VXCoordGL*) override { return false; }
    bool convertCoords(VXCoordWindow, VXCoordScreen*) override { return false; }
    bool convertCoords(VXCoordScreen, VXCoordWindow*) override { return false; }
    VXWindowResolution* getSupportedResolutions(S32& num) override
    {
        num = 0;
        return nullptr;
    }
    F32 getNativeAspectRatio() override { return 1.f; }
    F32 getPixelAspectRatio() override { return 1.f; }
    void setNativeAspectRatio(F32) override {}
    void* getPlatformWindow() override { return nullptr; }
    bool setSizeImpl(VXCoordWindow) override { return false; }
    bool setSizeImpl(VXCoordScreen) override { return false; }
};
