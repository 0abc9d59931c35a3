// VXMediaEntry: the media settings of one face (URLs, playback, size, white list, permissions).
#pragma once

#include "vxuuid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VXSD;

class VXMediaEntry
{
public:
    enum MediaControls : uint32_t
    {
        STANDARD = 0,
        MINI = 1
    };

    // Who may interact with or control the media.
    static constexpr uint8_t PERM_NONE = 0x0;
    static constexpr uint8_t PERM_OWNER = 0x1;
    static constexpr uint8_t PERM_GROUP = 0x2;
    static constexpr uint8_t PERM_ANYONE = 0x4;
    static constexpr uint8_t PERM_ALL = PERM_OWNER | PERM_GROUP | PERM_ANYONE;
    static constexpr uint8_t PERM_MASK = PERM_ALL;

    // Reading status; several failures are OR-ed together.
    static constexpr uint32_t STATUS_OK = 0;
    static constexpr uint32_t BAD_TYPE = 1000;
    static constexpr uint32_t PARAMETER_OUT_OF_BOUNDS = 1002;

    static constexpr size_t MAX_URL_LENGTH = 1024;
    static constexpr uint16_t MAX_WIDTH_PIXELS = 2048;
    static constexpr uint16_t MAX_HEIGHT_PIXELS = 2048;
    // Total of the entries' lengths plus one per entry.
    static constexpr size_t MAX_WHITELIST_SIZE = 1024;
    static constexpr size_t MAX_WHITELIST_COUNT = 64;

    static const char* const ALT_IMAGE_ENABLE_KEY;
    static const char* const CONTROLS_KEY;
    static const char* const CURRENT_URL_KEY;
    static const char* const HOME_URL_KEY;
    static const char* const AUTO_LOOP_KEY;
    static const char* const AUTO_PLAY_KEY;
    static const char* const AUTO_SCALE_KEY;
    static const char* const AUTO_ZOOM_KEY;
    static const char* const FIRST_CLICK_INTERACT_KEY;
    static const char* const WIDTH_PIXELS_KEY;
    static const char* const HEIGHT_PIXELS_KEY;
    static const char* const WHITELIST_ENABLE_KEY;
    static const char* const WHITELIST_KEY;
    static const char* const PERMS_INTERACT_KEY;
    static const char* const PERMS_CONTROL_KEY;

    VXMediaEntry() = default;
    // The media id is never copied: a copy starts without one, an assigned entry keeps its own.
    VXMediaEntry(const VXMediaEntry& other);
    VXMediaEntry& operator=(const VXMediaEntry& other);
    virtual ~VXMediaEntry();

    // Every field but the media id.
    bool operator==(const VXMediaEntry& other) const;
    bool operator!=(const VXMediaEntry& other) const { return !(*this == other); }

    VXSD asVXSD() const;
    void asVXSD(VXSD& data) const;
    // Every field from the map, absent keys read as undefined. True when every value was accepted.
    bool fromVXSD(const VXSD& data);
    // Only the fields whose keys are present.
    void mergeFromVXSD(const VXSD& data);

    // Undefined clears the list; a non-array is BAD_TYPE; a list past the limits is
    // PARAMETER_OUT_OF_BOUNDS. A refused list leaves the old one in place.
    uint32_t setWhiteList(const VXSD& whitelist);
    uint32_t setWhiteList(const std::vector<std::string>& whitelist);

    // Setters that check limits return a status and keep the old value when refusing.
    void setAltImageEnable(bool enable) { mAltImageEnable = enable; }
    uint32_t setControls(uint32_t controls);
    uint32_t setCurrentURL(const std::string& url);
    uint32_t setHomeURL(const std::string& url);
    void setAutoLoop(bool value) { mAutoLoop = value; }
    void setAutoPlay(bool value) { mAutoPlay = value; }
    void setAutoScale(bool value) { mAutoScale = value; }
    void setAutoZoom(bool value) { mAutoZoom = value; }
    void setFirstClickInteract(bool value) { mFirstClickInteract = value; }
    uint32_t setWidthPixels(uint16_t width);
    uint32_t setHeightPixels(uint16_t height);
    void setWhiteListEnable(bool enable) { mWhiteListEnable = enable; }
    void setPermsInteract(uint8_t perms) { mPermsInteract = perms & PERM_MASK; }
    void setPermsControl(uint8_t perms) { mPermsControl = perms & PERM_MASK; }

    bool getAltImageEnable() const { return mAltImageEnable; }
    MediaControls getControls() const { return mControls; }
    const std::string& getCurrentURL() const { return mCurrentURL; }
    const std::string& getHomeURL() const { return mHomeURL; }
    bool getAutoLoop() const { return mAutoLoop; }
    bool getAutoPlay() const { return mAutoPlay; }
    bool getAutoScale() const { return mAutoScale; }
    bool getAutoZoom() const { return mAutoZoom; }
    bool getFirstClickInteract() const { return mFirstClickInteract; }
    uint16_t getWidthPixels() const { return mWidthPixels; }
    uint16_t getHeightPixels() const { return mHeightPixels; }
    bool getWhiteListEnable() const { return mWhiteListEnable; }
    const std::vector<std::string>& getWhiteList() const { return mWhiteList; }
    uint8_t getPermsInteract() const { return mPermsInteract; }
    uint8_t getPermsControl() const { return mPermsControl; }

    // Generated on first request; belongs to this instance only.
    const VXUUID& getMediaID() const;

    // True when the white list is off or lets the URL through.
    bool isUrlAllowed(const std::string& url) const;
    // An empty list lets every URL through; otherwise scheme, authority and path must all match one
    // pattern. A pattern without a scheme accepts any scheme.
    static bool urlMatchesWhiteList(const std::string& url, const std::vector<std::string>& whitelist);
    // Whole-text, case-insensitive; "*" stands for any run of characters and everything else is literal.
    static bool matchesPattern(const std::string& candidate, const std::string& pattern);

private:
    // Reads one key; with mergeOnly an absent key leaves the field alone.
    uint32_t readFromVXSD(const VXSD& data, bool mergeOnly);

    bool mAltImageEnable = false;
    MediaControls mControls = STANDARD;
    std::string mCurrentURL;
    std::string mHomeURL;
    bool mAutoLoop = false;
    bool mAutoPlay = false;
    bool mAutoScale = false;
    bool mAutoZoom = false;
    bool mFirstClickInteract = false;
    uint16_t mWidthPixels = 0;
    uint16_t mHeightPixels = 0;
    bool mWhiteListEnable = false;
    std::vector<std::string> mWhiteList;
    uint8_t mPermsInteract = PERM_ALL;
    uint8_t mPermsControl = PERM_ALL;
    mutable std::unique_ptr<VXUUID> mMediaID;
};
