// VXPrimitive: volume sharing through the volume manager, per-face setters and object-code names.
#include "vxprimitive.h"

#include <utility>

#include "v3color.h"
#include "v4color.h"
#include "vxerror.h"
#include "vxmaterial.h"
#include "vxstring.h"
#include "vxtextureentry.h"
#include "vxvolume.h"
#include "vxvolumemgr.h"
#include "vxvolumeparams.h"

#include <algorithm>
#include <cstdio>

VXVolumeMgr* VXPrimitive::sVolumeManager = nullptr;

VXPrimitive::VXPrimitive()
{
    // The transform part starts at the origin, unrotated, unit scale, unchanged and without a parent.
    mPosition = VXVector3(0.f, 0.f, 0.f);
    mRotation = VXQuaternion();
    mScale = VXVector3(1.f, 1.f, 1.f);
    mChanged = UNCHANGED;
    mParent = nullptr;
}

VXPrimitive::~VXPrimitive()
{
    releaseVolume();
}

void VXPrimitive::releaseVolume()
{
    if (mVolume && sVolumeManager)
    {
        sVolumeManager->unrefVolume(mVolume.get());
    }
    mVolume = nullptr;
}

void VXPrimitive::setVolumeManager(VXVolumeMgr* manager)
{
    if (!manager || sVolumeManager)
    {
        VX_ERRS() << "VXPrimitive::sVolumeManager attempting to be set to NULL or it already has been set." << VX_ENDL;
    }
    sVolumeManager = manager;
}

bool VXPrimitive::cleanupVolumeManager()
{
    if (!sVolumeManager)
    {
        return false;
    }
    const bool clean = sVolumeManager->cleanup();
    delete sVolumeManager;
    sVolumeManager = nullptr;
    return clean;
}

bool VXPrimitive::setVolume(const VXVolumeParams& params, int32_t detail, bool unique)
{
    if (detail == -1)
    {
        // A private single-face volume, replaced without comparing.
        setChanged(GEOMETRY);
        VXPointer<VXVolume> volume = new VXVolume(params, 1.f, true, true);
        releaseVolume();
        mVolume = volume;
        setNumTEs(static_cast<uint8_t>(std::min(mVolume->getFaceCount(), 255)));
        return false;
    }

    // The manager keeps four levels; anything else would reach its tables unchecked.
    if (detail < 0 || detail >= VXVolumeLODGroup::NUM_LODS)
    {
        VX_WARNS() << "Level of detail " << detail << " out of range, clamped" << VX_ENDL;
        detail = std::clamp(detail, 0, VXVolumeLODGroup::NUM_LODS - 1);
    }
    const float volumeDetail = VXVolumeLODGroup::getVolumeScaleFromDetail(detail);
    if (mVolume && mVolume->getParams() == params && mVolume->getDetail() == volumeDetail)
    {
        return false;
    }

    VXPointer<VXVolume> volume;
    if (unique)
    {
        volume = new VXVolume(params, volumeDetail, false, true);
    }
    else
    {
        if (!sVolumeManager)
        {
            VX_ERRS() << "Shared volume requested before the volume manager was set" << VX_ENDL;
            return false;
        }
        VXVolume* shared = sVolumeManager->refVolume(params, detail);
        if (shared && shared == mVolume.get())
        {
            // Already ours: give the extra reference back.
            sVolumeManager->unrefVolume(shared);
            return true;
        }
        volume = shared;
    }
    if (!volume)
    {
        return false;
    }

    setChanged(GEOMETRY);
    releaseVolume();
    mVolume = volume;
    setNumTEs(static_cast<uint8_t>(std::min(mVolume->getFaceCount(), 255)));
    return true;
}

void VXPrimitive::setNumTEs(uint8_t count)
{
    mTextureList.setSize(count);
}

void VXPrimitive::setAllTESelected(bool selected)
{
    for (uint8_t face = 0; face < getNumTEs(); ++face)
    {
        setTESelected(face, selected);
    }
}

void VXPrimitive::setAllTETextures(const VXUUID& imageID)
{
    mTextureList.setAllIDs(imageID);
}

void VXPrimitive::setTE(uint8_t face, const VXTextureEntry& entry)
{
    mTextureList.copyTexture(face, entry);
}

VXTextureEntry* VXPrimitive::getTE(uint8_t face) const
{
    return mTextureList.getTexture(face);
}

VXTextureEntry& VXPrimitive::getTERef(uint8_t face) const
{
    return mTextureList.getTextureRef(face);
}

namespace
{
// One face's setter on its entry; faces without an entry change nothing.
template <class... PARAMS, class... ARGS>
int32_t forwardToTE(VXTextureEntry* entry, int32_t (VXTextureEntry::*setter)(PARAMS...), ARGS&&... args)
{
    return entry ? (entry->*setter)(std::forward<ARGS>(args)...) : TE_CHANGE_NONE;
}
} // namespace

int32_t VXPrimitive::setTEColor(uint8_t face, const VXColor3& color)
{
    return forwardToTE<const VXColor3&>(getTE(face), &VXTextureEntry::setColor, color);
}

int32_t VXPrimitive::setTEColor(uint8_t face, const VXColor4& color)
{
    return forwardToTE<const VXColor4&>(getTE(face), &VXTextureEntry::setColor, color);
}

int32_t VXPrimitive::setTEAlpha(uint8_t face, float alpha)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setAlpha, alpha);
}

int32_t VXPrimitive::setTETexture(uint8_t face, const VXUUID& imageID)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setID, imageID);
}

int32_t VXPrimitive::setTEScale(uint8_t face, float s, float t)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setScale, s, t);
}

int32_t VXPrimitive::setTEScaleS(uint8_t face, float s)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setScaleS, s);
}

int32_t VXPrimitive::setTEScaleT(uint8_t face, float t)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setScaleT, t);
}

int32_t VXPrimitive::setTEOffset(uint8_t face, float s, float t)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setOffset, s, t);
}

int32_t VXPrimitive::setTEOffsetS(uint8_t face, float s)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setOffsetS, s);
}

int32_t VXPrimitive::setTEOffsetT(uint8_t face, float t)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setOffsetT, t);
}

int32_t VXPrimitive::setTERotation(uint8_t face, float radians)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setRotation, radians);
}

int32_t VXPrimitive::setTEBumpShinyFullbright(uint8_t face, uint8_t bump)
{
    return mTextureList.setBumpShinyFullbright(face, bump);
}

int32_t VXPrimitive::setTEBumpShiny(uint8_t face, uint8_t bumpShiny)
{
    return mTextureList.setBumpShiny(face, bumpShiny);
}

int32_t VXPrimitive::setTEMediaTexGen(uint8_t face, uint8_t media)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setMediaTexGen, media);
}

int32_t VXPrimitive::setTEBumpmap(uint8_t face, uint8_t bump)
{
    return mTextureList.setBumpMap(face, bump);
}

int32_t VXPrimitive::setTETexGen(uint8_t face, uint8_t texGen)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setTexGen, texGen);
}

int32_t VXPrimitive::setTEShiny(uint8_t face, uint8_t shiny)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setShiny, shiny);
}

int32_t VXPrimitive::setTEFullbright(uint8_t face, uint8_t fullbright)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setFullbright, fullbright);
}

int32_t VXPrimitive::setTEMediaFlags(uint8_t face, uint8_t flags)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setMediaFlags, flags);
}

int32_t VXPrimitive::setTEGlow(uint8_t face, float glow)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setGlow, glow);
}

int32_t VXPrimitive::setTEMaterialID(uint8_t face, const VXMaterialID& id)
{
    return forwardToTE(getTE(face), &VXTextureEntry::setMaterialID, id);
}

int32_t VXPrimitive::setTEMaterialParams(uint8_t face, const VXPointer<VXMaterial>& params)
{
    return mTextureList.setMaterialParams(face, params);
}

bool VXPrimitive::setMaterial(uint8_t material)
{
    if (material != mMaterial)
    {
        mMaterial = material;
        return true;
    }
    return false;
}

void VXPrimitive::setTESelected(uint8_t face, bool selected)
{
    VXTextureEntry* entry = getTE(face);
    if (!entry)
    {
        return;
    }
    const bool wasSelected = entry->isSelected();
    entry->setSelected(selected);
    if (wasSelected && !selected && entry->getMaterialUpdatePending())
    {
        const VXMaterialID id = entry->getMaterialID();
        setTEMaterialID(face, id);
    }
}

std::string VXPrimitive::pCodeToString(uint8_t code)
{
    if (code == VX_PCODE_NULL)
    {
        return "null";
    }
    const uint8_t base = code & VX_PCODE_BASE_MASK;
    if (base == VX_PCODE_LEGACY)
    {
        switch (code)
        {
        case VX_PCODE_LEGACY_AVATAR:
            return "avatar";
        case VX_PCODE_LEGACY_GRASS:
            return "grass";
        case VX_PCODE_TREE_NEW:
            return "tree_new";
        case VX_PCODE_LEGACY_PART_SYS:
            return "particle system";
        case VX_PCODE_LEGACY_TEXT_BUBBLE:
            return "text bubble";
        case VX_PCODE_LEGACY_TREE:
            return "tree";
        default:
            return "unknown legacy pcode " + std::to_string(code);
        }
    }

    std::string shape;
    switch (base)
    {
    case VX_PCODE_CUBE:
        shape = "cube";
        break;
    case VX_PCODE_PRISM:
        shape = "prism";
        break;
    case VX_PCODE_TETRAHEDRON:
        shape = "tetrahedron";
        break;
    case VX_PCODE_PYRAMID:
        shape = "pyramid";
        break;
    case VX_PCODE_CYLINDER:
        shape = "cylinder";
        break;
    case VX_PCODE_CONE:
        shape = "cone";
        break;
    case VX_PCODE_SPHERE:
        shape = "sphere";
        break;
    case VX_PCODE_VOLUME:
        shape = "volume";
        break;
    case VX_PCODE_APP:
        shape = "app";
        break;
    default:
        VX_WARNS() << "Unknown base mask for pcode: " << static_cast<int>(base) << VX_ENDL;
        break;
    }

    char modifier[8];
    if ((code & VX_PCODE_HEMI_MASK) && base != VX_PCODE_APP)
    {
        std::snprintf(modifier, sizeof(modifier), "hemi");
    }
    else
    {
        std::snprintf(modifier, sizeof(modifier), "%x", static_cast<unsigned>(code & ~VX_PCODE_BASE_MASK));
    }
    return shape + "-" + modifier;
}

bool VXPrimitive::getFaceTextureAxes(uint8_t face, uint32_t* sAxis, uint32_t* tAxis)
{
    switch (face)
    {
    case 1:
    case 3:
        *sAxis = 0;
        *tAxis = 2;
        break;
    case 2:
    case 4:
        *sAxis = 1;
        *tAxis = 2;
        break;
    default:
        *sAxis = 0;
        *tAxis = 1;
        break;
    }
    return true;
}
