// The interface through which a window reports input and window events to the application.
#pragma once

#include "vxwindowtypes.h"

#include <map>
#include <string>

class VXWindow;

class VXWindowCallbacks
{
public:
    virtual ~VXWindowCallbacks() = default;
    virtual bool handleTranslatedKeyDown(KEY key, MASK mask, bool repeated);
    virtual bool handleTranslatedKeyUp(KEY key, MASK mask);
    virtual void handleScanKey(KEY key, bool key_down, bool key_up, bool key_level);
    virtual bool handleUnicodeChar(vxwchar uni_char, MASK mask);
    virtual bool handleMouseDown(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual bool handleMouseUp(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual void handleMouseLeave(VXWindow* window);
    virtual void handleSessionInterrupt();
    virtual void handleSessionResume();
    virtual void handleSuspend();
    // true: handleQuit follows.
    virtual bool handleCloseRequest(VXWindow* window, bool from_user);
    virtual bool handleSessionExit(VXWindow* window);
    virtual void handleQuit(VXWindow* window);
    virtual bool handleRightMouseDown(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual bool handleRightMouseUp(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual bool handleMiddleMouseDown(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual bool handleMiddleMouseUp(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual bool handleOtherMouseDown(VXWindow* window, VXCoordGL pos, MASK mask, S32 button);
    virtual bool handleOtherMouseUp(VXWindow* window, VXCoordGL pos, MASK mask, S32 button);
    virtual bool handleActivate(VXWindow* window, bool activated);
    virtual bool handleActivateApp(VXWindow* window, bool activating);
    virtual void handleMouseMove(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual void handleMouseDragged(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual void handleScrollWheel(VXWindow* window, S32 clicks);
    virtual void handleScrollHWheel(VXWindow* window, S32 clicks);
    virtual void handleResize(VXWindow* window, S32 width, S32 height);
    virtual void handleRequestResolutionUpdate();
    virtual void handleFocus(VXWindow* window);
    virtual void handleFocusLost(VXWindow* window);
    virtual void handleMenuSelect(VXWindow* window, S32 menu_item);
    virtual bool handlePaint(VXWindow* window, S32 x, S32 y, S32 width, S32 height);
    virtual bool handleDoubleClick(VXWindow* window, VXCoordGL pos, MASK mask);
    virtual void handlePause(VXWindow* window);
    virtual void handleResume(VXWindow* window);
    virtual void handleDataCopy(VXWindow* window, S32 data_type, void* data);
    virtual bool handleTimerEvent(VXWindow* window);
    virtual bool handleDeviceChange(VXWindow* window, const std::string& event, bool watched_class, bool removed);
    virtual bool handleDPIChanged(VXWindow* window, F32 ui_scale, S32 width, S32 height);
    virtual bool handleDisplayChanged();
    virtual bool handleWindowDidChangeScreen(VXWindow* window);
    virtual DragNDropResult handleDragNDrop(VXWindow* window, VXCoordGL pos, MASK mask, DragNDropAction action,
                                            std::string data);
    virtual void handlePingWatchdog(VXWindow* window, const char* state);
    virtual void handlePauseWatchdog(VXWindow* window);
    virtual void handleResumeWatchdog(VXWindow* window);
    virtual std::string translateString(const char* id, const std::map<std::string, std::string>& args);
    virtual std::string translateString(const char* id);
};
