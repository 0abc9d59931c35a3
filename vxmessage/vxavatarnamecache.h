// VXAvatarNameCache: the process-wide map of agent ids to avatar names, with the queue of ids to ask for,
// the listeners waiting for them and the cache file kept between sessions.
#pragma once

#include "vxavatarname.h"
#include "vxframetimer.h"
#include "vxsingleton.h"
#include "vxuuid.h"

#include <boost/signals2/signal.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class VXAvatarNameCache : public VXSingleton<VXAvatarNameCache>
{
    VX_SINGLETON(VXAvatarNameCache);

public:
    typedef boost::signals2::signal<void()> use_display_name_signal_t;
    typedef boost::signals2::signal<void(const VXUUID&, const VXAvatarName&)> callback_signal_t;
    typedef callback_signal_t::slot_type callback_slot_t;
    typedef boost::signals2::connection callback_connection_t;
    typedef std::function<void(const VXUUID&, const VXAvatarName&)> account_name_changed_callback_t;
    typedef std::function<bool(const VXUUID&, bool&, std::string&)> custom_name_check_callback_t;

    // Seconds after which a request without an answer no longer counts as pending.
    static constexpr double PENDING_TIMEOUT_SECS = 300.0;
    // Records expired for longer than this are swept and not saved.
    static constexpr double MAX_UNREFRESHED_SECS = 1200.0;
    static constexpr float REQUEST_INTERVAL_SECS = 0.1f;

    static bool get(const VXUUID& id, VXAvatarName* out);
    static callback_connection_t getWithCallback(const VXUUID& id, const callback_slot_t& slot);

    bool getName(const VXUUID& id, VXAvatarName* out);
    callback_connection_t getNameWithCallback(const VXUUID& id, const callback_slot_t& slot);
    void processName(const VXUUID& id, const VXAvatarName& name);
    bool isRequestPending(const VXUUID& id) const;
    void insert(const VXUUID& id, const VXAvatarName& name);
    void erase(const VXUUID& id);
    void queueRequest(const VXUUID& id);
    void clearCache();
    VXUUID findIdByName(const std::string& name) const;

    bool hasNameLookupURL() const { return !mNameLookupURL.empty(); }
    const std::string& getNameLookupURL() const { return mNameLookupURL; }
    void setNameLookupURL(const std::string& url);
    void setUsePeopleAPI(bool use) { mUsePeopleAPI = use; }
    void setUseDisplayNames(bool use);
    void setShowUsernames(bool show);
    void setForceDisplayNames(bool force);
    void addUseDisplayNamesCallback(const use_display_name_signal_t::slot_type& cb) { mUseDisplayNamesSignal.connect(cb); }
    void setAccountNameChangedCallback(const account_name_changed_callback_t& cb) { mAccountNameChangedCallback = cb; }
    // The legacy name cache's name-to-id lookup, installed where that cache exists.
    void setLegacyIdLookup(const std::function<VXUUID(const std::string&)>& lookup) { mLegacyIdLookup = lookup; }
    void setCustomNameCheckCallback(const custom_name_check_callback_t& cb) { mCustomNameCheck = cb; }

    void idle();
    void eraseUnrefreshed();

    // The expiry time of names received now, from the reply's headers; an hour when they give none.
    static double nameExpirationFromHeaders(const VXSD& headers);
    static bool expirationFromCacheControl(const VXSD& headers, double* expires);
    static bool maxAgeFromCacheControl(const std::string& cacheControl, int32_t* maxAge);
    // The application writes it from its "HYLegacyNameCacheExpiration" setting: headers may then lengthen a
    // name's life beyond the hour but not shorten it.
    static bool sLegacyNameCacheExpiration;

    // Reads a cache file; false (cache unchanged) when it is not readable structured data.
    bool importFile(std::istream& istr);
    void exportFile(std::ostream& ostr) const;

    // Inspection for the request paths and tests.
    const std::set<VXUUID>& getAskQueue() const { return mAskQueue; }
    size_t getCacheSize() const { return mCache.size(); }
    bool hasListeners(const VXUUID& id) const { return mSignalMap.count(id) > 0; }

    // The request paths (name service or legacy name cache) take ids from the ask queue, mark them pending
    // and hand the answers to processName. Until a handler is installed the ids wait in the ask queue. The
    // flag tells the handler which path idle chose.
    typedef std::function<void(VXAvatarNameCache&, bool useCapability)> request_handler_t;
    void setRequestHandler(const request_handler_t& handler) { mRequestHandler = handler; }
    std::set<VXUUID>& askQueue() { return mAskQueue; }
    void markPending(const VXUUID& id, double when) { mPendingQueue[id] = when; }
    void clearPending(const VXUUID& id) { mPendingQueue.erase(id); }

    // Applies the custom-name hook to a record.
    void applyCustomName(const VXUUID& id, VXAvatarName& name) const;

private:
    VXAvatarNameCache();
    ~VXAvatarNameCache() override;

    // The live instance, so that the static lookups of hundreds of call sites a frame skip the singleton's
    // lock; set and cleared on the main thread, where every lookup runs.
    static VXAvatarNameCache* sInstance;
    static VXAvatarNameCache* instance() { return sInstance ? sInstance : getInstance(); }

    use_display_name_signal_t mUseDisplayNamesSignal;
    account_name_changed_callback_t mAccountNameChangedCallback;
    bool mRunning = false;
    bool mUsePeopleAPI = true;
    bool mForceDisplayNames = false;
    std::string mNameLookupURL;
    std::set<VXUUID> mAskQueue;
    std::unordered_map<VXUUID, double> mPendingQueue;
    std::unordered_map<VXUUID, std::unique_ptr<callback_signal_t>> mSignalMap;
    std::unordered_map<VXUUID, VXAvatarName> mCache;
    double mLastExpireCheck = 0.0;
    custom_name_check_callback_t mCustomNameCheck;
    request_handler_t mRequestHandler;
    std::function<VXUUID(const std::string&)> mLegacyIdLookup;
    VXFrameTimer mRequestTimer;
};
