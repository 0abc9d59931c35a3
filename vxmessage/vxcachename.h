// VXCacheName: legacy agent and group names by id, asked of the region's simulator over UDP, answered to peers,
// handed to waiting callers and kept in a cache file between sessions.
#pragma once

#include "vxhost.h"
#include "vxuuid.h"

#include <boost/signals2/signal.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

class VXMessageSystem;

class VXCacheName
{
public:
    typedef boost::signals2::signal<void(const VXUUID& id, const std::string& name, bool isGroup)> cache_name_signal_t;
    typedef cache_name_signal_t::slot_type cache_name_slot_t;
    typedef boost::signals2::connection connection_t;

    struct NameEntry
    {
        bool mIsGroup = false;
        uint32_t mCreateTime = 0;
        std::string mFirstName;
        std::string mLastName;
        std::string mGroupName;
    };
    class Impl;
    class ReplyBatcher;
    struct ReplyWaiter;

    explicit VXCacheName(VXMessageSystem* msg);
    ~VXCacheName();
    VXCacheName(const VXCacheName&) = delete;
    VXCacheName& operator=(const VXCacheName&) = delete;

    void setUpstreamHost(const VXHost& host);
    connection_t connectObserver(const cache_name_slot_t& callback);
    void localizeCacheName(const std::string& key, const std::string& text);
    void clearEntries();

    bool getFirstLastName(const VXUUID& id, std::string& first, std::string& last);
    bool getNameIfCached(const VXUUID& id, std::string& name, bool& isGroup);
    bool getGroupName(const VXUUID& id, std::string& name);
    connection_t getNameWithCallback(const VXUUID& id, bool isGroup, const cache_name_slot_t& callback);
    connection_t getGroupWithCallback(const VXUUID& id, const cache_name_slot_t& callback)
    {
        return getNameWithCallback(id, true, callback);
    }
    bool findIdByFullName(const std::string& name, VXUUID& id) const;
    const std::string& getWaitingName();

    // Requests, answers to peers and waiters' callbacks; acts at most ten times a second.
    void processPending();

    // False, cache unchanged, when the stream is not XML structured data.
    bool importFile(std::istream& istr);
    void writeFile(std::ostream& ostr) const;

    static std::string makeFullName(const std::string& first, const std::string& last);
    static std::string makeUsername(const std::string& fullName);
    static std::string buildLegacyName(const std::string& completeName);
    static std::string stripResident(const std::string& fullName);

    // The trim flag: the application writes it from its "HYTrimLegacyNames" setting.
    static bool sTrimLegacyNames;

    // Inspection for tests and the avatar-name cache's legacy path.
    size_t getEntryCount() const;
    size_t getWaiterCount() const;
    size_t getAskCount(bool isGroup) const;

private:
    const std::string& placeholder(const std::string& key);

    std::unordered_map<std::string, std::string> mPlaceholders;
    std::unique_ptr<Impl> mImpl;
};
