// Collects the log lines written while it lives, for tests of the XML readers' warnings.
#pragma once

#include "vxerrorcontrol.h"

#include <memory>
#include <mutex>
#include <string>

class XmlLogCapture
{
public:
    XmlLogCapture()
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
    ~XmlLogCapture() { VXError::removeRecorder(mRecorder); }
    XmlLogCapture(const XmlLogCapture&) = delete;
    XmlLogCapture& operator=(const XmlLogCapture&) = delete;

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
