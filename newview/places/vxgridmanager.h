// The grids the viewer knows and the one it is on: for now, the kind of the current grid.
#pragma once

#include "vxsingleton.h"

class VXGridManager : public VXSingleton<VXGridManager>
{
    VX_SINGLETON(VXGridManager);
    VXGridManager();

public:
    // Whether the current grid runs the Tessera simulator, whose event queue and time-outs differ.
    bool isInTessera() const { return mInTessera; }
    void setInTessera(bool inTessera) { mInTessera = inTessera; }

private:
    bool mInTessera = false;
};
