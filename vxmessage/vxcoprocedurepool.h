// A named pool of long-lived coroutines that run queued HTTP procedures one after another, each handed the
// coroutine's own HTTP adapter. The pool size bounds how many procedures of one kind are in flight.
#pragma once

#include "vxthreadsafequeue.h"
#include "vxuuid.h"

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VXCoreHttpUtil
{
class HttpCoroutineAdapter;
}

class VXCoprocedurePool
{
public:
    typedef std::shared_ptr<VXCoreHttpUtil::HttpCoroutineAdapter> adapter_ptr_t;
    typedef std::function<void(adapter_ptr_t&, const VXUUID&)> CoprocedureFn;

    struct QueuedCoproc
    {
        typedef std::shared_ptr<QueuedCoproc> ptr_t;

        QueuedCoproc(std::string name, const VXUUID& id, CoprocedureFn procedure)
            : mName(std::move(name)), mId(id), mProcedure(std::move(procedure))
        {
        }

        std::string mName;
        VXUUID mId;
        CoprocedureFn mProcedure;
    };

    // Outcomes of a push or a wait; the values are the ones the log lines print.
    enum QueueStatus
    {
        QUEUE_SUCCESS = 0,
        QUEUE_EMPTY = 1,
        QUEUE_FULL = 2,
        QUEUE_CLOSED = 3,
        QUEUE_TIMEOUT = 4,
    };

    // A closable first-in-first-out queue that holds at most capacity - 1 items, so that a queue of 2048
    // takes 2047. Pushing never waits; a wait still delivers items queued before a close.
    class CoprocQueue : public VXThreadSafeQueue<QueuedCoproc::ptr_t>
    {
    public:
        explicit CoprocQueue(size_t capacity);

        QueueStatus tryPushNow(QueuedCoproc::ptr_t item);
        QueueStatus popUntil(const time_point_t& until, QueuedCoproc::ptr_t& item);

    protected:
        // The pool reports a full queue itself, with the procedure's name.
        void warnFull(size_t) override {}
    };

    VXCoprocedurePool(const std::string& name, size_t poolSize, size_t queueSize);
    ~VXCoprocedurePool();
    VXCoprocedurePool(const VXCoprocedurePool&) = delete;
    VXCoprocedurePool& operator=(const VXCoprocedurePool&) = delete;

    // The procedure's id, or the null id when the queue is full or closed (the procedure then never runs).
    VXUUID enqueueCoprocedure(const std::string& name, CoprocedureFn procedure);
    void close();

    uint64_t countPending() const;
    const std::string& getName() const { return mName; }
    uint64_t getPoolSize() const { return mPoolSize; }
    uint64_t getQueueSize() const { return mQueueSize; }

private:
    // What the invokers and the status listener share with the pool; they hold it and never the pool, so
    // that an invoker still waking after the pool is gone touches nothing freed.
    struct Shared
    {
        Shared(std::string name, size_t queueSize) : mName(std::move(name)), mQueue(queueSize) {}

        const std::string mName;
        // Main thread only: a plain counter.
        uint64_t mPendingCount = 0;
        CoprocQueue mQueue;
    };

    static void coprocedureInvokerCoro(const std::shared_ptr<Shared>& shared, adapter_ptr_t adapter);

    std::string mName;
    uint64_t mPoolSize;
    uint64_t mQueueSize;
    std::shared_ptr<Shared> mShared;
    boost::signals2::connection mStatusConnection;
    int32_t mHttpPolicyId = 0;
};
