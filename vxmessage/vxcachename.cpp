#include "vxcachename.h"

#include "vxerror.h"
#include "vxstring.h"
#include "vxframetimer.h"
#include "message_prehash.h"
#include "vxmessagesystem.h"
#include "vxsd.h"
#include "vxsdprettysections.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <list>
#include <ostream>
#include <set>

namespace
{
// A name is asked again at most this often.
constexpr uint32_t PENDING_TIMEOUT_SECS = 300;
// A waiter without a name is answered with the unknown-name text after this long.
constexpr double WAITER_TIMEOUT_SECS = 10.0;
// File entries older than this are not loaded.
constexpr uint32_t MAX_ENTRY_AGE_SECS = 7 * 24 * 60 * 60;

// The frame clock stands for the wall clock: every time here is one frame's reading, so that a frame sees
// one consistent now.
double nowSeconds()
{
    return VXFrameTimer::getTotalSeconds();
}

uint32_t nowSeconds32()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(nowSeconds()));
}

std::string lowered(std::string text)
{
    VXStringUtil::toLower(text);
    return text;
}

bool validHost(const VXHost& host)
{
    return host.getAddress() != 0 && host.getPort() != 0;
}

// Names come from the simulator; control bytes would reach every text field and log line that shows them.
void makeSafe(std::string& text)
{
    for (char& c : text)
    {
        if (static_cast<unsigned char>(c) < 32)
        {
            c = '?';
        }
    }
}
} // namespace

bool VXCacheName::sTrimLegacyNames = true;

struct VXCacheName::ReplyWaiter
{
    VXUUID mID;
    cache_name_signal_t mSignal;
    VXHost mHost;
    double mRequestTime = 0.0;
    bool mIsGroup = false;
};

class VXCacheName::ReplyBatcher
{
public:
    explicit ReplyBatcher(VXMessageSystem* msg) : mMsg(msg) {}
    ~ReplyBatcher() { flush(); }
    ReplyBatcher(const ReplyBatcher&) = delete;
    ReplyBatcher& operator=(const ReplyBatcher&) = delete;

    void send(const VXUUID& id, const NameEntry& entry, const VXHost& host)
    {
        if (mPending && (entry.mIsGroup != mCurrIsGroup || host != mCurrHost))
        {
            flush();
        }
        if (!mPending)
        {
            mPending = true;
            mCurrIsGroup = entry.mIsGroup;
            mCurrHost = host;
            mMsg->newMessageFast(entry.mIsGroup ? _PREHASH_UUIDGroupNameReply : _PREHASH_UUIDNameReply);
        }
        mMsg->nextBlockFast(_PREHASH_UUIDNameBlock);
        mMsg->addUUIDFast(_PREHASH_ID, id);
        if (entry.mIsGroup)
        {
            mMsg->addStringFast(_PREHASH_GroupName, entry.mGroupName);
        }
        else
        {
            mMsg->addStringFast(_PREHASH_FirstName, entry.mFirstName);
            mMsg->addStringFast(_PREHASH_LastName, entry.mLastName);
        }
        if (mMsg->isSendFullFast(_PREHASH_UUIDNameBlock))
        {
            flush();
        }
    }

    void flush()
    {
        if (mPending)
        {
            mMsg->sendReliable(mCurrHost);
            mPending = false;
        }
    }

private:
    VXMessageSystem* mMsg;
    bool mPending = false;
    bool mCurrIsGroup = false;
    VXHost mCurrHost;
};

class VXCacheName::Impl
{
public:
    explicit Impl(VXMessageSystem* msg);
    ~Impl() = default;

    static void handleUUIDNameRequest(VXMessageSystem* msg, void* data) { static_cast<Impl*>(data)->processUUIDRequest(msg, false); }
    static void handleUUIDGroupNameRequest(VXMessageSystem* msg, void* data) { static_cast<Impl*>(data)->processUUIDRequest(msg, true); }
    static void handleUUIDNameReply(VXMessageSystem* msg, void* data) { static_cast<Impl*>(data)->processNameReply(msg, false); }
    static void handleUUIDGroupNameReply(VXMessageSystem* msg, void* data) { static_cast<Impl*>(data)->processNameReply(msg, true); }

    void processNameReply(VXMessageSystem* msg, bool isGroup);
    void processUUIDRequest(VXMessageSystem* msg, bool isGroup);
    bool checkAndMarkPending(const VXUUID& id);
    connection_t queueWaiter(const VXUUID& id, bool isGroup, const cache_name_slot_t* callback, const VXHost& host);
    void sendAskQueue(const char* messageName, const std::set<VXUUID>& ids);
    void serveReplyQueue();
    void addEntry(const VXUUID& id, NameEntry&& entry, const std::string& reverseName);

    VXMessageSystem* mMsg;
    VXHost mUpstreamHost;
    std::unordered_map<VXUUID, NameEntry> mCache;
    std::unordered_map<std::string, VXUUID> mReverseCache;
    std::set<VXUUID> mAskNameQueue;
    std::set<VXUUID> mAskGroupQueue;
    std::unordered_map<VXUUID, uint32_t> mPendingQueue;
    std::list<std::unique_ptr<ReplyWaiter>> mReplyQueue;
    cache_name_signal_t mSignal;
    VXFrameTimer mProcessTimer;
};

VXCacheName::Impl::Impl(VXMessageSystem* msg) : mMsg(msg)
{
    mProcessTimer.resetWithExpiry(0.0f);
    mProcessTimer.setExpirySec(0.0f);
    if (mMsg)
    {
        mMsg->setHandlerFuncFast(_PREHASH_UUIDNameRequest, &handleUUIDNameRequest, this);
        mMsg->setHandlerFuncFast(_PREHASH_UUIDGroupNameRequest, &handleUUIDGroupNameRequest, this);
        mMsg->setHandlerFuncFast(_PREHASH_UUIDNameReply, &handleUUIDNameReply, this);
        mMsg->setHandlerFuncFast(_PREHASH_UUIDGroupNameReply, &handleUUIDGroupNameReply, this);
    }
}

bool VXCacheName::Impl::checkAndMarkPending(const VXUUID& id)
{
    const uint32_t now = nowSeconds32();
    auto it = mPendingQueue.find(id);
    if (it != mPendingQueue.end() && it->second >= now - PENDING_TIMEOUT_SECS)
    {
        return true;
    }
    mPendingQueue[id] = now;
    return false;
}

VXCacheName::connection_t VXCacheName::Impl::queueWaiter(const VXUUID& id, bool isGroup,
                                                         const cache_name_slot_t* callback, const VXHost& host)
{
    auto waiter = std::make_unique<ReplyWaiter>();
    waiter->mID = id;
    waiter->mHost = host;
    waiter->mRequestTime = nowSeconds();
    waiter->mIsGroup = isGroup;
    connection_t conn;
    if (callback)
    {
        conn = waiter->mSignal.connect(*callback);
    }
    mReplyQueue.push_back(std::move(waiter));
    return conn;
}

void VXCacheName::Impl::sendAskQueue(const char* messageName, const std::set<VXUUID>& ids)
{
    if (ids.empty())
    {
        return;
    }
    bool open = false;
    for (const VXUUID& id : ids)
    {
        if (!open)
        {
            mMsg->newMessage(messageName);
            open = true;
        }
        mMsg->nextBlockFast(_PREHASH_UUIDNameBlock);
        mMsg->addUUIDFast(_PREHASH_ID, id);
        if (mMsg->isSendFullFast(_PREHASH_UUIDNameBlock))
        {
            mMsg->sendReliable(mUpstreamHost);
            open = false;
        }
    }
    if (open)
    {
        mMsg->sendReliable(mUpstreamHost);
    }
}

void VXCacheName::Impl::serveReplyQueue()
{
    const double now = nowSeconds();
    for (auto it = mReplyQueue.begin(); it != mReplyQueue.end();)
    {
        ReplyWaiter& waiter = **it;
        auto entry = mCache.find(waiter.mID);
        if (entry != mCache.end())
        {
            if (entry->second.mIsGroup)
            {
                waiter.mSignal(waiter.mID, entry->second.mGroupName, true);
            }
            else
            {
                waiter.mSignal(waiter.mID, makeFullName(entry->second.mFirstName, entry->second.mLastName), false);
            }
            ++it;
        }
        else if (now - waiter.mRequestTime > WAITER_TIMEOUT_SECS)
        {
            waiter.mSignal(waiter.mID, waiter.mIsGroup ? "(?\?\?)" : "(?\?\?).(?\?\?)", waiter.mIsGroup);
            it = mReplyQueue.erase(it);
        }
        else
        {
            ++it;
        }
    }
    ReplyBatcher batcher(mMsg);
    for (auto& waiter : mReplyQueue)
    {
        auto entry = mCache.find(waiter->mID);
        if (entry != mCache.end())
        {
            if (validHost(waiter->mHost))
            {
                batcher.send(waiter->mID, entry->second, waiter->mHost);
            }
            waiter->mID.setNull();
        }
    }
    mReplyQueue.remove_if([](const std::unique_ptr<ReplyWaiter>& w) { return w->mID.isNull(); });
    batcher.flush();
}

void VXCacheName::Impl::addEntry(const VXUUID& id, NameEntry&& entry, const std::string& reverseName)
{
    mCache[id] = std::move(entry);
    mReverseCache[reverseName] = id;
}

void VXCacheName::Impl::processNameReply(VXMessageSystem* msg, bool isGroup)
{
    const int32_t count = msg->getNumberOfBlocksFast(_PREHASH_UUIDNameBlock);
    for (int32_t i = 0; i < count; ++i)
    {
        VXUUID id;
        msg->getUUIDFast(_PREHASH_UUIDNameBlock, _PREHASH_ID, id, i);
        NameEntry& entry = mCache[id];
        mPendingQueue.erase(id);
        entry.mIsGroup = isGroup;
        entry.mCreateTime = nowSeconds32();
        if (isGroup)
        {
            msg->getStringFast(_PREHASH_UUIDNameBlock, _PREHASH_GroupName, entry.mGroupName, i);
            makeSafe(entry.mGroupName);
            mSignal(id, entry.mGroupName, true);
            mReverseCache[entry.mGroupName] = id;
            continue;
        }
        msg->getStringFast(_PREHASH_UUIDNameBlock, _PREHASH_FirstName, entry.mFirstName, i);
        msg->getStringFast(_PREHASH_UUIDNameBlock, _PREHASH_LastName, entry.mLastName, i);
        makeSafe(entry.mFirstName);
        makeSafe(entry.mLastName);
        std::string fullName;
        if (!entry.mLastName.empty())
        {
            fullName = makeFullName(entry.mFirstName, entry.mLastName);
        }
        else if (sTrimLegacyNames)
        {
            if (entry.mFirstName.empty() || entry.mFirstName.find(' ') == std::string::npos)
            {
                entry.mLastName = "Resident";
            }
            fullName = makeFullName(entry.mFirstName, entry.mLastName);
        }
        else
        {
            fullName = stripResident(entry.mFirstName);
            entry.mFirstName = fullName;
            entry.mLastName = "Resident";
        }
        mSignal(id, fullName, false);
        mReverseCache[fullName] = id;
    }
}

void VXCacheName::Impl::processUUIDRequest(VXMessageSystem* msg, bool isGroup)
{
    if (!validHost(mUpstreamHost))
    {
        VX_WARNS() << "VXCacheName - got UUID name/group request, but no upstream provider!" << VX_ENDL;
        return;
    }
    const VXHost fromHost = msg->getSender();
    ReplyBatcher batcher(mMsg);
    const int32_t count = msg->getNumberOfBlocksFast(_PREHASH_UUIDNameBlock);
    for (int32_t i = 0; i < count; ++i)
    {
        VXUUID id;
        msg->getUUIDFast(_PREHASH_UUIDNameBlock, _PREHASH_ID, id, i);
        auto entry = mCache.find(id);
        if (entry != mCache.end())
        {
            if (entry->second.mIsGroup == isGroup)
            {
                batcher.send(id, entry->second, fromHost);
            }
            else
            {
                VX_WARNS() << "VXCacheName - Asked for " << (isGroup ? "group" : "user") << " name, "
                           << "but found " << (entry->second.mIsGroup ? "group" : "user") << ": " << id << VX_ENDL;
            }
            continue;
        }
        if (!checkAndMarkPending(id))
        {
            (isGroup ? mAskGroupQueue : mAskNameQueue).insert(id);
        }
        queueWaiter(id, isGroup, nullptr, fromHost);
    }
    batcher.flush();
}

VXCacheName::VXCacheName(VXMessageSystem* msg) : mImpl(std::make_unique<Impl>(msg))
{
}

VXCacheName::~VXCacheName() = default;

void VXCacheName::setUpstreamHost(const VXHost& host)
{
    mImpl->mUpstreamHost = host;
}

VXCacheName::connection_t VXCacheName::connectObserver(const cache_name_slot_t& callback)
{
    return mImpl->mSignal.connect(callback);
}

void VXCacheName::localizeCacheName(const std::string& key, const std::string& text)
{
    if (key.empty() || text.empty())
    {
        VX_WARNS() << " Error localizing cache key " << key << " To " << text << VX_ENDL;
        return;
    }
    mPlaceholders[key] = text;
}

const std::string& VXCacheName::placeholder(const std::string& key)
{
    return mPlaceholders[key];
}

void VXCacheName::clearEntries()
{
    mImpl->mCache.clear();
}

bool VXCacheName::getFirstLastName(const VXUUID& id, std::string& first, std::string& last)
{
    if (id.isNull())
    {
        first = placeholder("nobody");
        last.clear();
        return true;
    }
    auto it = mImpl->mCache.find(id);
    if (it != mImpl->mCache.end())
    {
        first = it->second.mFirstName;
        last = it->second.mLastName;
        return true;
    }
    first = placeholder("waiting");
    last.clear();
    if (!mImpl->checkAndMarkPending(id))
    {
        mImpl->mAskNameQueue.insert(id);
    }
    return false;
}

bool VXCacheName::getNameIfCached(const VXUUID& id, std::string& name, bool& isGroup)
{
    if (id.notNull())
    {
        auto it = mImpl->mCache.find(id);
        if (it != mImpl->mCache.end())
        {
            name = it->second.mIsGroup ? it->second.mGroupName
                                       : makeFullName(it->second.mFirstName, it->second.mLastName);
            isGroup = it->second.mIsGroup;
            return true;
        }
    }
    name.clear();
    return false;
}

bool VXCacheName::getGroupName(const VXUUID& id, std::string& name)
{
    if (id.isNull())
    {
        name = placeholder("none");
        return true;
    }
    auto it = mImpl->mCache.find(id);
    if (it != mImpl->mCache.end())
    {
        if (!it->second.mGroupName.empty())
        {
            name = it->second.mGroupName;
            return true;
        }
        VX_DEBUGS() << "VXCacheName queuing HACK group request: " << id << VX_ENDL;
    }
    name = placeholder("waiting");
    if (!mImpl->checkAndMarkPending(id))
    {
        mImpl->mAskGroupQueue.insert(id);
    }
    return false;
}

VXCacheName::connection_t VXCacheName::getNameWithCallback(const VXUUID& id, bool isGroup,
                                                           const cache_name_slot_t& callback)
{
    if (id.isNull())
    {
        cache_name_signal_t signal;
        connection_t conn = signal.connect(callback);
        signal(id, placeholder("nobody"), isGroup);
        return conn;
    }
    auto it = mImpl->mCache.find(id);
    if (it != mImpl->mCache.end())
    {
        cache_name_signal_t signal;
        connection_t conn = signal.connect(callback);
        if (it->second.mIsGroup)
        {
            signal(id, it->second.mGroupName, true);
        }
        else
        {
            signal(id, makeFullName(it->second.mFirstName, it->second.mLastName), false);
        }
        return conn;
    }
    if (!mImpl->checkAndMarkPending(id))
    {
        (isGroup ? mImpl->mAskGroupQueue : mImpl->mAskNameQueue).insert(id);
    }
    return mImpl->queueWaiter(id, isGroup, &callback, VXHost());
}

bool VXCacheName::findIdByFullName(const std::string& name, VXUUID& id) const
{
    auto it = mImpl->mReverseCache.find(name);
    if (it == mImpl->mReverseCache.end())
    {
        return false;
    }
    id = it->second;
    return true;
}

const std::string& VXCacheName::getWaitingName()
{
    return placeholder("waiting");
}

void VXCacheName::processPending()
{
    if (!mImpl->mProcessTimer.hasExpired())
    {
        return;
    }
    mImpl->mProcessTimer.resetWithExpiry(0.1f);
    if (!validHost(mImpl->mUpstreamHost))
    {
        VX_DEBUGS() << "VXCacheName::processPending() - bad upstream host." << VX_ENDL;
        return;
    }
    mImpl->sendAskQueue("UUIDNameRequest", mImpl->mAskNameQueue);
    mImpl->sendAskQueue("UUIDGroupNameRequest", mImpl->mAskGroupQueue);
    mImpl->mAskNameQueue.clear();
    mImpl->mAskGroupQueue.clear();
    mImpl->serveReplyQueue();
}

bool VXCacheName::importFile(std::istream& istr)
{
    VXSD data;
    VXSDXMLParser parser(false);
    if (parser.parseLines(istr, data) == VXSDParser::PARSE_FAILED)
    {
        return false;
    }
    const uint32_t oldest = nowSeconds32() - MAX_ENTRY_AGE_SECS;
    size_t count = 0;
    const VXSD& agents = data["agents"];
    const size_t incoming = agents.size() + data["groups"].size();
    mImpl->mCache.reserve(mImpl->mCache.size() + incoming);
    mImpl->mReverseCache.reserve(mImpl->mReverseCache.size() + incoming);
    if (agents.type() == VXSD::TypeMap)
    {
        for (auto it = agents.beginMap(); it != agents.endMap(); ++it)
        {
            const uint32_t ctime = static_cast<uint32_t>(it->second["ctime"].asInteger());
            if (ctime < oldest)
            {
                continue;
            }
            VXUUID id;
            id.set(it->first, false);
            NameEntry entry;
            entry.mCreateTime = ctime;
            entry.mFirstName = it->second["first"].asString();
            entry.mLastName = it->second["last"].asString();
            makeSafe(entry.mFirstName);
            makeSafe(entry.mLastName);
            const std::string fullName = makeFullName(entry.mFirstName, entry.mLastName);
            mImpl->addEntry(id, std::move(entry), fullName);
            ++count;
        }
    }
    VX_INFOS() << "VXCacheName loaded " << count << " agent names" << VX_ENDL;
    count = 0;
    const VXSD& groups = data["groups"];
    if (groups.type() == VXSD::TypeMap)
    {
        for (auto it = groups.beginMap(); it != groups.endMap(); ++it)
        {
            const uint32_t ctime = static_cast<uint32_t>(it->second["ctime"].asInteger());
            if (ctime < oldest)
            {
                continue;
            }
            VXUUID id;
            id.set(it->first, false);
            NameEntry entry;
            entry.mIsGroup = true;
            entry.mCreateTime = ctime;
            entry.mGroupName = it->second["name"].asString();
            makeSafe(entry.mGroupName);
            const std::string name = entry.mGroupName;
            mImpl->addEntry(id, std::move(entry), name);
            ++count;
        }
    }
    VX_INFOS() << "VXCacheName loaded " << count << " group names" << VX_ENDL;
    return true;
}

void VXCacheName::writeFile(std::ostream& ostr) const
{
    std::vector<std::pair<std::string, const NameEntry*>> agentEntries;
    std::vector<std::pair<std::string, const NameEntry*>> groupEntries;
    for (const auto& [id, entry] : mImpl->mCache)
    {
        if (entry.mFirstName.find('?') != std::string::npos || entry.mGroupName.find('?') != std::string::npos)
        {
            continue;
        }
        if (!entry.mFirstName.empty() && !entry.mLastName.empty())
        {
            agentEntries.emplace_back(id.asString(), &entry);
        }
        else if (entry.mIsGroup && !entry.mGroupName.empty())
        {
            groupEntries.emplace_back(id.asString(), &entry);
        }
    }
    const auto byKey = [](const auto& lhs, const auto& rhs) { return lhs.first < rhs.first; };
    std::sort(agentEntries.begin(), agentEntries.end(), byKey);
    std::sort(groupEntries.begin(), groupEntries.end(), byKey);
    const auto keysOf = [](std::vector<std::pair<std::string, const NameEntry*>>& entries)
    {
        std::vector<std::string> keys;
        keys.reserve(entries.size());
        for (auto& entry : entries)
        {
            keys.push_back(std::move(entry.first));
        }
        return keys;
    };
    VXSDPrettySection agents;
    agents.mName = "agents";
    agents.mKeys = keysOf(agentEntries);
    agents.mValue = [&agentEntries](size_t i)
    {
        const NameEntry& entry = *agentEntries[i].second;
        VXSD agent;
        agent["first"] = entry.mFirstName;
        agent["last"] = entry.mLastName;
        agent["ctime"] = static_cast<int32_t>(entry.mCreateTime);
        return agent;
    };
    VXSDPrettySection groups;
    groups.mName = "groups";
    groups.mKeys = keysOf(groupEntries);
    groups.mValue = [&groupEntries](size_t i)
    {
        const NameEntry& entry = *groupEntries[i].second;
        VXSD group;
        group["name"] = entry.mGroupName;
        group["ctime"] = static_cast<int32_t>(entry.mCreateTime);
        return group;
    };
    vxsd_write_pretty_sections(ostr, {agents, groups});
}

std::string VXCacheName::makeFullName(const std::string& first, const std::string& last)
{
    if (sTrimLegacyNames)
    {
        if (!last.empty() && last != "Resident")
        {
            return first + " " + last;
        }
        return first;
    }
    if (first.find(' ') != std::string::npos)
    {
        return first;
    }
    return first + (last.empty() ? std::string(" Resident") : " " + last);
}

std::string VXCacheName::makeUsername(const std::string& fullName)
{
    if (fullName == "(?\?\?) (?\?\?)")
    {
        return "(?\?\?)";
    }
    std::string username;
    const size_t blank = fullName.find(' ');
    if (blank != std::string::npos)
    {
        username = fullName.substr(0, blank);
        const std::string last = fullName.substr(blank + 1);
        if (last != "Resident")
        {
            username += "." + last;
        }
    }
    else
    {
        username = stripResident(fullName);
    }
    return lowered(username);
}

std::string VXCacheName::buildLegacyName(const std::string& completeName)
{
    const size_t open = completeName.rfind(" (");
    const size_t close = completeName.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close != completeName.size() - 1 ||
        close < open + 2)
    {
        return completeName;
    }
    std::string inner = completeName.substr(open + 2, close - open - 2);
    if (inner.empty())
    {
        return completeName;
    }
    inner[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(inner[0])));
    const size_t dot = inner.find('.');
    if (dot != std::string::npos)
    {
        std::string last = inner.substr(dot + 1);
        const std::string first = inner.substr(0, dot);
        if (!last.empty())
        {
            last[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[0])));
            return first + " " + last;
        }
        return sTrimLegacyNames ? first : first + " Resident";
    }
    return sTrimLegacyNames ? inner : inner + " Resident";
}

std::string VXCacheName::stripResident(const std::string& fullName)
{
    if (!sTrimLegacyNames || fullName.size() < 9)
    {
        return fullName;
    }
    const size_t pos = fullName.find(" Resident");
    return pos == std::string::npos ? fullName : fullName.substr(0, pos);
}

size_t VXCacheName::getEntryCount() const
{
    return mImpl->mCache.size();
}

size_t VXCacheName::getWaiterCount() const
{
    return mImpl->mReplyQueue.size();
}

size_t VXCacheName::getAskCount(bool isGroup) const
{
    return (isGroup ? mImpl->mAskGroupQueue : mImpl->mAskNameQueue).size();
}
