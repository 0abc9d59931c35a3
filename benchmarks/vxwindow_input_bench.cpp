// Window-layer costs: the main-thread hand-over of gatherInput against a bare thread-safe queue, and window
// plus GL context creation against bare SDL. Needs an X display (run under xvfb-run).
#include "vxgl.h"
#include "vxthreadsafequeue.h"
#include "vxwindowcallbacks.h"
#include "vxwindowsdl.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace
{
constexpr int kBatch = 1000;

class Quiet : public VXWindowCallbacks
{
public:
    void handleFocus(VXWindow*) override {}
};

// Callables handed to the main thread and run by gatherInput, a frame's worth at a time.
void BM_GatherInputCallables(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no DISPLAY");
        return;
    }
    Quiet cb;
    VXWindowParams params;
    params.width = 64;
    params.height = 64;
    auto* window = static_cast<VXWindowSDL*>(VXWindowManager::createWindow(&cb, params));
    if (!window)
    {
        state.SkipWithError("no window");
        return;
    }
    int ran = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            window->postToMainThread([&ran] { ++ran; });
        }
        window->gatherInput();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * kBatch);
    VXWindowManager::destroyWindow(window);
}
BENCHMARK(BM_GatherInputCallables);

// The floor: the same callables through the base library's queue, pushed and popped.
void BM_ThreadSafeQueuePushPop(benchmark::State& state)
{
    VXThreadSafeQueue<std::function<void()>> queue(4096);
    int ran = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            queue.push([&ran] { ++ran; });
        }
        for (int i = 0; i < kBatch; ++i)
        {
            queue.pop()();
        }
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ThreadSafeQueuePushPop);

void BM_CreateWindowAndContext(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no DISPLAY");
        return;
    }
    Quiet cb;
    VXWindowParams params;
    params.width = 64;
    params.height = 64;
    for (auto _ : state)
    {
        VXWindow* window = VXWindowManager::createWindow(&cb, params);
        benchmark::DoNotOptimize(window);
        if (window)
        {
            VXWindowManager::destroyWindow(window);
        }
    }
}
BENCHMARK(BM_CreateWindowAndContext)->Unit(benchmark::kMillisecond);

// The floor: video start-up, SDL_CreateWindow and SDL_GL_CreateContext on one thread, torn down the same way.
void BM_BareSDLWindowAndContext(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no DISPLAY");
        return;
    }
    for (auto _ : state)
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        benchmark::DoNotOptimize(context);
        if (context)
        {
            SDL_GL_DeleteContext(context);
        }
        if (window)
        {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}
BENCHMARK(BM_BareSDLWindowAndContext)->Unit(benchmark::kMillisecond);
} // namespace
