// Value types shared by the window layer: key codes, masks, coordinates, cursor shapes.
#pragma once

#include "vxunicode.h"

#include <cstdint>

using S32 = std::int32_t;
using U32 = std::uint32_t;
using U16 = std::uint16_t;
using U8 = std::uint8_t;
using F32 = float;

typedef U8 KEY;
typedef U32 MASK;

constexpr MASK MASK_NONE = 0x0000;
constexpr MASK MASK_CONTROL = 0x0001;
constexpr MASK MASK_ALT = 0x0002;
constexpr MASK MASK_SHIFT = 0x0004;
constexpr MASK MASK_MODIFIERS = MASK_CONTROL | MASK_ALT | MASK_SHIFT;

constexpr KEY KEY_SPECIAL = 0x80;
constexpr KEY KEY_RETURN = 129;
constexpr KEY KEY_LEFT = 130;
constexpr KEY KEY_RIGHT = 131;
constexpr KEY KEY_UP = 132;
constexpr KEY KEY_DOWN = 133;
constexpr KEY KEY_ESCAPE = 134;
constexpr KEY KEY_BACKSPACE = 135;
constexpr KEY KEY_DELETE = 136;
constexpr KEY KEY_SHIFT = 137;
constexpr KEY KEY_CONTROL = 138;
constexpr KEY KEY_ALT = 139;
constexpr KEY KEY_HOME = 140;
constexpr KEY KEY_END = 141;
constexpr KEY KEY_PAGE_UP = 142;
constexpr KEY KEY_PAGE_DOWN = 143;
constexpr KEY KEY_HYPHEN = 144;
constexpr KEY KEY_EQUALS = 145;
constexpr KEY KEY_INSERT = 146;
constexpr KEY KEY_CAPSLOCK = 147;
constexpr KEY KEY_TAB = 148;
constexpr KEY KEY_ADD = 149;
constexpr KEY KEY_SUBTRACT = 150;
constexpr KEY KEY_MULTIPLY = 151;
constexpr KEY KEY_DIVIDE = 152;
constexpr KEY KEY_F1 = 161;
constexpr KEY KEY_F12 = 172;
constexpr KEY KEY_PAD_UP = 192;
constexpr KEY KEY_PAD_DOWN = 193;
constexpr KEY KEY_PAD_LEFT = 194;
constexpr KEY KEY_PAD_RIGHT = 195;
constexpr KEY KEY_PAD_HOME = 196;
constexpr KEY KEY_PAD_END = 197;
constexpr KEY KEY_PAD_PGUP = 198;
constexpr KEY KEY_PAD_PGDN = 199;
constexpr KEY KEY_PAD_CENTER = 200;
constexpr KEY KEY_PAD_INS = 201;
constexpr KEY KEY_PAD_DEL = 202;
constexpr KEY KEY_PAD_RETURN = 203;
constexpr KEY KEY_PAD_DIVIDE = 207;
constexpr KEY KEY_BUTTON0 = 208;
constexpr KEY KEY_NONE = 255;

enum EMouseClickType
{
    CLICK_NONE = -1,
    CLICK_LEFT = 0,
    CLICK_MIDDLE,
    CLICK_RIGHT,
    CLICK_BUTTON4,
    CLICK_BUTTON5,
    CLICK_DOUBLELEFT,
    CLICK_COUNT
};

enum ECoordType
{
    VX_COORD_TYPE_GL,
    VX_COORD_TYPE_WINDOW,
    VX_COORD_TYPE_SCREEN
};

template <ECoordType KIND> struct VXCoord;
template <ECoordType KIND> struct VXCoord
{
    S32 mX = 0;
    S32 mY = 0;
    VXCoord() = default;
    VXCoord(S32 x, S32 y) : mX(x), mY(y) {}
    bool operator==(const VXCoord& other) const { return mX == other.mX && mY == other.mY; }
    // Through the first live window (see vxwindow.cpp); meaningful only while a window exists.
    VXCoord<VX_COORD_TYPE_SCREEN> convertToScreen() const;
    VXCoord<VX_COORD_TYPE_WINDOW> convertToWindow() const;
    VXCoord<VX_COORD_TYPE_GL> convertToGL() const;
    bool operator!=(const VXCoord& other) const { return !(*this == other); }
};
typedef VXCoord<VX_COORD_TYPE_GL> VXCoordGL;
typedef VXCoord<VX_COORD_TYPE_WINDOW> VXCoordWindow;
typedef VXCoord<VX_COORD_TYPE_SCREEN> VXCoordScreen;

struct VXWindowResolution
{
    S32 mWidth = 0;
    S32 mHeight = 0;
};

enum ESwapMethod
{
    SWAP_METHOD_UNDEFINED = 0,
    SWAP_METHOD_EXCHANGE = 1,
    SWAP_METHOD_COPY = 2
};

enum ECursorType
{
    UI_CURSOR_ARROW = 0,
    UI_CURSOR_WAIT,
    UI_CURSOR_HAND,
    UI_CURSOR_IBEAM,
    UI_CURSOR_CROSS,
    UI_CURSOR_SIZENWSE,
    UI_CURSOR_SIZENESW,
    UI_CURSOR_SIZEWE,
    UI_CURSOR_SIZENS,
    UI_CURSOR_SIZEALL,
    UI_CURSOR_NO,
    UI_CURSOR_WORKING,
    UI_CURSOR_TOOLGRAB,
    UI_CURSOR_TOOLLAND,
    UI_CURSOR_TOOLFOCUS,
    UI_CURSOR_TOOLCREATE,
    UI_CURSOR_ARROWDRAG,
    UI_CURSOR_ARROWCOPY,
    UI_CURSOR_ARROWDRAGMULTI,
    UI_CURSOR_ARROWCOPYMULTI,
    UI_CURSOR_NOLOCKED,
    UI_CURSOR_ARROWLOCKED,
    UI_CURSOR_GRABLOCKED,
    UI_CURSOR_TOOLTRANSLATE,
    UI_CURSOR_TOOLROTATE,
    UI_CURSOR_TOOLSCALE,
    UI_CURSOR_TOOLCAMERA,
    UI_CURSOR_TOOLPAN,
    UI_CURSOR_TOOLZOOMIN,
    UI_CURSOR_TOOLZOOMOUT,
    UI_CURSOR_TOOLPICKOBJECT3,
    UI_CURSOR_TOOLPLAY,
    UI_CURSOR_TOOLPAUSE,
    UI_CURSOR_TOOLMEDIAOPEN,
    UI_CURSOR_PIPETTE,
    UI_CURSOR_TOOLSIT,
    UI_CURSOR_TOOLBUY,
    UI_CURSOR_TOOLOPEN,
    UI_CURSOR_TOOLPATHFINDING,
    UI_CURSOR_TOOLPATHFINDING_PATH_START,
    UI_CURSOR_TOOLPATHFINDING_PATH_START_ADD,
    UI_CURSOR_TOOLPATHFINDING_PATH_END,
    UI_CURSOR_TOOLPATHFINDING_PATH_END_ADD,
    UI_CURSOR_TOOLNO,
    UI_CURSOR_COUNT
};

enum DragNDropAction
{
    DNDA_START_TRACKING = 0,
    DNDA_TRACK,
    DNDA_STOP_TRACKING,
    DNDA_DROPPED
};

enum DragNDropResult
{
    DND_NONE = 0,
    DND_MOVE,
    DND_COPY,
    DND_LINK
};
