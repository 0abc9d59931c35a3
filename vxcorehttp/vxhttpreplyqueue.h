// Queue of finished operations from the service thread back to the request object that issued them.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace VXCore
{
class HttpOperation;

class HttpReplyQueue
{
public:
    typedef std::shared_ptr<HttpReplyQueue> ptr_t;
    typedef std::shared_ptr<HttpOperation> opPtr_t;
    typedef std::vector<opPtr_t> OpContainer;

    HttpReplyQueue() = default;
    virtual ~HttpReplyQueue() = default;
    HttpReplyQueue(const HttpReplyQueue&) = delete;
    HttpReplyQueue& operator=(const HttpReplyQueue&) = delete;

    void addOp(const opPtr_t& op);
    // The oldest operation, or null.
    opPtr_t fetchOp();
    // Moves every operation into ops, which must be empty.
    void fetchAll(OpContainer& ops);

private:
    std::deque<opPtr_t> mQueue;
    std::mutex mQueueMutex;
};
} // namespace VXCore
