// Named statistics: registration by kind and name, slot indexes, and the timer tree's node.
#include "vxtrace.h"

#include "vxerror.h"
#include "vxfasttimer.h"
#include "vxtimer.h"
#include "vxtracethreadrecorder.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace VXTrace
{
namespace
{
// The live statistics of one kind by name. Never destroyed: static statistics unregister from their
// destructors at exit, in an order nobody controls.
template <typename T>
struct StatRegistry
{
    std::mutex mMutex;
    std::map<std::string, StatType<T>*> mByName;

    static StatRegistry& instance()
    {
        static StatRegistry* sRegistry = new StatRegistry;
        return *sRegistry;
    }
};
} // namespace

StatBase::StatBase(const char* name, const char* description)
    : mName(name ? name : ""), mDescription(description ? description : "")
{
}

template <typename T>
StatType<T>::StatType(const char* name, const char* description)
    : StatBase(name, description), mAccumulatorIndex(AccumulatorBuffer<T>::getNextStorageSlot())
{
    StatRegistry<T>& registry = StatRegistry<T>::instance();
    bool duplicate = false;
    {
        std::lock_guard<std::mutex> lock(registry.mMutex);
        duplicate = !registry.mByName.emplace(getName(), this).second;
    }
    if (duplicate)
    {
        VX_ERRS("VXTrace") << "Statistic named '" << getName() << "' registered twice" << VX_ENDL;
    }
}

template <typename T>
StatType<T>::~StatType()
{
    StatRegistry<T>& registry = StatRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    auto it = registry.mByName.find(getName());
    if (it != registry.mByName.end() && it->second == this)
    {
        registry.mByName.erase(it);
    }
}

template <typename T>
StatType<T>* StatType<T>::getInstance(const std::string& name)
{
    StatRegistry<T>& registry = StatRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    auto it = registry.mByName.find(name);
    return it == registry.mByName.end() ? nullptr : it->second;
}

template <typename T>
std::vector<StatType<T>*> StatType<T>::instances()
{
    StatRegistry<T>& registry = StatRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    std::vector<StatType<T>*> result;
    result.reserve(registry.mByName.size());
    for (const auto& entry : registry.mByName)
    {
        result.push_back(entry.second);
    }
    return result;
}

template class StatType<CountAccumulator>;
template class StatType<EventAccumulator>;
template class StatType<SampleAccumulator>;
template class StatType<TimeBlockAccumulator>;

namespace detail
{
void note_unrecorded(const StatBase& stat)
{
    VX_DEBUGS_ONCE("VXTrace") << "Value of '" << stat.getName()
                              << "' not recorded: no recording collects it on this thread" << VX_ENDL;
}

double now_seconds()
{
    return total_time_seconds();
}
} // namespace detail

void TimeBlockTreeNode::setParent(const BlockTimerStatHandle* parent)
{
    vx_assert(parent != mBlock);
    vx_assert(parent != NULL);
    if (!parent || parent == mBlock)
    {
        return;
    }
    ThreadRecorder* recorder = get_thread_recorder();
    TimeBlockTreeNode* parentNode = recorder ? recorder->treeNodeAt(parent->getIndex()) : nullptr;
    if (!parentNode)
    {
        return;
    }
    // Callers learnt from different frames can name each other; a loop would cut both off the root and
    // make every walk endless.
    const BlockTimerStatHandle* up = parent;
    for (size_t steps = 0; up && steps <= recorder->getNumTreeNodes(); ++steps)
    {
        if (up == mBlock)
        {
            return;
        }
        TimeBlockTreeNode* node = recorder->treeNodeAt(up->getIndex());
        const BlockTimerStatHandle* next = node ? node->mParent : nullptr;
        if (next == up)
        {
            break;
        }
        up = next;
    }
    if (mParent)
    {
        if (TimeBlockTreeNode* oldParent = recorder->treeNodeAt(mParent->getIndex()))
        {
            auto it = std::find(oldParent->mChildren.begin(), oldParent->mChildren.end(), mBlock);
            if (it != oldParent->mChildren.end())
            {
                oldParent->mChildren.erase(it);
            }
        }
    }
    mParent = parent;
    if (mBlock)
    {
        if (TimeBlockAccumulator* slot = detail::current_slot<TimeBlockAccumulator>(mBlock->getIndex()))
        {
            slot->mParent = parent;
        }
    }
    parentNode->mChildren.push_back(mBlock);
    parentNode->mNeedsSorting = true;
}

} // namespace VXTrace
