// Event APIs declared before anything instantiates them.
#include "lazyeventapi.h"

namespace VX
{
LazyEventAPIBase::LazyEventAPIBase(const std::string& name, const std::string& desc, const std::string& field)
    : mName(name), mDesc(desc), mKey(field)
{
}

LazyEventAPIBase::~LazyEventAPIBase() = default;

void LazyEventAPIBase::add(const std::string& name, const std::string& desc)
{
    mOperations.emplace_back(name, desc);
}

VXSD LazyEventAPIBase::getMetadata(const std::string& name) const
{
    for (const auto& [opName, opDesc] : mOperations)
    {
        if (opName == name)
        {
            VXSD meta = VXSD::emptyMap();
            meta["name"] = opName;
            meta["desc"] = opDesc;
            return meta;
        }
    }
    return VXSD();
}

LazyEventAPIBase* LazyEventAPIBase::find(const std::string& name)
{
    LazyEventAPIBase* found = nullptr;
    snapshot().forEach(
        [&](LazyEventAPIBase& api)
        {
            if (!found && api.getName() == name)
            {
                found = &api;
            }
        });
    return found;
}
} // namespace VX
