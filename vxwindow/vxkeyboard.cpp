// Key state, key and mask names shared by every platform keyboard.
#include "vxkeyboard.h"

#include "vxwindowcallbacks.h"

#include <algorithm>
#include <cctype>
#include <mutex>

VXKeyboard* gKeyboard = nullptr;
std::string (*VXKeyboard::sKeyStringTranslator)(const char*) = nullptr;

namespace
{
std::map<KEY, std::string>& keyToName()
{
    static std::map<KEY, std::string> table;
    return table;
}

std::map<std::string, KEY>& nameToKey()
{
    static std::map<std::string, KEY> table;
    return table;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void fillNameTables()
{
    static std::once_flag once;
    std::call_once(once, []
    {
        const std::pair<const char*, KEY> names[] = {
            {"Space", ' '}, {"Enter", KEY_RETURN}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT}, {"Up", KEY_UP},
            {"Down", KEY_DOWN}, {"Esc", KEY_ESCAPE}, {"Home", KEY_HOME}, {"End", KEY_END},
            {"PgUp", KEY_PAGE_UP}, {"PgDn", KEY_PAGE_DOWN}};
        for (const auto& [name, key] : names)
        {
            keyToName()[key] = name;
            nameToKey()[upper(name)] = key;
        }
        for (int i = 0; i < 12; ++i)
        {
            std::string name(1, 'F');
            name.append(std::to_string(i + 1));
            keyToName()[static_cast<KEY>(KEY_F1 + i)] = name;
            nameToKey()[name] = static_cast<KEY>(KEY_F1 + i);
        }
        const std::pair<const char*, KEY> rest[] = {
            {"Tab", KEY_TAB}, {"Add", KEY_ADD}, {"Subtract", KEY_SUBTRACT}, {"Multiply", KEY_MULTIPLY},
            {"Divide", KEY_DIVIDE}, {"PAD_DIVIDE", KEY_PAD_DIVIDE}, {"PAD_LEFT", KEY_PAD_LEFT},
            {"PAD_RIGHT", KEY_PAD_RIGHT}, {"PAD_DOWN", KEY_PAD_DOWN}, {"PAD_UP", KEY_PAD_UP},
            {"PAD_HOME", KEY_PAD_HOME}, {"PAD_END", KEY_PAD_END}, {"PAD_PGUP", KEY_PAD_PGUP},
            {"PAD_PGDN", KEY_PAD_PGDN}, {"PAD_CENTER", KEY_PAD_CENTER}, {"PAD_INS", KEY_PAD_INS},
            {"PAD_DEL", KEY_PAD_DEL}, {"PAD_Enter", KEY_PAD_RETURN}};
        for (const auto& [name, key] : rest)
        {
            keyToName()[key] = name;
            nameToKey()[upper(name)] = key;
        }
        for (int i = 0; i < 16; ++i)
        {
            std::string name("PAD_BUTTON");
            name.append(std::to_string(i));
            keyToName()[static_cast<KEY>(KEY_BUTTON0 + i)] = name;
            nameToKey()[name] = static_cast<KEY>(KEY_BUTTON0 + i);
        }
        const std::pair<const char*, KEY> tail[] = {
            {"Backsp", KEY_BACKSPACE}, {"Del", KEY_DELETE}, {"Shift", KEY_SHIFT}, {"Ctrl", KEY_CONTROL},
            {"Alt", KEY_ALT}, {"-", KEY_HYPHEN}, {"=", KEY_EQUALS}, {"Ins", KEY_INSERT}, {"CapsLock", KEY_CAPSLOCK}};
        for (const auto& [name, key] : tail)
        {
            keyToName()[key] = name;
            nameToKey()[upper(name)] = key;
        }
    });
}

const std::pair<const char*, MASK> kMaskNames[] = {{"NONE", 0},  {"CTL", 1},       {"ALT", 2},
                                                   {"CTL_ALT", 3}, {"SHIFT", 4},   {"CTL_SHIFT", 5},
                                                   {"ALT_SHIFT", 6}, {"CTL_ALT_SHIFT", 7}};
const char* const kMouseNames[] = {"LMB", "MMB", "RMB", "MB4", "MB5", "Double LMB"};
} // namespace

VXKeyboard::VXKeyboard()
{
    const auto now = std::chrono::steady_clock::now();
    std::fill(std::begin(mKeyLevelTimer), std::end(mKeyLevelTimer), now);
    fillNameTables();
}

void VXKeyboard::addKeyName(KEY key, const std::string& name)
{
    keyToName()[key] = name;
    nameToKey()[upper(name)] = key;
}

bool VXKeyboard::translateKey(U16 os_key, KEY* translated_key) const
{
    const auto it = mTranslateKeyMap.find(os_key);
    if (it == mTranslateKeyMap.end())
    {
        *translated_key = 0;
        return false;
    }
    *translated_key = it->second;
    return true;
}

bool VXKeyboard::handleTranslatedKeyDown(KEY translated_key, MASK translated_mask)
{
    const bool repeated = mKeyLevel[translated_key];
    if (!repeated)
    {
        mKeyLevelTimer[translated_key] = std::chrono::steady_clock::now();
        mKeyLevelFrameCount[translated_key] = 0;
        mKeyLevel[translated_key] = true;
        mKeyDown[translated_key] = true;
    }
    mKeyRepeated[translated_key] = repeated;
    mCurTranslatedKey = translated_key;
    return mCallbacks && mCallbacks->handleTranslatedKeyDown(translated_key, translated_mask, repeated);
}

bool VXKeyboard::handleTranslatedKeyUp(KEY translated_key, MASK translated_mask)
{
    bool handled = false;
    if (mKeyLevel[translated_key])
    {
        mKeyLevel[translated_key] = false;
        mKeyUp[translated_key] = true;
        mKeyRepeated[translated_key] = false;
        handled = mCallbacks && mCallbacks->handleTranslatedKeyUp(translated_key, translated_mask);
    }
    return handled;
}

void VXKeyboard::resetKeys()
{
    for (int k = 0; k < 256; ++k)
    {
        if (mKeyLevel[k])
        {
            mCurTranslatedKey = static_cast<KEY>(k);
            handleTranslatedKeyUp(static_cast<KEY>(k), MASK_NONE);
        }
        mKeyLevel[k] = mKeyDown[k] = mKeyRepeated[k] = false;
    }
}

void VXKeyboard::scanKeysWith(MASK)
{
    for (int k = 0; k < 256; ++k)
    {
        const KEY key = static_cast<KEY>(k);
        if (mKeyLevel[k] || mKeyDown[k] || mKeyUp[k])
        {
            mCurScanKey = key;
            if (mCallbacks)
            {
                mCallbacks->handleScanKey(key, mKeyDown[k], mKeyUp[k], mKeyLevel[k]);
            }
        }
        if (mKeyLevel[k])
        {
            ++mKeyLevelFrameCount[k];
        }
        mKeyDown[k] = mKeyUp[k] = false;
    }
    mCurScanKey = KEY_NONE;
}

F32 VXKeyboard::getKeyElapsedTime(KEY key) const
{
    return std::chrono::duration<F32>(std::chrono::steady_clock::now() - mKeyLevelTimer[key]).count();
}

bool VXKeyboard::keyFromString(const std::string& str, KEY* key)
{
    fillNameTables();
    if (str.size() == 1)
    {
        const unsigned char c = static_cast<unsigned char>(str[0]);
        if (c >= '0' && c <= '9')
        {
            *key = c;
            return true;
        }
        if (std::isalpha(c))
        {
            *key = static_cast<KEY>(std::toupper(c));
            return true;
        }
    }
    const auto it = nameToKey().find(upper(str));
    if (it != nameToKey().end())
    {
        *key = it->second;
        return true;
    }
    return false;
}

std::string VXKeyboard::stringFromKey(KEY key, bool translate)
{
    fillNameTables();
    std::string res;
    const auto it = keyToName().find(key);
    res = it != keyToName().end() ? it->second : std::string(1, static_cast<char>(key));
    if (translate && sKeyStringTranslator && res.size() > 1)
    {
        res = sKeyStringTranslator(res.c_str());
    }
    return res;
}

std::string VXKeyboard::stringFromMask(MASK mask)
{
    const MASK bits = mask & MASK_MODIFIERS;
    return bits ? std::string(kMaskNames[bits].first) : std::string();
}

std::string VXKeyboard::stringFromAccelerator(MASK accel_mask, KEY key)
{
    std::string res;
    auto word = [](const char* id, const char* fallback)
    {
        return sKeyStringTranslator ? sKeyStringTranslator(id) : std::string(fallback);
    };
    if (accel_mask & MASK_CONTROL)
    {
        res += word("accel-win-control", "Ctrl+");
    }
    if (accel_mask & MASK_ALT)
    {
        res += word("accel-win-alt", "Alt+");
    }
    if (accel_mask & MASK_SHIFT)
    {
        res += word("accel-win-shift", "Shift+");
    }
    return res + stringFromKey(key);
}

bool VXKeyboard::maskFromString(const std::string& str, MASK* mask)
{
    for (const auto& [name, value] : kMaskNames)
    {
        if (str == name)
        {
            *mask = value;
            return true;
        }
    }
    return false;
}

bool VXKeyboard::mouseFromString(const std::string& str, EMouseClickType* mode)
{
    for (int i = 0; i < CLICK_COUNT; ++i)
    {
        if (str == kMouseNames[i])
        {
            *mode = static_cast<EMouseClickType>(i);
            return true;
        }
    }
    *mode = CLICK_NONE;
    return false;
}

std::string VXKeyboard::stringFromMouse(EMouseClickType click, bool translate)
{
    if (click < CLICK_LEFT || click >= CLICK_COUNT)
    {
        return {};
    }
    std::string res = kMouseNames[click];
    if (translate && sKeyStringTranslator)
    {
        res = sKeyStringTranslator(res.c_str());
    }
    return res;
}
