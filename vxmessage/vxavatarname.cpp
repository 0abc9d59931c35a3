#include "vxavatarname.h"

#include "vxdate.h"
#include "vxerror.h"
#include "vxstring.h"
#include "vxframetimer.h"

#include <cctype>
#include <limits>

bool VXAvatarName::sUseDisplayNames = true;
bool VXAvatarName::sShowUsernames = true;
bool VXAvatarName::sTrimLegacyNames = true;
bool VXAvatarName::sShowLegacyUsernames = false;

const char* const VXAvatarName::USERNAME_KEY = "username";
const char* const VXAvatarName::DISPLAY_NAME_KEY = "display_name";
const char* const VXAvatarName::LEGACY_FIRST_NAME_KEY = "legacy_first_name";
const char* const VXAvatarName::LEGACY_LAST_NAME_KEY = "legacy_last_name";
const char* const VXAvatarName::IS_DISPLAY_NAME_DEFAULT_KEY = "is_display_name_default";
const char* const VXAvatarName::DISPLAY_NAME_EXPIRES_KEY = "display_name_expires";
const char* const VXAvatarName::DISPLAY_NAME_NEXT_UPDATE_KEY = "display_name_next_update";

namespace
{
std::string lowered(std::string text)
{
    VXStringUtil::toLower(text);
    return text;
}
} // namespace

VXAvatarName::VXAvatarName() : mExpires(std::numeric_limits<double>::max())
{
}

bool VXAvatarName::operator<(const VXAvatarName& rhs) const
{
    if (mUsername == rhs.mUsername)
    {
        return mDisplayName < rhs.mDisplayName;
    }
    return mUsername < rhs.mUsername;
}

VXSD VXAvatarName::asVXSD() const
{
    VXSD sd;
    sd[USERNAME_KEY] = mUsername;
    sd[DISPLAY_NAME_KEY] = mDisplayName;
    sd[LEGACY_FIRST_NAME_KEY] = mLegacyFirstName;
    sd[LEGACY_LAST_NAME_KEY] = mLegacyLastName;
    sd[IS_DISPLAY_NAME_DEFAULT_KEY] = mIsDisplayNameDefault;
    sd[DISPLAY_NAME_EXPIRES_KEY] = VXDate(mExpires);
    sd[DISPLAY_NAME_NEXT_UPDATE_KEY] = VXDate(mNextUpdate);
    return sd;
}

void VXAvatarName::fromVXSD(const VXSD& sd)
{
    mUsername = sd[USERNAME_KEY].asString();
    mDisplayName = sd[DISPLAY_NAME_KEY].asString();
    mLegacyFirstName = sd[LEGACY_FIRST_NAME_KEY].asString();
    mLegacyLastName = sd[LEGACY_LAST_NAME_KEY].asString();
    mIsDisplayNameDefault = sd[IS_DISPLAY_NAME_DEFAULT_KEY].asBoolean();
    mExpires = sd[DISPLAY_NAME_EXPIRES_KEY].asDate().secondsSinceEpoch();
    mNextUpdate = sd[DISPLAY_NAME_NEXT_UPDATE_KEY].asDate().secondsSinceEpoch();
    if (mDisplayName.empty())
    {
        mDisplayName = mUsername;
        mIsDisplayNameDefault = true;
    }
}

void VXAvatarName::fromLegacyFullName(const std::string& fullName)
{
    mDisplayName = fullName;
    const size_t blank = fullName.find(' ');
    if (blank != std::string::npos)
    {
        mLegacyFirstName = fullName.substr(0, blank);
        mLegacyLastName = fullName.substr(blank + 1);
        if (mLegacyLastName == "Resident" && sTrimLegacyNames)
        {
            mUsername = mLegacyFirstName;
            mDisplayName = mLegacyFirstName;
        }
        else
        {
            mUsername = lowered(mLegacyFirstName + "." + mLegacyLastName);
        }
    }
    else
    {
        mLegacyFirstName = fullName;
        mUsername = fullName;
        mLegacyLastName.clear();
    }
    mIsDisplayNameDefault = true;
    mIsTemporaryName = true;
    setExpires(60.0);
}

void VXAvatarName::setExpires(double seconds)
{
    mExpires = VXFrameTimer::getTotalSeconds() + seconds;
}

void VXAvatarName::dump() const
{
    VX_DEBUGS("AvNameCache") << "VXAvatarName: "
                             << "user '" << mUsername << "' "
                             << "display '" << mDisplayName << "' "
                             << "expires in " << mExpires - VXFrameTimer::getTotalSeconds() << " seconds" << VX_ENDL;
}

std::string VXAvatarName::composeFullName(bool parenthesised, bool force) const
{
    if (!sUseDisplayNames && !force)
    {
        return getLegacyDisplayName();
    }
    if (!mUsername.empty() && !mIsDisplayNameDefault)
    {
        if (sShowLegacyUsernames)
        {
            if (sTrimLegacyNames && lastNameHidden())
            {
                return mDisplayName + " (" + mLegacyFirstName + ")";
            }
            if (!mLegacyLastName.empty())
            {
                return mDisplayName + " (" + mLegacyFirstName + " " + mLegacyLastName + ")";
            }
            return mDisplayName + " (" + mLegacyFirstName + " Resident)";
        }
        if (sShowUsernames || force)
        {
            return parenthesised ? mDisplayName + " (" + mUsername + ")" : mDisplayName + "  [ " + mUsername + " ]";
        }
        return mDisplayName;
    }
    if (!sTrimLegacyNames && !mLegacyFirstName.empty())
    {
        return mLegacyFirstName + (mLegacyLastName.empty() ? std::string(" Resident") : " " + mLegacyLastName);
    }
    return mDisplayName;
}

std::string VXAvatarName::getDisplayNameText(bool force) const
{
    return (sUseDisplayNames || force) ? mDisplayName : getLegacyDisplayName();
}

std::string VXAvatarName::getLegacyName() const
{
    if (mLegacyFirstName.empty() && mLegacyLastName.empty())
    {
        return mDisplayName;
    }
    return mLegacyFirstName + " " + mLegacyLastName;
}

std::string VXAvatarName::getLegacyDisplayName() const
{
    if (mLegacyFirstName.empty() && mLegacyLastName.empty())
    {
        return mDisplayName;
    }
    if (lastNameHidden())
    {
        return sTrimLegacyNames ? mLegacyFirstName : mLegacyFirstName + " Resident";
    }
    return mLegacyFirstName + " " + mLegacyLastName;
}

std::string VXAvatarName::getAccountName(bool lowercase) const
{
    if (!lastNameHidden())
    {
        return lowercase ? lowered(mLegacyFirstName + "." + mLegacyLastName)
                         : mLegacyFirstName + " " + mLegacyLastName;
    }
    return mLegacyFirstName.empty() ? mDisplayName : mLegacyFirstName;
}
