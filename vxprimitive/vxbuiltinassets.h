// Built-in sound and texture asset ids: collision, sliding, rolling and footstep sounds, default material textures.
#pragma once

#include "vxuuid.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Prim material codes index every table here: stone 0, metal 1, glass 2, wood 3, flesh 4, plastic 5,
// rubber 6, light 7.
inline constexpr size_t BUILTIN_MATERIAL_COUNT = 8;

// Sounds of two materials meeting, symmetric in the two material codes.
using VXMaterialSoundMatrix = std::array<std::array<VXUUID, BUILTIN_MATERIAL_COUNT>, BUILTIN_MATERIAL_COUNT>;

namespace vx_builtin_assets
{
constexpr uint8_t STONE = 0, METAL = 1, GLASS = 2, WOOD = 3, FLESH = 4, PLASTIC = 5, RUBBER = 6, LIGHT = 7;

struct PairSound
{
    uint8_t a;
    uint8_t b;
    VXUUID id;
};

// Light has no sounds of its own: it sounds like plastic.
constexpr uint8_t soundingMaterial(uint8_t code)
{
    return code == LIGHT ? PLASTIC : code;
}

template <size_t N>
constexpr VXMaterialSoundMatrix makeMatrix(const PairSound (&pairs)[N], const VXUUID& fallback)
{
    VXMaterialSoundMatrix matrix{};
    for (auto& row : matrix)
    {
        row.fill(fallback);
    }
    for (uint8_t a = 0; a < BUILTIN_MATERIAL_COUNT; ++a)
    {
        for (uint8_t b = 0; b < BUILTIN_MATERIAL_COUNT; ++b)
        {
            const uint8_t sa = soundingMaterial(a);
            const uint8_t sb = soundingMaterial(b);
            for (const PairSound& pair : pairs)
            {
                if ((pair.a == sa && pair.b == sb) || (pair.a == sb && pair.b == sa))
                {
                    matrix[a][b] = pair.id;
                }
            }
        }
    }
    return matrix;
}

// The other platform's ids follow one pattern: "be7295c0-a158-11e1-b3dd-080" a "20" b "c9a66", a <= b; the two
// digits are the low nibble of byte 11 and the high nibble of byte 13.
constexpr VXUUID otherGridId(uint8_t first, uint8_t second)
{
    VXUUID id = VXUUID::fromLiteral("be7295c0-a158-11e1-b3dd-0800200c9a66");
    id.mData[11] = first;
    id.mData[13] = static_cast<uint8_t>((second << 4) | 0x0C);
    return id;
}

constexpr VXMaterialSoundMatrix makeOtherGridMatrix()
{
    VXMaterialSoundMatrix matrix{};
    for (uint8_t a = 0; a < BUILTIN_MATERIAL_COUNT; ++a)
    {
        for (uint8_t b = 0; b < BUILTIN_MATERIAL_COUNT; ++b)
        {
            const uint8_t sa = soundingMaterial(a);
            const uint8_t sb = soundingMaterial(b);
            matrix[a][b] = sa <= sb ? otherGridId(sa, sb) : otherGridId(sb, sa);
        }
    }
    // The one cell off the pattern: rubber with light has its digits the other way round.
    matrix[RUBBER][LIGHT] = matrix[LIGHT][RUBBER] = otherGridId(RUBBER, PLASTIC);
    return matrix;
}

inline constexpr PairSound SERVICE_COLLISION_PAIRS[] = {
    {STONE, STONE, VXUUID::fromLiteral("9538f37c-456e-4047-81be-6435045608d4")},
    {STONE, METAL, VXUUID::fromLiteral("aca261d8-e145-4610-9e20-9eff990f2c12")},
    {STONE, GLASS, VXUUID::fromLiteral("24babf58-7156-4841-9a3f-761bdbb8e237")},
    {STONE, WOOD, VXUUID::fromLiteral("8c0f84c3-9afd-4396-b5f5-9bca2c911c20")},
    {STONE, FLESH, VXUUID::fromLiteral("55c3e0ce-275a-46fa-82ff-e0465f5e8703")},
    {STONE, PLASTIC, VXUUID::fromLiteral("0642fba6-5dcf-4d62-8e7b-94dbb529d117")},
    {STONE, RUBBER, VXUUID::fromLiteral("25a863e8-dc42-4e8a-a357-e76422ace9b5")},
    {METAL, METAL, VXUUID::fromLiteral("9e5c1297-6eed-40c0-825a-d9bcd86e3193")},
    {METAL, GLASS, VXUUID::fromLiteral("bc4a4348-cfcc-4e5e-908e-8a52a8915fe6")},
    {METAL, WOOD, VXUUID::fromLiteral("874a26fd-142f-4173-8c5b-890cd846c74d")},
    {METAL, FLESH, VXUUID::fromLiteral("14209133-4961-4acc-9649-53fc38ee1667")},
    {METAL, PLASTIC, VXUUID::fromLiteral("e534761c-1894-4b61-b20c-658a6fb68157")},
    {METAL, RUBBER, VXUUID::fromLiteral("8761f73f-6cf9-4186-8aaa-0948ed002db1")},
    {GLASS, GLASS, VXUUID::fromLiteral("6a45ba0b-5775-4ea8-8513-26008a17f873")},
    {GLASS, WOOD, VXUUID::fromLiteral("6e3fb0f7-6d9c-42ca-b86b-1122ff562d7d")},
    {GLASS, FLESH, VXUUID::fromLiteral("75872e8c-bc39-451b-9b0b-042d7ba36cba")},
    {GLASS, PLASTIC, VXUUID::fromLiteral("992a6d1b-8c77-40e0-9495-4098ce539694")},
    {GLASS, RUBBER, VXUUID::fromLiteral("2de4da5a-faf8-46be-bac6-c4d74f1e5767")},
    {WOOD, WOOD, VXUUID::fromLiteral("063c97d3-033a-4e9b-98d8-05c8074922cb")},
    {WOOD, FLESH, VXUUID::fromLiteral("be582e5d-b123-41a2-a150-454c39e961c8")},
    {WOOD, PLASTIC, VXUUID::fromLiteral("c70141d4-ba06-41ea-bcbc-35ea81cb8335")},
    {WOOD, RUBBER, VXUUID::fromLiteral("7d1826f4-24c4-4aac-8c2e-eff45df37783")},
    {FLESH, FLESH, VXUUID::fromLiteral("dce5fdd4-afe4-4ea1-822f-dd52cac46b08")},
    {FLESH, PLASTIC, VXUUID::fromLiteral("51011582-fbca-4580-ae9e-1a5593f094ec")},
    {FLESH, RUBBER, VXUUID::fromLiteral("68d62208-e257-4d0c-bbe2-20c9ea9760bb")},
    {PLASTIC, PLASTIC, VXUUID::fromLiteral("0e24a717-b97e-4b77-9c94-b59a5a88b2da")},
    {PLASTIC, RUBBER, VXUUID::fromLiteral("75cf3ade-9a5b-4c4d-bb35-f9799bda7fb2")},
    {RUBBER, RUBBER, VXUUID::fromLiteral("153c8bf7-fb89-4d89-b263-47e58b1b4774")},
};

inline constexpr PairSound FRICTION_PAIRS[] = {
    {STONE, STONE, VXUUID::fromLiteral("ade766dc-2e75-4699-9b41-7c8e53d2b3f2")},
    {STONE, WOOD, VXUUID::fromLiteral("174ef324-ed50-4f65-9479-b4da580aeb3c")},
    {STONE, PLASTIC, VXUUID::fromLiteral("afd0bcc3-d41a-4572-9e7f-08a29eeb0b8a")},
    {STONE, RUBBER, VXUUID::fromLiteral("0724b946-6a3f-4eeb-bb50-0a3b33120974")},
    {METAL, METAL, VXUUID::fromLiteral("09461277-c691-45de-b2c5-89dfd3712f79")},
    {METAL, GLASS, VXUUID::fromLiteral("4188be39-7b1f-4495-bf2b-83ddd82eea05")},
    {METAL, WOOD, VXUUID::fromLiteral("4afb6926-a73f-4cb7-85d5-0f9a40107434")},
    {METAL, FLESH, VXUUID::fromLiteral("dde65837-633c-4841-af2f-62ec471bf61e")},
    {METAL, RUBBER, VXUUID::fromLiteral("12d97bc0-3c15-4744-b6bd-77d1316eb4f0")},
    {WOOD, WOOD, VXUUID::fromLiteral("3079d569-b3e8-4df4-9e09-f0d4611213ef")},
    {WOOD, FLESH, VXUUID::fromLiteral("84b026f3-a11c-4366-aa7c-07edcd89b2bb")},
    {WOOD, PLASTIC, VXUUID::fromLiteral("505ca3c4-94a0-4e28-8fc1-ea72a428396b")},
    {FLESH, FLESH, VXUUID::fromLiteral("614eec22-f73d-4fdc-8691-a37dc5c58333")},
    {PLASTIC, RUBBER, VXUUID::fromLiteral("a98ffa5a-e48e-4f9d-9242-b9a3210ad84a")},
};

inline constexpr PairSound ROLLING_PAIRS[] = {
    {STONE, STONE, VXUUID::fromLiteral("67d56e3f-6ed5-4658-9418-14f020c38b11")},
    {STONE, WOOD, VXUUID::fromLiteral("53e46fb7-6c21-4fe1-bffe-0567475d48fa")},
    {STONE, PLASTIC, VXUUID::fromLiteral("155f65a8-cae7-476e-a58b-fd362be7fd0e")},
    {METAL, GLASS, VXUUID::fromLiteral("63d530bb-a41f-402b-aa1f-be6b11959809")},
    {METAL, WOOD, VXUUID::fromLiteral("1d76af57-01b1-4c73-9a1d-69523bfa50ea")},
    {METAL, PLASTIC, VXUUID::fromLiteral("1d76af57-01b1-4c73-9a1d-69523bfa50ea")},
    {GLASS, WOOD, VXUUID::fromLiteral("d40b1f48-a061-4f6e-b18f-4326a3dd5c29")},
    {WOOD, WOOD, VXUUID::fromLiteral("2cc8eec4-bb4a-4ba8-b783-71526ec708e8")},
    {WOOD, FLESH, VXUUID::fromLiteral("26ee185d-6fc3-49f8-89ba-51cab04cfc42")},
    {WOOD, PLASTIC, VXUUID::fromLiteral("71c1000a-9f16-4cc3-8ede-ec4aa3bf5723")},
    {FLESH, PLASTIC, VXUUID::fromLiteral("89a0be4c-848d-4a6e-8886-298f56c2cff4")},
    {PLASTIC, PLASTIC, VXUUID::fromLiteral("873f3d82-00b2-4082-9c69-7aef3461dba1")},
};
} // namespace vx_builtin_assets

// Sliding and rolling sound of every pair without a sound of its own.
inline constexpr VXUUID DEFAULT_CONTACT_SOUND = VXUUID::fromLiteral("2a7dcbd1-d3e6-4767-8432-8322648e7b9d");

// Collision sounds of the service's own grids.
inline constexpr VXMaterialSoundMatrix SERVICE_COLLISION_SOUNDS =
    vx_builtin_assets::makeMatrix(vx_builtin_assets::SERVICE_COLLISION_PAIRS, VXUUID());

// Collision sounds of grids run on another server platform.
inline constexpr VXMaterialSoundMatrix OTHER_GRID_COLLISION_SOUNDS = vx_builtin_assets::makeOtherGridMatrix();

inline constexpr VXMaterialSoundMatrix FRICTION_SOUNDS =
    vx_builtin_assets::makeMatrix(vx_builtin_assets::FRICTION_PAIRS, DEFAULT_CONTACT_SOUND);

inline constexpr VXMaterialSoundMatrix ROLLING_SOUNDS =
    vx_builtin_assets::makeMatrix(vx_builtin_assets::ROLLING_PAIRS, DEFAULT_CONTACT_SOUND);

// Footsteps by the ground's material: each material striking rubber; light ground is silent. The same on
// every grid.
inline constexpr std::array<VXUUID, BUILTIN_MATERIAL_COUNT> FOOTSTEP_SOUNDS = {
    SERVICE_COLLISION_SOUNDS[0][vx_builtin_assets::RUBBER], SERVICE_COLLISION_SOUNDS[1][vx_builtin_assets::RUBBER],
    SERVICE_COLLISION_SOUNDS[2][vx_builtin_assets::RUBBER], SERVICE_COLLISION_SOUNDS[3][vx_builtin_assets::RUBBER],
    SERVICE_COLLISION_SOUNDS[4][vx_builtin_assets::RUBBER], SERVICE_COLLISION_SOUNDS[5][vx_builtin_assets::RUBBER],
    SERVICE_COLLISION_SOUNDS[6][vx_builtin_assets::RUBBER], VXUUID()};

// Texture shown beside each material's name; light has none.
inline constexpr std::array<VXUUID, BUILTIN_MATERIAL_COUNT> MATERIAL_DEFAULT_TEXTURES = {
    VXUUID::fromLiteral("87c5765b-aa26-43eb-b8c6-c09a1ca6208e"),
    VXUUID::fromLiteral("6f3c53e9-ba60-4010-8f3e-30f51a762476"),
    VXUUID::fromLiteral("b4ba225c-373f-446d-9f7e-6cb7b5cf9b3d"),
    VXUUID::fromLiteral("89556747-24cb-43ed-920b-47caed15465f"),
    VXUUID::fromLiteral("80736669-e4b9-450e-8890-d5169f988a50"),
    VXUUID::fromLiteral("304fcb4e-7d33-4339-ba80-76d3d22dc11a"),
    VXUUID::fromLiteral("9fae0bc5-666d-477e-9f70-84e8556ec867"),
    VXUUID()};

// Collision set for a grid of the given platform type: the other platform's set for types 3 and 4, the
// service's own for every other type, including a grid that could not be classified.
const VXMaterialSoundMatrix& collisionSoundsForGridPlatform(int32_t platform);

// Sound of materials a and b from a matrix; codes past light (the high bits of a material byte stripped
// or not) give the null id rather than reading past the table.
VXUUID materialPairSound(const VXMaterialSoundMatrix& sounds, uint8_t a, uint8_t b);
