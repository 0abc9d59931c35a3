// VXMediaEntry: limits, structured-data form and the white-list check of face media.
#include "vxmediaentry.h"

#include "vxregex.h"
#include "vxsd.h"
#include "vxuri.h"

const char* const VXMediaEntry::ALT_IMAGE_ENABLE_KEY = "alt_image_enable";
const char* const VXMediaEntry::CONTROLS_KEY = "controls";
const char* const VXMediaEntry::CURRENT_URL_KEY = "current_url";
const char* const VXMediaEntry::HOME_URL_KEY = "home_url";
const char* const VXMediaEntry::AUTO_LOOP_KEY = "auto_loop";
const char* const VXMediaEntry::AUTO_PLAY_KEY = "auto_play";
const char* const VXMediaEntry::AUTO_SCALE_KEY = "auto_scale";
const char* const VXMediaEntry::AUTO_ZOOM_KEY = "auto_zoom";
const char* const VXMediaEntry::FIRST_CLICK_INTERACT_KEY = "first_click_interact";
const char* const VXMediaEntry::WIDTH_PIXELS_KEY = "width_pixels";
const char* const VXMediaEntry::HEIGHT_PIXELS_KEY = "height_pixels";
const char* const VXMediaEntry::WHITELIST_ENABLE_KEY = "whitelist_enable";
const char* const VXMediaEntry::WHITELIST_KEY = "whitelist";
const char* const VXMediaEntry::PERMS_INTERACT_KEY = "perms_interact";
const char* const VXMediaEntry::PERMS_CONTROL_KEY = "perms_control";

namespace
{
uint32_t checkedURL(std::string& field, const std::string& url)
{
    if (url.size() > VXMediaEntry::MAX_URL_LENGTH)
    {
        return VXMediaEntry::PARAMETER_OUT_OF_BOUNDS;
    }
    field = url;
    return VXMediaEntry::STATUS_OK;
}

uint32_t checkedPixels(uint16_t& field, uint16_t value, uint16_t limit)
{
    if (value > limit)
    {
        return VXMediaEntry::PARAMETER_OUT_OF_BOUNDS;
    }
    field = value;
    return VXMediaEntry::STATUS_OK;
}

// Patterns are globs: every regex metacharacter but "*" is literal, and "*" is any run.
std::string patternToRegex(const std::string& pattern)
{
    std::string expression;
    expression.reserve(pattern.size() * 2);
    for (char c : pattern)
    {
        switch (c)
        {
        case '.':
        case '[':
        case '{':
        case '(':
        case ')':
        case '\\':
        case '+':
        case '?':
        case '|':
        case '^':
        case '$':
            expression += '\\';
            expression += c;
            break;
        case '*':
            expression += ".*";
            break;
        default:
            expression += c;
            break;
        }
    }
    return expression;
}
} // namespace

VXMediaEntry::VXMediaEntry(const VXMediaEntry& other)
    : mAltImageEnable(other.mAltImageEnable), mControls(other.mControls), mCurrentURL(other.mCurrentURL),
      mHomeURL(other.mHomeURL), mAutoLoop(other.mAutoLoop), mAutoPlay(other.mAutoPlay), mAutoScale(other.mAutoScale),
      mAutoZoom(other.mAutoZoom), mFirstClickInteract(other.mFirstClickInteract), mWidthPixels(other.mWidthPixels),
      mHeightPixels(other.mHeightPixels), mWhiteListEnable(other.mWhiteListEnable), mWhiteList(other.mWhiteList),
      mPermsInteract(other.mPermsInteract), mPermsControl(other.mPermsControl)
{
}

VXMediaEntry& VXMediaEntry::operator=(const VXMediaEntry& other)
{
    if (this != &other)
    {
        mAltImageEnable = other.mAltImageEnable;
        mControls = other.mControls;
        mCurrentURL = other.mCurrentURL;
        mHomeURL = other.mHomeURL;
        mAutoLoop = other.mAutoLoop;
        mAutoPlay = other.mAutoPlay;
        mAutoScale = other.mAutoScale;
        mAutoZoom = other.mAutoZoom;
        mFirstClickInteract = other.mFirstClickInteract;
        mWidthPixels = other.mWidthPixels;
        mHeightPixels = other.mHeightPixels;
        mWhiteListEnable = other.mWhiteListEnable;
        mWhiteList = other.mWhiteList;
        mPermsInteract = other.mPermsInteract;
        mPermsControl = other.mPermsControl;
    }
    return *this;
}

VXMediaEntry::~VXMediaEntry() = default;

bool VXMediaEntry::operator==(const VXMediaEntry& other) const
{
    return mAltImageEnable == other.mAltImageEnable && mControls == other.mControls &&
           mCurrentURL == other.mCurrentURL && mHomeURL == other.mHomeURL && mAutoLoop == other.mAutoLoop &&
           mAutoPlay == other.mAutoPlay && mAutoScale == other.mAutoScale && mAutoZoom == other.mAutoZoom &&
           mFirstClickInteract == other.mFirstClickInteract && mWidthPixels == other.mWidthPixels &&
           mHeightPixels == other.mHeightPixels && mWhiteListEnable == other.mWhiteListEnable &&
           mWhiteList == other.mWhiteList && mPermsInteract == other.mPermsInteract &&
           mPermsControl == other.mPermsControl;
}

VXSD VXMediaEntry::asVXSD() const
{
    VXSD data;
    asVXSD(data);
    return data;
}

void VXMediaEntry::asVXSD(VXSD& data) const
{
    data[ALT_IMAGE_ENABLE_KEY] = mAltImageEnable;
    data[CONTROLS_KEY] = static_cast<int32_t>(mControls);
    data[CURRENT_URL_KEY] = mCurrentURL;
    data[HOME_URL_KEY] = mHomeURL;
    data[AUTO_LOOP_KEY] = mAutoLoop;
    data[AUTO_PLAY_KEY] = mAutoPlay;
    data[AUTO_SCALE_KEY] = mAutoScale;
    data[AUTO_ZOOM_KEY] = mAutoZoom;
    data[FIRST_CLICK_INTERACT_KEY] = mFirstClickInteract;
    data[WIDTH_PIXELS_KEY] = static_cast<int32_t>(mWidthPixels);
    data[HEIGHT_PIXELS_KEY] = static_cast<int32_t>(mHeightPixels);
    data[WHITELIST_ENABLE_KEY] = mWhiteListEnable;
    // A map being refilled may still hold an older list.
    data.erase(WHITELIST_KEY);
    if (!mWhiteList.empty())
    {
        VXSD whitelist = VXSD::emptyArray(mWhiteList.size());
        for (const std::string& entry : mWhiteList)
        {
            whitelist.append(VXSD(entry));
        }
        data[WHITELIST_KEY] = std::move(whitelist);
    }
    data[PERMS_INTERACT_KEY] = static_cast<int32_t>(mPermsInteract);
    data[PERMS_CONTROL_KEY] = static_cast<int32_t>(mPermsControl);
}

bool VXMediaEntry::fromVXSD(const VXSD& data)
{
    return readFromVXSD(data, false) == STATUS_OK;
}

void VXMediaEntry::mergeFromVXSD(const VXSD& data)
{
    readFromVXSD(data, true);
}

uint32_t VXMediaEntry::readFromVXSD(const VXSD& data, bool mergeOnly)
{
    uint32_t status = STATUS_OK;
    auto wanted = [&data, mergeOnly](const char* key) { return !mergeOnly || data.has(key); };

    if (wanted(ALT_IMAGE_ENABLE_KEY))
    {
        mAltImageEnable = data[ALT_IMAGE_ENABLE_KEY].asBoolean();
    }
    if (wanted(CONTROLS_KEY))
    {
        status |= setControls(static_cast<uint32_t>(data[CONTROLS_KEY].asInteger()));
    }
    if (wanted(CURRENT_URL_KEY))
    {
        status |= setCurrentURL(data[CURRENT_URL_KEY].asString());
    }
    if (wanted(HOME_URL_KEY))
    {
        status |= setHomeURL(data[HOME_URL_KEY].asString());
    }
    if (wanted(AUTO_LOOP_KEY))
    {
        mAutoLoop = data[AUTO_LOOP_KEY].asBoolean();
    }
    if (wanted(AUTO_PLAY_KEY))
    {
        mAutoPlay = data[AUTO_PLAY_KEY].asBoolean();
    }
    if (wanted(AUTO_SCALE_KEY))
    {
        mAutoScale = data[AUTO_SCALE_KEY].asBoolean();
    }
    if (wanted(AUTO_ZOOM_KEY))
    {
        mAutoZoom = data[AUTO_ZOOM_KEY].asBoolean();
    }
    if (wanted(FIRST_CLICK_INTERACT_KEY))
    {
        mFirstClickInteract = data[FIRST_CLICK_INTERACT_KEY].asBoolean();
    }
    if (wanted(WIDTH_PIXELS_KEY))
    {
        status |= setWidthPixels(static_cast<uint16_t>(data[WIDTH_PIXELS_KEY].asInteger()));
    }
    if (wanted(HEIGHT_PIXELS_KEY))
    {
        status |= setHeightPixels(static_cast<uint16_t>(data[HEIGHT_PIXELS_KEY].asInteger()));
    }
    if (wanted(WHITELIST_ENABLE_KEY))
    {
        mWhiteListEnable = data[WHITELIST_ENABLE_KEY].asBoolean();
    }
    if (wanted(WHITELIST_KEY))
    {
        status |= setWhiteList(data[WHITELIST_KEY]);
    }
    if (wanted(PERMS_INTERACT_KEY))
    {
        setPermsInteract(static_cast<uint8_t>(data[PERMS_INTERACT_KEY].asInteger()));
    }
    if (wanted(PERMS_CONTROL_KEY))
    {
        setPermsControl(static_cast<uint8_t>(data[PERMS_CONTROL_KEY].asInteger()));
    }
    return status;
}

uint32_t VXMediaEntry::setControls(uint32_t controls)
{
    if (controls > MINI)
    {
        return PARAMETER_OUT_OF_BOUNDS;
    }
    mControls = static_cast<MediaControls>(controls);
    return STATUS_OK;
}

uint32_t VXMediaEntry::setCurrentURL(const std::string& url)
{
    return checkedURL(mCurrentURL, url);
}

uint32_t VXMediaEntry::setHomeURL(const std::string& url)
{
    return checkedURL(mHomeURL, url);
}

uint32_t VXMediaEntry::setWidthPixels(uint16_t width)
{
    return checkedPixels(mWidthPixels, width, MAX_WIDTH_PIXELS);
}

uint32_t VXMediaEntry::setHeightPixels(uint16_t height)
{
    return checkedPixels(mHeightPixels, height, MAX_HEIGHT_PIXELS);
}

uint32_t VXMediaEntry::setWhiteList(const VXSD& whitelist)
{
    if (whitelist.type() == VXSD::TypeUndefined)
    {
        mWhiteList.clear();
        return STATUS_OK;
    }
    if (whitelist.type() != VXSD::TypeArray)
    {
        return BAD_TYPE;
    }
    // Checked in full before anything changes, so a refused list leaves the old one.
    size_t total = 0;
    size_t count = 0;
    for (auto it = whitelist.beginArray(); it != whitelist.endArray(); ++it)
    {
        total += it->asString().size() + 1;
        ++count;
        if (total > MAX_WHITELIST_SIZE || count > MAX_WHITELIST_COUNT)
        {
            return PARAMETER_OUT_OF_BOUNDS;
        }
    }
    mWhiteList.clear();
    mWhiteList.reserve(count);
    for (auto it = whitelist.beginArray(); it != whitelist.endArray(); ++it)
    {
        mWhiteList.push_back(it->asString());
    }
    return STATUS_OK;
}

uint32_t VXMediaEntry::setWhiteList(const std::vector<std::string>& whitelist)
{
    size_t total = 0;
    for (const std::string& entry : whitelist)
    {
        total += entry.size() + 1;
    }
    if (total > MAX_WHITELIST_SIZE || whitelist.size() > MAX_WHITELIST_COUNT)
    {
        return PARAMETER_OUT_OF_BOUNDS;
    }
    mWhiteList = whitelist;
    return STATUS_OK;
}

const VXUUID& VXMediaEntry::getMediaID() const
{
    if (!mMediaID)
    {
        mMediaID = std::make_unique<VXUUID>();
        mMediaID->generate();
    }
    return *mMediaID;
}

bool VXMediaEntry::isUrlAllowed(const std::string& url) const
{
    return !mWhiteListEnable || urlMatchesWhiteList(url, mWhiteList);
}

bool VXMediaEntry::urlMatchesWhiteList(const std::string& url, const std::vector<std::string>& whitelist)
{
    if (whitelist.empty())
    {
        return true;
    }
    const VXURI candidate(url);
    const std::string candidateScheme = candidate.scheme();
    const std::string candidateAuthority = candidate.authority();
    const std::string& candidatePath = candidate.escapedPath();

    for (const std::string& entry : whitelist)
    {
        VXURI pattern(entry);
        // The scheme is compared before a missing one is filled in, so such a pattern accepts any scheme.
        const bool schemeOk = matchesPattern(candidateScheme, pattern.scheme());
        if (pattern.scheme().empty())
        {
            pattern = VXURI("https://" + entry);
        }
        if (schemeOk && matchesPattern(candidateAuthority, pattern.authority()) &&
            matchesPattern(candidatePath, pattern.escapedPath()))
        {
            return true;
        }
    }
    return false;
}

bool VXMediaEntry::matchesPattern(const std::string& candidate, const std::string& pattern)
{
    if (pattern.empty())
    {
        return true;
    }
    const VXRegex regex(patternToRegex(pattern), VXRegex::ICASE);
    return vx_regex_match(candidate, regex);
}
