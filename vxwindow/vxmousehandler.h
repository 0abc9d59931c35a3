// The interface of everything inside the application that receives mouse events, with its click dispatcher.
#pragma once

#include "vxwindowtypes.h"

#include <string>

class VXMouseHandler
{
public:
    virtual ~VXMouseHandler() = default;
    // Routes a press or release of the click type to the matching handler.
    virtual bool handleAnyMouseClick(S32 x, S32 y, MASK mask, EMouseClickType click_type, bool down);
    virtual bool handleMouseDown(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleMouseUp(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleMiddleMouseDown(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleMiddleMouseUp(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleRightMouseDown(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleRightMouseUp(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleDoubleClick(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleHover(S32 x, S32 y, MASK mask) = 0;
    virtual bool handleScrollWheel(S32 x, S32 y, S32 clicks) = 0;
    virtual bool handleScrollHWheel(S32 x, S32 y, S32 clicks) = 0;
    virtual bool handleToolTip(S32 x, S32 y, MASK mask) = 0;
    virtual const std::string& getName() const = 0;
    virtual void onMouseCaptureLost() = 0;
    virtual void screenPointToLocal(S32 screen_x, S32 screen_y, S32* local_x, S32* local_y) const = 0;
    virtual void localPointToScreen(S32 local_x, S32 local_y, S32* screen_x, S32* screen_y) const = 0;
    virtual bool hasMouseCapture() = 0;
};
