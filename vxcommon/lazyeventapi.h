// Event APIs declared by name, description, dispatch key and operations before anything instantiates them,
// so that they can be listed and described.
#pragma once

#include "vxinstancetracker.h"
#include "vxsd.h"

#include <string>
#include <utility>
#include <vector>

namespace VX
{
class LazyEventAPIBase : public VXInstanceTracker<LazyEventAPIBase>
{
public:
    typedef std::vector<std::pair<std::string, std::string>> NameDescList;

    LazyEventAPIBase(const std::string& name, const std::string& desc, const std::string& field = "op");
    ~LazyEventAPIBase() override;
    LazyEventAPIBase(const LazyEventAPIBase&) = delete;
    LazyEventAPIBase& operator=(const LazyEventAPIBase&) = delete;

    // Declares one operation; the list keeps the order of declaration.
    void add(const std::string& name, const std::string& desc);

    const std::string& getName() const { return mName; }
    const std::string& getDesc() const { return mDesc; }
    const std::string& getDispatchKey() const { return mKey; }
    const NameDescList& operations() const { return mOperations; }

    // {"name", "desc"} of a declared operation; undefined for a name not declared.
    VXSD getMetadata(const std::string& name) const;

    // The declared API of that name, or null.
    static LazyEventAPIBase* find(const std::string& name);

private:
    NameDescList mOperations;
    std::string mName;
    std::string mDesc;
    std::string mKey;
};
} // namespace VX
