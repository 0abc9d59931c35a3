// Sinks for lines of text: the line-buffer interface and the bounded buffer of the most recent lines.
#pragma once

#include "vxtimer.h"
#include "vxunicode.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace boost::fibers
{
class mutex;
}

class VXLineBuffer
{
public:
    virtual ~VXLineBuffer() = default;
    virtual void clear() {}
    virtual void addLine(const std::string& /*utf8*/) {}
};

// Keeps the newest lines with the time each was added and its length in code points. Lines may come from
// any thread or coroutine; the three queues change only under mLinesMutex, which a derived console also
// holds (through LinesLock) while it reads them.
class VXFixedBuffer : public VXLineBuffer
{
public:
    explicit VXFixedBuffer(uint32_t maxLines = 20);
    ~VXFixedBuffer() override;
    VXFixedBuffer(const VXFixedBuffer&) = delete;
    VXFixedBuffer& operator=(const VXFixedBuffer&) = delete;

    // Holds mLinesMutex for a scope; a coroutine waiting for it is suspended, not its thread.
    class LinesLock
    {
    public:
        explicit LinesLock(const VXFixedBuffer& buffer);
        ~LinesLock();
        LinesLock(const LinesLock&) = delete;
        LinesLock& operator=(const LinesLock&) = delete;

    private:
        boost::fibers::mutex& mMutex;
    };

    void clear() override;
    void addLine(const std::string& utf8) override;
    // Empty lines are ignored.
    void addWLine(const VXCodepointString& line);
    // Stores the limit and trims at once, leaving room for the next line.
    void setMaxLines(int32_t maxLines);

    VXTimer mTimer;
    int32_t mMaxLines;
    std::deque<VXCodepointString> mLines;
    std::deque<float> mAddTimes;
    std::deque<int32_t> mLineLengths;
    // Fiber-aware: a waiting coroutine is suspended instead of blocking its thread.
    std::unique_ptr<boost::fibers::mutex> mLinesMutex;

protected:
    // Trims oldest first to max(mMaxLines - 1, 0) lines so that one more fits.
    virtual void removeExtraLines();
};
