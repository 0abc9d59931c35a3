// Sinks for lines of text: the line-buffer interface and the bounded buffer of the most recent lines.
#include "vxlinebuffer.h"

#include "vxtsan.h"

#include <boost/fiber/mutex.hpp>

#include <algorithm>

// The fiber mutex lives in an uninstrumented library, so the thread checker is told about its ordering.
VXFixedBuffer::LinesLock::LinesLock(const VXFixedBuffer& buffer) : mMutex(*buffer.mLinesMutex)
{
    mMutex.lock();
    VX_TSAN_ACQUIRE(&mMutex);
}

VXFixedBuffer::LinesLock::~LinesLock()
{
    VX_TSAN_RELEASE(&mMutex);
    mMutex.unlock();
}

VXFixedBuffer::VXFixedBuffer(uint32_t maxLines)
    : mMaxLines(static_cast<int32_t>(maxLines)), mLinesMutex(std::make_unique<boost::fibers::mutex>())
{
    mTimer.reset();
}

VXFixedBuffer::~VXFixedBuffer()
{
    // Not the virtual clear: a derived class is already gone here.
    LinesLock lock(*this);
    mLines.clear();
    mAddTimes.clear();
    mLineLengths.clear();
}

void VXFixedBuffer::clear()
{
    {
        LinesLock lock(*this);
        mLines.clear();
        mAddTimes.clear();
        mLineLengths.clear();
    }
    mTimer.reset();
}

void VXFixedBuffer::addLine(const std::string& utf8)
{
    addWLine(vx_utf8_to_wstring(utf8));
}

void VXFixedBuffer::addWLine(const VXCodepointString& line)
{
    if (line.empty())
    {
        return;
    }
    removeExtraLines();
    LinesLock lock(*this);
    mLines.push_back(line);
    mLineLengths.push_back(static_cast<int32_t>(line.size()));
    mAddTimes.push_back(mTimer.getElapsedSeconds());
}

void VXFixedBuffer::setMaxLines(int32_t maxLines)
{
    mMaxLines = maxLines;
    removeExtraLines();
}

void VXFixedBuffer::removeExtraLines()
{
    LinesLock lock(*this);
    const size_t keep = static_cast<size_t>(std::max(mMaxLines - 1, 0));
    while (mLines.size() > keep)
    {
        mLines.pop_front();
        mAddTimes.pop_front();
        mLineLengths.pop_front();
    }
}
