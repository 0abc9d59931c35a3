// SDL key translation; letters come from the key code so they follow the keyboard layout.
#include "vxkeyboardsdl.h"

#include <SDL.h>

VXKeyboardSDL::VXKeyboardSDL()
{
    for (int c = 32; c < 127; ++c)
    {
        const KEY key = (c >= 'a' && c <= 'z') ? static_cast<KEY>(c - 'a' + 'A') : static_cast<KEY>(c);
        addTranslation(static_cast<U16>(c), key);
    }
    const std::pair<S32, KEY> specials[] = {
        {SDLK_RETURN, KEY_RETURN}, {SDLK_ESCAPE, KEY_ESCAPE}, {SDLK_BACKSPACE, KEY_BACKSPACE},
        {SDLK_TAB, KEY_TAB}, {SDLK_DELETE, KEY_DELETE}, {SDLK_LEFT, KEY_LEFT}, {SDLK_RIGHT, KEY_RIGHT},
        {SDLK_UP, KEY_UP}, {SDLK_DOWN, KEY_DOWN}, {SDLK_HOME, KEY_HOME}, {SDLK_END, KEY_END},
        {SDLK_PAGEUP, KEY_PAGE_UP}, {SDLK_PAGEDOWN, KEY_PAGE_DOWN}, {SDLK_INSERT, KEY_INSERT},
        {SDLK_CAPSLOCK, KEY_CAPSLOCK}, {SDLK_LSHIFT, KEY_SHIFT}, {SDLK_RSHIFT, KEY_SHIFT},
        {SDLK_LCTRL, KEY_CONTROL}, {SDLK_RCTRL, KEY_CONTROL}, {SDLK_LALT, KEY_ALT}, {SDLK_RALT, KEY_ALT},
        {SDLK_KP_DIVIDE, KEY_PAD_DIVIDE}, {SDLK_KP_MULTIPLY, KEY_MULTIPLY}, {SDLK_KP_MINUS, KEY_SUBTRACT},
        {SDLK_KP_PLUS, KEY_ADD}, {SDLK_KP_ENTER, KEY_PAD_RETURN}, {SDLK_KP_8, KEY_PAD_UP},
        {SDLK_KP_2, KEY_PAD_DOWN}, {SDLK_KP_4, KEY_PAD_LEFT}, {SDLK_KP_6, KEY_PAD_RIGHT},
        {SDLK_KP_7, KEY_PAD_HOME}, {SDLK_KP_1, KEY_PAD_END}, {SDLK_KP_9, KEY_PAD_PGUP},
        {SDLK_KP_3, KEY_PAD_PGDN}, {SDLK_KP_5, KEY_PAD_CENTER}, {SDLK_KP_0, KEY_PAD_INS},
        {SDLK_KP_PERIOD, KEY_PAD_DEL}};
    for (const auto& [code, key] : specials)
    {
        addTranslation(osKeyFromKeycode(code), key);
    }
    for (int i = 0; i < 12; ++i)
    {
        addTranslation(osKeyFromKeycode(SDLK_F1 + i), static_cast<KEY>(KEY_F1 + i));
    }
}

U16 VXKeyboardSDL::osKeyFromKeycode(S32 sdl_keycode)
{
    if (sdl_keycode >= 0 && sdl_keycode < 0x8000)
    {
        return static_cast<U16>(sdl_keycode);
    }
    return static_cast<U16>(0x8000 | (sdl_keycode & 0x7FFF));
}

MASK VXKeyboardSDL::maskFromSDL(U32 sdl_mod)
{
    MASK mask = MASK_NONE;
    if (sdl_mod & KMOD_CTRL)
    {
        mask |= MASK_CONTROL;
    }
    if (sdl_mod & KMOD_ALT)
    {
        mask |= MASK_ALT;
    }
    if (sdl_mod & KMOD_SHIFT)
    {
        mask |= MASK_SHIFT;
    }
    return mask;
}

bool VXKeyboardSDL::handleKeyDown(U16 os_key, MASK mask)
{
    mCurrentMask = mask;
    KEY key = 0;
    if (!translateKey(os_key, &key))
    {
        return false;
    }
    return handleTranslatedKeyDown(key, mask);
}

bool VXKeyboardSDL::handleKeyUp(U16 os_key, MASK mask)
{
    mCurrentMask = mask;
    KEY key = 0;
    if (!translateKey(os_key, &key))
    {
        return false;
    }
    return handleTranslatedKeyUp(key, mask);
}

void VXKeyboardSDL::resetMaskKeys()
{
    mCurrentMask = MASK_NONE;
    mKeyLevel[KEY_SHIFT] = mKeyLevel[KEY_CONTROL] = mKeyLevel[KEY_ALT] = false;
}

void VXKeyboardSDL::scanKeyboard()
{
    scanKeysWith(mCurrentMask);
}

MASK VXKeyboardSDL::currentMask(bool)
{
    return mCurrentMask;
}
