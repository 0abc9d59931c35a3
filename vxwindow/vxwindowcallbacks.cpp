// Defaults of the window callbacks: ignore the event, let close requests through.
#include "vxwindowcallbacks.h"

#include "vxerror.h"

bool VXWindowCallbacks::handleTranslatedKeyDown(KEY, MASK, bool) { return false; }
bool VXWindowCallbacks::handleTranslatedKeyUp(KEY, MASK) { return false; }
void VXWindowCallbacks::handleScanKey(KEY, bool, bool, bool) {}
bool VXWindowCallbacks::handleUnicodeChar(vxwchar, MASK) { return false; }
bool VXWindowCallbacks::handleMouseDown(VXWindow*, VXCoordGL, MASK) { return false; }
bool VXWindowCallbacks::handleMouseUp(VXWindow*, VXCoordGL, MASK) { return false; }
void VXWindowCallbacks::handleMouseLeave(VXWindow*) {}
void VXWindowCallbacks::handleSessionInterrupt() {}
void VXWindowCallbacks::handleSessionResume() {}
void VXWindowCallbacks::handleSuspend() {}
bool VXWindowCallbacks::handleCloseRequest(VXWindow*, bool) { return true; }
bool VXWindowCallbacks::handleSessionExit(VXWindow*) { return true; }
void VXWindowCallbacks::handleQuit(VXWindow*) {}
bool VXWindowCallbacks::handleRightMouseDown(VXWindow*, VXCoordGL, MASK) { return false; }
bool VXWindowCallbacks::handleRightMouseUp(VXWindow*, VXCoordGL, MASK) { return false; }
bool VXWindowCallbacks::handleMiddleMouseDown(VXWindow*, VXCoordGL, MASK) { return false; }
bool VXWindowCallbacks::handleMiddleMouseUp(VXWindow*, VXCoordGL, MASK) { return false; }
bool VXWindowCallbacks::handleOtherMouseDown(VXWindow*, VXCoordGL, MASK, S32) { return false; }
bool VXWindowCallbacks::handleOtherMouseUp(VXWindow*, VXCoordGL, MASK, S32) { return false; }
bool VXWindowCallbacks::handleActivate(VXWindow*, bool) { return false; }
bool VXWindowCallbacks::handleActivateApp(VXWindow*, bool) { return false; }
void VXWindowCallbacks::handleMouseMove(VXWindow*, VXCoordGL, MASK) {}
void VXWindowCallbacks::handleMouseDragged(VXWindow*, VXCoordGL, MASK) {}
void VXWindowCallbacks::handleScrollWheel(VXWindow*, S32) {}
void VXWindowCallbacks::handleScrollHWheel(VXWindow*, S32) {}
void VXWindowCallbacks::handleResize(VXWindow*, S32, S32) {}
void VXWindowCallbacks::handleRequestResolutionUpdate() {}

void VXWindowCallbacks::handleFocus(VXWindow*)
{
    VX_WARNS("COCOA") << "Called handleFocus proto" << VX_ENDL;
}

void VXWindowCallbacks::handleFocusLost(VXWindow*) {}
void VXWindowCallbacks::handleMenuSelect(VXWindow*, S32) {}
bool VXWindowCallbacks::handlePaint(VXWindow*, S32, S32, S32, S32) { return false; }
bool VXWindowCallbacks::handleDoubleClick(VXWindow*, VXCoordGL, MASK) { return false; }
void VXWindowCallbacks::handlePause(VXWindow*) {}
void VXWindowCallbacks::handleResume(VXWindow*) {}
void VXWindowCallbacks::handleDataCopy(VXWindow*, S32, void*) {}
bool VXWindowCallbacks::handleTimerEvent(VXWindow*) { return false; }
bool VXWindowCallbacks::handleDeviceChange(VXWindow*, const std::string&, bool, bool) { return false; }
bool VXWindowCallbacks::handleDPIChanged(VXWindow*, F32, S32, S32) { return false; }
bool VXWindowCallbacks::handleDisplayChanged() { return false; }
bool VXWindowCallbacks::handleWindowDidChangeScreen(VXWindow*) { return false; }
DragNDropResult VXWindowCallbacks::handleDragNDrop(VXWindow*, VXCoordGL, MASK, DragNDropAction, std::string)
{
    return DND_NONE;
}
void VXWindowCallbacks::handlePingWatchdog(VXWindow*, const char*) {}
void VXWindowCallbacks::handlePauseWatchdog(VXWindow*) {}
void VXWindowCallbacks::handleResumeWatchdog(VXWindow*) {}
std::string VXWindowCallbacks::translateString(const char*, const std::map<std::string, std::string>&) { return {}; }
std::string VXWindowCallbacks::translateString(const char*) { return {}; }
