// Click dispatch of the mouse-handler interface.
#include "vxmousehandler.h"

#include "vxerror.h"

bool VXMouseHandler::handleAnyMouseClick(S32 x, S32 y, MASK mask, EMouseClickType click_type, bool down)
{
    switch (click_type)
    {
    case CLICK_LEFT: return down ? handleMouseDown(x, y, mask) : handleMouseUp(x, y, mask);
    case CLICK_MIDDLE: return down ? handleMiddleMouseDown(x, y, mask) : handleMiddleMouseUp(x, y, mask);
    case CLICK_RIGHT: return down ? handleRightMouseDown(x, y, mask) : handleRightMouseUp(x, y, mask);
    case CLICK_BUTTON4:
    case CLICK_BUTTON5:
        VX_INFOS() << "Handle mouse button " << (static_cast<int>(click_type) + 1) << (down ? " down." : " up.")
                   << VX_ENDL;
        return false;
    case CLICK_DOUBLELEFT: return handleDoubleClick(x, y, mask);
    default: VX_WARNS() << "Unhandled enum." << VX_ENDL; return false;
    }
}
