// The process-wide file-transfer manager.
#include "vxxfermanager.h"

#include "vxdir.h"
#include "vxerror.h"

#include <algorithm>

VXXferManager* gXferManager = nullptr;

void VXXferManager::expectFileForTransfer(const std::string& filename)
{
    mExpectedTransfers.push_back(filename);
}

bool VXXferManager::validateFileForTransfer(const std::string& filename)
{
    auto it = std::find(mExpectedTransfers.begin(), mExpectedTransfers.end(), filename);
    if (it == mExpectedTransfers.end())
    {
        return false;
    }
    mExpectedTransfers.erase(it);
    return true;
}

bool VXXferManager::isLegalCacheFileName(const std::string& filename)
{
    const size_t length = filename.size();
    if (length < 5 || length > 50 || filename.compare(length - 4, 4, ".tmp") != 0)
    {
        return false;
    }
    for (size_t i = 0; i + 4 < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(filename[i]);
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        if (!allowed)
        {
            return false;
        }
    }
    return true;
}

bool VXXferManager::fileForRequest(uint32_t location, const std::string& filename, std::string* file)
{
    std::string name = filename;
    if (location == VX_PATH_NONE)
    {
        if (name.compare(0, 5, "data/") == 0)
        {
            name.erase(0, 5);
            location = VX_PATH_CACHE;
        }
        else if (!validateFileForTransfer(name))
        {
            VX_WARNS() << "SECURITY: Unapproved filename '" << name << VX_ENDL;
            return false;
        }
    }
    if (location == VX_PATH_CACHE)
    {
        if (!isLegalCacheFileName(name))
        {
            VX_WARNS() << "SECURITY: Illegal cache filename '" << name << VX_ENDL;
            return false;
        }
    }
    else if (location != VX_PATH_NONE)
    {
        VX_WARNS() << "SECURITY: Restricted file dir enum: " << location << VX_ENDL;
        return false;
    }
    if (location == VX_PATH_NONE)
    {
        *file = name;
    }
    else
    {
        *file = gDirService ? gDirService->getExpandedFilename(VX_PATH_CACHE, name) : name;
    }
    return true;
}
