// VXXferManager: the process-wide file-transfer manager: the acknowledgement pass's retransmissions, and the
// checks that a peer's request for one of our files passes before anything is opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VXXferManager
{
public:
    virtual ~VXXferManager() = default;
    // Resends the file-transfer packets whose acknowledgement is overdue.
    virtual void retransmitUnackedPackets() {}

    // One approval for a peer to ask for the named file; each approval serves one request.
    void expectFileForTransfer(const std::string& filename);
    // Consumes one approval for the name; false when there is none.
    bool validateFileForTransfer(const std::string& filename);

    // The file a peer's request names (its location code and file name), or false when the request is
    // refused: an unapproved name without location, a name that could leave the cache folder, another
    // location. The refusal is logged.
    bool fileForRequest(uint32_t location, const std::string& filename, std::string* file);
    // 5 to 50 characters, letters, digits, "_" and "-", ending in ".tmp": a flat name in the cache folder.
    static bool isLegalCacheFileName(const std::string& filename);

private:
    std::vector<std::string> mExpectedTransfers;
};

// None until the file-transfer manager is made.
extern VXXferManager* gXferManager;
