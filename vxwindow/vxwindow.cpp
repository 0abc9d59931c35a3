// Base-class logic of the window (busy cursor, minimum size, UTF-16 joining) and the window manager.
#include "vxwindow.h"

#include "vxerror.h"
#include "vxwindowcallbacks.h"
#include "vxwindowheadless.h"
#include "vxwindowsdl.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace
{
std::mutex& liveMutex()
{
    static std::mutex m;
    return m;
}

std::set<VXWindow*>& liveSet()
{
    static std::set<VXWindow*> s;
    return s;
}

// Used on the main thread only.
std::set<VXWindow*> sWindowList;
} // namespace

VXWindow::VXWindow(VXWindowCallbacks* callbacks, bool fullscreen, U32 flags)
    : mCallbacks(callbacks), mFullscreen(fullscreen), mFlags(flags)
{
    std::lock_guard<std::mutex> lock(liveMutex());
    liveSet().insert(this);
}

VXWindow::~VXWindow()
{
    std::lock_guard<std::mutex> lock(liveMutex());
    liveSet().erase(this);
}

std::vector<VXWindow*> VXWindow::liveWindows()
{
    std::lock_guard<std::mutex> lock(liveMutex());
    return {liveSet().begin(), liveSet().end()};
}

void VXWindow::incBusyCount()
{
    ++mBusyCount;
}

void VXWindow::decBusyCount()
{
    if (mBusyCount > 0)
    {
        --mBusyCount;
    }
}

void VXWindow::setMinSize(U32 min_width, U32 min_height, bool enforce_immediately)
{
    mMinWindowWidth = static_cast<S32>(std::min<U32>(min_width, 0x7FFFFFFF));
    mMinWindowHeight = static_cast<S32>(std::min<U32>(min_height, 0x7FFFFFFF));
    if (!enforce_immediately || getMaximized())
    {
        return;
    }
    VXCoordScreen cur;
    if (getSize(&cur) && (cur.mX < mMinWindowWidth || cur.mY < mMinWindowHeight))
    {
        setSizeImpl(VXCoordScreen(std::max(cur.mX, mMinWindowWidth), std::max(cur.mY, mMinWindowHeight)));
    }
}

bool VXWindow::setSize(VXCoordScreen size)
{
    if (!getMaximized())
    {
        size.mX = std::max(size.mX, mMinWindowWidth);
        size.mY = std::max(size.mY, mMinWindowHeight);
    }
    return setSizeImpl(size);
}

bool VXWindow::setSize(VXCoordWindow size)
{
    if (!getMaximized())
    {
        size.mX = std::max(size.mX, mMinWindowWidth);
        size.mY = std::max(size.mY, mMinWindowHeight);
    }
    return setSizeImpl(size);
}

void VXWindow::getWindowChrome(U32& width, U32& height)
{
    VXCoordScreen outer;
    VXCoordWindow inner;
    if (getSize(&outer) && getSize(&inner))
    {
        width = static_cast<U32>(std::max(0, outer.mX - inner.mX));
        height = static_cast<U32>(std::max(0, outer.mY - inner.mY));
        return;
    }
    width = height = 0;
}

void VXWindow::handleUnicodeUTF16(U16 utf16, MASK mask)
{
    auto raise = [this, mask](vxwchar c)
    {
        if (mCallbacks)
        {
            mCallbacks->handleUnicodeChar(c, mask);
        }
    };
    const bool is_high = utf16 >= 0xD800 && utf16 <= 0xDBFF;
    const bool is_low = utf16 >= 0xDC00 && utf16 <= 0xDFFF;
    if (mHighSurrogate)
    {
        const U16 pending = mHighSurrogate;
        if (is_low)
        {
            mHighSurrogate = 0;
            raise(static_cast<vxwchar>((pending - 0xD800) * 0x400 + (utf16 - 0xDC00) + 0x10000));
            return;
        }
        raise(pending);
        if (is_high)
        {
            mHighSurrogate = utf16;
            return;
        }
        mHighSurrogate = 0;
    }
    else if (is_high)
    {
        mHighSurrogate = utf16;
        return;
    }
    raise(utf16);
}

std::vector<std::string> VXWindow::getMonitorResolutionList()
{
    return VXWindowSDL::monitorResolutionList();
}

namespace
{
template <class From, class To> To convertThroughLiveWindow(const From& from)
{
    To to;
    for (VXWindow* window : VXWindow::liveWindows())
    {
        if (window->convertCoords(from, &to))
        {
            break;
        }
    }
    return to;
}
} // namespace

template <> VXCoordScreen VXCoordGL::convertToScreen() const
{
    return convertThroughLiveWindow<VXCoordGL, VXCoordScreen>(*this);
}

template <> VXCoordWindow VXCoordGL::convertToWindow() const
{
    return convertThroughLiveWindow<VXCoordGL, VXCoordWindow>(*this);
}

template <> VXCoordGL VXCoordWindow::convertToGL() const
{
    return convertThroughLiveWindow<VXCoordWindow, VXCoordGL>(*this);
}

VXWindow* VXWindowManager::createWindow(VXWindowCallbacks* callbacks, const VXWindowParams& params)
{
    std::unique_ptr<VXWindow> window;
    if (params.use_gl)
    {
        window = std::make_unique<VXWindowSDL>(callbacks, params);
    }
    else
    {
        window = std::make_unique<VXWindowHeadless>(callbacks, params);
    }
    if (!window->isValid())
    {
        VX_WARNS() << "VXWindowManager::create() : Error creating window." << VX_ENDL;
        return nullptr;
    }
    VXWindow* result = window.release();
    sWindowList.insert(result);
    return result;
}

bool VXWindowManager::destroyWindow(VXWindow* window)
{
    if (!sWindowList.count(window))
    {
        VX_ERRS() << "VXWindowManager::destroyWindow() : Window pointer not valid, this window doesn't exist!"
                  << VX_ENDL;
        return false;
    }
    window->close();
    sWindowList.erase(window);
    delete window;
    return true;
}

bool VXWindowManager::isWindowValid(VXWindow* window)
{
    return sWindowList.count(window) != 0;
}
