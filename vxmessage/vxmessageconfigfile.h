// VXMessageConfigFile: the watched "message.xml" behind VXMessageConfig.
#pragma once

#include <string>

#include "vxlivefile.h"
#include "vxsd.h"

class VXMessageConfigFile : public VXLiveFile
{
public:
    static constexpr float REFRESH_PERIOD = 5.f;

    explicit VXMessageConfigFile(const std::string& filename);
    ~VXMessageConfigFile() override;

    // The one file object, made on first use, checked (and re-read when changed) on every call.
    static VXMessageConfigFile& sharedFile();
    // Whether the file object exists yet.
    static bool exists();
    // Forgets the file object, so that a later initClass starts afresh.
    static void reset();

    VXSD mMessages;
    std::string mServerDefault;
    VXSD mCapBans;
    int32_t mMaxQueuedEvents = 0;

protected:
    bool loadFile() override;

private:
    void loadCapBans(const VXSD& data);
    void loadMessageBans(const VXSD& data);
};
