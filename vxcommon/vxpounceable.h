// VXPounceable: a pointer that runs the callbacks queued for it once, when it is first given a value.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "vxsingleton.h"

// Callbacks waiting for a pounceable pointer, keyed by the pointer's own address.
template <typename T> class VXPounceableQueueSingleton : public VXSingleton<VXPounceableQueueSingleton<T>>
{
    VX_SINGLETON(VXPounceableQueueSingleton);
    VXPounceableQueueSingleton() = default;
    ~VXPounceableQueueSingleton() override = default;

public:
    using Callback = std::function<void(T)>;
    using Queue = std::vector<Callback>;

    Queue& get(const void* owner) { return mQueues[owner]; }
    void forget(const void* owner) { mQueues.erase(owner); }

private:
    std::map<const void*, Queue> mQueues;
};

// Holds a pointer like a plain one. callWhenSet runs its callback at once when the pointer is set and queues it
// otherwise; assigning a non-null pointer runs every queued callback with it, in the order they came, once.
template <typename T> class VXPounceable
{
public:
    using Callback = typename VXPounceableQueueSingleton<T>::Callback;

    VXPounceable() = default;
    VXPounceable(const VXPounceable&) = delete;
    VXPounceable& operator=(const VXPounceable&) = delete;

    VXPounceable& operator=(T value)
    {
        mHeld = value;
        if (value)
        {
            auto& queue = VXPounceableQueueSingleton<T>::getInstance()->get(this);
            // Callbacks may queue more; take the list first so that each runs exactly once.
            auto pending = std::move(queue);
            queue.clear();
            for (auto& callback : pending)
            {
                callback(value);
            }
        }
        return *this;
    }

    operator T() const { return mHeld; }
    T operator->() const { return mHeld; }
    T get() const { return mHeld; }
    explicit operator bool() const { return mHeld != nullptr; }

    void callWhenSet(const Callback& callback)
    {
        if (mHeld)
        {
            callback(mHeld);
        }
        else
        {
            VXPounceableQueueSingleton<T>::getInstance()->get(this).push_back(callback);
        }
    }

private:
    T mHeld = nullptr;
};
