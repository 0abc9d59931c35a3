// The windowless window owns the headless keyboard.
#include "vxwindowheadless.h"

#include "vxkeyboardheadless.h"

VXWindowHeadless::VXWindowHeadless(VXWindowCallbacks* callbacks, const VXWindowParams& params)
    : VXWindow(callbacks, params.fullscreen, params.flags)
{
    delete gKeyboard;
    gKeyboard = new VXKeyboardHeadless();
    gKeyboard->setCallbacks(callbacks);
}

VXWindowHeadless::~VXWindowHeadless()
{
    delete gKeyboard;
    gKeyboard = nullptr;
}
