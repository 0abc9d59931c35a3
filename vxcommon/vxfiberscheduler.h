// The coroutine scheduling of the program's own threads.
#pragma once

class VXFiberScheduler
{
public:
    // Makes the calling thread schedule its coroutines in turn and sleep, when none is ready, until another
    // thread hands it one. Called first thing on a thread the program starts.
    static void useOnThisThread();
};
