// The master list of singletons, the stacks of singletons under construction, dependency capture and the
// shut-down pass.
#include "vxsingleton.h"

#include "vxdependencies.h"
#include "vxerror.h"
#include "vxexception.h"
#include "vxthread.h"

#include <boost/fiber/fss.hpp>

#include <algorithm>
#include <list>
#include <memory>
#include <sstream>

// Every live singleton in registration order, under the master lock.
class VXSingletonBase::MasterList
{
public:
    typedef std::list<VXSingletonBase*> list_t;

    static MasterList& instance()
    {
        // Never destroyed: singletons may still unregister while static objects go away at exit.
        static MasterList* sInstance = new MasterList();
        return *sInstance;
    }

    VXMutex mMutex;
    list_t mMaster;

    // The stack of singletons under construction belongs to the constructing coroutine (bottom first; a
    // thread's ordinary code counts as one), so coroutines interleaving on one thread do not see each other's
    // constructions. It exists only while something is being built.
    class LockedInitializing
    {
    public:
        LockedInitializing() : mLock(instance().mMutex) {}

        // The stack, created when this thread has none.
        list_t& get()
        {
            if (mFreed)
            {
                VX_THROW(VXException("Trying to use LockedInitializing after cleanup_initializing()"));
            }
            list_t* stack = slot().get();
            if (!stack)
            {
                stack = new list_t();
                slot().reset(stack);
            }
            return *stack;
        }
        bool empty() const
        {
            const list_t* stack = slot().get();
            return !stack || stack->empty();
        }
        void cleanup_initializing()
        {
            slot().reset(nullptr);
            mFreed = true;
        }
        const list_t* peek() const { return mFreed ? nullptr : slot().get(); }
        void log(const char* verb, const std::string& name);

    private:
        std::lock_guard<VXMutex> mLock;
        bool mFreed = false;

        static boost::fibers::fiber_specific_ptr<list_t>& slot()
        {
            // Never destroyed: coroutines may still finish constructions while static objects go away.
            static auto* sSlot = new boost::fibers::fiber_specific_ptr<list_t>();
            return *sSlot;
        }
    };
};

void VXSingletonBase::MasterList::LockedInitializing::log(const char* verb, const std::string& name)
{
    std::ostringstream line;
    line << verb << " " << name << ";";
    if (const list_t* stack = peek())
    {
        for (auto it = stack->rbegin(); it != stack->rend(); ++it)
        {
            line << " " << (*it)->className();
        }
    }
    VX_DEBUGS("VXSingleton") << line.str() << VX_ENDL;
}

namespace
{
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const auto& part : parts)
    {
        text += part;
    }
    return text;
}
} // namespace

VXSingletonBase::~VXSingletonBase() = default;

std::string VXSingletonBase::demangleName(const char* mangled)
{
    return VXError::Log::demangle(mangled);
}

std::string VXSingletonBase::className() const
{
    return demangleName(typeid(*this).name());
}

bool VXSingletonBase::onMainThread()
{
    return is_main_thread();
}

void VXSingletonBase::logdebugs(std::initializer_list<std::string> parts)
{
    VX_DEBUGS("VXSingleton") << join(parts) << VX_ENDL;
}

void VXSingletonBase::loginfos(std::initializer_list<std::string> parts)
{
    VX_INFOS("VXSingleton") << join(parts) << VX_ENDL;
}

void VXSingletonBase::logwarns(std::initializer_list<std::string> parts)
{
    VX_WARNS("VXSingleton") << join(parts) << VX_ENDL;
}

void VXSingletonBase::logerrs(std::initializer_list<std::string> parts)
{
    VX_ERRS("VXSingleton") << join(parts) << VX_ENDL;
}

void VXSingletonBase::registerInMasterList(VXSingletonBase* singleton)
{
    MasterList& master = MasterList::instance();
    std::lock_guard<VXMutex> lock(master.mMutex);
    master.mMaster.push_back(singleton);
}

void VXSingletonBase::removeFromMasterList(VXSingletonBase* singleton)
{
    MasterList& master = MasterList::instance();
    std::lock_guard<VXMutex> lock(master.mMutex);
    master.mMaster.remove(singleton);
}

void VXSingletonBase::pushInitializing(VXSingletonBase* singleton, const char* typeName)
{
    MasterList::LockedInitializing locked;
    locked.log("Pushing", demangleName(typeName));
    locked.get().push_back(singleton);
}

void VXSingletonBase::popInitializing(VXSingletonBase* singleton)
{
    MasterList::LockedInitializing locked;
    if (locked.empty())
    {
        logerrs({"Underflow in stack of currently-initializing VXSingletons at ", singleton->className(),
                 "::getInstance()"});
        return;
    }
    auto& stack = locked.get();
    VXSingletonBase* top = stack.back();
    stack.pop_back();
    // Take the name before the stack may be freed below.
    const std::string topName = top->className();
    if (stack.empty())
    {
        locked.cleanup_initializing();
    }
    if (top != singleton)
    {
        logerrs({"Push/pop mismatch in stack of currently-initializing VXSingletons: ", singleton->className(),
                 "::getInstance() trying to pop ", topName});
    }
    locked.log("Popping", topName);
}

void VXSingletonBase::reset_initializing(size_t depth)
{
    MasterList::LockedInitializing locked;
    if (locked.empty())
    {
        return;
    }
    auto& stack = locked.get();
    while (stack.size() > depth)
    {
        stack.pop_back();
    }
    if (stack.empty())
    {
        locked.cleanup_initializing();
    }
}

size_t VXSingletonBase::initializingDepth()
{
    MasterList::LockedInitializing locked;
    return locked.empty() ? 0 : locked.get().size();
}

void VXSingletonBase::captureDependency()
{
    MasterList::LockedInitializing locked;
    if (locked.empty())
    {
        return;
    }
    auto& stack = locked.get();
    auto found = std::find(stack.begin(), stack.end(), this);
    if (found != stack.end())
    {
        // This singleton is itself under construction further down: a circular request. Not an error, but
        // worth knowing unless it is the singleton asking for itself from its own initSingleton.
        std::ostringstream chain;
        for (auto it = found; it != stack.end(); ++it)
        {
            chain << (*it)->className() << " -> ";
        }
        const std::string message = "VXSingleton circularity: " + chain.str() + className();
        if (std::next(found) == stack.end())
        {
            logdebugs({message});
        }
        else
        {
            logwarns({message});
        }
        return;
    }
    VXSingletonBase* top = stack.back();
    if (top->mDepends.insert(this).second)
    {
        logdebugs({top->className(), " depends on ", className()});
    }
}

void VXSingletonBase::cleanup_()
{
    logdebugs({"calling ", className(), "::cleanupSingleton()"});
    try
    {
        cleanupSingleton();
    }
    catch (...)
    {
        VX_LOG_UNHANDLED_EXCEPTION(className() + "::cleanupSingleton()");
    }
}

VXSingletonBase::vec_t VXSingletonBase::deletionOrder()
{
    MasterList& master = MasterList::instance();
    std::lock_guard<VXMutex> lock(master.mMutex);
    VXDependencies<VXSingletonBase*, VXDependenciesEmpty> deps;
    for (VXSingletonBase* singleton : master.mMaster)
    {
        const VXDependencies<VXSingletonBase*>::KeyList before(singleton->mDepends.begin(), singleton->mDepends.end());
        deps.add(singleton, VXDependenciesEmpty(), {}, before);
    }
    vec_t order;
    for (const auto& entry : deps.sort())
    {
        order.push_back(entry.first);
    }
    return order;
}

void VXSingletonBase::deleteAllSingletons()
{
    const vec_t order = deletionOrder();
    MasterList& master = MasterList::instance();
    for (VXSingletonBase* singleton : order)
    {
        std::string name;
        delete_func_t deleter = nullptr;
        {
            // A cleanup step earlier in the pass may have deleted this one already: never touch a pointer
            // that has left the list.
            std::lock_guard<VXMutex> lock(master.mMutex);
            if (std::find(master.mMaster.begin(), master.mMaster.end(), singleton) == master.mMaster.end())
            {
                continue;
            }
            name = singleton->className();
            deleter = singleton->mDeleteSingleton;
        }
        if (!deleter)
        {
            logwarns({name, "::mDeleteSingleton not initialized!"});
            continue;
        }
        logdebugs({"calling ", name, "::deleteSingleton()"});
        try
        {
            deleter();
        }
        catch (const std::exception& e)
        {
            logwarns({"Exception in ", name, "::deleteSingleton(): ", e.what()});
        }
        catch (...)
        {
            logwarns({"Unknown exception in ", name, "::deleteSingleton()"});
        }
    }
}
