// VXAvatarName: one resident's account, display and legacy names, and the texts composed from them.
#pragma once

#include "vxsd.h"

#include <string>

class VXAvatarName
{
public:
    VXAvatarName();

    bool operator<(const VXAvatarName& rhs) const;

    VXSD asVXSD() const;
    void fromVXSD(const VXSD& sd);
    // A record made up from the "First Last" text of the legacy name path, due for a refresh in a minute.
    void fromLegacyFullName(const std::string& fullName);
    // Expires that many seconds after the current frame.
    void setExpires(double seconds);
    void dump() const;

    std::string composeFullName(bool parenthesised = true, bool force = false) const;
    std::string getDisplayNameText(bool force = false) const;
    std::string getLegacyName() const;
    std::string getLegacyDisplayName() const;
    std::string getAccountName(bool lowercase = false) const;

    static void setUseDisplayNames(bool use) { sUseDisplayNames = use; }
    static bool useDisplayNames() { return sUseDisplayNames; }
    static void setShowUsernames(bool show) { sShowUsernames = show; }
    static bool showUsernames() { return sShowUsernames; }

    // Written by the application from its settings.
    static bool sTrimLegacyNames;
    static bool sShowLegacyUsernames;

    static const char* const USERNAME_KEY;
    static const char* const DISPLAY_NAME_KEY;
    static const char* const LEGACY_FIRST_NAME_KEY;
    static const char* const LEGACY_LAST_NAME_KEY;
    static const char* const IS_DISPLAY_NAME_DEFAULT_KEY;
    static const char* const DISPLAY_NAME_EXPIRES_KEY;
    static const char* const DISPLAY_NAME_NEXT_UPDATE_KEY;

    double mExpires;
    double mNextUpdate = 0.0;
    std::string mUsername;
    std::string mDisplayName;
    std::string mLegacyFirstName;
    std::string mLegacyLastName;
    bool mIsDisplayNameDefault = false;
    bool mIsTemporaryName = false;

private:
    bool lastNameHidden() const { return mLegacyLastName.empty() || mLegacyLastName == "Resident"; }

    static bool sUseDisplayNames;
    static bool sShowUsernames;
};
