// Process-wide instances created on first use on the main thread, deleted at shut-down in dependency order.
#pragma once

#include "vxmainthreadtask.h"
#include "vxmutex.h"

#include <initializer_list>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

// Common base: the list of live singletons, the stack of singletons under construction (one per thread)
// and the dependencies captured while a singleton is being built.
class VXSingletonBase
{
public:
    typedef std::vector<VXSingletonBase*> vec_t;

    // Every live singleton in deletion order: a singleton before every singleton it used while it was being
    // built; unrelated ones in descending address order. Throws VXDependenciesBase::Cycle.
    static vec_t deletionOrder();
    // Runs each singleton's cleanupSingleton and deletes it, in deletionOrder. Failures are logged and the
    // pass goes on.
    static void deleteAllSingletons();

    static std::string demangleName(const char* mangled);
    std::string className() const;
    const std::unordered_set<VXSingletonBase*>& dependencies() const { return mDepends; }

protected:
    enum EInitState
    {
        UNINITIALIZED = 0, // never built
        QUEUED,            // another thread asked first; the main thread will build it
        CONSTRUCTING,      // the constructor runs
        INITIALIZING,      // initSingleton runs
        INITIALIZED,       // ready
        DELETED            // deleted; asking again builds a new one
    };
    typedef void (*delete_func_t)();

    VXSingletonBase() = default;
    virtual ~VXSingletonBase();
    VXSingletonBase(const VXSingletonBase&) = delete;
    VXSingletonBase& operator=(const VXSingletonBase&) = delete;

    // Second phase of construction; may use other singletons.
    virtual void initSingleton() {}
    // Runs just before deletion at shut-down; exceptions are logged and swallowed.
    virtual void cleanupSingleton() {}

    // Records that the singleton being built on this thread depends on this one.
    void captureDependency();
    void cleanup_();

    static void pushInitializing(VXSingletonBase* singleton, const char* typeName);
    static void popInitializing(VXSingletonBase* singleton);
    static void reset_initializing(size_t depth);
    static size_t initializingDepth();
    static void registerInMasterList(VXSingletonBase* singleton);
    static void removeFromMasterList(VXSingletonBase* singleton);

    // Each writes the concatenation of its parts with the tag "VXSingleton"; logerrs is fatal.
    static void logdebugs(std::initializer_list<std::string> parts);
    static void loginfos(std::initializer_list<std::string> parts);
    static void logwarns(std::initializer_list<std::string> parts);
    static void logerrs(std::initializer_list<std::string> parts);

    static bool onMainThread();

    delete_func_t mDeleteSingleton = nullptr;

private:
    class MasterList;
    std::unordered_set<VXSingletonBase*> mDepends;
};

// Derive DERIVED from VXSingleton<DERIVED> and put VX_SINGLETON(DERIVED) in its body; the constructor and
// destructor may then be private.
#define VX_SINGLETON(DERIVED)                                                                                          \
    friend class VXSingleton<DERIVED>;                                                                                 \
    friend class VXParamSingleton<DERIVED>

template <class T>
class VXParamSingleton;

template <class T>
class VXSingleton : public VXSingletonBase
{
public:
    // The one instance, built on first use on the main thread; from another thread the construction is handed
    // to the main thread and this thread waits. Asking from the instance's own constructor is fatal; asking
    // after deletion warns and builds a new one; construction failures propagate to the caller.
    static T* getInstance()
    {
        SingletonData& data = sData();
        std::unique_lock<VXMutex> lock(data.mMutex);
        switch (data.mInitState)
        {
        case CONSTRUCTING:
            logerrs({"Tried to access singleton ", typeName(), " from singleton constructor!"});
            return nullptr;
        case INITIALIZING:
        case INITIALIZED:
            data.mInstance->captureDependency();
            return data.mInstance;
        case DELETED:
            logwarns({"Trying to access deleted singleton ", typeName(), " -- creating new instance"});
            [[fallthrough]];
        case UNINITIALIZED:
        case QUEUED:
            if (onMainThread())
            {
                constructSingleton(data);
                data.mInstance->captureDependency();
                return data.mInstance;
            }
            break;
        }

        data.mInitState = QUEUED;
        lock.unlock();
        loginfos({typeName(), "::getInstance() dispatching to main thread"});
        T* instance = VXMainThreadTask::runAndWait(
            []
            {
                loginfos({typeName(), "::getInstance() on main thread"});
                return getInstance();
            });
        instance->captureDependency();
        loginfos({typeName(), "::getInstance() returning on requesting thread"});
        return instance;
    }

    // Runs cleanupSingleton and deletes the instance, if there is one.
    static void deleteSingleton()
    {
        SingletonData& data = sData();
        std::lock_guard<VXMutex> lock(data.mMutex);
        if (data.mInstance)
        {
            data.mInstance->cleanup_();
        }
        if (data.mInstance)
        {
            // The destructor clears the instance and marks the state DELETED.
            delete data.mInstance;
        }
    }

    static bool instanceExists()
    {
        SingletonData& data = sData();
        std::lock_guard<VXMutex> lock(data.mMutex);
        return data.mInitState == INITIALIZED || data.mInitState == INITIALIZING;
    }

    static bool wasDeleted()
    {
        SingletonData& data = sData();
        std::lock_guard<VXMutex> lock(data.mMutex);
        return data.mInitState == DELETED;
    }

protected:
    VXSingleton()
    {
        pushInitializing(this, typeid(T).name());
        mDeleteSingleton = &VXSingleton<T>::deleteSingleton;
        registerInMasterList(this);
    }

    ~VXSingleton() override
    {
        SingletonData& data = sData();
        std::lock_guard<VXMutex> lock(data.mMutex);
        data.mInstance = nullptr;
        data.mInitState = DELETED;
        removeFromMasterList(this);
    }

    struct SingletonData
    {
        VXMutex mMutex;
        EInitState mInitState = UNINITIALIZED;
        T* mInstance = nullptr;
    };

    static SingletonData& sData()
    {
        // Never destroyed: singletons may be asked for while static objects go away at exit.
        static SingletonData* sSingletonData = new SingletonData();
        return *sSingletonData;
    }

    static std::string typeName() { return demangleName(typeid(T).name()); }

    // Class lock held.
    template <typename... Args>
    static void constructSingleton(SingletonData& data, Args&&... args)
    {
        const size_t prevDepth = initializingDepth();
        data.mInitState = CONSTRUCTING;
        T* instance = nullptr;
        try
        {
            instance = new T(std::forward<Args>(args)...);
        }
        catch (const std::exception& e)
        {
            constructionFailed(data, prevDepth, e.what());
            throw;
        }
        catch (...)
        {
            // Not only standard exceptions: anything else would leave the state CONSTRUCTING for good.
            constructionFailed(data, prevDepth, "unknown exception");
            throw;
        }
        data.mInstance = instance;
        data.mInitState = INITIALIZING;
        try
        {
            instance->initSingleton();
        }
        catch (const std::exception& e)
        {
            initFailed(instance, e.what());
            throw;
        }
        catch (...)
        {
            initFailed(instance, "unknown exception");
            throw;
        }
        data.mInitState = INITIALIZED;
        popInitializing(instance);
    }

private:
    static void constructionFailed(SingletonData& data, size_t prevDepth, const char* what)
    {
        reset_initializing(prevDepth);
        logwarns({"Error constructing ", typeName(), ": ", what});
        data.mInitState = DELETED;
    }

    static void initFailed(T* instance, const char* what)
    {
        popInitializing(instance);
        logwarns({"Error in ", typeName(), "::initSingleton(): ", what});
        deleteSingleton();
    }
};

// A singleton that needs constructor arguments: built once by initParamSingleton; asking before that, after
// its deletion, or initialising it twice is fatal.
template <class T>
class VXParamSingleton : public VXSingleton<T>
{
    typedef VXSingleton<T> super;
    using typename super::SingletonData;
    using VXSingletonBase::CONSTRUCTING;
    using VXSingletonBase::DELETED;
    using VXSingletonBase::INITIALIZED;
    using VXSingletonBase::INITIALIZING;
    using VXSingletonBase::QUEUED;
    using VXSingletonBase::UNINITIALIZED;

public:
    template <typename... Args>
    static T* initParamSingleton(Args&&... args)
    {
        SingletonData& data = super::sData();
        std::unique_lock<VXMutex> lock(data.mMutex);
        switch (data.mInitState)
        {
        case UNINITIALIZED:
        case QUEUED:
            if (VXSingletonBase::onMainThread())
            {
                VXSingletonBase::logdebugs({super::typeName(), "::initParamSingleton()"});
                super::constructSingleton(data, std::forward<Args>(args)...);
                return data.mInstance;
            }
            break;
        default:
            VXSingletonBase::logerrs({"Tried to initialize singleton ", super::typeName(), " twice!"});
            return nullptr;
        }

        data.mInitState = QUEUED;
        lock.unlock();
        VXSingletonBase::loginfos({super::typeName(), "::initParamSingleton() dispatching to main thread"});
        T* instance = VXMainThreadTask::runAndWait(
            [... captured = std::forward<Args>(args)]() mutable
            {
                VXSingletonBase::loginfos({super::typeName(), "::initParamSingleton() on main thread"});
                return initParamSingleton(std::move(captured)...);
            });
        VXSingletonBase::loginfos({super::typeName(), "::initParamSingleton() returning on requesting thread"});
        return instance;
    }

    static T* getInstance()
    {
        SingletonData& data = super::sData();
        std::lock_guard<VXMutex> lock(data.mMutex);
        switch (data.mInitState)
        {
        case INITIALIZING:
        case INITIALIZED:
            data.mInstance->captureDependency();
            return data.mInstance;
        case CONSTRUCTING:
            VXSingletonBase::logerrs(
                {"Tried to access param singleton ", super::typeName(), " from singleton constructor!"});
            break;
        case DELETED:
            VXSingletonBase::logerrs({"Trying to access deleted param singleton ", super::typeName()});
            break;
        default:
            VXSingletonBase::logerrs({"Uninitialized param singleton ", super::typeName()});
            break;
        }
        return nullptr;
    }
};
