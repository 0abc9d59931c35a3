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
StatBase::StatBase(const char* name, const char* description)
    : mName(name ? name : ""), mDescription(description ? description : "")
{
}

template <typename T>
StatType<T>::StatType(const char* name, const char* description)
    : StatBase(name, description), tracker_t(getName()), mAccumulatorIndex(AccumulatorBuffer<T>::getNextStorageSlot())
{
}

template <typename T>
StatType<T>::~StatType() = default;

template <typename T>
StatType<T>* StatType<T>::getInstance(const std::string& name)
{
    return tracker_t::getInstance(name).get();
}

template <typename T>
std::vector<StatType<T>*> StatType<T>::instances()
{
    std::vector<StatType<T>*> result;
    const typename tracker_t::snapshot live;
    live.forEach([&](const std::string&, StatType<T>& stat) { result.push_back(&stat); });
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
