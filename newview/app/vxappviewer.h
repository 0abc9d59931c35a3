// Application-wide state the lower parts of the program consult, and the viewer's way off the grid.
#pragma once

#include <atomic>
#include <string>

// Set at the end of the viewer's disconnection from the world and never cleared; read on service threads.
extern std::atomic<bool> gViewerDisconnected;

class VXAppViewer
{
public:
    VXAppViewer();
    ~VXAppViewer();
    VXAppViewer(const VXAppViewer&) = delete;
    VXAppViewer& operator=(const VXAppViewer&) = delete;

    // The application object, or none before it exists (and in code run without one, such as tests).
    static VXAppViewer* instance();

    // Leaves the grid and tells the user why; a second call while one is under way changes nothing.
    void disconnectWithMessage(const std::string& message);

    bool isForcedDisconnect() const { return mForcedDisconnect; }
    bool isQuitting() const { return mQuitting; }
    // The text the user was shown when the viewer was made to leave.
    const std::string& disconnectMessage() const { return mDisconnectMessage; }

    // Whether start-up has reached the world; decides between the logged-out and the error notification.
    void setStartupComplete(bool complete) { mStartupComplete = complete; }
    bool isStartupComplete() const { return mStartupComplete; }

private:
    bool mForcedDisconnect = false;
    bool mQuitting = false;
    bool mStartupComplete = false;
    std::string mDisconnectMessage;
};
