// The process-wide registry of coprocedure pools by name: creates them sized from settings, queues work into
// them, answers how much is pending and closes them.
#pragma once

#include "vxcoprocedurepool.h"
#include "vxsingleton.h"
#include "vxuuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class VXCoprocedureManager : public VXSingleton<VXCoprocedureManager>
{
    VX_SINGLETON(VXCoprocedureManager);

public:
    typedef VXCoprocedurePool::CoprocedureFn CoProcedure_t;
    typedef std::function<uint32_t(const std::string&)> SettingQuery_t;
    typedef std::function<void(const std::string&, uint32_t, const std::string&)> SettingUpdate_t;

    static constexpr size_t DEFAULT_QUEUE_SIZE = 524288;

    // Stores the settings callables, then creates the pools "Upload" and "AIS".
    void setPropertyMethods(SettingQuery_t queryFn, SettingUpdate_t updateFn);
    // Creates the pool unless one of that name exists; its size comes from the setting "PoolSize" + name.
    void initializePool(const std::string& poolName, size_t queueSize = DEFAULT_QUEUE_SIZE);

    // The procedure's id, or the null id when the pool refused it. The pool must exist.
    VXUUID enqueueCoprocedure(const std::string& pool, const std::string& name, CoProcedure_t procedure);

    uint64_t countPending(const std::string& pool) const;
    void close(const std::string& pool);

    // The pool of that name, or nothing.
    std::shared_ptr<VXCoprocedurePool> findPool(const std::string& pool) const;

protected:
    void cleanupSingleton() override;

private:
    VXCoprocedureManager();
    ~VXCoprocedureManager() override;

    void closeAll();

    std::map<std::string, std::shared_ptr<VXCoprocedurePool>> mPools;
    SettingQuery_t mSizeQueryFn;
    SettingUpdate_t mSizeDefineFn;
};
