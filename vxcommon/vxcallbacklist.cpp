// Callback lists and the idle callbacks built on them.
#include "vxcallbacklist.h"

#include <algorithm>
#include <memory>

VXCallbackList gIdleCallbacks;

void VXCallbackList::addCallback(callback_t func, void* data)
{
    if (!func || containsFunction(func, data))
    {
        return;
    }
    mCallbacks.emplace_back(func, data);
}

bool VXCallbackList::containsFunction(callback_t func, void* data) const
{
    return std::find(mCallbacks.begin(), mCallbacks.end(), callback_pair_t(func, data)) != mCallbacks.end();
}

bool VXCallbackList::removeCallback(callback_t func, void* data)
{
    auto it = std::find(mCallbacks.begin(), mCallbacks.end(), callback_pair_t(func, data));
    if (it == mCallbacks.end())
    {
        return false;
    }
    if (mRunningDepth < 1)
    {
        mCallbacks.erase(it);
    }
    else
    {
        // A run holds iterators into the list: never erase under it.
        it->first = nullptr;
        mNeedsCleanup = true;
    }
    return true;
}

void VXCallbackList::deleteAllFunctions()
{
    if (mRunningDepth < 1)
    {
        mCallbacks.clear();
        return;
    }
    for (auto& entry : mCallbacks)
    {
        entry.first = nullptr;
    }
    mNeedsCleanup = true;
}

void VXCallbackList::callFunctions()
{
    ++mRunningDepth;
    for (auto it = mCallbacks.begin(); it != mCallbacks.end();)
    {
        auto current = it++;
        const bool wasLast = it == mCallbacks.end();
        if (current->first)
        {
            current->first(current->second);
        }
        if (wasLast)
        {
            break;
        }
    }
    --mRunningDepth;
    if (mRunningDepth < 1 && mNeedsCleanup)
    {
        mRunningDepth = 0;
        mNeedsCleanup = false;
        mCallbacks.remove_if([](const callback_pair_t& entry) { return entry.first == nullptr; });
    }
}

namespace
{
struct OnceCall
{
    std::function<void()> mCallable;

    static void trampoline(void* data)
    {
        std::unique_ptr<OnceCall> self(static_cast<OnceCall*>(data));
        gIdleCallbacks.removeCallback(&OnceCall::trampoline, data);
        self->mCallable();
    }
};

struct RepeatingCall
{
    std::function<bool()> mCallable;

    static void trampoline(void* data)
    {
        auto* self = static_cast<RepeatingCall*>(data);
        if (self->mCallable())
        {
            gIdleCallbacks.removeCallback(&RepeatingCall::trampoline, data);
            delete self;
        }
    }
};
} // namespace

void vx_do_on_idle(std::function<void()> callable)
{
    if (!callable)
    {
        return;
    }
    auto* call = new OnceCall{std::move(callable)};
    gIdleCallbacks.addCallback(&OnceCall::trampoline, call);
}

void vx_do_on_idle_repeating(std::function<bool()> callable)
{
    if (!callable)
    {
        return;
    }
    auto* call = new RepeatingCall{std::move(callable)};
    gIdleCallbacks.addCallback(&RepeatingCall::trampoline, call);
}
