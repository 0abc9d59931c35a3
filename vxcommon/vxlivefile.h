// A file on disk re-read when it changes, found by polling its status at most once per period.
#pragma once

#include <memory>
#include <string>

class VXLiveFile
{
public:
    VXLiveFile(const std::string& filename, float refreshPeriodSeconds);
    virtual ~VXLiveFile();
    VXLiveFile(const VXLiveFile&) = delete;
    VXLiveFile& operator=(const VXLiveFile&) = delete;

    // True when the file was created, changed or deleted since the last successful load and was loaded now.
    bool checkAndReload();
    std::string filename() const;
    // Checks the file from the main loop's periodic timers every period; call once.
    void addToEventTimer();

    class Impl;

protected:
    // Reads the file (it may be gone: a deletion counts as a change); true on success.
    virtual bool loadFile() = 0;
    virtual void changed() {}

private:
    std::unique_ptr<Impl> mImpl;
};
