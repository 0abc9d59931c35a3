// Landmark assets (a grid position, or a region id with a position in it) and the process-wide cache of region
// handles that places the second kind.
#pragma once

#include "v3dmath.h"
#include "v3math.h"
#include "vxuuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class VXHost;
class VXMessageSystem;

class VXLandmark
{
public:
    typedef std::function<void(const VXUUID& regionID, uint64_t regionHandle)> region_handle_callback_t;

    // Seconds a cached region handle stays valid.
    static constexpr float CACHE_EXPIRY_SECONDS = 600.f;

    // Null for text that is no landmark; the caller owns the result.
    static VXLandmark* constructFromString(const char* buffer, size_t length);

    bool getGlobalPos(VXVector3d& pos);
    bool getRegionID(VXUUID& regionID) const;
    VXVector3 getRegionPos() const { return mRegionPos; }

    static void registerCallbacks(VXMessageSystem* msg);
    static void requestRegionHandle(VXMessageSystem* msg, const VXHost& upstreamHost, const VXUUID& regionID,
                                    region_handle_callback_t callback);
    static void processRegionIDAndHandle(VXMessageSystem* msg, void* userData = nullptr);

    // The cached handle of the region, if any; expired entries count until a request sweeps them.
    static bool getCachedRegionHandle(const VXUUID& regionID, uint64_t& handle);
    static size_t pendingCallbackCount();
    // Empties the cache and drops waiting callbacks (start of a session, tests).
    static void clearRegionHandles();

private:
    VXLandmark() = default;

    VXUUID mRegionID;
    VXVector3 mRegionPos;
    bool mGlobalPositionKnown = false;
    VXVector3d mGlobalPos;
};
