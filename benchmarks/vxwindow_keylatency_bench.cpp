// Latency from a synthetic key press on the X server (XTest, the mechanism xdotool uses) to
// handleTranslatedKeyDown on the main thread. Needs an X display (run under xvfb-run).
#include "vxkeyboard.h"
#include "vxwindowcallbacks.h"
#include "vxwindowsdl.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
class KeyCounter : public VXWindowCallbacks
{
public:
    int downs = 0;
    int ups = 0;
    bool focused = false;
    bool handleTranslatedKeyDown(KEY, MASK, bool) override { return ++downs, true; }
    bool handleTranslatedKeyUp(KEY, MASK) override { return ++ups, true; }
    void handleFocus(VXWindow*) override { focused = true; }
};

template <class Pred> bool pump(VXWindowSDL* window, Pred done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        window->waitForInput(100);
        window->gatherInput();
    }
    return true;
}

void BM_KeyPressToCallback(benchmark::State& state)
{
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
    {
        state.SkipWithError("no DISPLAY");
        return;
    }
    KeyCounter cb;
    VXWindowParams params;
    params.width = 64;
    params.height = 64;
    auto* window = static_cast<VXWindowSDL*>(VXWindowManager::createWindow(&cb, params));
    if (!window)
    {
        XCloseDisplay(display);
        state.SkipWithError("no window");
        return;
    }
    window->show();
    // The window manager gives a newly shown window the focus.
    if (!pump(window, [&] { return cb.focused; }))
    {
        VXWindowManager::destroyWindow(window);
        XCloseDisplay(display);
        state.SkipWithError("no focus (run with a window manager)");
        return;
    }
    const KeyCode code = XKeysymToKeycode(display, XK_a);
    std::vector<double> latencies;
    for (auto _ : state)
    {
        const int before = cb.downs;
        const auto t0 = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XFlush(display);
        if (!pump(window, [&] { return cb.downs > before; }))
        {
            state.SkipWithError("key never arrived");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
        const int ups = cb.ups;
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        pump(window, [&] { return cb.ups > ups; });
    }
    if (!latencies.empty())
    {
        std::sort(latencies.begin(), latencies.end());
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    VXWindowManager::destroyWindow(window);
    XCloseDisplay(display);
}
BENCHMARK(BM_KeyPressToCallback)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
} // namespace
