// Collects the log lines written while it lives, for tests of the value types' warnings.
#pragma once

#include "vxerrorcontrol.h"

#include <memory>
#include <mutex>
#include <string>

class ValueLogCapture
{
public:
    ValueLogCapture()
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
    ~ValueLogCapture() { VXError::removeRecorder(mRecorder); }
    ValueLogCapture(const ValueLogCapture&) = delete;
    ValueLogCapture& operator=(const ValueLogCapture&) = delete;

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
