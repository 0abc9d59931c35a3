// Collects the log lines written while it lives, for tests of warnings (header-only: the test program
// links the logging library).
#pragma once

#include "vxerrorcontrol.h"

#include <memory>
#include <mutex>
#include <string>

namespace vxtest
{
class LogCapture
{
public:
    LogCapture()
        : mRecorder(std::make_shared<VXError::GenericRecorder>(
              [this](VXError::ELevel, const std::string& line)
              {
                  std::lock_guard<std::mutex> lock(mMutex);
                  mText += line;
                  mText += "\n";
              }))
    {
        VXError::addRecorder(mRecorder);
    }
    ~LogCapture() { VXError::removeRecorder(mRecorder); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    mutable std::mutex mMutex;
    std::string mText;
    VXError::RecorderPtr mRecorder;
};
} // namespace vxtest
