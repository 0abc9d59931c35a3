// Lists of (function, user data) callbacks that tolerate removal while they run, and the idle callbacks.
#pragma once

#include <functional>
#include <list>
#include <utility>

// Main-thread mechanism without locks.
class VXCallbackList
{
public:
    typedef void (*callback_t)(void*);

    VXCallbackList() = default;
    VXCallbackList(const VXCallbackList&) = delete;
    VXCallbackList& operator=(const VXCallbackList&) = delete;

    // Ignored for a null function or a pair already present.
    void addCallback(callback_t func, void* data = nullptr);
    bool containsFunction(callback_t func, void* data = nullptr) const;
    // During a run the entry is only nulled, and erased when the outermost run ends.
    bool removeCallback(callback_t func, void* data = nullptr);
    void deleteAllFunctions();
    // Entries appended during a run are called in the same run, except those appended by the entry that
    // was last when its call began.
    void callFunctions();

    size_t size() const { return mCallbacks.size(); }

private:
    typedef std::pair<callback_t, void*> callback_pair_t;
    std::list<callback_pair_t> mCallbacks;
    int mRunningDepth = 0;
    bool mNeedsCleanup = false;
};

// Run by the main loop once per frame (and once per start-up pass).
extern VXCallbackList gIdleCallbacks;

// Runs the callable once, at the next run of gIdleCallbacks.
void vx_do_on_idle(std::function<void()> callable);
// Runs the callable at every run of gIdleCallbacks until it returns true.
void vx_do_on_idle_repeating(std::function<bool()> callable);
