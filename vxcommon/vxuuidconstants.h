// Well-known identifiers of default images, materials, terrain textures, baked-texture channels and accounts.
#pragma once

#include "vxuuid.h"

#include <cstdint>

// Constant-initialised, so they are ready before any other static initialiser runs.
inline constexpr VXUUID IMG_DEFAULT = VXUUID::fromLiteral("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
inline constexpr VXUUID IMG_DEFAULT_AVATAR = VXUUID::fromLiteral("c228d1cf-4b5d-4ba8-84f4-899a0796aa97");
// Defaults of the face editor's texture, specular-map and normal-map controls.
inline constexpr VXUUID DEFAULT_OBJECT_TEXTURE_ID = VXUUID::fromLiteral("89556747-24cb-43ed-920b-47caed15465f");
inline constexpr VXUUID DEFAULT_OBJECT_SPECULAR_ID = VXUUID::fromLiteral("87e0e8f7-8729-1ea8-cfc9-8915773009db");
inline constexpr VXUUID DEFAULT_OBJECT_NORMAL_ID = VXUUID::fromLiteral("85f28839-7a1c-b4e3-d71d-967792970a7b");
// Flat normal map ("flatnormal.tga"), the blank image of the normal-map control.
inline constexpr VXUUID BLANK_OBJECT_NORMAL_ID = VXUUID::fromLiteral("5b53359e-59dd-d8a2-04c3-9e65134da47a");
// Blank image of texture controls that pick textures.
inline constexpr VXUUID IMG_BLANK_TEXTURE = VXUUID::fromLiteral("5748decc-f629-461c-9a36-a35a221fe21f");
// Blank material: the picker's blank image and what an empty material dropped on a face becomes.
inline constexpr VXUUID BLANK_PBR_MATERIAL_ID = VXUUID::fromLiteral("968cbad0-4dad-d64e-71b5-72bf13ad051a");
// Material the material tools allow to apply and preview whatever the item's permissions.
inline constexpr VXUUID FREELY_USABLE_MATERIAL_ID = VXUUID::fromLiteral("ba2a564a-f0f1-4b82-9c61-b7520bfcd09f");
// "transparent.j2c".
inline constexpr VXUUID IMG_TRANSPARENT = VXUUID::fromLiteral("8dcd4a48-2d37-4909-9f78-f7a9eb4ef903");
// Terrain alpha gradients: "alpha_gradient.tga" and "alpha_gradient_2d.j2c".
inline constexpr VXUUID IMG_ALPHA_GRAD = VXUUID::fromLiteral("e97cf410-8e61-7005-ec06-629eba4cd1fb");
inline constexpr VXUUID IMG_HIDE_WATER = IMG_ALPHA_GRAD;
inline constexpr VXUUID IMG_ALPHA_GRAD_2D = VXUUID::fromLiteral("38b86f85-2575-52a9-a531-23108d8da837");
// Invisible image of avatar alpha layers (default of "UIImgDefaultAlphaUUID").
inline constexpr VXUUID IMG_INVISIBLE = VXUUID::fromLiteral("3a367d1c-bef1-6d43-7595-e88c1e3aadb3");
inline constexpr VXUUID IMG_CLEAR_LAYER = IMG_INVISIBLE;
// Drawn over selected faces.
inline constexpr VXUUID IMG_SELECTION_OVERLAY = VXUUID::fromLiteral("a85ac674-cb75-4af6-9499-df7c5aaf7a28");
// "normal_map" of the default water settings; fetched at start-up.
inline constexpr VXUUID DEFAULT_WATER_NORMAL = VXUUID::fromLiteral("822ded49-9a6c-f61c-cb89-6df54f42cdf4");
// Fetched at start-up and kept for the water drawing.
inline constexpr VXUUID IMG_WATER_DEBUG = VXUUID::fromLiteral("b4ba225c-373f-446d-9f7e-6cb7b5cf9b3d");
// Fetched at start-up.
inline constexpr VXUUID IMG_STARTUP_PRELOAD_1 = VXUUID::fromLiteral("35f217a3-f618-49cf-bbca-c86d486551a9");
inline constexpr VXUUID IMG_STARTUP_PRELOAD_2 = VXUUID::fromLiteral("1e63e323-5fe0-452e-92f8-b98bd0f764e3");
// Default detail textures 0-3 of a region's terrain composition.
inline constexpr VXUUID TERRAIN_DIRT_DETAIL = VXUUID::fromLiteral("0bc58228-74a0-7e83-89bc-5c23464bcec5");
inline constexpr VXUUID TERRAIN_GRASS_DETAIL = VXUUID::fromLiteral("63338ede-0037-c4fd-855b-015d77112fc8");
inline constexpr VXUUID TERRAIN_MOUNTAIN_DETAIL = VXUUID::fromLiteral("303cd381-8560-7579-23f1-f0a880799740");
inline constexpr VXUUID TERRAIN_ROCK_DETAIL = VXUUID::fromLiteral("53a2f406-4895-1d13-d541-d2e3b86bc19c");
inline constexpr VXUUID DEFAULT_TERRAIN_DETAIL[4] = {TERRAIN_DIRT_DETAIL, TERRAIN_GRASS_DETAIL, TERRAIN_MOUNTAIN_DETAIL,
                                                     TERRAIN_ROCK_DETAIL};
// The system account the land panel and payment notices single out as owner or party.
inline constexpr VXUUID SYSTEM_ACCOUNT_ID = VXUUID::fromLiteral("3d6181b0-6a4b-97ef-18d8-722652995cf1");
// Group a parcel gets when it is reset for auction.
inline constexpr VXUUID AUCTION_GROUP_ID = VXUUID::fromLiteral("dc7b21cd-3c89-fcaa-31c8-25f9ffd224cd");

// Stand-ins for the wearer's baked textures, one per channel of the avatar's baked-texture list.
inline constexpr int BAKED_TEXTURE_CHANNEL_COUNT = 11;
inline constexpr VXUUID IMG_USE_BAKED[BAKED_TEXTURE_CHANNEL_COUNT] = {
    VXUUID::fromLiteral("5a9f4a74-30f2-821c-b88d-70499d3e7183"),
    VXUUID::fromLiteral("ae2de45c-d252-50b8-5c6e-19f39ce79317"),
    VXUUID::fromLiteral("24daea5f-0539-cfcf-047f-fbc40b2786ba"),
    VXUUID::fromLiteral("52cc6bb6-2ee5-e632-d3ad-50197b1dcb8a"),
    VXUUID::fromLiteral("43529ce8-7faa-ad92-165a-bc4078371687"),
    VXUUID::fromLiteral("09aac1fb-6bce-0bee-7d44-caac6dbb6c63"),
    VXUUID::fromLiteral("ff62763f-d60a-9855-890b-0c96f8f8cd98"),
    VXUUID::fromLiteral("8e915e25-31d1-cc95-ae08-d58a47488251"),
    VXUUID::fromLiteral("9742065b-19b5-297c-858a-29711d539043"),
    VXUUID::fromLiteral("03642e83-2bd1-4eb9-34b4-4c47ed586d2d"),
    VXUUID::fromLiteral("edd51b77-fc10-ce7a-4b3d-011dfc349e4f"),
};

// Channel of a baked-texture stand-in; 255 for any other identifier.
inline uint8_t vx_baked_texture_channel(const VXUUID& id)
{
    for (int channel = 0; channel < BAKED_TEXTURE_CHANNEL_COUNT; ++channel)
    {
        if (IMG_USE_BAKED[channel] == id)
        {
            return static_cast<uint8_t>(channel);
        }
    }
    return 255;
}
