// The pump of pipe chains: pending and running chains, the lazily rebuilt poll set, chain runs and error
// recovery.
#include "vxpumpio.h"

#include "vxapr.h"
#include "vxbufferarray.h"
#include "vxerror.h"
#include "vxframetimer.h"
#include "vxsd.h"

#include <apr_poll.h>
#include <apr_pools.h>

#include <map>
#include <sstream>

namespace
{
// Poll sets are made in a pool of their own, thrown away every this many sets so it cannot grow for ever.
constexpr int32_t kPollsetPoolReuses = 100;

std::string pointerText(const void* p)
{
    std::ostringstream out;
    out << p;
    return out.str();
}
} // namespace

// A condition owns its client id; its address stays put because conditions live in a list, and the pump
// reads the ids out of the returned descriptors right after each poll.
struct VXPumpIO::PollCondition
{
    VXIOPipe::ptr_t pipe;
    apr_pollfd_t descriptor;
    int32_t clientID;
};

struct VXPumpIO::ChainLink
{
    VXIOPipe::ptr_t pipe;
    VXChannelPair channels;
};

struct VXPumpIO::ChainRecord
{
    bool started = false;
    bool eos = false;
    bool hasCurlRequest = false;
    VXFrameTimer timer;
    size_t head = 0;
    std::vector<ChainLink> links;
    VXIOPipe::buffer_ptr_t data;
    VXSD context;
    std::list<PollCondition> conditions;

    bool headAtEnd() const { return head >= links.size(); }
    void setTimeout(float seconds)
    {
        if (seconds > 0.f)
        {
            timer.start();
            timer.setExpirySec(seconds);
        }
        else
        {
            timer.stop();
        }
    }
};

VXPumpIO::VXPumpIO(apr_pool_t* parentPool)
    : mCurrentChain(mRunningChains.end())
    , mPool(parentPool)
{
}

VXPumpIO::~VXPumpIO()
{
    if (mPollset)
    {
        apr_pollset_destroy(mPollset);
        mPollset = nullptr;
    }
    if (mCurrentPool)
    {
        apr_pool_destroy(mCurrentPool);
        mCurrentPool = nullptr;
    }
    mPendingChains.clear();
    mRunningChains.clear();
}

bool VXPumpIO::addChain(const chain_t& chain, float timeout, bool hasCurlRequest)
{
    if (chain.empty())
    {
        return false;
    }
    ChainRecord record;
    record.timer.start();
    record.timer.setExpirySec(DEFAULT_CHAIN_EXPIRY_SECS);
    record.hasCurlRequest = hasCurlRequest;
    record.setTimeout(timeout);
    record.data = std::make_shared<VXBufferArray>();
    record.data->setLocking(hasCurlRequest);
    VX_DEBUGS() << "VXPumpIO::addChain() " << pointerText(chain.front().get()) << VX_ENDL;
    for (const VXIOPipe::ptr_t& pipe : chain)
    {
        record.links.push_back({pipe, record.data->nextChannelPair()});
    }
    mPendingChains.push_back(std::move(record));
    return true;
}

size_t VXPumpIO::conditionCount() const
{
    size_t count = 0;
    for (const ChainRecord& chain : mRunningChains)
    {
        count += chain.conditions.size();
    }
    return count;
}

void VXPumpIO::setChainTimeout(float seconds)
{
    if (mCurrentChain != mRunningChains.end())
    {
        mCurrentChain->setTimeout(seconds);
    }
}

std::string VXPumpIO::describePollEvents(int16_t events)
{
    std::string text;
    const std::pair<int16_t, const char*> names[] = {{APR_POLLIN, "read,"},   {APR_POLLPRI, "priority,"},
                                                     {APR_POLLOUT, "write,"}, {APR_POLLERR, "error,"},
                                                     {APR_POLLHUP, "hangup,"}, {APR_POLLNVAL, "invalid,"}};
    for (const auto& [bit, name] : names)
    {
        if (events & bit)
        {
            text += name;
        }
    }
    return text;
}

bool VXPumpIO::setConditional(VXIOPipe* pipe, const apr_pollfd_t* poll)
{
    if (!pipe)
    {
        return false;
    }
    VX_DEBUGS() << "Setting conditionals (" << (poll ? describePollEvents(poll->reqevents) : std::string("null"))
                << ") "
                << " at " << pointerText(pipe) << VX_ENDL;
    if (mCurrentChain == mRunningChains.end())
    {
        return false;
    }
    std::list<PollCondition>& conditions = mCurrentChain->conditions;
    for (auto it = conditions.begin(); it != conditions.end();)
    {
        if (it->pipe.get() == pipe)
        {
            it = conditions.erase(it);
            mRebuildPollset = true;
        }
        else
        {
            ++it;
        }
    }
    if (poll)
    {
        PollCondition& condition = conditions.emplace_back();
        condition.pipe = pipe;
        condition.descriptor = *poll;
        condition.descriptor.rtnevents = 0;
        if (!condition.descriptor.p)
        {
            condition.descriptor.p = mPool;
        }
        condition.clientID = ++mPollsetClientID;
        condition.descriptor.client_data = &condition.clientID;
    }
    mRebuildPollset = true;
    return true;
}

void VXPumpIO::rebuildPollset()
{
    if (mPollset)
    {
        apr_pollset_destroy(mPollset);
        mPollset = nullptr;
    }
    const size_t count = conditionCount();
    if (count > 0)
    {
        if (mCurrentPool)
        {
            if (++mCurrentPoolReallocCount % kPollsetPoolReuses == 0)
            {
                apr_pool_destroy(mCurrentPool);
                mCurrentPool = nullptr;
                mCurrentPoolReallocCount = 0;
                vx_apr_warn_status(apr_pool_create(&mCurrentPool, mPool));
            }
        }
        else
        {
            vx_apr_warn_status(apr_pool_create(&mCurrentPool, mPool));
        }
        if (mCurrentPool && !vx_apr_warn_status(apr_pollset_create(&mPollset, uint32_t(count), mCurrentPool, 0)))
        {
            for (ChainRecord& chain : mRunningChains)
            {
                for (PollCondition& condition : chain.conditions)
                {
                    vx_apr_warn_status(apr_pollset_add(mPollset, &condition.descriptor));
                }
            }
        }
        else
        {
            mPollset = nullptr;
        }
    }
    mRebuildPollset = false;
}

void VXPumpIO::pump(int32_t pollTimeout)
{
    mRunningChains.splice(mRunningChains.end(), mPendingChains);
    if (mRebuildPollset)
    {
        rebuildPollset();
    }

    // Client id -> index in the returned descriptors; for an id returned twice the later index wins.
    std::map<int32_t, int32_t> signalled;
    const apr_pollfd_t* returned = nullptr;
    if (mPollset)
    {
        int32_t count = 0;
        apr_pollset_poll(mPollset, pollTimeout, &count, &returned);
        for (int32_t i = 0; i < count; ++i)
        {
            signalled[*static_cast<const int32_t*>(returned[i].client_data)] = i;
        }
    }

    for (mCurrentChain = mRunningChains.begin(); mCurrentChain != mRunningChains.end();)
    {
        ChainRecord& chain = *mCurrentChain;
        bool remove = false;
        if (chain.started && chain.timer.getStarted() && chain.timer.hasExpired())
        {
            if (!handleChainError(chain, VXIOPipe::STATUS_EXPIRED))
            {
                remove = true;
            }
            else if (chain.timer.getStarted() && chain.timer.hasExpired())
            {
                VX_INFOS() << "Error handler forgot to reset timeout. "
                           << "Resetting to " << DEFAULT_CHAIN_EXPIRY_SECS << " seconds." << VX_ENDL;
                chain.setTimeout(DEFAULT_CHAIN_EXPIRY_SECS);
            }
        }
        else if (chain.hasCurlRequest)
        {
            for (const ChainLink& link : chain.links)
            {
                if (!link.pipe->isUsable())
                {
                    remove = true;
                    break;
                }
            }
        }

        if (!remove)
        {
            if (chain.conditions.empty())
            {
                runChain(chain);
            }
            else if (!signalled.empty())
            {
                for (PollCondition& condition : chain.conditions)
                {
                    auto found = signalled.find(condition.clientID);
                    if (found == signalled.end())
                    {
                        continue;
                    }
                    const int16_t events = returned[found->second].rtnevents;
                    if (events & (APR_POLLERR | APR_POLLHUP | APR_POLLNVAL))
                    {
                        const VXIOPipe::PipeStatus error =
                            (events & APR_POLLHUP) ? VXIOPipe::STATUS_LOST_CONNECTION : VXIOPipe::STATUS_ERROR;
                        if (!handleChainError(chain, error))
                        {
                            VX_WARNS() << "Removing pipe " << pointerText(chain.links.front().pipe.get()) << " '"
                                       << "' because: " << describePollEvents(events) << VX_ENDL;
                            chain.head = chain.links.size();
                            chain.started = true;
                        }
                    }
                    else
                    {
                        runChain(chain);
                    }
                    // A chain runs at most once per pass, however many of its conditions were signalled.
                    break;
                }
            }
            remove = chain.started && chain.headAtEnd();
        }

        if (remove)
        {
            mRebuildPollset = true;
            mCurrentChain = mRunningChains.erase(mCurrentChain);
        }
        else
        {
            ++mCurrentChain;
        }
    }
    mCurrentChain = mRunningChains.end();
}

void VXPumpIO::runChain(ChainRecord& chain)
{
    if (!chain.started)
    {
        chain.head = 0;
        chain.started = true;
    }
    processChain(chain);
}

void VXPumpIO::processChain(ChainRecord& chain)
{
    bool needProcessSignaled = false;
    for (size_t i = chain.head; i < chain.links.size(); ++i)
    {
        ChainLink& link = chain.links[i];
        const VXIOPipe::PipeStatus status = link.pipe->process(link.channels, chain.data, chain.eos, chain.context, this);
        switch (status)
        {
        case VXIOPipe::STATUS_OK:
            continue;
        case VXIOPipe::STATUS_STOP:
            chain.head = chain.links.size();
            return;
        case VXIOPipe::STATUS_DONE:
            chain.head = i + 1;
            chain.eos = true;
            continue;
        case VXIOPipe::STATUS_BREAK:
            return;
        case VXIOPipe::STATUS_NEED_PROCESS:
            if (!needProcessSignaled)
            {
                needProcessSignaled = true;
                chain.head = i;
            }
            continue;
        default:
            break;
        }
        if (VXIOPipe::isError(status))
        {
            VX_INFOS() << "Pump generated pipe err: '" << VXIOPipe::statusName(status) << "'" << VX_ENDL;
            chain.head = i;
            if (!handleChainError(chain, status))
            {
                chain.head = chain.links.size();
            }
            return;
        }
        VX_INFOS() << "Unhandled status code: " << status << ":" << VXIOPipe::statusName(status) << VX_ENDL;
    }
}

bool VXPumpIO::handleChainError(ChainRecord& chain, VXIOPipe::PipeStatus error)
{
    size_t index = chain.headAtEnd() ? chain.links.size() - 1 : chain.head;
    for (;;)
    {
        error = chain.links[index].pipe->recoverFromError(error, this);
        switch (error)
        {
        case VXIOPipe::STATUS_OK:
            chain.head = index + 1;
            return true;
        case VXIOPipe::STATUS_STOP:
        case VXIOPipe::STATUS_DONE:
        case VXIOPipe::STATUS_BREAK:
        case VXIOPipe::STATUS_NEED_PROCESS:
        case VXIOPipe::STATUS_EXPIRED:
            return false;
        default:
            break;
        }
        if (VXIOPipe::isSuccess(error))
        {
            VX_INFOS() << "Unhandled status code: " << error << ":" << VXIOPipe::statusName(error) << VX_ENDL;
            return false;
        }
        if (index == 0)
        {
            return false;
        }
        --index;
    }
}
