// VXPumpIO: runs chains of pipes over a shared buffer array, each on every pass or when a socket it waits
// on is signalled by a poll set, with time-outs and error recovery.
#pragma once

#include "vxiopipe.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct apr_pool_t;
struct apr_pollset_t;
struct apr_pollfd_t;

// Belongs to the main thread; nothing in it is locked.
class VXPumpIO
{
public:
    typedef std::vector<VXIOPipe::ptr_t> chain_t;
    struct ChainLink;
    struct PollCondition;
    struct ChainRecord;

    static constexpr float DEFAULT_CHAIN_EXPIRY_SECS = 30.f;

    explicit VXPumpIO(apr_pool_t* parentPool = nullptr);
    ~VXPumpIO();
    VXPumpIO(const VXPumpIO&) = delete;
    VXPumpIO& operator=(const VXPumpIO&) = delete;

    // Queues a chain for the next pass; a time-out of 0 or less never expires. False for an empty chain.
    bool addChain(const chain_t& chain, float timeout, bool hasCurlRequest = false);
    // One pass; the poll waits at most pollTimeout microseconds (the application passes 0).
    void pump(int32_t pollTimeout = 0);
    // From inside a pipe's process_impl: the current chain waits on this descriptor (replacing the pipe's
    // earlier conditions), or on nothing more from this pipe when poll is null.
    bool setConditional(VXIOPipe* pipe, const apr_pollfd_t* poll);

    // The set poll-event bits as "read,", "priority,", "write,", "error,", "hangup," and "invalid,".
    static std::string describePollEvents(int16_t events);

    size_t runningChainCount() const { return mRunningChains.size(); }
    size_t pendingChainCount() const { return mPendingChains.size(); }
    // The conditions of every running chain, for tests and diagnostics.
    size_t conditionCount() const;
    // The chain's expiry from now on, for a pipe recovering from STATUS_EXPIRED.
    void setChainTimeout(float seconds);

private:
    typedef std::list<ChainRecord> chains_t;

    void rebuildPollset();
    void processChain(ChainRecord& chain);
    bool handleChainError(ChainRecord& chain, VXIOPipe::PipeStatus error);
    void runChain(ChainRecord& chain);

    bool mRebuildPollset = false;
    apr_pollset_t* mPollset = nullptr;
    int32_t mPollsetClientID = 0;
    chains_t mPendingChains;
    chains_t mRunningChains;
    chains_t::iterator mCurrentChain;
    apr_pool_t* mPool;
    apr_pool_t* mCurrentPool = nullptr;
    int32_t mCurrentPoolReallocCount = 0;
};
