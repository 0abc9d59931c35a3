// Tests of the generic loose octree: placement, growth, removal, balancing, listeners and travellers.
#include "vxoctree.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
class Element : public VXRefCount
{
public:
    Element(const VXVector4a& pos, float radius) : mPos(pos), mRadius(radius) {}
    const VXVector4a& getPositionGroup() const { return mPos; }
    float getBinRadius() const { return mRadius; }
    int32_t getBinIndex() const { return mBinIndex; }
    void setBinIndex(int32_t index) { mBinIndex = index; }

private:
    VXVector4a mPos;
    float mRadius;
    int32_t mBinIndex = -1;
};

using Node = VXOctreeNode<Element, Element*>;
using Root = VXOctreeRoot<Element, Element*>;
using CountedRoot = VXOctreeRoot<Element, VXPointer<Element>>;

// Attaches a copy of itself to every child added below the node it listens to.
class SpreadingListener : public VXOctreeListener<Element, Element*>
{
public:
    explicit SpreadingListener(int* live) : mLive(live) { ++*mLive; }
    ~SpreadingListener() override { --*mLive; }
    void handleElementInsertion(VXTreeNode<Element, Element*>*, Element*) override { ++mInserted; }
    void handleElementRemoval(VXTreeNode<Element, Element*>*, Element*) override { ++mRemoved; }
    void handleNodeDestruction(VXTreeNode<Element, Element*>*) override {}
    void handleNodeChange(VXTreeNode<Element, Element*>*) override {}
    void handleChildAddition(Node*, Node* child) override
    {
        if (child->listenerCount() == 0)
        {
            child->attachListener(new SpreadingListener(mLive));
        }
    }
    void handleChildRemoval(Node*, Node*) override {}

    int mInserted = 0;
    int mRemoved = 0;

private:
    int* mLive;
};

class Collect : public VXOctreeTraveler<Element, Element*>
{
public:
    void visit(const Node* node) override { mNodes.push_back(node); }
    std::vector<const Node*> mNodes;
};

class CollectChildrenFirst : public VXOctreeTravelerDepthFirst<Element, Element*>
{
public:
    void visit(const Node* node) override { mNodes.push_back(node); }
    std::vector<const Node*> mNodes;
};

VXVector4a unitHalf()
{
    return VXVector4a(0.5f, 0.5f, 0.5f, 0.f);
}
} // namespace

TEST(VXOctreeTest, EveryElementLandsInExactlyOneNodeThatHoldsIt)
{
    int live = 0;
    {
        std::vector<std::unique_ptr<Element>> elements;
        Root root(VXVector4a(0, 0, 0), unitHalf());
        root.attachListener(new SpreadingListener(&live));
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-0.49f, 0.49f);
        std::uniform_real_distribution<float> size(0.f, 0.2f);
        for (int i = 0; i < 2000; ++i)
        {
            elements.push_back(std::make_unique<Element>(VXVector4a(coord(rng), coord(rng), coord(rng)), size(rng)));
            root.insert(elements.back().get());
        }
        while (!root.balance())
        {
        }

        Collect all;
        all.traverse(&root);
        size_t held = 0;
        for (const Node* node : all.mNodes)
        {
            // The child-added notification gave every node its listener.
            EXPECT_EQ(node->listenerCount(), 1u);
            for (uint32_t i = 0; i < node->getElementCount(); ++i)
            {
                Element* e = node->getData()[i];
                EXPECT_EQ(e->getBinIndex(), int32_t(i));
                EXPECT_TRUE(node == &root || node->isInside(e->getPositionGroup()));
            }
            held += node->getElementCount();
        }
        EXPECT_EQ(held, elements.size());
        EXPECT_GT(all.mNodes.size(), 8u);
        EXPECT_EQ(live, int(all.mNodes.size()));

        // Removing everything collapses every branch back to the root.
        for (auto& e : elements)
        {
            EXPECT_TRUE(root.remove(e.get()));
            EXPECT_EQ(e->getBinIndex(), -1);
        }
        EXPECT_EQ(root.getChildCount(), 0u);
    }
    EXPECT_EQ(live, 0);
}

TEST(VXOctreeTest, BoxIsOpenAtItsMinimumAndClosedAtItsMaximum)
{
    const Node node(VXVector4a(0, 0, 0), unitHalf(), nullptr);
    EXPECT_FALSE(node.isInside(VXVector4a(-0.5f, 0, 0)));
    EXPECT_TRUE(node.isInside(VXVector4a(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(node.isInside(VXVector4a(0, 0, 0), 1.f));
    EXPECT_FALSE(node.isInside(VXVector4a(0, 0, 0), 1.01f));
    // The root fits nothing; a child fits radii in (size, 2 size].
    EXPECT_FALSE(node.fitsRadius(0.75f));
    Node parent(VXVector4a(0, 0, 0), VXVector4a(1, 1, 1), nullptr);
    const Node child(VXVector4a(0.5f, 0.5f, 0.5f), unitHalf(), &parent);
    EXPECT_EQ(child.getOctant(), 7);
    EXPECT_TRUE(child.fitsRadius(1.f));
    EXPECT_FALSE(child.fitsRadius(0.5f));
    EXPECT_FALSE(child.fitsRadius(1.01f));
}

TEST(VXOctreeTest, RootGrowsTowardElementsBeyondIt)
{
    // Elements outlive the tree that points at them.
    Element inside(VXVector4a(0.1f, 0.1f, 0.1f), 0.01f);
    Element far(VXVector4a(3.f, -2.f, 0.2f), 0.05f);
    Element big(VXVector4a(0.f, 0.f, 0.f), 6.f);
    Root root(VXVector4a(0, 0, 0), unitHalf());
    root.insert(&inside);
    root.insert(&far);
    root.insert(&big);
    EXPECT_GT(root.getSize().x, 6.f);
    for (Element* e : {&inside, &far, &big})
    {
        EXPECT_GE(e->getBinIndex(), 0);
    }
    Collect all;
    all.traverse(&root);
    size_t held = 0;
    for (const Node* node : all.mNodes)
    {
        held += node->getElementCount();
    }
    EXPECT_EQ(held, 3u);
}

TEST(VXOctreeTest, RootRefusesOversizedDistantAndInvalidElements)
{
    struct Case
    {
        VXVector4a pos;
        float radius;
        const char* warning; // null: refused silently
        bool placed;
    };
    const Case cases[] = {
        {VXVector4a(0, 0, 0), 4096.f, nullptr, true},
        {VXVector4a(0, 0, 0), 4096.01f, "ELEMENT EXCEEDS MAXIMUM SIZE", false},
        {VXVector4a(1048576.f, 0, 0), 1.f, nullptr, false},
        {VXVector4a(0, NAN, 0), 1.f, nullptr, false},
    };
    for (const Case& c : cases)
    {
        Element e(c.pos, c.radius);
        Root root(VXVector4a(0, 0, 0), unitHalf());
        vxtest::LogCapture log;
        root.insert(&e);
        EXPECT_EQ(e.getBinIndex() >= 0, c.placed) << c.radius;
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning));
        }
        else
        {
            EXPECT_FALSE(log.contains("OCTREE")) << log.text();
        }
    }
    Root root(VXVector4a(0, 0, 0), unitHalf());
    vxtest::LogCapture log;
    root.insert(nullptr);
    EXPECT_TRUE(log.contains("INVALID ELEMENT ADDED TO OCTREE ROOT"));
}

TEST(VXOctreeTest, StaleSlotIsFoundByAddress)
{
    Element a(VXVector4a(0.2f, 0.2f, 0.2f), 0.3f);
    Element b(VXVector4a(0.21f, 0.2f, 0.2f), 0.3f);
    Root root(VXVector4a(0, 0, 0), unitHalf());
    root.insert(&a);
    root.insert(&b);
    ASSERT_EQ(a.getBinIndex(), 0);
    ASSERT_EQ(b.getBinIndex(), 1);
    a.setBinIndex(1); // wrong slot
    vxtest::LogCapture log;
    EXPECT_TRUE(root.remove(&a));
    EXPECT_TRUE(log.contains("REMOVING ELEMENT BY ADDRESS"));
    EXPECT_TRUE(log.contains("FOUND!"));
    EXPECT_EQ(b.getBinIndex(), 0);
}

TEST(VXOctreeTest, BalancingCollapsesALoneEmptyBranch)
{
    // Two small elements close together: a chain of single children down to their level.
    Element a(VXVector4a(0.3f, 0.3f, 0.3f), 0.2f);
    Element b(VXVector4a(0.7f, 0.7f, 0.3f), 0.2f);
    Root root(VXVector4a(0, 0, 0), VXVector4a(8, 8, 8));
    root.insert(&a);
    root.insert(&b);
    ASSERT_EQ(root.getChildCount(), 1u);
    int steps = 0;
    while (!root.balance())
    {
        ++steps;
    }
    EXPECT_GT(steps, 0);
    EXPECT_LT(root.getSize().x, 8.f);
    EXPECT_TRUE(root.isInside(a.getPositionGroup()) && root.isInside(b.getPositionGroup()));
    EXPECT_GE(a.getBinIndex(), 0);
    EXPECT_GE(b.getBinIndex(), 0);
}

TEST(VXOctreeTest, TravellersVisitParentsBeforeOrAfterChildren)
{
    Element a(VXVector4a(0.2f, 0.2f, 0.2f), 0.01f);
    Element b(VXVector4a(-0.2f, -0.2f, -0.2f), 0.01f);
    Root root(VXVector4a(0, 0, 0), unitHalf());
    root.insert(&a);
    root.insert(&b);
    Collect pre;
    pre.traverse(&root);
    CollectChildrenFirst post;
    post.traverse(&root);
    ASSERT_EQ(pre.mNodes.size(), post.mNodes.size());
    EXPECT_EQ(pre.mNodes.front(), &root);
    EXPECT_EQ(post.mNodes.back(), &root);
    // In children-first order every node comes after all of its children.
    for (size_t i = 0; i < post.mNodes.size(); ++i)
    {
        for (uint32_t c = 0; c < post.mNodes[i]->getChildCount(); ++c)
        {
            auto at = std::find(post.mNodes.begin(), post.mNodes.end(), post.mNodes[i]->getChild(c));
            EXPECT_LT(size_t(at - post.mNodes.begin()), i);
        }
    }
}

TEST(VXOctreeTest, CountedElementsAreReleasedWithTheTree)
{
    VXPointer<Element> e = new Element(VXVector4a(0.1f, 0.1f, 0.1f), 0.01f);
    {
        CountedRoot root(VXVector4a(0, 0, 0), unitHalf());
        root.insert(e);
        EXPECT_EQ(e->getNumRefs(), 2);
    }
    EXPECT_EQ(e->getNumRefs(), 1);
    EXPECT_EQ(e->getBinIndex(), -1);
}

TEST(VXOctreeTest, LogWritesHeaderAndTraceLinesWhileDepthIsRaised)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("octree.log");
    setOctreeLogFile(path);
    ++gOctreeLogDepth;
    {
        Element a(VXVector4a(0.2f, 0.2f, 0.2f), 0.01f);
        Root root(VXVector4a(0, 0, 0), unitHalf());
        root.insert(&a);
    }
    --gOctreeLogDepth;
    writeOctreeLog("last line\n");
    closeOctreeLog();
    setOctreeLogFile("");
    const std::string text = vxtest::readFile(path);
    EXPECT_EQ(text.rfind("Starting octree log", 0), 0u) << text;
    EXPECT_NE(text.find("new child node"), std::string::npos);
    EXPECT_NE(text.find("last line\n"), std::string::npos);
}

TEST(VXOctreeTest, ZeroMinimumSizeStillEndsSplitting)
{
    const float was = gOctreeMinSize;
    gOctreeMinSize = 0.f;
    {
        Element a(VXVector4a(0.2f, 0.2f, 0.2f), 0.f);
        Element b(VXVector4a(0.2f, 0.2f, 0.2f), 0.f);
        Root root(VXVector4a(0, 0, 0), unitHalf());
        root.insert(&a);
        root.insert(&b);
        EXPECT_GE(a.getBinIndex(), 0);
        EXPECT_GE(b.getBinIndex(), 0);
    }
    gOctreeMinSize = was;
}
