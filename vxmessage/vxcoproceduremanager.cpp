#include "vxcoproceduremanager.h"

#include "vxerror.h"

#include <utility>

namespace
{
// Pools whose work must stay in order run one procedure at a time; every other pool defaults to 5.
const std::map<std::string, uint32_t> DEFAULT_POOL_SIZES{{"AIS", 1}, {"Upload", 1}};
const uint32_t DEFAULT_POOL_SIZE = 5;
} // namespace

VXCoprocedureManager::VXCoprocedureManager() = default;

VXCoprocedureManager::~VXCoprocedureManager()
{
    closeAll();
    mSizeQueryFn = nullptr;
    mSizeDefineFn = nullptr;
    mPools.clear();
}

void VXCoprocedureManager::cleanupSingleton()
{
    // Waiting invokers wake and end as they find their queues empty.
    closeAll();
}

void VXCoprocedureManager::closeAll()
{
    for (auto& entry : mPools)
    {
        entry.second->close();
    }
}

void VXCoprocedureManager::setPropertyMethods(SettingQuery_t queryFn, SettingUpdate_t updateFn)
{
    mSizeQueryFn = std::move(queryFn);
    mSizeDefineFn = std::move(updateFn);

    initializePool("Upload", 2048);
    initializePool("AIS", DEFAULT_QUEUE_SIZE);
}

void VXCoprocedureManager::initializePool(const std::string& poolName, size_t queueSize)
{
    if (mPools.count(poolName))
    {
        VX_WARNS("CoProcMgr") << "Pool is already present " << poolName << VX_ENDL;
        return;
    }

    const std::string keyName = "PoolSize" + poolName;
    if (poolName.empty())
    {
        VX_ERRS("CoprocedureManager") << "(poolName.empty())"
                                      << "Poolname must not be empty" << VX_ENDL;
    }

    VX_INFOS("CoprocedureManager") << "Initializing pool " << poolName << VX_ENDL;

    uint32_t size = mSizeQueryFn ? mSizeQueryFn(keyName) : 0;
    if (size == 0)
    {
        const auto found = DEFAULT_POOL_SIZES.find(poolName);
        size = found != DEFAULT_POOL_SIZES.end() ? found->second : DEFAULT_POOL_SIZE;
        if (mSizeDefineFn)
        {
            mSizeDefineFn(keyName, size, "Coroutine Pool size for " + poolName);
        }
        VX_WARNS("CoProcMgr") << "VXCoprocedureManager: No setting for \"" << keyName
                              << "\" setting pool size to default of " << size << VX_ENDL;
    }

    // The setting is the user's: a size the queue cannot exceed is clamped rather than ending the program.
    if (queueSize < 2)
    {
        queueSize = 2;
    }
    if (size >= queueSize)
    {
        VX_WARNS("CoProcMgr") << "Pool size " << size << " from \"" << keyName << "\" is not below the queue size "
                              << queueSize << "; using " << queueSize - 1 << VX_ENDL;
        size = static_cast<uint32_t>(queueSize - 1);
    }

    mPools.emplace(poolName, std::make_shared<VXCoprocedurePool>(poolName, size, queueSize));
}

VXUUID VXCoprocedureManager::enqueueCoprocedure(const std::string& pool, const std::string& name,
                                                CoProcedure_t procedure)
{
    const auto found = mPools.find(pool);
    if (found == mPools.end())
    {
        VX_ERRS() << "Uninitialized pool " << pool << VX_ENDL;
        return VXUUID::null;
    }
    return found->second->enqueueCoprocedure(name, std::move(procedure));
}

uint64_t VXCoprocedureManager::countPending(const std::string& pool) const
{
    const auto found = mPools.find(pool);
    return found == mPools.end() ? 0 : found->second->countPending();
}

void VXCoprocedureManager::close(const std::string& pool)
{
    const auto found = mPools.find(pool);
    if (found != mPools.end())
    {
        found->second->close();
    }
}

std::shared_ptr<VXCoprocedurePool> VXCoprocedureManager::findPool(const std::string& pool) const
{
    const auto found = mPools.find(pool);
    return found == mPools.end() ? nullptr : found->second;
}
