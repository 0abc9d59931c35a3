// Tests of the built-in collision, sliding, rolling and footstep sound ids and default material textures.
#include "vxbuiltinassets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using namespace vx_builtin_assets;

std::string idText(const VXUUID& id)
{
    return id.asString();
}
} // namespace

TEST(VXBuiltinAssetsTest, EverySoundMatrixIsSymmetric)
{
    for (const VXMaterialSoundMatrix* m :
         {&SERVICE_COLLISION_SOUNDS, &OTHER_GRID_COLLISION_SOUNDS, &FRICTION_SOUNDS, &ROLLING_SOUNDS})
    {
        for (size_t a = 0; a < BUILTIN_MATERIAL_COUNT; ++a)
        {
            for (size_t b = 0; b < BUILTIN_MATERIAL_COUNT; ++b)
            {
                EXPECT_EQ((*m)[a][b], (*m)[b][a]) << a << "," << b;
                EXPECT_TRUE((*m)[a][b].notNull()) << a << "," << b;
            }
        }
    }
}

TEST(VXBuiltinAssetsTest, SetsHoldTheirDistinctIdCounts)
{
    auto distinct = [](const VXMaterialSoundMatrix& m)
    {
        std::set<VXUUID> ids;
        for (const auto& row : m)
        {
            ids.insert(row.begin(), row.end());
        }
        return ids.size();
    };
    EXPECT_EQ(distinct(SERVICE_COLLISION_SOUNDS), 28u);
    EXPECT_EQ(distinct(OTHER_GRID_COLLISION_SOUNDS), 29u);
    // Listed pairs plus the common contact sound; metal-wood and metal-plastic roll alike.
    EXPECT_EQ(distinct(FRICTION_SOUNDS), 15u);
    EXPECT_EQ(distinct(ROLLING_SOUNDS), 12u);
}

TEST(VXBuiltinAssetsTest, KnownPairsGiveTheirIds)
{
    struct Case
    {
        const VXMaterialSoundMatrix* matrix;
        uint8_t a, b;
        const char* id;
    };
    const Case cases[] = {
        {&SERVICE_COLLISION_SOUNDS, STONE, STONE, "9538f37c-456e-4047-81be-6435045608d4"},
        {&SERVICE_COLLISION_SOUNDS, RUBBER, GLASS, "2de4da5a-faf8-46be-bac6-c4d74f1e5767"},
        // Light sounds like plastic.
        {&SERVICE_COLLISION_SOUNDS, LIGHT, STONE, "0642fba6-5dcf-4d62-8e7b-94dbb529d117"},
        {&SERVICE_COLLISION_SOUNDS, LIGHT, LIGHT, "0e24a717-b97e-4b77-9c94-b59a5a88b2da"},
        {&SERVICE_COLLISION_SOUNDS, LIGHT, RUBBER, "75cf3ade-9a5b-4c4d-bb35-f9799bda7fb2"},
        {&OTHER_GRID_COLLISION_SOUNDS, STONE, FLESH, "be7295c0-a158-11e1-b3dd-0800204c9a66"},
        {&OTHER_GRID_COLLISION_SOUNDS, FLESH, STONE, "be7295c0-a158-11e1-b3dd-0800204c9a66"},
        {&OTHER_GRID_COLLISION_SOUNDS, RUBBER, RUBBER, "be7295c0-a158-11e1-b3dd-0806206c9a66"},
        {&OTHER_GRID_COLLISION_SOUNDS, RUBBER, PLASTIC, "be7295c0-a158-11e1-b3dd-0805206c9a66"},
        {&OTHER_GRID_COLLISION_SOUNDS, RUBBER, LIGHT, "be7295c0-a158-11e1-b3dd-0806205c9a66"},
        {&OTHER_GRID_COLLISION_SOUNDS, LIGHT, METAL, "be7295c0-a158-11e1-b3dd-0801205c9a66"},
        {&OTHER_GRID_COLLISION_SOUNDS, LIGHT, LIGHT, "be7295c0-a158-11e1-b3dd-0805205c9a66"},
        {&FRICTION_SOUNDS, GLASS, WOOD, "2a7dcbd1-d3e6-4767-8432-8322648e7b9d"},
        {&FRICTION_SOUNDS, RUBBER, PLASTIC, "a98ffa5a-e48e-4f9d-9242-b9a3210ad84a"},
        {&FRICTION_SOUNDS, LIGHT, WOOD, "505ca3c4-94a0-4e28-8fc1-ea72a428396b"},
        {&ROLLING_SOUNDS, WOOD, METAL, "1d76af57-01b1-4c73-9a1d-69523bfa50ea"},
        {&ROLLING_SOUNDS, PLASTIC, METAL, "1d76af57-01b1-4c73-9a1d-69523bfa50ea"},
        {&ROLLING_SOUNDS, LIGHT, FLESH, "89a0be4c-848d-4a6e-8886-298f56c2cff4"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(idText(materialPairSound(*c.matrix, c.a, c.b)), c.id) << int(c.a) << "," << int(c.b);
    }
}

TEST(VXBuiltinAssetsTest, RubberRollsWithTheContactSoundOnEverything)
{
    for (uint8_t m = 0; m < BUILTIN_MATERIAL_COUNT; ++m)
    {
        EXPECT_EQ(ROLLING_SOUNDS[RUBBER][m], DEFAULT_CONTACT_SOUND) << int(m);
    }
}

TEST(VXBuiltinAssetsTest, FootstepsAreEachMaterialOnRubberAndLightIsSilent)
{
    EXPECT_EQ(idText(FOOTSTEP_SOUNDS[STONE]), "25a863e8-dc42-4e8a-a357-e76422ace9b5");
    EXPECT_EQ(idText(FOOTSTEP_SOUNDS[RUBBER]), "153c8bf7-fb89-4d89-b263-47e58b1b4774");
    for (uint8_t m = 0; m < RUBBER; ++m)
    {
        EXPECT_EQ(FOOTSTEP_SOUNDS[m], SERVICE_COLLISION_SOUNDS[m][RUBBER]);
    }
    EXPECT_TRUE(FOOTSTEP_SOUNDS[LIGHT].isNull());
}

TEST(VXBuiltinAssetsTest, DefaultTexturesByMaterial)
{
    EXPECT_EQ(idText(MATERIAL_DEFAULT_TEXTURES[STONE]), "87c5765b-aa26-43eb-b8c6-c09a1ca6208e");
    EXPECT_EQ(idText(MATERIAL_DEFAULT_TEXTURES[WOOD]), "89556747-24cb-43ed-920b-47caed15465f");
    EXPECT_EQ(idText(MATERIAL_DEFAULT_TEXTURES[RUBBER]), "9fae0bc5-666d-477e-9f70-84e8556ec867");
    EXPECT_TRUE(MATERIAL_DEFAULT_TEXTURES[LIGHT].isNull());
}

TEST(VXBuiltinAssetsTest, GridPlatformChoosesTheCollisionSet)
{
    EXPECT_EQ(&collisionSoundsForGridPlatform(3), &OTHER_GRID_COLLISION_SOUNDS);
    EXPECT_EQ(&collisionSoundsForGridPlatform(4), &OTHER_GRID_COLLISION_SOUNDS);
    // Back on a grid of the service, or one that could not be classified: the service set again.
    for (int32_t platform : {0, 1, 2, 5, -1})
    {
        EXPECT_EQ(&collisionSoundsForGridPlatform(platform), &SERVICE_COLLISION_SOUNDS) << platform;
    }
}

TEST(VXBuiltinAssetsTest, CodesPastTheTableGiveTheNullId)
{
    EXPECT_TRUE(materialPairSound(SERVICE_COLLISION_SOUNDS, 8, 0).isNull());
    EXPECT_TRUE(materialPairSound(SERVICE_COLLISION_SOUNDS, 0, 0xFF).isNull());
}
