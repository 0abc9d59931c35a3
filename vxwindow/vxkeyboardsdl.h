// The keyboard of the SDL window: SDL key codes (layout-aware) to key codes.
#pragma once

#include "vxkeyboard.h"

class VXKeyboardSDL : public VXKeyboard
{
public:
    VXKeyboardSDL();
    // Native key number of an SDL key code: printable keys keep their code, others carry their scancode.
    static U16 osKeyFromKeycode(S32 sdl_keycode);
    // Mask from SDL's modifier state.
    static MASK maskFromSDL(U32 sdl_mod);

    bool handleKeyUp(U16 os_key, MASK mask) override;
    bool handleKeyDown(U16 os_key, MASK mask) override;
    void resetMaskKeys() override;
    void scanKeyboard() override;
    MASK currentMask(bool for_mouse_event) override;
    void setCurrentMask(MASK mask) { mCurrentMask = mask; }

private:
    MASK mCurrentMask = MASK_NONE;
};
