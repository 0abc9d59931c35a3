// VXExperienceCache: experience records by public id, waiters for them, the queue of ids to fetch and the
// per-grid cache file.
#pragma once

#include "vxframetimer.h"
#include "vxsd.h"
#include "vxsingleton.h"
#include "vxuuid.h"

#include <boost/signals2/signal.hpp>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>

class VXExperienceCache : public VXSingleton<VXExperienceCache>
{
    VX_SINGLETON(VXExperienceCache);

public:
    typedef std::function<std::string(const std::string&)> CapabilityQuery;
    typedef std::function<void(const VXSD&)> ExperienceGetFn;

    static const std::string PUBLIC_ID;
    static const std::string PRIVATE_ID;
    static const std::string NAME;
    static const std::string AGENT_ID;
    static const std::string GROUP_ID;
    static const std::string DESCRIPTION;
    static const std::string MATURITY;
    static const std::string METADATA;
    static const std::string PROPERTIES;
    static const std::string EXPIRES;
    static const std::string QUOTA;
    static const std::string MISSING;
    static const std::string ERROR_KEY;
    static const std::string KEY_TYPE;
    static const std::string UUID_KEY;

    static constexpr int PROPERTY_INVALID = 1;
    static constexpr double PENDING_TIMEOUT_SECS = 300.0;
    static constexpr float SWEEP_INTERVAL_SECS = 60.0f;

    static void setGrid(const std::string& gridId, bool otherGrid);
    void setCapabilityQuery(const CapabilityQuery& query) { mCapability = query; }

    const VXSD& get(const VXUUID& id);
    void get(const VXUUID& id, const ExperienceGetFn& callback);
    bool fetch(const VXUUID& id, bool refresh = false);
    void insert(const VXSD& record);
    void processExperience(const VXUUID& id, const VXSD& record);

    void importFile(std::istream& istr);
    void exportFile(std::ostream& ostr) const;
    void eraseExpired();
    // One pass of the idle loop: the sweep when due, then the queued requests.
    void idle();
    void cleanup();

    const std::string& getCacheFileName() const { return mCacheFileName; }
    const std::set<VXUUID>& getRequestQueue() const { return mRequestQueue; }
    size_t getCacheSize() const { return mCache.size(); }
    void markPending(const VXUUID& id, double when) { mPendingQueue[id] = when; }

    static bool sShutdown;

private:
    typedef boost::signals2::signal<void(const VXSD&)> callback_signal_t;

    VXExperienceCache();
    ~VXExperienceCache() override;
    void initSingleton() override;

    std::map<VXUUID, VXSD> mCache;
    std::map<VXUUID, std::shared_ptr<callback_signal_t>> mSignalMap;
    std::set<VXUUID> mRequestQueue;
    std::map<VXUUID, double> mPendingQueue;
    VXFrameTimer mEraseExpiredTimer;
    CapabilityQuery mCapability;
    std::string mCacheFileName;

    static std::string sGridId;
    static bool sOtherGrid;
};
