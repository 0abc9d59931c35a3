// The keyboard of a window without graphics: nothing arrives, the scan still runs.
#pragma once

#include "vxkeyboard.h"

class VXKeyboardHeadless : public VXKeyboard
{
public:
    bool handleKeyUp(U16, MASK) override { return false; }
    bool handleKeyDown(U16, MASK) override { return false; }
    void resetMaskKeys() override {}
    void scanKeyboard() override { scanKeysWith(MASK_NONE); }
    MASK currentMask(bool) override { return MASK_NONE; }
};
