// VXXferManager: the process-wide file-transfer manager, as far as the message system's acknowledgement pass
// drives it.
#pragma once

class VXXferManager
{
public:
    virtual ~VXXferManager() = default;
    // Resends the file-transfer packets whose acknowledgement is overdue.
    virtual void retransmitUnackedPackets() {}
};

// None until the file-transfer manager is made.
extern VXXferManager* gXferManager;
