// Keyed items with "after" and "before" constraints, sorted into a reproducible order that respects them all.
#pragma once

#include "vxexception.h"

#include <cstddef>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Node value for users that need none.
struct VXDependenciesEmpty
{
};

// The graph work shared by every instance: a topological sort of numbered vertices and the cycle error.
class VXDependenciesBase
{
public:
    virtual ~VXDependenciesBase() = default;

    // The constraints contradict each other. The text names the constrained items.
    class Cycle : public VXException
    {
    public:
        explicit Cycle(const std::string& what) : VXException(what) {}
    };

    // The key and the node value of one sorted entry.
    template <typename KEY, typename NODE>
    struct refpair
    {
        const KEY& first;
        NODE& second;
    };

    typedef std::vector<std::pair<size_t, size_t>> EdgeList;
    typedef std::vector<size_t> VertexList;

    // Vertices 0 to vertices - 1 (more when an edge names a higher one); an edge (u, v) puts u before v.
    // Depth-first from every unvisited vertex in ascending number, successors in ascending number; the
    // result is the reverse finishing order, so unconstrained vertices come out in descending number.
    // Throws Cycle on a back edge (a self edge included).
    VertexList topo_sort(size_t vertices, const EdgeList& edges) const;

    // Text form of the items; with full false only the constrained ones.
    virtual std::string description(bool full = true) const;
    virtual std::ostream& describeTo(std::ostream& out, bool full = true) const;
    // The same two operations under their other names.
    std::string describe(bool full = true) const { return description(full); }
    std::ostream& describe(std::ostream& out, bool full) const { return describeTo(out, full); }
};

namespace vxdependencies_detail
{
template <typename KEY>
void writeKey(std::ostream& out, const KEY& key)
{
    out << key;
}
inline void writeKey(std::ostream& out, const std::string& key)
{
    out << '"' << key << '"';
}
template <typename KEY>
void writeSet(std::ostream& out, const std::set<KEY>& keys)
{
    out << "(";
    const char* separator = "";
    for (const auto& key : keys)
    {
        out << separator;
        writeKey(out, key);
        separator = ", ";
    }
    out << ")";
}
} // namespace vxdependencies_detail

// KEY must be ordered by operator< (pointers by address, strings by bytes). No lock: each user serialises
// its own access.
template <typename KEY = std::string, typename NODE = VXDependenciesEmpty>
class VXDependencies : public VXDependenciesBase
{
public:
    typedef std::vector<KEY> KeyList;
    typedef refpair<KEY, NODE> value_type;
    typedef std::vector<value_type> SortedList;

    // New key: inserted with the value and the sets. Existing key: the stored value stays; the sets are
    // replaced (and the cached order dropped) only when they differ. Returns the stored value.
    NODE& add(const KEY& key, const NODE& node = NODE(), const KeyList& after = KeyList(),
              const KeyList& before = KeyList())
    {
        std::set<KEY> afterSet(after.begin(), after.end());
        std::set<KEY> beforeSet(before.begin(), before.end());
        auto found = mNodes.find(key);
        if (found == mNodes.end())
        {
            found = mNodes.emplace(key, DepNode{node, std::move(afterSet), std::move(beforeSet)}).first;
            mCache.clear();
        }
        else if (found->second.after != afterSet || found->second.before != beforeSet)
        {
            found->second.after = std::move(afterSet);
            found->second.before = std::move(beforeSet);
            mCache.clear();
        }
        return found->second.node;
    }

    bool remove(const KEY& key)
    {
        if (mNodes.erase(key) == 0)
        {
            return false;
        }
        mCache.clear();
        return true;
    }

    // The node value stored under the key, or null.
    NODE* get(const KEY& key)
    {
        auto found = mNodes.find(key);
        return found == mNodes.end() ? nullptr : &found->second.node;
    }

    size_t size() const { return mNodes.size(); }
    bool empty() const { return mNodes.empty(); }

    // Every node in an order that satisfies every constraint, cached until the next change. Keys named only
    // in constraints take part in the ordering but are not returned. Throws Cycle (the cache stays empty).
    const SortedList& sort()
    {
        if (!mCache.empty() || mNodes.empty())
        {
            return mCache;
        }
        std::map<KEY, size_t> numbers;
        std::vector<const KEY*> keysByNumber;
        auto number = [&](const KEY& key)
        {
            auto inserted = numbers.emplace(key, keysByNumber.size());
            if (inserted.second)
            {
                keysByNumber.push_back(&inserted.first->first);
            }
            return inserted.first->second;
        };
        for (const auto& [key, dep] : mNodes)
        {
            number(key);
            for (const auto& a : dep.after)
            {
                number(a);
            }
            for (const auto& b : dep.before)
            {
                number(b);
            }
        }
        EdgeList edges;
        for (const auto& [key, dep] : mNodes)
        {
            const size_t self = numbers[key];
            for (const auto& a : dep.after)
            {
                edges.emplace_back(numbers[a], self);
            }
            for (const auto& b : dep.before)
            {
                edges.emplace_back(self, numbers[b]);
            }
        }
        const VertexList sorted = topo_sort(keysByNumber.size(), edges);
        SortedList result;
        result.reserve(mNodes.size());
        for (size_t vertex : sorted)
        {
            auto found = mNodes.find(*keysByNumber[vertex]);
            if (found != mNodes.end())
            {
                result.push_back(value_type{found->first, found->second.node});
            }
        }
        mCache.swap(result);
        return mCache;
    }

    std::ostream& describeTo(std::ostream& out, bool full = true) const override
    {
        const char* separator = "";
        for (const auto& [key, dep] : mNodes)
        {
            if (!full && dep.after.empty() && dep.before.empty())
            {
                continue;
            }
            out << separator;
            separator = "\n";
            if (!dep.after.empty())
            {
                out << "after ";
                vxdependencies_detail::writeSet(out, dep.after);
                out << " -> ";
            }
            vxdependencies_detail::writeKey(out, key);
            if (!dep.before.empty())
            {
                out << " -> before ";
                vxdependencies_detail::writeSet(out, dep.before);
            }
        }
        return out;
    }

private:
    struct DepNode
    {
        NODE node;
        std::set<KEY> after;
        std::set<KEY> before;
    };
    std::map<KEY, DepNode> mNodes;
    SortedList mCache;
};
