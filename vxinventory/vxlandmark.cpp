// Landmark assets (a grid position, or a region id with a position in it) and the process-wide cache of region
// handles that places the second kind.
#include "vxlandmark.h"

#include "vxerror.h"
#include "vxframetimer.h"
#include "vxhost.h"
#include "vxmessagesystem.h"

#include <cstdio>
#include <map>
#include <string>

namespace
{
struct CacheEntry
{
    uint64_t mHandle = 0;
    VXFrameTimer mTimer;
};

std::map<VXUUID, CacheEntry>& regionHandleCache()
{
    static std::map<VXUUID, CacheEntry> cache;
    return cache;
}

std::multimap<VXUUID, VXLandmark::region_handle_callback_t>& pendingCallbacks()
{
    static std::multimap<VXUUID, VXLandmark::region_handle_callback_t> callbacks;
    return callbacks;
}

void sweepExpired()
{
    const double now = VXFrameTimer::getFrameTime();
    auto& cache = regionHandleCache();
    for (auto it = cache.begin(); it != cache.end();)
    {
        it = it->second.mTimer.getExpiryTime() <= now ? cache.erase(it) : std::next(it);
    }
}
} // namespace

VXLandmark* VXLandmark::constructFromString(const char* buffer, size_t length)
{
    // The scans run over a terminated copy, so they never read past the asset's bytes.
    const std::string text(buffer ? buffer : "", buffer ? length : 0);
    const char* data = text.c_str();
    const int32_t size = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    uint32_t version = 0;
    int32_t charsRead = size;
    if (std::sscanf(data, "Landmark version %u\n%n", &version, &charsRead) == 1 && charsRead < size)
    {
        if (version == 1)
        {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            int32_t count = 0;
            if (std::sscanf(data + charsRead, "position %lf %lf %lf\n%n", &x, &y, &z, &count) == 3)
            {
                VXLandmark* landmark = new VXLandmark;
                landmark->mGlobalPos.set(x, y, z);
                landmark->mGlobalPositionKnown = true;
                VX_DEBUGS("Landmark") << "Landmark read: " << landmark->mGlobalPos << VX_ENDL;
                return landmark;
            }
        }
        else if (version == 2)
        {
            char regionText[255] = {};
            int32_t count = size;
            if (std::sscanf(data + charsRead, "region_id %254s\n%n", regionText, &count) == 1 &&
                int64_t(charsRead) + count < size && VXUUID::validate(regionText))
            {
                VXUUID regionID(regionText);
                charsRead += count;
                float x = 0.f;
                float y = 0.f;
                float z = 0.f;
                if (regionID.notNull() &&
                    std::sscanf(data + charsRead, "local_pos %f %f %f\n%n", &x, &y, &z, &count) == 3)
                {
                    VXLandmark* landmark = new VXLandmark;
                    landmark->mRegionID = regionID;
                    landmark->mRegionPos.set(x, y, z);
                    return landmark;
                }
            }
        }
        else
        {
            VX_INFOS("Landmark") << "Encountered Unknown landmark version " << version << VX_ENDL;
            return nullptr;
        }
    }
    VX_INFOS("Landmark") << "Bad Landmark Asset: bad _DATA_ block." << VX_ENDL;
    return nullptr;
}

bool VXLandmark::getGlobalPos(VXVector3d& pos)
{
    if (mGlobalPositionKnown)
    {
        pos = mGlobalPos;
        return true;
    }
    uint64_t handle = 0;
    if (mRegionID.notNull() && getCachedRegionHandle(mRegionID, handle))
    {
        const float originX = float(uint32_t(handle >> 32));
        const float originY = float(uint32_t(handle & 0xFFFFFFFFu));
        if (originX > 0.f && originY > 0.f)
        {
            mGlobalPos.set(double(originX + mRegionPos.mV[0]), double(originY + mRegionPos.mV[1]),
                           double(mRegionPos.mV[2]));
            mGlobalPositionKnown = true;
            pos = mGlobalPos;
            return true;
        }
    }
    return false;
}

bool VXLandmark::getRegionID(VXUUID& regionID) const
{
    if (mRegionID.isNull())
    {
        return false;
    }
    regionID = mRegionID;
    return true;
}

bool VXLandmark::getCachedRegionHandle(const VXUUID& regionID, uint64_t& handle)
{
    const auto found = regionHandleCache().find(regionID);
    if (found == regionHandleCache().end())
    {
        return false;
    }
    handle = found->second.mHandle;
    return true;
}

size_t VXLandmark::pendingCallbackCount()
{
    return pendingCallbacks().size();
}

void VXLandmark::clearRegionHandles()
{
    regionHandleCache().clear();
    pendingCallbacks().clear();
}

void VXLandmark::registerCallbacks(VXMessageSystem* msg)
{
    msg->setHandlerFunc("RegionIDAndHandleReply", processRegionIDAndHandle);
}

void VXLandmark::requestRegionHandle(VXMessageSystem* msg, const VXHost& upstreamHost, const VXUUID& regionID,
                                     region_handle_callback_t callback)
{
    if (regionID.isNull())
    {
        VX_DEBUGS("Landmark") << "requestRegionHandle: null" << VX_ENDL;
        if (callback)
        {
            callback(regionID, 0);
        }
    }
    else
    {
        const auto found = regionHandleCache().find(regionID);
        if (found == regionHandleCache().end())
        {
            VX_DEBUGS("Landmark") << "requestRegionHandle: upstream" << VX_ENDL;
            if (callback)
            {
                pendingCallbacks().emplace(regionID, std::move(callback));
            }
            VX_DEBUGS("Landmark") << "Landmark requesting information about: " << regionID << VX_ENDL;
            msg->newMessage("RegionHandleRequest");
            msg->nextBlock("RequestBlock");
            msg->addUUID("RegionID", regionID);
            msg->sendReliable(upstreamHost);
        }
        else if (callback)
        {
            VX_DEBUGS("Landmark") << "requestRegionHandle: ready" << VX_ENDL;
            callback(regionID, found->second.mHandle);
        }
    }
    sweepExpired();
}

void VXLandmark::processRegionIDAndHandle(VXMessageSystem* msg, void*)
{
    VXUUID regionID;
    msg->getUUID("ReplyBlock", "RegionID", regionID);
    regionHandleCache().erase(regionID);
    CacheEntry entry;
    entry.mTimer.start();
    entry.mTimer.setExpirySec(CACHE_EXPIRY_SECONDS);
    msg->getU64("ReplyBlock", "RegionHandle", entry.mHandle);
    const uint64_t handle = entry.mHandle;
    regionHandleCache()[regionID] = entry;

    auto& callbacks = pendingCallbacks();
    for (auto it = callbacks.lower_bound(regionID); it != callbacks.end() && it->first == regionID;
         it = callbacks.lower_bound(regionID))
    {
        // Taken out before the call, so a callback that asks again cannot disturb the walk.
        region_handle_callback_t callback = std::move(it->second);
        callbacks.erase(it);
        callback(regionID, handle);
    }
}
