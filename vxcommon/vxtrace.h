// Named statistics: their handles and registration, recording a value, and the timer tree's node.
#pragma once

#include "vxinstancetracker.h"
#include "vxtraceaccumulators.h"

#include <cstddef>
#include <string>
#include <vector>

namespace VXTrace
{

// The base of every statistic: a name (its key) and a description for displays.
class StatBase
{
public:
    StatBase(const char* name, const char* description);
    virtual ~StatBase() = default;
    StatBase(const StatBase&) = delete;
    StatBase& operator=(const StatBase&) = delete;

    const std::string& getName() const { return mName; }
    const std::string& getDescription() const { return mDescription; }
    // Empty for statistics without a unit.
    virtual const char* getUnitLabel() const { return ""; }

private:
    std::string mName;
    std::string mDescription;
};

// A statistic of accumulator kind T: registered under its name for its lifetime (a second live statistic
// of the kind with the same name is fatal) and given a slot index into every buffer of kind T.
template <typename T>
class StatType : public StatBase, public VXInstanceTracker<StatType<T>, std::string>
{
    using tracker_t = VXInstanceTracker<StatType<T>, std::string>;

public:
    using accumulator_t = T;

    StatType(const char* name, const char* description = nullptr);
    ~StatType() override;

    size_t getIndex() const { return mAccumulatorIndex; }
    // Same as getIndex, under the name the buffers use.
    size_t getSlotIndex() const { return mAccumulatorIndex; }

    // The live statistic of this kind with that name, or null.
    static StatType* getInstance(const std::string& name);
    // Every live statistic of this kind, in name order.
    static std::vector<StatType*> instances();

private:
    const size_t mAccumulatorIndex;
};

extern template class StatType<CountAccumulator>;
extern template class StatType<EventAccumulator>;
extern template class StatType<SampleAccumulator>;
extern template class StatType<TimeBlockAccumulator>;

// Handles are parameterised by the type of the values they take; a value is converted to the handle's
// unit (its value type, scaled by the handle's factor) before it is recorded.
template <typename VALUE_T = double>
class CountStatHandle : public StatType<CountAccumulator>
{
public:
    CountStatHandle(const char* name, const char* description = nullptr, const char* unitLabel = "", double scale = 1.0)
        : StatType<CountAccumulator>(name, description), mUnitLabel(unitLabel ? unitLabel : ""), mScale(scale)
    {
    }
    const char* getUnitLabel() const override { return mUnitLabel; }
    double toUnit(VALUE_T value) const { return static_cast<double>(value) * mScale; }

private:
    const char* mUnitLabel;
    double mScale;
};

template <typename VALUE_T = double>
class EventStatHandle : public StatType<EventAccumulator>
{
public:
    EventStatHandle(const char* name, const char* description = nullptr, const char* unitLabel = "", double scale = 1.0)
        : StatType<EventAccumulator>(name, description), mUnitLabel(unitLabel ? unitLabel : ""), mScale(scale)
    {
    }
    const char* getUnitLabel() const override { return mUnitLabel; }
    double toUnit(VALUE_T value) const { return static_cast<double>(value) * mScale; }

private:
    const char* mUnitLabel;
    double mScale;
};

template <typename VALUE_T = double>
class SampleStatHandle : public StatType<SampleAccumulator>
{
public:
    SampleStatHandle(const char* name, const char* description = nullptr, const char* unitLabel = "",
                     double scale = 1.0)
        : StatType<SampleAccumulator>(name, description), mUnitLabel(unitLabel ? unitLabel : ""), mScale(scale)
    {
    }
    const char* getUnitLabel() const override { return mUnitLabel; }
    double toUnit(VALUE_T value) const { return static_cast<double>(value) * mScale; }

private:
    const char* mUnitLabel;
    double mScale;
};

namespace detail
{
// Out of line: a thread without a destination for the slot (no recorder, or a statistic newer than its
// buffers) has nowhere the value could be read from.
void note_unrecorded(const StatBase& stat);
double now_seconds();
} // namespace detail

template <typename VALUE_T, typename AMOUNT_T>
inline void addToCount(const CountStatHandle<VALUE_T>& stat, AMOUNT_T value)
{
    CountAccumulator* slot = detail::current_slot<CountAccumulator>(stat.getIndex());
    if (!slot) [[unlikely]]
    {
        detail::note_unrecorded(stat);
        return;
    }
    slot->mSum += stat.toUnit(static_cast<VALUE_T>(value));
    ++slot->mNumSamples;
}
template <typename VALUE_T>
inline void add(const CountStatHandle<VALUE_T>& stat, VALUE_T value)
{
    addToCount(stat, value);
}

template <typename VALUE_T, typename AMOUNT_T>
inline void recordEvent(const EventStatHandle<VALUE_T>& stat, AMOUNT_T value)
{
    EventAccumulator* slot = detail::current_slot<EventAccumulator>(stat.getIndex());
    if (!slot) [[unlikely]]
    {
        detail::note_unrecorded(stat);
        return;
    }
    slot->record(stat.toUnit(static_cast<VALUE_T>(value)));
}
template <typename VALUE_T>
inline void record(const EventStatHandle<VALUE_T>& stat, VALUE_T value)
{
    recordEvent(stat, value);
}

template <typename VALUE_T, typename AMOUNT_T>
inline void sampleLevel(const SampleStatHandle<VALUE_T>& stat, AMOUNT_T value)
{
    SampleAccumulator* slot = detail::current_slot<SampleAccumulator>(stat.getIndex());
    if (!slot) [[unlikely]]
    {
        detail::note_unrecorded(stat);
        return;
    }
    slot->sample(stat.toUnit(static_cast<VALUE_T>(value)), detail::now_seconds());
}
template <typename VALUE_T>
inline void sample(const SampleStatHandle<VALUE_T>& stat, VALUE_T value)
{
    sampleLevel(stat, value);
}

// One block-timer handle's place in one thread's timer tree.
class TimeBlockTreeNode
{
public:
    TimeBlockTreeNode() = default;

    // `parent` must be neither null nor this node's own handle (both fatal). A parent without a node in
    // the calling thread's recorder leaves the tree unchanged.
    void setParent(const BlockTimerStatHandle* parent);
    const BlockTimerStatHandle* getParent() const { return mParent; }

    const BlockTimerStatHandle* mBlock = nullptr;
    const BlockTimerStatHandle* mParent = nullptr;
    std::vector<const BlockTimerStatHandle*> mChildren;
    bool mCollapsed = true;
    bool mNeedsSorting = false;
};

} // namespace VXTrace
