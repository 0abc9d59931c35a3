// Coroutine suspend and resume through the main loop's "mainloop" pump, as a frame resumes its waiting coroutines.
#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxthread.h"

#include <benchmark/benchmark.h>

// One iteration: the main loop posts on "mainloop" (the coroutine's standing reply listener hands the event over) and
// yields one tick; the coroutine resumes, then suspends again in waitForNextFrame.
static void BM_CoroNextFrameRoundTrip(benchmark::State& state)
{
    is_main_thread();
    VXCoros& coros = *VXCoros::getInstance();
    VXEventPump& mainloop = VXEventPumps::getInstance()->getOrCreate("mainloop");
    bool stop = false;
    int64_t frames = 0;
    coros.launch("benchFrames",
                 [&]()
                 {
                     while (!stop)
                     {
                         vxcoro::waitForNextFrame();
                         ++frames;
                     }
                 });
    for (auto _ : state)
    {
        mainloop.post(VXSD());
        vxcoro::waitOneTick();
    }
    stop = true;
    mainloop.post(VXSD());
    vxcoro::waitOneTick();
    if (frames != static_cast<int64_t>(state.iterations()) + 1)
    {
        state.SkipWithError("coroutine missed frames");
    }
}
BENCHMARK(BM_CoroNextFrameRoundTrip);

// The bare fiber switch for comparison: the coroutine only yields.
static void BM_CoroYieldRoundTrip(benchmark::State& state)
{
    is_main_thread();
    VXCoros& coros = *VXCoros::getInstance();
    bool stop = false;
    coros.launch("benchYield",
                 [&]()
                 {
                     while (!stop)
                     {
                         vxcoro::waitOneTick();
                     }
                 });
    for (auto _ : state)
    {
        vxcoro::waitOneTick();
    }
    stop = true;
    vxcoro::waitOneTick();
}
BENCHMARK(BM_CoroYieldRoundTrip);
