// Registries of class-wide initialisation and clean-up callbacks, filled while statics are built, fired once
// by the application.
#pragma once

#include "vxsingleton.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

class VXCallbackRegistry
{
public:
    using callback_t = std::function<void()>;

    void addCallback(const std::string& name, callback_t callback);
    // Calls every entry once, in registration order; an entry that throws ends the firing there.
    void fireCallbacks() const;
    size_t size() const { return mCallbacks.size(); }

private:
    std::vector<std::pair<std::string, callback_t>> mCallbacks;
};

// Fired once the window and the graphics features are known.
class VXInitClassList : public VXCallbackRegistry, public VXSingleton<VXInitClassList>
{
    VX_SINGLETON(VXInitClassList);
    VXInitClassList() = default;
};

// Fired when the viewer disconnects from the world.
class VXDestroyClassList : public VXCallbackRegistry, public VXSingleton<VXDestroyClassList>
{
    VX_SINGLETON(VXDestroyClassList);
    VXDestroyClassList() = default;
};

// A static object of these types registers T::initClass or T::destroyClass under T's type name.
template <class T>
class VXInitClass
{
public:
    VXInitClass()
    {
        VXInitClassList::getInstance()->addCallback(VXSingletonBase::demangleName(typeid(T).name()) + "::initClass",
                                                    &T::initClass);
    }
};

template <class T>
class VXDestroyClass
{
public:
    VXDestroyClass()
    {
        VXDestroyClassList::getInstance()->addCallback(
            VXSingletonBase::demangleName(typeid(T).name()) + "::destroyClass", &T::destroyClass);
    }
};
