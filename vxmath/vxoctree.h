// Loose octree of elements placed by a position and a size, with node listeners and travellers.
#pragma once

#include "vxpointer.h"
#include "vxrefcount.h"
#include "vxvector4a.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// While above 0, octree builds write trace lines to the octree log. Callers raise it around a build.
extern int32_t gOctreeLogDepth;
// Tuning of every octree: elements a node holds before new ones go down a level, and the node size
// below which nodes are not split further.
extern uint32_t gOctreeMaxCapacity;
extern float gOctreeMinSize;

// The octree log: one text file per process, opened on the first line written after its path is set.
void setOctreeLogFile(const std::string& path);
void startOctreeLog();
void writeOctreeLog(const std::string& text);
void closeOctreeLog();

namespace vxoctree_detail
{
// The node size below which nodes are not split; never 0, so that splitting always ends.
inline float minNodeSize()
{
    return gOctreeMinSize > 1e-6f ? gOctreeMinSize : 1e-6f;
}

void warnInvalidBranchElement();
void warnInvalidRootElement();
void warnOversizedRootElement();
void warnChildInsertFailed();
void warnRemoveByAddress();
void warnFoundByAddress();
void warnDeleteChildMissing();
void failOverrun();
void logTrace(const char* what, const VXVector4a& center, const VXVector4a& size);
} // namespace vxoctree_detail

template <class T, class P>
class VXTreeNode;
template <class T, class P>
class VXOctreeNode;

// Element type T provides getPositionGroup() (a VXVector4a), getBinRadius() (a float) and
// getBinIndex()/setBinIndex(int32_t) (its slot in its node, -1 outside the tree). P is how nodes hold
// elements: T* (not owned) or VXPointer<T> (counted).
template <class T, class P>
class VXTreeListener : public VXRefCount
{
public:
    ~VXTreeListener() override = default;
    virtual void handleElementInsertion(VXTreeNode<T, P>* node, T* data) = 0;
    virtual void handleElementRemoval(VXTreeNode<T, P>* node, T* data) = 0;
    virtual void handleNodeDestruction(VXTreeNode<T, P>* node) = 0;
    virtual void handleNodeChange(VXTreeNode<T, P>* node) = 0;
};

template <class T, class P>
class VXOctreeListener : public VXTreeListener<T, P>
{
public:
    virtual void handleChildAddition(VXOctreeNode<T, P>* parent, VXOctreeNode<T, P>* child) = 0;
    virtual void handleChildRemoval(VXOctreeNode<T, P>* parent, VXOctreeNode<T, P>* child) = 0;
};

template <class T, class P>
class VXTreeNode
{
public:
    using listener_t = VXTreeListener<T, P>;

    VXTreeNode() = default;
    VXTreeNode(const VXTreeNode&) = delete;
    VXTreeNode& operator=(const VXTreeNode&) = delete;
    virtual ~VXTreeNode() { releaseListeners(); }

    virtual bool insert(const P& data)
    {
        for (size_t i = 0; i < mListeners.size(); ++i)
        {
            mListeners[i]->handleElementInsertion(this, raw(data));
        }
        return true;
    }
    virtual bool remove(const P&) { return true; }
    virtual void notifyListenersOfRemoval(T* data)
    {
        for (size_t i = 0; i < mListeners.size(); ++i)
        {
            mListeners[i]->handleElementRemoval(this, data);
        }
    }
    virtual bool hasAnyListener() const { return !mListeners.empty(); }
    virtual uint32_t listenerCount() const { return uint32_t(mListeners.size()); }
    virtual listener_t* listenerAt(uint32_t index) const
    {
        return index < mListeners.size() ? mListeners[index].get() : nullptr;
    }
    virtual void attachListener(listener_t* listener) { mListeners.emplace_back(listener); }

    static T* raw(const P& p)
    {
        if constexpr (std::is_pointer_v<P>)
        {
            return p;
        }
        else
        {
            return p.get();
        }
    }

protected:
    void releaseListeners()
    {
        // Taken out first: a listener told of the destruction must not find itself in the list.
        std::vector<VXPointer<listener_t>> listeners;
        listeners.swap(mListeners);
        for (auto& listener : listeners)
        {
            listener->handleNodeDestruction(this);
        }
    }

    std::vector<VXPointer<listener_t>> mListeners;
};

template <class T, class P>
class VXOctreeNode : public VXTreeNode<T, P>
{
public:
    using base_t = VXTreeNode<T, P>;
    using node_t = VXOctreeNode<T, P>;
    using octree_listener_t = VXOctreeListener<T, P>;
    using element_list = std::vector<P>;

    static constexpr uint8_t NO_CHILD = 255;

    // Box centre ± size. An octant of 255 with a parent is worked out from the two centres.
    VXOctreeNode(const VXVector4a& center, const VXVector4a& size, node_t* parent, uint8_t octant = 255)
        : mParent(parent), mOctant(octant)
    {
        setCenterSize(center, size);
        for (int i = 0; i < 8; ++i)
        {
            mChild[i] = nullptr;
            mChildMap[i] = NO_CHILD;
        }
        if (mOctant == 255 && mParent)
        {
            mOctant = mParent->octantOf(mCenter);
        }
    }

    ~VXOctreeNode() override
    {
        this->releaseListeners();
        for (P& element : mData)
        {
            base_t::raw(element)->setBinIndex(-1);
        }
        mData.clear();
        for (uint32_t i = 0; i < mChildCount; ++i)
        {
            delete mChild[i];
        }
    }

    // The box: minimum corner exclusive, maximum corner inclusive.
    bool isInside(const VXVector4a& pos) const
    {
        return (mMin.lessThanMask(pos) & 0x7) == 0x7 && (pos.lessEqualMask(mMax) & 0x7) == 0x7;
    }
    bool isInside(const VXVector4a& pos, float radius) const { return radius <= 2.f * mSize.x && isInside(pos); }

    bool fitsRadius(float radius) const
    {
        if (!mParent)
        {
            return false;
        }
        const float size = mSize.x;
        const float min_size = vxoctree_detail::minNodeSize();
        return (radius <= min_size && size <= min_size) || (size < radius && radius <= 2.f * size);
    }

    uint8_t octantOf(const VXVector4a& pos) const { return uint8_t(mCenter.lessThanMask(pos) & 0x7); }

    // The node that would hold an element at `pos` of `radius`, without creating any.
    node_t* findNodeAt(const VXVector4a& pos, float radius)
    {
        node_t* node = this;
        while (!node->isInside(pos, radius))
        {
            if (!node->mParent || node->fitsRadius(radius))
            {
                return node;
            }
            node = node->mParent;
        }
        for (;;)
        {
            const uint8_t index = node->mChildMap[node->octantOf(pos)];
            if (index == NO_CHILD || node->mSize.x < radius)
            {
                return node;
            }
            node = node->mChild[index];
        }
    }

    bool insert(const P& data) override
    {
        T* element = base_t::raw(data);
        if (!element || element->getBinIndex() != -1)
        {
            vxoctree_detail::warnInvalidBranchElement();
            return false;
        }
        const VXVector4a& pos = element->getPositionGroup();
        if (!isInside(pos))
        {
            return false;
        }
        const float radius = element->getBinRadius();
        const bool room = mData.size() < gOctreeMaxCapacity || mSize.x <= vxoctree_detail::minNodeSize();
        if ((room && mParent && fitsRadius(radius)) ||
            (radius > mSize.x && mParent && mParent->getElementCount() >= gOctreeMaxCapacity))
        {
            store(data);
            return true;
        }
        for (uint32_t i = 0; i < mChildCount; ++i)
        {
            if (mChild[i]->isInside(pos))
            {
                mChild[i]->insert(data);
                return false;
            }
        }
        // A new child half this size, on the element's side of the centre on each axis.
        const VXVector4a half = mSize * 0.5f;
        VXVector4a center = mCenter;
        for (int axis = 0; axis < 3; ++axis)
        {
            center[axis] += mCenter[axis] < pos[axis] ? half[axis] : -half[axis];
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!(std::fabs(center[axis] - mCenter[axis]) >= vxoctree_detail::minNodeSize()))
            {
                store(data);
                return true;
            }
        }
        node_t* child = new node_t(center, half, this);
        if (gOctreeLogDepth > 0)
        {
            vxoctree_detail::logTrace("new child node", center, half);
        }
        addChild(child);
        child->insert(data);
        return false;
    }

    bool remove(const P& data) override
    {
        T* element = base_t::raw(data);
        const int32_t index = element->getBinIndex();
        if (index >= 0 && uint32_t(index) < mData.size() && base_t::raw(mData[index]) == element)
        {
            removeAt(element, uint32_t(index));
            return true;
        }
        const VXVector4a& pos = element->getPositionGroup();
        const float radius = element->getBinRadius();
        if (radius <= 2.f * mSize.x && isInside(pos))
        {
            node_t* node = findNodeAt(pos, radius);
            if (node != this)
            {
                return node->remove(data);
            }
        }
        node_t* root = this;
        while (root->mParent)
        {
            root = root->mParent;
        }
        vxoctree_detail::warnRemoveByAddress();
        root->removeByAddress(element);
        return true;
    }

    virtual bool isLeafNode() const { return mChildCount == 0; }
    virtual bool rebalance() { return false; }

    bool removeByAddress(T* element)
    {
        for (uint32_t i = 0; i < mData.size(); ++i)
        {
            if (base_t::raw(mData[i]) == element)
            {
                removeAt(element, i);
                vxoctree_detail::warnFoundByAddress();
                return true;
            }
        }
        for (uint32_t i = 0; i < mChildCount; ++i)
        {
            if (mChild[i]->removeByAddress(element))
            {
                return true;
            }
        }
        return false;
    }

    void removeAt(T* element, uint32_t index)
    {
        element->setBinIndex(-1);
        if (mData.size() == 1)
        {
            mData.clear();
        }
        else
        {
            const uint32_t last = uint32_t(mData.size() - 1);
            if (index != last)
            {
                mData[index] = mData[last];
                base_t::raw(mData[index])->setBinIndex(int32_t(index));
            }
            mData.pop_back();
        }
        this->notifyListenersOfRemoval(element);
        removeIfEmpty();
    }

    // Empty branches disappear through their parents, up to the root.
    void removeIfEmpty()
    {
        if (mChildCount == 0 && mData.empty() && mParent)
        {
            mParent->deleteChild(this);
        }
    }

    void addChild(node_t* child, bool silent = false)
    {
        if (mChildCount >= 8)
        {
            vxoctree_detail::failOverrun();
            return;
        }
        mChildMap[child->getOctant()] = uint8_t(mChildCount);
        mChild[mChildCount++] = child;
        child->mParent = this;
        if (!silent)
        {
            for (uint32_t i = 0; i < this->listenerCount(); ++i)
            {
                static_cast<octree_listener_t*>(this->listenerAt(i))->handleChildAddition(this, child);
            }
        }
    }

    void deleteChild(node_t* child)
    {
        uint32_t index = 0;
        while (index < mChildCount && mChild[index] != child)
        {
            ++index;
        }
        if (index == mChildCount)
        {
            vxoctree_detail::warnDeleteChildMissing();
            return;
        }
        for (uint32_t i = 0; i < this->listenerCount(); ++i)
        {
            static_cast<octree_listener_t*>(this->listenerAt(i))->handleChildRemoval(this, child);
        }
        delete child;
        --mChildCount;
        mChild[index] = mChild[mChildCount];
        mChild[mChildCount] = nullptr;
        rebuildChildMap();
        removeIfEmpty();
    }

    const VXVector4a& getCenter() const { return mCenter; }
    const VXVector4a& getSize() const { return mSize; }
    const VXVector4a& getMin() const { return mMin; }
    const VXVector4a& getMax() const { return mMax; }
    node_t* getParent() const { return mParent; }
    uint8_t getOctant() const { return mOctant; }
    uint32_t getChildCount() const { return mChildCount; }
    node_t* getChild(uint32_t index) const { return mChild[index]; }
    const element_list& getData() const { return mData; }
    uint32_t getElementCount() const { return uint32_t(mData.size()); }
    bool isEmpty() const { return mData.empty(); }

    // Children leave without being destroyed (their new parent takes them).
    void detachChildren()
    {
        for (int i = 0; i < 8; ++i)
        {
            mChild[i] = nullptr;
            mChildMap[i] = NO_CHILD;
        }
        mChildCount = 0;
    }

protected:
    void setCenterSize(const VXVector4a& center, const VXVector4a& size)
    {
        mCenter = center;
        mSize = size;
        mMax = center + size;
        mMin = center - size;
    }

    void rebuildChildMap()
    {
        for (int i = 0; i < 8; ++i)
        {
            mChildMap[i] = NO_CHILD;
        }
        for (uint32_t i = 0; i < mChildCount; ++i)
        {
            mChildMap[mChild[i]->getOctant()] = uint8_t(i);
        }
    }

    void store(const P& data)
    {
        mData.push_back(data);
        base_t::raw(data)->setBinIndex(int32_t(mData.size() - 1));
        base_t::insert(data);
    }

    VXVector4a mCenter;
    VXVector4a mSize;
    VXVector4a mMax;
    VXVector4a mMin;
    node_t* mParent = nullptr;
    uint8_t mOctant = 255;
    node_t* mChild[8];
    uint8_t mChildMap[8];
    uint32_t mChildCount = 0;
    element_list mData;
};

// The node without a parent: it grows outward to take elements beyond it and collapses a lone empty
// branch child back into itself when balanced.
template <class T, class P>
class VXOctreeRoot : public VXOctreeNode<T, P>
{
public:
    using node_t = VXOctreeNode<T, P>;
    using base_t = VXTreeNode<T, P>;

    static constexpr float MAX_ELEMENT_RADIUS = 4096.f;
    static constexpr float MAX_ELEMENT_DISTANCE = 1048576.f;

    VXOctreeRoot(const VXVector4a& center, const VXVector4a& size, node_t* parent = nullptr, uint8_t octant = 255)
        : node_t(center, size, parent, octant)
    {
    }

    bool isLeafNode() const override { return false; }

    // One balancing step; true once the tree needs no more.
    bool balance() { return rebalance(); }

    bool rebalance() override
    {
        if (this->mChildCount != 1)
        {
            return true;
        }
        node_t* child = this->mChild[0];
        if (child->isLeafNode() || child->getElementCount() > 0)
        {
            return true;
        }
        this->setCenterSize(child->getCenter(), child->getSize());
        this->detachChildren();
        const uint32_t count = child->getChildCount();
        node_t* grandchildren[8];
        for (uint32_t i = 0; i < count; ++i)
        {
            grandchildren[i] = child->getChild(i);
        }
        child->detachChildren();
        for (uint32_t i = 0; i < count; ++i)
        {
            this->addChild(grandchildren[i], true);
        }
        delete child;
        return false;
    }

    bool insert(const P& data) override
    {
        T* element = base_t::raw(data);
        if (!element)
        {
            vxoctree_detail::warnInvalidRootElement();
            return false;
        }
        const float radius = element->getBinRadius();
        if (radius > MAX_ELEMENT_RADIUS)
        {
            vxoctree_detail::warnOversizedRootElement();
            return false;
        }
        const VXVector4a& pos = element->getPositionGroup();
        const VXVector4a distance = (pos - this->mCenter).abs();
        if ((distance.greaterEqualMask(VXVector4a::broadcast(MAX_ELEMENT_DISTANCE)) & 0x7) != 0 || !pos.isFinite3() ||
            !std::isfinite(radius))
        {
            return false;
        }
        if (this->mSize.x > radius && this->isInside(pos))
        {
            node_t* node = this->findNodeAt(pos, radius);
            if (node == this)
            {
                node_t::insert(data);
            }
            else if (node->isInside(pos))
            {
                node->insert(data);
            }
            else
            {
                vxoctree_detail::warnChildInsertFailed();
            }
            return false;
        }
        for (;;)
        {
            if (this->mSize.x > radius && this->isInside(pos))
            {
                if (this->mChildCount == 0)
                {
                    node_t::insert(data);
                }
                else
                {
                    insert(data);
                }
                return false;
            }
            grow(pos);
        }
    }

private:
    void grow(const VXVector4a& pos)
    {
        const VXVector4a old_center = this->mCenter;
        const VXVector4a old_size = this->mSize;
        VXVector4a center = old_center;
        for (int axis = 0; axis < 3; ++axis)
        {
            center[axis] += old_center[axis] < pos[axis] ? old_size[axis] : -old_size[axis];
        }
        this->setCenterSize(center, old_size * 2.f);
        if (gOctreeLogDepth > 0)
        {
            vxoctree_detail::logTrace("root grown", this->mCenter, this->mSize);
        }
        if (this->mChildCount == 0)
        {
            return;
        }
        node_t* branch = new node_t(old_center, old_size, this);
        const uint32_t count = this->mChildCount;
        node_t* children[8];
        for (uint32_t i = 0; i < count; ++i)
        {
            children[i] = this->mChild[i];
        }
        this->detachChildren();
        for (uint32_t i = 0; i < count; ++i)
        {
            branch->addChild(children[i]);
        }
        this->addChild(branch);
    }
};

// Walks a tree: the node first, then each child in order.
template <class T, class P>
class VXOctreeTraveler
{
public:
    using node_t = VXOctreeNode<T, P>;

    virtual ~VXOctreeTraveler() = default;
    virtual void traverse(const node_t* node)
    {
        visit(node);
        for (uint32_t i = 0; i < node->getChildCount(); ++i)
        {
            traverse(node->getChild(i));
        }
    }
    virtual void visit(const node_t* node) = 0;
};

// Children first, then the node: parents see their children's results.
template <class T, class P>
class VXOctreeTravelerDepthFirst : public VXOctreeTraveler<T, P>
{
public:
    using node_t = VXOctreeNode<T, P>;

    void traverse(const node_t* node) override
    {
        for (uint32_t i = 0; i < node->getChildCount(); ++i)
        {
            traverse(node->getChild(i));
        }
        this->visit(node);
    }
};
