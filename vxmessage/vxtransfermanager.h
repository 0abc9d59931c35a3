// VXTransferManager: the transfer manager's connections per host, as far as the message system drives them.
#pragma once

#include "vxhost.h"

#include <map>
#include <memory>

class VXTransferConnection;

// Keeps one connection record per peer host. The message system initialises it at start, updates it once per
// acknowledgement pass, drops a host's record when its circuit goes, and cleans it up at the end.
class VXTransferManager
{
public:
    VXTransferManager();
    ~VXTransferManager();

    // A second initialisation is a programming error.
    void init();
    void cleanup();
    bool isValid() const { return mValid; }
    void updateTransfers();
    void dropConnection(const VXHost& host);
    size_t getConnectionCount() const { return mTransferConnections.size(); }

private:
    bool mValid = false;
    std::map<VXHost, std::unique_ptr<VXTransferConnection>> mTransferConnections;
};

extern VXTransferManager gTransferManager;
