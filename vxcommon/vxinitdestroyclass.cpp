// Firing the class initialisation and clean-up registries.
#include "vxinitdestroyclass.h"

#include "vxerror.h"

void VXCallbackRegistry::addCallback(const std::string& name, callback_t callback)
{
    mCallbacks.emplace_back(name, std::move(callback));
}

void VXCallbackRegistry::fireCallbacks() const
{
    // By index, and each entry copied: a callback may register another, which then runs in this firing too.
    for (size_t i = 0; i < mCallbacks.size(); ++i)
    {
        const auto [name, callback] = mCallbacks[i];
        VX_INFOS("VXInitDestroyClass") << "calling " << name << "()" << VX_ENDL;
        callback();
    }
}
