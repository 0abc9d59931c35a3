// Reply queue: the service thread appends, the owning thread takes.
#include "vxhttpreplyqueue.h"

#include "vxerror.h"

namespace VXCore
{
void HttpReplyQueue::addOp(const opPtr_t& op)
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mQueue.push_back(op);
}

HttpReplyQueue::opPtr_t HttpReplyQueue::fetchOp()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mQueue.empty())
    {
        return opPtr_t();
    }
    opPtr_t op = std::move(mQueue.front());
    mQueue.pop_front();
    return op;
}

void HttpReplyQueue::fetchAll(OpContainer& ops)
{
    vx_assert(ops.empty());
    std::lock_guard<std::mutex> lock(mQueueMutex);
    ops.assign(std::make_move_iterator(mQueue.begin()), std::make_move_iterator(mQueue.end()));
    mQueue.clear();
}
} // namespace VXCore
