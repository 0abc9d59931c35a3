// SDL2 window over X11: the window thread owns the window and pumps its events; everything it learns is
// posted to the main thread and run there by gatherInput. The GL context is current on the main thread.
#include "vxwindowsdl.h"

#include "vxbrowserlaunch.h"
#include "vxerror.h"
#include "vxgl.h"
#include "vxkeyboardsdl.h"
#include "vxwindowcallbacks.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// The main-thread queue is bounded; a full queue makes the window thread wait instead of dropping input.
constexpr size_t kMainQueueCapacity = 4096;
// Text from outside (clipboard, titles) is cut to these many code points before widgets see it.
constexpr size_t kMaxClipboardChars = 1u << 20;
constexpr size_t kMaxTitleBytes = 255;

Uint32 wakeEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

int onXError(Display*, XErrorEvent* error)
{
    // Xlib's default handler ends the process; an error about one request (a window already gone, a property
    // refused) is the server's answer to that request and the program goes on.
    VX_WARNS("Window") << "X error " << static_cast<int>(error->error_code) << " on request "
                       << static_cast<int>(error->request_code) << "." << static_cast<int>(error->minor_code)
                       << " for resource 0x" << std::hex << error->resourceid << std::dec << VX_ENDL;
    return 0;
}

void initXThreadsOnce()
{
    // Xlib must know before its first call that the window thread and the main thread (GL, swaps) share it.
    static std::once_flag once;
    std::call_once(once, []
    {
        XInitThreads();
        XSetErrorHandler(onXError);
    });
}

// Cuts UTF-8 text to at most max_bytes without splitting a character, after making it valid.
std::string validUtf8Bounded(const std::string& text, size_t max_bytes)
{
    std::string valid = vx_wstring_to_utf8(vx_utf8_to_wstring(text));
    if (valid.size() <= max_bytes)
    {
        return valid;
    }
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(valid[cut]) & 0xC0) == 0x80)
    {
        --cut;
    }
    return valid.substr(0, cut);
}

VXWString clipboardToWString(const char* utf8)
{
    if (!utf8)
    {
        return {};
    }
    VXWString text = vx_utf8_to_wstring(utf8, std::strlen(utf8));
    if (text.size() > kMaxClipboardChars)
    {
        VX_WARNS("Window") << "Clipboard text of " << text.size() << " characters cut to " << kMaxClipboardChars
                           << VX_ENDL;
        text.resize(kMaxClipboardChars);
    }
    // Only a carriage return directly before a line feed goes; a lone one is the user's.
    VXWString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
        {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

SDL_SystemCursor systemCursorFor(ECursorType type)
{
    switch (type)
    {
    case UI_CURSOR_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case UI_CURSOR_WORKING: return SDL_SYSTEM_CURSOR_WAITARROW;
    case UI_CURSOR_HAND: return SDL_SYSTEM_CURSOR_HAND;
    case UI_CURSOR_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case UI_CURSOR_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case UI_CURSOR_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case UI_CURSOR_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case UI_CURSOR_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case UI_CURSOR_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case UI_CURSOR_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case UI_CURSOR_NO:
    case UI_CURSOR_NOLOCKED:
    case UI_CURSOR_TOOLNO: return SDL_SYSTEM_CURSOR_NO;
    case UI_CURSOR_TOOLGRAB:
    case UI_CURSOR_GRABLOCKED:
    case UI_CURSOR_TOOLPAN:
    case UI_CURSOR_TOOLPLAY:
    case UI_CURSOR_TOOLPAUSE:
    case UI_CURSOR_TOOLMEDIAOPEN:
    case UI_CURSOR_TOOLOPEN:
    case UI_CURSOR_TOOLBUY:
    case UI_CURSOR_TOOLSIT: return SDL_SYSTEM_CURSOR_HAND;
    case UI_CURSOR_TOOLTRANSLATE: return SDL_SYSTEM_CURSOR_SIZEALL;
    case UI_CURSOR_TOOLCREATE:
    case UI_CURSOR_TOOLFOCUS:
    case UI_CURSOR_TOOLPICKOBJECT3:
    case UI_CURSOR_PIPETTE: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

struct ContextVersion
{
    int major;
    int minor;
};
constexpr ContextVersion kContextVersions[] = {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1},
                                               {4, 0}, {3, 3}, {3, 2}, {3, 1}, {3, 0}};

Display* sHookDisplay = nullptr;

std::string glxExtensions()
{
    using QueryFn = const char* (*)(Display*, int);
    auto query = reinterpret_cast<QueryFn>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!query || !sHookDisplay)
    {
        return {};
    }
    const char* s = query(sHookDisplay, DefaultScreen(sHookDisplay));
    return s ? std::string(s) : std::string();
}

int glxVideoMemoryMB()
{
    // GLX_RENDERER_VIDEO_MEMORY_MESA
    constexpr int kVideoMemory = 0x8187;
    using QueryFn = int (*)(int, unsigned int*);
    auto query = reinterpret_cast<QueryFn>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned int value = 0;
    if (query && query(kVideoMemory, &value))
    {
        return static_cast<int>(std::min<unsigned int>(value, 1u << 30));
    }
    return 0;
}

SDL_Window* sHookWindow = nullptr;

// SIGTERM and SIGHUP stand for the end of the user's session. The handler only writes the signal number to
// a pipe; the window's signal watcher does the rest outside signal context.
int sSignalPipe[2] = {-1, -1};

void onEndSignal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    if (sSignalPipe[1] >= 0)
    {
        [[maybe_unused]] const ssize_t n = write(sSignalPipe[1], &byte, 1);
    }
    errno = saved;
}

void* hookCreateShared()
{
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(window ? window : sHookWindow);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating makes the new context current; the caller's stays current until the worker takes the new one.
    SDL_GL_MakeCurrent(window ? window : sHookWindow, current);
    return shared;
}

void hookMakeCurrent(void* context)
{
    SDL_GL_MakeCurrent(sHookWindow, static_cast<SDL_GLContext>(context));
}

void hookDestroyShared(void* context)
{
    if (context)
    {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    }
}
// One request to the owner only: asking whether text exists first would be a second conversion, and an owner
// that serves a single request would then hand over nothing. Runs on the window thread.
bool readSelectionText(char* (*get)(), VXWString& dst)
{
    char* text = get();
    if (!text)
    {
        return false;
    }
    const bool ok = *text != '\0';
    if (ok)
    {
        dst = clipboardToWString(text);
    }
    SDL_free(text);
    return ok;
}
} // namespace

struct VXWindowSDL::Impl
{
    VXWindowSDL* mOwner = nullptr;
    VXWindowParams mParams;
    std::thread mThread;
    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    Uint32 mWindowID = 0;
    unsigned long mXWindow = 0;
    Display* mDisplay = nullptr;
    bool mQuit = false; // window thread only

    // Work for the window thread.
    std::mutex mWindowQueueMutex;
    std::deque<std::function<void()>> mWindowQueue;

    // Work for the main thread, and the state the window thread keeps for it.
    std::mutex mMainMutex;
    std::condition_variable mMainNotEmpty;
    std::condition_variable mMainNotFull;
    std::deque<std::function<void()>> mMainQueue;
    bool mWarnedFull = false;
    VXCoordWindow mCursorPos;
    bool mCursorMoved = false;
    S32 mRawDeltaX = 0;
    S32 mRawDeltaY = 0;
    S32 mClientWidth = 0;
    S32 mClientHeight = 0;
    S32 mWindowX = 0;
    S32 mWindowY = 0;
    S32 mClientX = 0;
    S32 mClientY = 0;
    S32 mOuterWidth = 0;
    S32 mOuterHeight = 0;
    Uint32 mFlags = 0;

    // The last key event, captured on the window thread when it arrives.
    S32 mLastScanCode = 0;
    S32 mLastKeycode = 0;
    U32 mLastKeyMsg = 0;
    U32 mLastKeyMod = 0;

    // Main-thread copies.
    VXCoordWindow mLastReportedPos{-1, -1};
    VXCoordWindow mCursorDelta;
    SDL_Cursor* mCursors[UI_CURSOR_COUNT] = {};
    Uint16 mGammaRamp[3][256] = {};
    bool mGammaSaved = false;
    F32 mCurrentGamma = 1.f;

    void postToMain(std::function<void()> fn)
    {
        std::unique_lock<std::mutex> lock(mMainMutex);
        if (mMainQueue.size() >= kMainQueueCapacity)
        {
            if (!mWarnedFull)
            {
                VX_WARNS("Window") << "Main-thread queue full; the window thread waits for the frame" << VX_ENDL;
                mWarnedFull = true;
            }
            mMainNotFull.wait(lock, [this] { return mMainQueue.size() < kMainQueueCapacity || mQuit; });
        }
        mMainQueue.push_back(std::move(fn));
        mMainNotEmpty.notify_all();
    }

    void wakeWindowThread()
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = wakeEventType();
        SDL_PushEvent(&e);
    }

    void refreshGeometry()
    {
        int w = 0;
        int h = 0;
        int x = 0;
        int y = 0;
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        SDL_GetWindowSize(mWindow, &w, &h);
        SDL_GetWindowPosition(mWindow, &x, &y);
        if (SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0)
        {
            top = left = bottom = right = 0;
        }
        std::lock_guard<std::mutex> lock(mMainMutex);
        mClientWidth = w;
        mClientHeight = h;
        mClientX = x;
        mClientY = y;
        mWindowX = x - left;
        mWindowY = y - top;
        mOuterWidth = w + left + right;
        mOuterHeight = h + top + bottom;
        mFlags = SDL_GetWindowFlags(mWindow);
    }

    VXCoordGL toGL(S32 x, S32 y)
    {
        std::lock_guard<std::mutex> lock(mMainMutex);
        return VXCoordGL(x, mClientHeight - y - 1);
    }

    std::thread mSignalThread;
    struct sigaction mOldTerm = {};
    struct sigaction mOldHup = {};

    void startSignalWatch();
    void stopSignalWatch();
    void translate(const SDL_Event& e);
    void threadMain(std::promise<bool>& created);
};

void VXWindowSDL::Impl::translate(const SDL_Event& e)
{
    VXWindowSDL* window = mOwner;
    VXWindowCallbacks* cb = window->mCallbacks;
    switch (e.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const U16 os_key = VXKeyboardSDL::osKeyFromKeycode(e.key.keysym.sym);
        const MASK mask = VXKeyboardSDL::maskFromSDL(e.key.keysym.mod);
        const bool down = e.type == SDL_KEYDOWN;
        {
            std::lock_guard<std::mutex> lock(mMainMutex);
            mLastScanCode = e.key.keysym.scancode;
            mLastKeycode = e.key.keysym.sym;
            mLastKeyMsg = e.type;
            mLastKeyMod = e.key.keysym.mod;
        }
        postToMain([os_key, mask, down]
        {
            if (gKeyboard)
            {
                down ? gKeyboard->handleKeyDown(os_key, mask) : gKeyboard->handleKeyUp(os_key, mask);
            }
        });
        break;
    }
    case SDL_TEXTINPUT:
    {
        // SDL hands typed text over as UTF-8; it goes through the UTF-16 joiner so every input road is one.
        const std::string text = validUtf8Bounded(std::string(e.text.text, strnlen(e.text.text, sizeof(e.text.text))),
                                                  sizeof(e.text.text));
        const MASK mask = VXKeyboardSDL::maskFromSDL(SDL_GetModState());
        const vxutf16string units = vx_wstring_to_utf16(vx_utf8_to_wstring(text));
        postToMain([window, units, mask]
        {
            for (char16_t unit : units)
            {
                window->handleUnicodeUTF16(static_cast<U16>(unit), mask);
            }
        });
        break;
    }
    case SDL_MOUSEMOTION:
    {
        std::lock_guard<std::mutex> lock(mMainMutex);
        mCursorPos = VXCoordWindow(e.motion.x, e.motion.y);
        mCursorMoved = true;
        mRawDeltaX += e.motion.xrel;
        mRawDeltaY -= e.motion.yrel;
        mMainNotEmpty.notify_all();
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const VXCoordWindow wpos(e.button.x, e.button.y);
        const VXCoordGL pos = toGL(e.button.x, e.button.y);
        const Uint8 button = e.button.button;
        const bool dbl = down && e.button.clicks >= 2;
        {
            std::lock_guard<std::mutex> lock(mMainMutex);
            mCursorPos = wpos;
        }
        postToMain([this, window, cb, pos, wpos, button, down, dbl]
        {
            if (!cb)
            {
                return;
            }
            const MASK mask = gKeyboard ? gKeyboard->currentMask(true) : MASK_NONE;
            if (down)
            {
                // The application sees the pointer arrive where the press happened before the press itself.
                mLastReportedPos = wpos;
                cb->handleMouseMove(window, pos, mask);
            }
            switch (button)
            {
            case SDL_BUTTON_LEFT:
                if (dbl)
                {
                    cb->handleDoubleClick(window, pos, mask);
                }
                else
                {
                    down ? cb->handleMouseDown(window, pos, mask) : cb->handleMouseUp(window, pos, mask);
                }
                break;
            case SDL_BUTTON_RIGHT:
                down ? cb->handleRightMouseDown(window, pos, mask) : cb->handleRightMouseUp(window, pos, mask);
                break;
            case SDL_BUTTON_MIDDLE:
                down ? cb->handleMiddleMouseDown(window, pos, mask) : cb->handleMiddleMouseUp(window, pos, mask);
                break;
            case SDL_BUTTON_X1:
            case SDL_BUTTON_X2:
            {
                const S32 n = button == SDL_BUTTON_X1 ? 4 : 5;
                down ? cb->handleOtherMouseDown(window, pos, mask, n) : cb->handleOtherMouseUp(window, pos, mask, n);
                break;
            }
            default: break;
            }
        });
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        const S32 dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        const S32 dx = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.x : e.wheel.x;
        postToMain([window, cb, dx, dy]
        {
            if (!cb)
            {
                return;
            }
            // Positive clicks scroll towards the user, as a wheel turned towards the user does.
            if (dy)
            {
                cb->handleScrollWheel(window, -dy);
            }
            if (dx)
            {
                cb->handleScrollHWheel(window, dx);
            }
        });
        break;
    }
    case SDL_WINDOWEVENT:
    {
        if (e.window.windowID != mWindowID)
        {
            break;
        }
        refreshGeometry();
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        {
            const S32 w = e.window.data1;
            const S32 h = e.window.data2;
            postToMain([window, cb, w, h]
            {
                if (cb)
                {
                    cb->handleResize(window, w, h);
                }
            });
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            postToMain([window, cb]
            {
                if (cb)
                {
                    cb->handleFocus(window);
                }
            });
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            postToMain([window, cb]
            {
                // Keys released while another window had focus never reach us: let go of them all.
                if (gKeyboard)
                {
                    gKeyboard->resetKeys();
                    gKeyboard->resetMaskKeys();
                }
                if (cb)
                {
                    cb->handleFocusLost(window);
                }
            });
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        {
            const bool active = e.window.event != SDL_WINDOWEVENT_MINIMIZED;
            postToMain([window, cb, active]
            {
                if (cb)
                {
                    cb->handleActivate(window, active);
                }
            });
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            // The process may end before the main thread runs again: let the application mark that first.
            if (cb)
            {
                cb->handleSessionInterrupt();
            }
            postToMain([window, cb]
            {
                if (cb && cb->handleCloseRequest(window, true))
                {
                    cb->handleQuit(window);
                }
            });
            break;
        default: break;
        }
        break;
    }
    case SDL_CLIPBOARDUPDATE:
        // Not input, but a loop waiting for the clipboard to change must wake.
        postToMain([] {});
        break;
    default:
        if (e.type == wakeEventType())
        {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard<std::mutex> lock(mWindowQueueMutex);
                work.swap(mWindowQueue);
            }
            for (auto& fn : work)
            {
                fn();
            }
        }
        break;
    }
}

void VXWindowSDL::Impl::startSignalWatch()
{
    if (sSignalPipe[0] >= 0 || pipe2(sSignalPipe, O_CLOEXEC) != 0)
    {
        return;
    }
    struct sigaction sa = {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &mOldTerm);
    sigaction(SIGHUP, &sa, &mOldHup);
    const int fd = sSignalPipe[0];
    mSignalThread = std::thread([this, fd]
    {
        unsigned char sig = 0;
        for (;;)
        {
            const ssize_t n = read(fd, &sig, 1);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            if (n <= 0 || sig == 0)
            {
                return;
            }
            VX_INFOS("Window") << "Signal " << static_cast<int>(sig) << ": ending the session" << VX_ENDL;
            VXWindowSDL* window = mOwner;
            VXWindowCallbacks* cb = window->mCallbacks;
            // The desktop's display mode and gamma come back before anything that may not finish.
            window->postToWindowThread([this]
            {
                if (mGammaSaved)
                {
                    SDL_SetWindowGammaRamp(mWindow, mGammaRamp[0], mGammaRamp[1], mGammaRamp[2]);
                }
                SDL_SetWindowFullscreen(mWindow, 0);
                if (mOwner->mCallbacks)
                {
                    mOwner->mCallbacks->handleSessionInterrupt();
                }
            });
            postToMain([window, cb]
            {
                if (cb && cb->handleSessionExit(window))
                {
                    cb->handleQuit(window);
                }
            });
        }
    });
}

void VXWindowSDL::Impl::stopSignalWatch()
{
    if (!mSignalThread.joinable())
    {
        return;
    }
    sigaction(SIGTERM, &mOldTerm, nullptr);
    sigaction(SIGHUP, &mOldHup, nullptr);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t n = write(sSignalPipe[1], &stop, 1);
    mSignalThread.join();
    ::close(sSignalPipe[0]);
    ::close(sSignalPipe[1]);
    sSignalPipe[0] = sSignalPipe[1] = -1;
}

void VXWindowSDL::Impl::threadMain(std::promise<bool>& created)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A double click must stay a click followed by a double click, never a second plain press.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        VX_WARNS("Window") << "Video start-up failed: " << SDL_GetError() << VX_ENDL;
        created.set_value(false);
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (mParams.antialiasing_samples > 0)
    {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, static_cast<int>(mParams.antialiasing_samples));
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (mParams.fullscreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    const std::string title = validUtf8Bounded(mParams.title.empty() ? "OpenGL Window" : mParams.title,
                                               kMaxTitleBytes);
    mWindow = SDL_CreateWindow(title.c_str(), mParams.x, mParams.y, std::max(1, mParams.width),
                               std::max(1, mParams.height), flags);
    // Samples the visual cannot give are halved until one is accepted.
    U32 samples = mParams.antialiasing_samples;
    while (!mWindow && samples > 0)
    {
        samples /= 2;
        VX_WARNS("Window") << "Window refused; trying " << samples << " anti-aliasing samples" << VX_ENDL;
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, static_cast<int>(samples));
        mWindow = SDL_CreateWindow(title.c_str(), mParams.x, mParams.y, std::max(1, mParams.width),
                                   std::max(1, mParams.height), flags);
    }
    if (!mWindow)
    {
        VX_WARNS("Window") << "Window creation failed: " << SDL_GetError() << VX_ENDL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        created.set_value(false);
        return;
    }
    mOwner->mFSAASamples = samples;
    mWindowID = SDL_GetWindowID(mWindow);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(mWindow, &info) && info.subsystem == SDL_SYSWM_X11)
    {
        mXWindow = info.info.x11.window;
        mDisplay = info.info.x11.display;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    {
        mOwner->mRefreshRate = mode.refresh_rate;
    }
    else
    {
        mOwner->mRefreshRate = 60;
    }
    SDL_StartTextInput();
    refreshGeometry();
    created.set_value(true);

    SDL_Event e;
    while (!mQuit)
    {
        if (SDL_WaitEvent(&e))
        {
            translate(e);
        }
    }

    for (SDL_Cursor*& c : mCursors)
    {
        if (c)
        {
            SDL_FreeCursor(c);
            c = nullptr;
        }
    }
    SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

VXWindowSDL::VXWindowSDL(VXWindowCallbacks* callbacks, const VXWindowParams& params)
    : VXWindow(callbacks, params.fullscreen, params.flags), d(std::make_unique<Impl>())
{
    d->mOwner = this;
    d->mParams = params;
    mFSAASamples = params.antialiasing_samples;
    initXThreadsOnce();
    delete gKeyboard;
    gKeyboard = new VXKeyboardSDL();
    gKeyboard->setCallbacks(callbacks);

    std::promise<bool> created;
    std::future<bool> done = created.get_future();
    d->mThread = std::thread([this, &created] { d->threadMain(created); });
    if (!done.get())
    {
        d->mThread.join();
        return;
    }
    if (!switchContext(params.fullscreen, VXCoordScreen(params.width, params.height), params.enable_vsync))
    {
        close();
        return;
    }
    d->startSignalWatch();
}

VXWindowSDL::~VXWindowSDL()
{
    close();
    delete gKeyboard;
    gKeyboard = nullptr;
}

bool VXWindowSDL::isValid()
{
    return d->mWindow != nullptr && d->mContext != nullptr;
}

void VXWindowSDL::postToWindowThread(std::function<void()> fn)
{
    if (!d->mWindow)
    {
        return;
    }
    // The wake-up is sent under the lock: otherwise the window thread could drain a quit request through an
    // earlier wake-up and destroy the window while this wake-up is still on its way to it.
    std::lock_guard<std::mutex> lock(d->mWindowQueueMutex);
    d->mWindowQueue.push_back(std::move(fn));
    d->wakeWindowThread();
}

void VXWindowSDL::postToMainThread(std::function<void()> fn)
{
    d->postToMain(std::move(fn));
}

void VXWindowSDL::runOnWindowThread(const std::function<void()>& fn)
{
    if (!d->mWindow)
    {
        return;
    }
    if (std::this_thread::get_id() == d->mThread.get_id())
    {
        fn();
        return;
    }
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    postToWindowThread([&fn, &finished]
    {
        fn();
        finished.set_value();
    });
    done.wait();
}

void* VXWindowSDL::getGLContext() const
{
    return d->mContext;
}

bool VXWindowSDL::switchContext(bool fullscreen, const VXCoordScreen& size, bool enable_vsync,
                                const VXCoordScreen* position)
{
    if (!d->mWindow)
    {
        return false;
    }
    mFullscreen = fullscreen;
    if (d->mContext)
    {
        gGLManager.shutdownGL();
        SDL_GL_DeleteContext(d->mContext);
        d->mContext = nullptr;
    }
    SDL_Window* window = d->mWindow;
    const Uint32 fs = fullscreen ? SDL_WINDOW_FULLSCREEN : 0;
    const VXCoordScreen want = size;
    const bool has_pos = position != nullptr;
    const VXCoordScreen pos = position ? *position : VXCoordScreen();
    runOnWindowThread([window, fs, want, has_pos, pos, this]
    {
        SDL_SetWindowFullscreen(window, fs);
        if (!fs && want.mX > 0 && want.mY > 0)
        {
            SDL_SetWindowSize(window, want.mX, want.mY);
        }
        if (has_pos)
        {
            SDL_SetWindowPosition(window, pos.mX, pos.mY);
        }
        d->refreshGeometry();
    });

    // The highest version allowed that the driver gives, core profile from 3.2 on.
    const F32 max_version = d->mParams.max_gl_version > 0.f ? d->mParams.max_gl_version : 4.6f;
    for (const ContextVersion& v : kContextVersions)
    {
        if (static_cast<F32>(v.major) + static_cast<F32>(v.minor) * 0.1f > max_version + 0.001f)
        {
            continue;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            (v.major > 3 || (v.major == 3 && v.minor >= 2)) ? SDL_GL_CONTEXT_PROFILE_CORE
                                                                           : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, gDebugGL ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
        d->mContext = SDL_GL_CreateContext(window);
        if (d->mContext)
        {
            VX_INFOS("Window") << "Created GL " << v.major << "." << v.minor << " context" << VX_ENDL;
            break;
        }
    }
    if (!d->mContext)
    {
        VX_WARNS("Window") << "No GL context: " << SDL_GetError() << VX_ENDL;
        return false;
    }
    SDL_GL_MakeCurrent(window, d->mContext);
    sHookWindow = window;
    sHookDisplay = d->mDisplay;
    VXGLPlatformHooks hooks;
    hooks.getProcAddress = [](const char* name) { return SDL_GL_GetProcAddress(name); };
    hooks.getPlatformExtensions = glxExtensions;
    hooks.queryVideoMemoryMB = glxVideoMemoryMB;
    hooks.createSharedContext = hookCreateShared;
    hooks.makeContextCurrent = hookMakeCurrent;
    hooks.destroySharedContext = hookDestroyShared;
    vx_gl_set_platform_hooks(hooks);
    gGLManager.initWGL();
    gGLManager.initGL();
    toggleVSync(enable_vsync);
    mSwapMethod = SWAP_METHOD_EXCHANGE;
    return true;
}

void VXWindowSDL::close()
{
    if (!d->mThread.joinable())
    {
        return;
    }
    d->stopSignalWatch();
    if (gKeyboard)
    {
        gKeyboard->resetKeys();
    }
    if (d->mContext)
    {
        gGLManager.shutdownGL();
        SDL_GL_MakeCurrent(d->mWindow, nullptr);
        SDL_GL_DeleteContext(d->mContext);
        d->mContext = nullptr;
    }
    restoreGamma();
    if (d->mWindow)
    {
        postToWindowThread([this]
        {
            d->mQuit = true;
            std::lock_guard<std::mutex> lock(d->mMainMutex);
            d->mMainNotFull.notify_all();
        });
        {
            // A window thread waiting for room in the main queue must see the quit.
            std::lock_guard<std::mutex> lock(d->mMainMutex);
            d->mMainQueue.clear();
            d->mMainNotFull.notify_all();
        }
    }
    d->mThread.join();
    sHookWindow = nullptr;
    sHookDisplay = nullptr;
    vx_gl_set_platform_hooks(VXGLPlatformHooks());
}

void VXWindowSDL::gatherInput()
{
    std::deque<std::function<void()>> work;
    VXCoordWindow pos;
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(d->mMainMutex);
        work.swap(d->mMainQueue);
        d->mMainNotFull.notify_all();
        pos = d->mCursorPos;
        moved = d->mCursorMoved;
        d->mCursorMoved = false;
        d->mCursorDelta = VXCoordWindow(d->mRawDeltaX, d->mRawDeltaY);
        d->mRawDeltaX = d->mRawDeltaY = 0;
    }
    for (auto& fn : work)
    {
        fn();
    }
    if (moved && pos != d->mLastReportedPos)
    {
        d->mLastReportedPos = pos;
        VXCoordGL gl;
        convertCoords(pos, &gl);
        if (mCallbacks)
        {
            mCallbacks->handleMouseMove(this, gl, gKeyboard ? gKeyboard->currentMask(true) : MASK_NONE);
        }
        showCursorFromMouseMove();
    }
    mInputProcessingPaused = false;
    updateCursor();
}

bool VXWindowSDL::waitForInput(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(d->mMainMutex);
    return d->mMainNotEmpty.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                     [this] { return !d->mMainQueue.empty() || d->mCursorMoved; });
}

void VXWindowSDL::show()
{
    VX_DEBUGS("Window") << "Setting window to show" << VX_ENDL;
    postToWindowThread([this]
    {
        SDL_ShowWindow(d->mWindow);
        SDL_RaiseWindow(d->mWindow);
        d->refreshGeometry();
    });
}

void VXWindowSDL::hide()
{
    setMouseClipping(false);
    postToWindowThread([this] { SDL_HideWindow(d->mWindow); });
}

bool VXWindowSDL::getVisible()
{
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    return d->mWindow && (d->mFlags & SDL_WINDOW_SHOWN) && !(d->mFlags & SDL_WINDOW_HIDDEN);
}

bool VXWindowSDL::getMinimized()
{
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    return d->mWindow && (d->mFlags & SDL_WINDOW_MINIMIZED);
}

bool VXWindowSDL::getMaximized()
{
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    return d->mWindow && (d->mFlags & SDL_WINDOW_MAXIMIZED);
}

bool VXWindowSDL::maximize()
{
    if (!d->mWindow)
    {
        return false;
    }
    postToWindowThread([this] { SDL_MaximizeWindow(d->mWindow); });
    return true;
}

void VXWindowSDL::minimize()
{
    setMouseClipping(false);
    showCursor();
    postToWindowThread([this] { SDL_MinimizeWindow(d->mWindow); });
}

void VXWindowSDL::restore()
{
    postToWindowThread([this]
    {
        SDL_RestoreWindow(d->mWindow);
        SDL_RaiseWindow(d->mWindow);
    });
}

bool VXWindowSDL::getPosition(VXCoordScreen* position)
{
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *position = VXCoordScreen(d->mWindowX, d->mWindowY);
    return true;
}

bool VXWindowSDL::getSize(VXCoordWindow* size)
{
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *size = VXCoordWindow(d->mClientWidth, d->mClientHeight);
    return true;
}

bool VXWindowSDL::getSize(VXCoordScreen* size)
{
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *size = VXCoordScreen(d->mOuterWidth, d->mOuterHeight);
    return true;
}

bool VXWindowSDL::setPosition(VXCoordScreen position)
{
    if (!d->mWindow)
    {
        return false;
    }
    postToWindowThread([this, position]
    {
        SDL_SetWindowPosition(d->mWindow, position.mX, position.mY);
        d->refreshGeometry();
    });
    return true;
}

bool VXWindowSDL::setSizeImpl(VXCoordWindow size)
{
    U32 chrome_w = 0;
    U32 chrome_h = 0;
    getWindowChrome(chrome_w, chrome_h);
    return setSizeImpl(VXCoordScreen(size.mX + static_cast<S32>(chrome_w), size.mY + static_cast<S32>(chrome_h)));
}

bool VXWindowSDL::setSizeImpl(VXCoordScreen size)
{
    if (!d->mWindow)
    {
        return false;
    }
    U32 chrome_w = 0;
    U32 chrome_h = 0;
    getWindowChrome(chrome_w, chrome_h);
    const S32 w = std::max(1, size.mX - static_cast<S32>(chrome_w));
    const S32 h = std::max(1, size.mY - static_cast<S32>(chrome_h));
    postToWindowThread([this, w, h]
    {
        SDL_RestoreWindow(d->mWindow);
        SDL_SetWindowSize(d->mWindow, w, h);
        d->refreshGeometry();
    });
    return true;
}

void* VXWindowSDL::createSharedContext()
{
    return d->mContext ? hookCreateShared() : nullptr;
}

void VXWindowSDL::makeContextCurrent(void* context)
{
    SDL_GL_MakeCurrent(d->mWindow, static_cast<SDL_GLContext>(context));
}

void VXWindowSDL::destroySharedContext(void* context)
{
    hookDestroyShared(context);
}

void VXWindowSDL::toggleVSync(bool enable_vsync)
{
    if (SDL_GL_SetSwapInterval(enable_vsync ? 1 : 0) != 0)
    {
        VX_INFOS("Window") << "Swap interval not changed: " << SDL_GetError() << VX_ENDL;
    }
}

bool VXWindowSDL::setCursorPosition(VXCoordWindow position)
{
    if (!d->mWindow)
    {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(d->mMainMutex);
        d->mCursorPos = position;
    }
    d->mLastReportedPos = position;
    VXCoordGL gl;
    convertCoords(position, &gl);
    if (mCallbacks)
    {
        mCallbacks->handleMouseMove(this, gl, MASK_NONE);
    }
    postToWindowThread([this, position] { SDL_WarpMouseInWindow(d->mWindow, position.mX, position.mY); });
    return true;
}

bool VXWindowSDL::getCursorPosition(VXCoordWindow* position)
{
    if (!position)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *position = d->mCursorPos;
    return true;
}

bool VXWindowSDL::getCursorDelta(VXCoordWindow* delta)
{
    if (!delta)
    {
        return false;
    }
    *delta = d->mCursorDelta;
    return true;
}

void VXWindowSDL::showCursor()
{
    postToWindowThread([] { SDL_ShowCursor(SDL_ENABLE); });
    mHideCursorPermanent = false;
    mCursorHidden = false;
}

void VXWindowSDL::hideCursor()
{
    postToWindowThread([] { SDL_ShowCursor(SDL_DISABLE); });
    mHideCursorPermanent = true;
    mCursorHidden = true;
}

void VXWindowSDL::showCursorFromMouseMove()
{
    if (!mHideCursorPermanent && mCursorHidden)
    {
        showCursor();
    }
}

void VXWindowSDL::hideCursorUntilMouseMove()
{
    if (!mHideCursorPermanent)
    {
        hideCursor();
        mHideCursorPermanent = false;
    }
}

void VXWindowSDL::setTitle(const std::string& title)
{
    const std::string text = validUtf8Bounded(title.empty() ? std::string("OpenGL Window") : title, kMaxTitleBytes);
    postToWindowThread([this, text] { SDL_SetWindowTitle(d->mWindow, text.c_str()); });
}

void VXWindowSDL::updateCursor()
{
    if (mNextCursor == UI_CURSOR_ARROW && mBusyCount > 0)
    {
        mNextCursor = UI_CURSOR_WORKING;
    }
    if (mNextCursor == mCurrentCursor)
    {
        return;
    }
    mCurrentCursor = mNextCursor;
    const ECursorType shape = mCurrentCursor;
    postToWindowThread([this, shape]
    {
        if (shape < 0 || shape >= UI_CURSOR_COUNT)
        {
            return;
        }
        SDL_Cursor*& cursor = d->mCursors[shape];
        if (!cursor)
        {
            cursor = SDL_CreateSystemCursor(systemCursorFor(shape));
        }
        if (cursor)
        {
            SDL_SetCursor(cursor);
        }
    });
}

void VXWindowSDL::captureMouse()
{
    postToWindowThread([] { SDL_CaptureMouse(SDL_TRUE); });
}

void VXWindowSDL::releaseMouse()
{
    postToWindowThread([] { SDL_CaptureMouse(SDL_FALSE); });
}

void VXWindowSDL::setMouseClipping(bool b)
{
    if (b == mIsMouseClipping || !d->mWindow)
    {
        return;
    }
    bool ok = false;
    runOnWindowThread([this, b, &ok]
    {
        SDL_SetWindowMouseGrab(d->mWindow, b ? SDL_TRUE : SDL_FALSE);
        ok = (SDL_GetWindowMouseGrab(d->mWindow) == SDL_TRUE) == b;
    });
    if (ok)
    {
        mIsMouseClipping = b;
    }
}

bool VXWindowSDL::isClipboardTextAvailable()
{
    bool available = false;
    runOnWindowThread([&available] { available = SDL_HasClipboardText() == SDL_TRUE; });
    return available;
}

bool VXWindowSDL::pasteTextFromClipboard(VXWString& dst)
{
    bool ok = false;
    runOnWindowThread([&dst, &ok] { ok = readSelectionText(&SDL_GetClipboardText, dst); });
    return ok;
}

bool VXWindowSDL::copyTextToClipboard(const VXWString& src)
{
    // X11 programs expect line feeds alone; no carriage returns are added here.
    const std::string utf8 = vx_wstring_to_utf8(src);
    bool ok = false;
    runOnWindowThread([&utf8, &ok] { ok = SDL_SetClipboardText(utf8.c_str()) == 0; });
    return ok;
}

bool VXWindowSDL::isPrimaryTextAvailable()
{
    bool available = false;
    runOnWindowThread([&available] { available = SDL_HasPrimarySelectionText() == SDL_TRUE; });
    return available;
}

bool VXWindowSDL::pasteTextFromPrimary(VXWString& dst)
{
    bool ok = false;
    runOnWindowThread([&dst, &ok] { ok = readSelectionText(&SDL_GetPrimarySelectionText, dst); });
    return ok;
}

bool VXWindowSDL::copyTextToPrimary(const VXWString& src)
{
    const std::string utf8 = vx_wstring_to_utf8(src);
    bool ok = false;
    runOnWindowThread([&utf8, &ok] { ok = SDL_SetPrimarySelectionText(utf8.c_str()) == 0; });
    return ok;
}

void VXWindowSDL::flashIcon(F32 seconds)
{
    postToWindowThread([this, seconds]
    {
        if (SDL_GetWindowFlags(d->mWindow) & SDL_WINDOW_INPUT_FOCUS)
        {
            return;
        }
        SDL_FlashWindow(d->mWindow, seconds > 0.f ? SDL_FLASH_UNTIL_FOCUSED : SDL_FLASH_BRIEFLY);
    });
}

F32 VXWindowSDL::getGamma()
{
    return d->mCurrentGamma;
}

bool VXWindowSDL::setGamma(F32 gamma)
{
    if (!d->mWindow || !(gamma > 0.f) || gamma > 10.f)
    {
        return false;
    }
    bool ok = false;
    runOnWindowThread([this, gamma, &ok]
    {
        if (!d->mGammaSaved)
        {
            d->mGammaSaved =
                SDL_GetWindowGammaRamp(d->mWindow, d->mGammaRamp[0], d->mGammaRamp[1], d->mGammaRamp[2]) == 0;
        }
        Uint16 ramp[256];
        SDL_CalculateGammaRamp(1.f / gamma, ramp);
        ok = SDL_SetWindowGammaRamp(d->mWindow, ramp, ramp, ramp) == 0;
    });
    if (ok)
    {
        d->mCurrentGamma = gamma;
    }
    return ok;
}

bool VXWindowSDL::restoreGamma()
{
    if (!d->mGammaSaved || !d->mWindow)
    {
        return false;
    }
    bool ok = false;
    runOnWindowThread([this, &ok]
    {
        ok = SDL_SetWindowGammaRamp(d->mWindow, d->mGammaRamp[0], d->mGammaRamp[1], d->mGammaRamp[2]) == 0;
    });
    if (ok)
    {
        d->mCurrentGamma = 1.f;
    }
    return ok;
}

void VXWindowSDL::swapBuffers()
{
    if (d->mWindow && d->mContext)
    {
        SDL_GL_SwapWindow(d->mWindow);
    }
}

void VXWindowSDL::bringToFront()
{
    postToWindowThread([this] { SDL_RaiseWindow(d->mWindow); });
}

void VXWindowSDL::focusClient()
{
    postToWindowThread([this] { SDL_SetWindowInputFocus(d->mWindow); });
}

bool VXWindowSDL::convertCoords(VXCoordGL from, VXCoordWindow* to)
{
    if (!d->mWindow || !to)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *to = VXCoordWindow(from.mX, d->mClientHeight - from.mY - 1);
    return true;
}

bool VXWindowSDL::convertCoords(VXCoordWindow from, VXCoordGL* to)
{
    if (!d->mWindow || !to)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *to = VXCoordGL(from.mX, d->mClientHeight - from.mY - 1);
    return true;
}

bool VXWindowSDL::convertCoords(VXCoordWindow from, VXCoordScreen* to)
{
    if (!d->mWindow || !to)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    *to = VXCoordScreen(from.mX + d->mClientX, from.mY + d->mClientY);
    return true;
}

bool VXWindowSDL::convertCoords(VXCoordScreen from, VXCoordWindow* to)
{
    VXCoordScreen origin;
    if (!to || !convertCoords(VXCoordWindow(0, 0), &origin))
    {
        return false;
    }
    *to = VXCoordWindow(from.mX - origin.mX, from.mY - origin.mY);
    return true;
}

bool VXWindowSDL::convertCoords(VXCoordGL from, VXCoordScreen* to)
{
    VXCoordWindow w;
    return convertCoords(from, &w) && convertCoords(w, to);
}

bool VXWindowSDL::convertCoords(VXCoordScreen from, VXCoordGL* to)
{
    VXCoordWindow w;
    return convertCoords(from, &w) && convertCoords(w, to);
}

VXWindowResolution* VXWindowSDL::getSupportedResolutions(S32& num_resolutions)
{
    if (!mSupportedResolutions)
    {
        mSupportedResolutions = std::make_unique<VXWindowResolution[]>(32);
        mNumSupportedResolutions = 0;
        runOnWindowThread([this]
        {
            const int modes = SDL_GetNumDisplayModes(0);
            for (int i = 0; i < modes && mNumSupportedResolutions < 32; ++i)
            {
                SDL_DisplayMode mode;
                if (SDL_GetDisplayMode(0, i, &mode) != 0 || SDL_BITSPERPIXEL(mode.format) < 24 || mode.w < 800 ||
                    mode.h < 600)
                {
                    continue;
                }
                bool seen = false;
                for (S32 j = 0; j < mNumSupportedResolutions; ++j)
                {
                    seen |= mSupportedResolutions[j].mWidth == mode.w && mSupportedResolutions[j].mHeight == mode.h;
                }
                if (!seen)
                {
                    mSupportedResolutions[mNumSupportedResolutions++] = VXWindowResolution{mode.w, mode.h};
                }
            }
        });
    }
    num_resolutions = mNumSupportedResolutions;
    return mSupportedResolutions.get();
}

F32 VXWindowSDL::getNativeAspectRatio()
{
    if (mOverrideAspectRatio > 0.f)
    {
        return mOverrideAspectRatio;
    }
    S32 n = 0;
    VXWindowResolution* res = getSupportedResolutions(n);
    if (n > 0 && res[0].mHeight > 0)
    {
        // SDL lists the largest (native) mode first.
        return static_cast<F32>(res[0].mWidth) / static_cast<F32>(res[0].mHeight);
    }
    return 1.f;
}

F32 VXWindowSDL::getPixelAspectRatio()
{
    if (!mFullscreen)
    {
        return 1.f;
    }
    VXCoordScreen size;
    getSize(&size);
    return size.mX > 0 ? getNativeAspectRatio() * static_cast<F32>(size.mY) / static_cast<F32>(size.mX) : 1.f;
}

void VXWindowSDL::spawnWebBrowser(const std::string& url, bool async)
{
    vx_spawn_web_browser(url, async);
}

F32 VXWindowSDL::getSystemUISize()
{
    F32 dpi = 0.f;
    runOnWindowThread([this, &dpi]
    {
        if (d->mDisplay)
        {
            if (const char* xft = XGetDefault(d->mDisplay, "Xft", "dpi"))
            {
                dpi = static_cast<F32>(std::atof(xft));
            }
            const int screen = DefaultScreen(d->mDisplay);
            const int mm = DisplayWidthMM(d->mDisplay, screen);
            if (!(dpi > 0.f) && mm > 0)
            {
                dpi = static_cast<F32>(DisplayWidth(d->mDisplay, screen)) * 25.4f / static_cast<F32>(mm);
            }
        }
    });
    if (!(dpi > 0.f) || dpi > 960.f)
    {
        return 1.f;
    }
    // Rounded to an eighth: screens report sizes in whole millimetres.
    return std::round(dpi / 96.f * 8.f) / 8.f;
}

VXSD VXWindowSDL::getNativeKeyData()
{
    auto be32 = [](U32 v)
    {
        return VXSD(VXSD::Binary{static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                 static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
    };
    std::lock_guard<std::mutex> lock(d->mMainMutex);
    VXSD result = VXSD::emptyMap();
    // SDL's scancode and key code stand in for the hardware scan code and the virtual key; the event type and
    // modifier state ride in the message words.
    result["scan_code"] = d->mLastScanCode;
    result["virtual_key"] = d->mLastKeycode;
    result["msg"] = be32(d->mLastKeyMsg);
    result["w_param"] = be32(static_cast<U32>(d->mLastKeycode));
    result["l_param"] = be32(d->mLastKeyMod);
    return result;
}

void* VXWindowSDL::getPlatformWindow()
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(d->mXWindow));
}

std::vector<std::string> VXWindowSDL::monitorResolutionList()
{
    std::vector<std::string> list;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        return list;
    }
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i)
    {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0)
        {
            list.push_back(std::to_string(r.w) + "x" + std::to_string(r.h));
        }
    }
    return list;
}
