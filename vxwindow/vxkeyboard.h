// The keyboard: native keys to key codes with masks, per-key state for the per-frame scan, key names.
#pragma once

#include "vxwindowtypes.h"

#include <chrono>
#include <map>
#include <string>

class VXWindowCallbacks;

class VXKeyboard
{
public:
    VXKeyboard();
    virtual ~VXKeyboard() = default;

    // os_key is the platform keyboard's own key number.
    virtual bool handleKeyUp(U16 os_key, MASK mask) = 0;
    virtual bool handleKeyDown(U16 os_key, MASK mask) = 0;
    virtual void resetMaskKeys() = 0;
    virtual void scanKeyboard() = 0;
    virtual MASK currentMask(bool for_mouse_event) = 0;

    void setCallbacks(VXWindowCallbacks* callbacks) { mCallbacks = callbacks; }
    VXWindowCallbacks* getCallbacks() const { return mCallbacks; }

    bool translateKey(U16 os_key, KEY* translated_key) const;
    void addTranslation(U16 os_key, KEY key) { mTranslateKeyMap[os_key] = key; }

    bool getKeyDown(KEY key) const { return mKeyLevel[key]; }
    bool getKeyRepeated(KEY key) const { return mKeyRepeated[key]; }
    // Releases every held key with an up callback, so nothing stays down after focus loss.
    void resetKeys();
    KEY currentKey() const { return mCurTranslatedKey; }
    KEY currentScanKey() const { return mCurScanKey; }
    S32 getInsertMode() const { return mInsertMode; }
    void toggleInsertMode() { mInsertMode = mInsertMode ? 0 : 1; }
    F32 getKeyElapsedTime(KEY key) const;
    S32 getKeyElapsedFrameCount(KEY key) const { return mKeyLevelFrameCount[key]; }

    static bool keyFromString(const std::string& str, KEY* key);
    static std::string stringFromKey(KEY key, bool translate = true);
    static std::string stringFromAccelerator(MASK accel_mask, KEY key);
    static bool maskFromString(const std::string& str, MASK* mask);
    static bool mouseFromString(const std::string& str, EMouseClickType* mode);
    static std::string stringFromMouse(EMouseClickType click, bool translate = true);
    static std::string stringFromMask(MASK mask);
    static void setStringTranslator(std::string (*translator)(const char*)) { sKeyStringTranslator = translator; }

protected:
    // Shared by the platform keyboards once a native key has become a key code.
    bool handleTranslatedKeyDown(KEY translated_key, MASK translated_mask);
    bool handleTranslatedKeyUp(KEY translated_key, MASK translated_mask);
    void scanKeysWith(MASK mask);
    static void addKeyName(KEY key, const std::string& name);

    std::map<U16, KEY> mTranslateKeyMap;
    VXWindowCallbacks* mCallbacks = nullptr;
    std::chrono::steady_clock::time_point mKeyLevelTimer[256];
    S32 mKeyLevelFrameCount[256] = {};
    bool mKeyLevel[256] = {};
    bool mKeyRepeated[256] = {};
    bool mKeyUp[256] = {};
    bool mKeyDown[256] = {};
    KEY mCurTranslatedKey = KEY_NONE;
    KEY mCurScanKey = KEY_NONE;
    S32 mInsertMode = 0;

    static std::string (*sKeyStringTranslator)(const char*);
};

// The one keyboard while a window exists.
extern VXKeyboard* gKeyboard;
