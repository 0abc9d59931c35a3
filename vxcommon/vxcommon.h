// Start-up and shut-down of the process-wide services the common library needs before anything else runs.
#pragma once

class VXCommon
{
public:
    // On the main thread, before any other thread starts: the portable runtime and its pools, the process
    // timer and the record of which thread is the main one. Parts that already exist are kept.
    static void initClass();
    // After the other threads have ended; skips whatever is absent.
    static void cleanupClass();

private:
    static bool sAprInitialized;
};
