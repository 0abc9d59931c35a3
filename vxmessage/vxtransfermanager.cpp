// The transfer manager's connection records.
#include "vxtransfermanager.h"

#include "vxerror.h"

// One peer's transfer channels; the channels arrive with the transfer protocol.
class VXTransferConnection
{
public:
    explicit VXTransferConnection(const VXHost& host) : mHost(host) {}
    void updateTransfers() {}

private:
    VXHost mHost;
};

VXTransferManager gTransferManager;

VXTransferManager::VXTransferManager() = default;
VXTransferManager::~VXTransferManager() = default;

void VXTransferManager::init()
{
    if (mValid)
    {
        VX_ERRS() << "Double initializing VXTransferManager!" << VX_ENDL;
    }
    mValid = true;
}

void VXTransferManager::cleanup()
{
    mValid = false;
    mTransferConnections.clear();
}

void VXTransferManager::updateTransfers()
{
    for (auto& [host, connection] : mTransferConnections)
    {
        connection->updateTransfers();
    }
}

void VXTransferManager::dropConnection(const VXHost& host)
{
    mTransferConnections.erase(host);
}
