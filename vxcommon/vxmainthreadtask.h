// Work handed to the main thread: run there by the main loop while the requesting thread waits.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

bool is_main_thread();

class VXMainThreadTask
{
public:
    // On the main thread the callable runs at once. Elsewhere it runs at the main loop's next pass over
    // the pending tasks while this thread blocks; its result, or the exception it threw, comes back here.
    template <class Callable>
    static auto runAndWait(Callable&& callable) -> std::invoke_result_t<Callable&>
    {
        using Result = std::invoke_result_t<Callable&>;
        if (is_main_thread())
        {
            return callable();
        }
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Callable>(callable));
        std::future<Result> future = task->get_future();
        post([task] { (*task)(); });
        return future.get();
    }

    // Queues the callable for the main loop without waiting for it.
    static void post(std::function<void()> callable);

    // Run by the main loop on the main thread once per frame, in its event-timer step: runs every task
    // queued before the call (tasks they queue wait for the next pass). Returns how many ran.
    static size_t runPending();
    static size_t pendingCount();
};
