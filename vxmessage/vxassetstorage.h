// VXAssetStorage: the process-wide asset storage, as far as the message system's acknowledgement pass drives it.
#pragma once

class VXAssetStorage
{
public:
    virtual ~VXAssetStorage() = default;
    // Ends every pending request that has timed out.
    virtual void expireTimedOutRequests() {}
};

// None until the asset storage is made.
extern VXAssetStorage* gAssetStorage;
