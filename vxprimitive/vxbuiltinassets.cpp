// Lookups over the built-in sound tables.
#include "vxbuiltinassets.h"

const VXMaterialSoundMatrix& collisionSoundsForGridPlatform(int32_t platform)
{
    // Platform types 3 and 4 are the grids run on the other server platform.
    if (platform == 3 || platform == 4)
    {
        return OTHER_GRID_COLLISION_SOUNDS;
    }
    return SERVICE_COLLISION_SOUNDS;
}

VXUUID materialPairSound(const VXMaterialSoundMatrix& sounds, uint8_t a, uint8_t b)
{
    if (a >= BUILTIN_MATERIAL_COUNT || b >= BUILTIN_MATERIAL_COUNT)
    {
        return VXUUID();
    }
    return sounds[a][b];
}
