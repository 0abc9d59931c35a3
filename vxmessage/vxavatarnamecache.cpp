#include "vxavatarnamecache.h"

#include "vxerror.h"
#include "vxstring.h"
#include "vxsdprettysections.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>
#include <vector>

namespace
{
double now()
{
    return VXFrameTimer::getTotalSeconds();
}
} // namespace

VXAvatarNameCache* VXAvatarNameCache::sInstance = nullptr;
bool VXAvatarNameCache::sLegacyNameCacheExpiration = false;

VXAvatarNameCache::VXAvatarNameCache()
{
    sInstance = this;
    // Expiry 0, so that the first idle is not held back.
    mRequestTimer.setExpirySec(0.0f);
    mRequestTimer.resetWithExpiry(0.0f);
}

VXAvatarNameCache::~VXAvatarNameCache()
{
    if (sInstance == this)
    {
        sInstance = nullptr;
    }
}

bool VXAvatarNameCache::get(const VXUUID& id, VXAvatarName* out)
{
    return instance()->getName(id, out);
}

VXAvatarNameCache::callback_connection_t VXAvatarNameCache::getWithCallback(const VXUUID& id,
                                                                            const callback_slot_t& slot)
{
    return instance()->getNameWithCallback(id, slot);
}

void VXAvatarNameCache::applyCustomName(const VXUUID& id, VXAvatarName& name) const
{
    if (!mCustomNameCheck)
    {
        return;
    }
    bool useLegacy = false;
    std::string custom;
    if (!mCustomNameCheck(id, useLegacy, custom))
    {
        return;
    }
    VXSD sd = name.asVXSD();
    sd[VXAvatarName::IS_DISPLAY_NAME_DEFAULT_KEY] = useLegacy;
    sd[VXAvatarName::DISPLAY_NAME_KEY] =
        useLegacy ? sd[VXAvatarName::LEGACY_FIRST_NAME_KEY].asString() + " " +
                        sd[VXAvatarName::LEGACY_LAST_NAME_KEY].asString()
                  : custom;
    name.fromVXSD(sd);
}

bool VXAvatarNameCache::getName(const VXUUID& id, VXAvatarName* out)
{
    if (id.isNull())
    {
        return false;
    }
    if (mRunning)
    {
        auto it = mCache.find(id);
        if (it != mCache.end())
        {
            if (out)
            {
                *out = it->second;
                applyCustomName(id, *out);
            }
            if (now() > it->second.mExpires && !isRequestPending(id))
            {
                VX_DEBUGS("AvNameCache") << "VXAvatarNameCache refresh agent " << id << VX_ENDL;
                mAskQueue.insert(id);
            }
            return true;
        }
    }
    if (isRequestPending(id))
    {
        return false;
    }
    VX_DEBUGS("AvNameCache") << "VXAvatarNameCache queue request for agent " << id << VX_ENDL;
    mAskQueue.insert(id);
    return false;
}

VXAvatarNameCache::callback_connection_t VXAvatarNameCache::getNameWithCallback(const VXUUID& id,
                                                                                const callback_slot_t& slot)
{
    if (mRunning)
    {
        auto it = mCache.find(id);
        if (it != mCache.end())
        {
            VXAvatarName& name = it->second;
            applyCustomName(id, name);
            if (name.mExpires > now())
            {
                callback_signal_t signal;
                signal.connect(slot);
                // A copy: the slot may itself change the cache.
                const VXAvatarName copy = name;
                signal(id, copy);
                return callback_connection_t();
            }
        }
    }
    if (!isRequestPending(id))
    {
        mAskQueue.insert(id);
    }
    std::unique_ptr<callback_signal_t>& signal = mSignalMap[id];
    if (!signal)
    {
        signal = std::make_unique<callback_signal_t>();
    }
    return signal->connect(slot);
}

void VXAvatarNameCache::processName(const VXUUID& id, const VXAvatarName& name)
{
    if (id.isNull())
    {
        return;
    }
    auto it = mCache.find(id);
    const bool sameUsername = it != mCache.end() && it->second.mUsername == name.mUsername;
    mCache[id] = name;
    mPendingQueue.erase(id);
    if (!sameUsername && mAccountNameChangedCallback)
    {
        mAccountNameChangedCallback(id, name);
    }
    auto sig = mSignalMap.find(id);
    if (sig != mSignalMap.end())
    {
        // Taken out of the map first: a slot may ask again for the same id and must get a new signal.
        std::unique_ptr<callback_signal_t> signal = std::move(sig->second);
        mSignalMap.erase(sig);
        (*signal)(id, name);
    }
}

bool VXAvatarNameCache::isRequestPending(const VXUUID& id) const
{
    auto it = mPendingQueue.find(id);
    return it != mPendingQueue.end() && it->second > now() - PENDING_TIMEOUT_SECS;
}

void VXAvatarNameCache::insert(const VXUUID& id, const VXAvatarName& name)
{
    mCache[id] = name;
}

void VXAvatarNameCache::erase(const VXUUID& id)
{
    mCache.erase(id);
}

void VXAvatarNameCache::queueRequest(const VXUUID& id)
{
    mAskQueue.insert(id);
}

void VXAvatarNameCache::clearCache()
{
    mCache.clear();
}

VXUUID VXAvatarNameCache::findIdByName(const std::string& name) const
{
    for (const auto& [id, record] : mCache)
    {
        if (record.getAccountName(false) == name)
        {
            return id;
        }
    }
    if (mLegacyIdLookup)
    {
        return mLegacyIdLookup(name);
    }
    return VXUUID::null;
}

void VXAvatarNameCache::setNameLookupURL(const std::string& url)
{
    if (!url.empty() && url != mNameLookupURL)
    {
        for (auto& [id, record] : mCache)
        {
            if (record.mIsTemporaryName || !(record.mExpires >= 0.0))
            {
                record.setExpires(1.0);
            }
        }
    }
    mNameLookupURL = url;
}

void VXAvatarNameCache::setUseDisplayNames(bool use)
{
    const bool value = use || mForceDisplayNames;
    if (value != VXAvatarName::useDisplayNames())
    {
        VXAvatarName::setUseDisplayNames(value);
        mUseDisplayNamesSignal();
    }
}

void VXAvatarNameCache::setShowUsernames(bool show)
{
    if (show != VXAvatarName::showUsernames())
    {
        VXAvatarName::setShowUsernames(show);
        mUseDisplayNamesSignal();
    }
}

void VXAvatarNameCache::setForceDisplayNames(bool force)
{
    mForceDisplayNames = force;
    if (force && !VXAvatarName::useDisplayNames())
    {
        VXAvatarName::setUseDisplayNames(true);
    }
}

void VXAvatarNameCache::idle()
{
    mRunning = true;
    if (VXFrameTimer::getFrameTime() < mRequestTimer.getExpiryTime())
    {
        return;
    }
    if (!mAskQueue.empty())
    {
        const bool useCapability = !mNameLookupURL.empty() && mUsePeopleAPI;
        if (!useCapability)
        {
            VX_WARNS_ONCE("AvNameCache") << "VXAvatarNameCache still using legacy api" << VX_ENDL;
        }
        if (mRequestHandler)
        {
            mRequestHandler(*this, useCapability);
        }
    }
    if (mAskQueue.empty())
    {
        mRequestTimer.resetWithExpiry(REQUEST_INTERVAL_SECS);
    }
    eraseUnrefreshed();
}

void VXAvatarNameCache::eraseUnrefreshed()
{
    const double t = now();
    const double limit = t - MAX_UNREFRESHED_SECS;
    if (mLastExpireCheck != 0.0 && !(mLastExpireCheck < limit))
    {
        return;
    }
    mLastExpireCheck = t;
    size_t expired = 0;
    for (auto it = mCache.begin(); it != mCache.end();)
    {
        if (it->second.mExpires < limit)
        {
            VX_DEBUGS("AvNameCacheExpired") << "VXAvatarNameCache " << it->first << " user '" << it->second.mUsername
                                            << "' expired " << t - it->second.mExpires << " secs ago" << VX_ENDL;
            it = mCache.erase(it);
            ++expired;
        }
        else
        {
            ++it;
        }
    }
    VX_INFOS("AvNameCache") << "VXAvatarNameCache expired " << expired << " cached avatar names, " << mCache.size()
                            << " remaining" << VX_ENDL;
}

void VXAvatarNameCache::exportFile(std::ostream& ostr) const
{
    const double limit = now() - MAX_UNREFRESHED_SECS;
    VX_INFOS("AvNameCache") << "VXAvatarNameCache at exit cache has " << mCache.size() << VX_ENDL;
    std::vector<std::pair<std::string, const VXAvatarName*>> entries;
    entries.reserve(mCache.size());
    for (const auto& [id, record] : mCache)
    {
        if (!record.mIsTemporaryName && !(record.mExpires < limit))
        {
            entries.emplace_back(id.asString(), &record);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& lhs, const auto& rhs) { return lhs.first < rhs.first; });
    VX_INFOS("AvNameCache") << "VXAvatarNameCache returning " << entries.size() << VX_ENDL;
    VXSDPrettySection agents;
    agents.mName = "agents";
    agents.mKeepWhenEmpty = true;
    agents.mKeys.reserve(entries.size());
    for (auto& entry : entries)
    {
        agents.mKeys.push_back(std::move(entry.first));
    }
    agents.mValue = [&entries](size_t i) { return entries[i].second->asVXSD(); };
    vxsd_write_pretty_sections(ostr, {agents});
}

bool VXAvatarNameCache::importFile(std::istream& istr)
{
    VXSD data;
    VXSDXMLParser parser(false);
    if (parser.parseLines(istr, data) == VXSDParser::PARSE_FAILED)
    {
        VX_WARNS("AvNameCache") << "avatar name cache data xml parse failed" << VX_ENDL;
        return false;
    }
    const VXSD& agents = data["agents"];
    if (agents.type() == VXSD::TypeMap)
    {
        for (auto it = agents.beginMap(); it != agents.endMap(); ++it)
        {
            VXUUID id;
            id.set(it->first, false);
            VXAvatarName name;
            name.fromVXSD(it->second);
            mCache[id] = name;
        }
    }
    VX_INFOS("AvNameCache") << "VXAvatarNameCache loaded " << mCache.size() << VX_ENDL;
    return true;
}

double VXAvatarNameCache::nameExpirationFromHeaders(const VXSD& headers)
{
    const double defaultExpires = now() + 3600.0;
    double expires = defaultExpires;
    const bool found = expirationFromCacheControl(headers, &expires);
    if (sLegacyNameCacheExpiration)
    {
        return found && expires > defaultExpires ? expires : defaultExpires;
    }
    return found ? expires : defaultExpires;
}

bool VXAvatarNameCache::expirationFromCacheControl(const VXSD& headers, double* expires)
{
    const std::string value = headers.has("cache-control") ? headers["cache-control"].asString() : std::string();
    int32_t maxAge = 0;
    const bool found = !value.empty() && maxAgeFromCacheControl(value, &maxAge);
    if (found)
    {
        *expires = now() + maxAge;
    }
    VX_DEBUGS("AvNameCache") << "VXAvatarNameCache "
                             << (found ? "expires based on cache control " : "default expiration ") << "in "
                             << *expires - now() << " seconds" << VX_ENDL;
    return found;
}

namespace
{
std::string trimmed(std::string text)
{
    VXStringUtil::trim(text);
    return text;
}

std::vector<std::string> splitDroppingEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        if (end > start)
        {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// The C library's atoi, but saturating instead of overflowing on long digit runs.
int64_t leadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
        {
            value = int64_t(INT32_MAX) + 1;
        }
    }
    return negative ? -value : value;
}
} // namespace

bool VXAvatarNameCache::maxAgeFromCacheControl(const std::string& cacheControl, int32_t* maxAge)
{
    std::string directive;
    bool found = false;
    for (const std::string& piece : splitDroppingEmpty(cacheControl, ','))
    {
        const std::string t = trimmed(piece);
        if (t.compare(0, 7, "max-age") == 0)
        {
            directive = t;
            found = true;
            break;
        }
    }
    if (!found)
    {
        return false;
    }
    const std::vector<std::string> parts = splitDroppingEmpty(directive, '=');
    if (parts.empty() || trimmed(parts[0]) != "max-age" || parts.size() < 2)
    {
        return false;
    }
    const std::string value = trimmed(parts[1]);
    if (value == "0")
    {
        *maxAge = 0;
        return true;
    }
    const int64_t seconds = leadingInteger(value);
    if (seconds >= 1 && seconds <= 2147483646)
    {
        *maxAge = static_cast<int32_t>(seconds);
        return true;
    }
    return false;
}
