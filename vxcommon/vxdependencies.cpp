// The topological sort and the descriptions shared by every dependency set.
#include "vxdependencies.h"

#include <algorithm>
#include <set>
#include <sstream>

VXDependenciesBase::VertexList VXDependenciesBase::topo_sort(size_t vertices, const EdgeList& edges) const
{
    std::vector<std::set<size_t>> successors(vertices);
    for (const auto& [from, to] : edges)
    {
        const size_t needed = std::max(from, to) + 1;
        if (needed > successors.size())
        {
            successors.resize(needed);
        }
        successors[from].insert(to);
    }

    enum Colour : unsigned char
    {
        UNVISITED,
        ON_PATH,
        FINISHED
    };
    std::vector<Colour> colour(successors.size(), UNVISITED);
    VertexList finished;
    finished.reserve(successors.size());
    // An explicit stack: deep chains of constraints must not exhaust the call stack.
    std::vector<std::pair<size_t, std::set<size_t>::const_iterator>> path;
    for (size_t start = 0; start < successors.size(); ++start)
    {
        if (colour[start] != UNVISITED)
        {
            continue;
        }
        colour[start] = ON_PATH;
        path.emplace_back(start, successors[start].begin());
        while (!path.empty())
        {
            auto& [vertex, next] = path.back();
            if (next != successors[vertex].end())
            {
                const size_t target = *next++;
                if (colour[target] == ON_PATH)
                {
                    std::ostringstream text;
                    text << "VXDependencies cycle: "
                         << "The graph must be a DAG." << '\n';
                    describeTo(text, false);
                    VX_THROW(Cycle(text.str()));
                }
                if (colour[target] == UNVISITED)
                {
                    colour[target] = ON_PATH;
                    path.emplace_back(target, successors[target].begin());
                }
            }
            else
            {
                colour[vertex] = FINISHED;
                finished.push_back(vertex);
                path.pop_back();
            }
        }
    }
    std::reverse(finished.begin(), finished.end());
    return finished;
}

std::string VXDependenciesBase::description(bool full) const
{
    std::ostringstream out;
    describeTo(out, full);
    return out.str();
}

std::ostream& VXDependenciesBase::describeTo(std::ostream& out, bool full) const
{
    return out << "<no description available>";
}
