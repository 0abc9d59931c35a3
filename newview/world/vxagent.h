// The user's own agent: for now, the region it stands in.
#pragma once

class VXViewerRegion;

class VXAgent
{
public:
    // The current region, or none before the first one.
    VXViewerRegion* getRegion() const { return mRegion; }
    void setRegion(VXViewerRegion* region) { mRegion = region; }

private:
    VXViewerRegion* mRegion = nullptr;
};

extern VXAgent gAgent;
