// The graveyard of deferred deletions.
#include "vxmortician.h"

#include <algorithm>
#include <list>

namespace
{
std::list<VXMortician*>& graveyard()
{
    static std::list<VXMortician*> sGraveyard;
    return sGraveyard;
}

bool sDestroyImmediately = false;
} // namespace

VXMortician::~VXMortician()
{
    graveyard().remove(this);
}

void VXMortician::updateClass()
{
    auto& yard = graveyard();
    while (!yard.empty())
    {
        // The destructor removes the entry itself.
        delete yard.front();
    }
}

void VXMortician::setDestroyImmediately(bool destroy)
{
    sDestroyImmediately = destroy;
}

bool VXMortician::getDestroyImmediately()
{
    return sDestroyImmediately;
}

size_t VXMortician::graveyardCount()
{
    return graveyard().size();
}

void VXMortician::markForDeath()
{
    if (sDestroyImmediately)
    {
        mIsDead = true;
        delete this;
    }
    else if (!mIsDead)
    {
        mIsDead = true;
        graveyard().push_back(this);
    }
}
