// VXTextureEntry: setters with change flags, copying, structured-data form and media version texts.
#include "vxtextureentry.h"

#include "v3color.h"
#include "vxerror.h"
#include "vxgltfmaterial.h"
#include "vxmaterial.h"
#include "vxmediaentry.h"
#include "vxsd.h"

#include <cmath>
#include <limits>

const char* const VXTextureEntry::OBJECT_ID_KEY = "object_id";
const char* const VXTextureEntry::OBJECT_MEDIA_DATA_KEY = "object_media_data";
const char* const VXTextureEntry::MEDIA_VERSION_KEY = "object_media_version";
const char* const VXTextureEntry::TEXTURE_INDEX_KEY = "texture_index";
const char* const VXTextureEntry::TEXTURE_MEDIA_DATA_KEY = "media_data";
const char* const VXTextureEntry::MEDIA_VERSION_STRING_PREFIX = "x-mv:";

namespace
{
const char* const IMAGE_ID_KEY = "imageid";
const char* const COLORS_KEY = "colors";
const char* const SCALE_S_KEY = "scales";
const char* const SCALE_T_KEY = "scalet";
const char* const OFFSET_S_KEY = "offsets";
const char* const OFFSET_T_KEY = "offsett";
const char* const ROTATION_KEY = "imagerot";
const char* const BUMP_KEY = "bump";
const char* const FULLBRIGHT_KEY = "fullbright";
const char* const MEDIA_FLAGS_KEY = "media_flags";
const char* const GLOW_KEY = "glow";
const char* const GLTF_OVERRIDE_KEY = "gltf_override";

// Exact comparison on purpose: a NaN always counts as a change.
bool differs(float a, float b)
{
    return !(a == b);
}

// Stores the value and reports the change flag when it differs from the field.
int32_t assignIfDiffers(float& field, float value, int32_t change)
{
    if (!differs(field, value))
    {
        return TE_CHANGE_NONE;
    }
    field = value;
    return change;
}
} // namespace

const VXTextureEntry VXTextureEntry::sDefaultEntry;

VXTextureEntry* VXTextureEntry::createDefaultEntry()
{
    return new VXTextureEntry();
}

VXTextureEntry::VXTextureEntry() = default;

VXTextureEntry::VXTextureEntry(const VXTextureEntry& other)
{
    *this = other;
}

VXTextureEntry& VXTextureEntry::operator=(const VXTextureEntry& other)
{
    if (this == &other)
    {
        return *this;
    }
    mID = other.mID;
    mScaleS = other.mScaleS;
    mScaleT = other.mScaleT;
    mOffsetS = other.mOffsetS;
    mOffsetT = other.mOffsetT;
    mRotation = other.mRotation;
    mColor = other.mColor;
    mBump = other.mBump;
    mMediaFlags = other.mMediaFlags;
    mGlow = other.mGlow;
    mMaterialID = other.mMaterialID;
    mMaterial = other.mMaterial;

    mMediaEntry.reset(other.mMediaEntry ? new VXMediaEntry(*other.mMediaEntry) : nullptr);

    // Told even when the material stays the same, so attach and detach always pair up.
    if (mGLTFMaterial)
    {
        mGLTFMaterial->detachTextureEntry(this);
    }
    mGLTFMaterial = other.mGLTFMaterial;
    if (mGLTFMaterial)
    {
        mGLTFMaterial->attachTextureEntry(this);
    }

    mGLTFMaterialOverrides = other.mGLTFMaterialOverrides ? new VXGLTFMaterial(*other.mGLTFMaterialOverrides) : nullptr;
    return *this;
}

VXTextureEntry::~VXTextureEntry()
{
    if (mGLTFMaterial)
    {
        mGLTFMaterial->detachTextureEntry(this);
    }
    mMediaEntry.reset();
    mMaterial = nullptr;
    mGLTFMaterial = nullptr;
    mGLTFMaterialOverrides = nullptr;
    mGLTFRenderMaterial = nullptr;
}

VXTextureEntry* VXTextureEntry::createBlank() const
{
    return new VXTextureEntry();
}

VXTextureEntry* VXTextureEntry::createCopy() const
{
    return new VXTextureEntry(*this);
}

bool VXTextureEntry::operator!=(const VXTextureEntry& other) const
{
    if (mID != other.mID || differs(mScaleS, other.mScaleS) || differs(mScaleT, other.mScaleT) ||
        differs(mOffsetS, other.mOffsetS) || differs(mOffsetT, other.mOffsetT) || differs(mRotation, other.mRotation))
    {
        return true;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (differs(mColor.mV[i], other.mColor.mV[i]))
        {
            return true;
        }
    }
    return mBump != other.mBump || mMediaFlags != other.mMediaFlags || differs(mGlow, other.mGlow) ||
           mMaterialID != other.mMaterialID;
}

VXSD VXTextureEntry::asVXSD() const
{
    VXSD data;
    asVXSD(data);
    return data;
}

void VXTextureEntry::asVXSD(VXSD& data) const
{
    data[IMAGE_ID_KEY] = mID;
    data[COLORS_KEY] = mColor.getValue();
    data[SCALE_S_KEY] = static_cast<double>(mScaleS);
    data[SCALE_T_KEY] = static_cast<double>(mScaleT);
    data[OFFSET_S_KEY] = static_cast<double>(mOffsetS);
    data[OFFSET_T_KEY] = static_cast<double>(mOffsetT);
    data[ROTATION_KEY] = static_cast<double>(mRotation);
    data[BUMP_KEY] = static_cast<int32_t>(getBumpShiny());
    data[FULLBRIGHT_KEY] = static_cast<int32_t>(getFullbright());
    data[MEDIA_FLAGS_KEY] = static_cast<int32_t>(mMediaFlags);
    if (hasMedia())
    {
        data[TEXTURE_MEDIA_DATA_KEY] = mMediaEntry ? mMediaEntry->asVXSD() : VXSD();
    }
    data[GLOW_KEY] = static_cast<double>(mGlow);
    if (mGLTFMaterialOverrides)
    {
        data[GLTF_OVERRIDE_KEY] = mGLTFMaterialOverrides->toJSONText(false);
    }
}

bool VXTextureEntry::fromVXSD(const VXSD& data)
{
    if (!data.has(IMAGE_ID_KEY))
    {
        return false;
    }
    setID(data[IMAGE_ID_KEY].asUUID());

    if (!data.has(COLORS_KEY))
    {
        return false;
    }
    setColor(VXColor4(data[COLORS_KEY]));

    if (!data.has(SCALE_S_KEY) || !data.has(SCALE_T_KEY))
    {
        return false;
    }
    setScale(static_cast<float>(data[SCALE_S_KEY].asReal()), static_cast<float>(data[SCALE_T_KEY].asReal()));

    if (!data.has(OFFSET_S_KEY) || !data.has(OFFSET_T_KEY))
    {
        return false;
    }
    setOffset(static_cast<float>(data[OFFSET_S_KEY].asReal()), static_cast<float>(data[OFFSET_T_KEY].asReal()));

    if (!data.has(ROTATION_KEY))
    {
        return false;
    }
    setRotation(static_cast<float>(data[ROTATION_KEY].asReal()));

    if (!data.has(BUMP_KEY))
    {
        return false;
    }
    setBumpShiny(static_cast<uint8_t>(data[BUMP_KEY].asInteger()));

    if (!data.has(FULLBRIGHT_KEY))
    {
        return false;
    }
    setFullbright(static_cast<uint8_t>(data[FULLBRIGHT_KEY].asInteger()));

    if (!data.has(MEDIA_FLAGS_KEY))
    {
        return false;
    }
    setMediaTexGen(static_cast<uint8_t>(data[MEDIA_FLAGS_KEY].asInteger()));

    const bool hasMediaData = data.has(TEXTURE_MEDIA_DATA_KEY);
    if (hasMedia() != hasMediaData)
    {
        VX_WARNS() << "VXTextureEntry::fromVXSD: media_flags (" << hasMedia()
                   << ") does not match presence of media_data (" << hasMediaData << ").  Fixing." << VX_ENDL;
    }
    setMediaData(data[TEXTURE_MEDIA_DATA_KEY]);

    if (data.has(GLOW_KEY))
    {
        setGlow(static_cast<float>(data[GLOW_KEY].asReal()));
    }

    if (data.has(GLTF_OVERRIDE_KEY))
    {
        if (!mGLTFMaterialOverrides)
        {
            mGLTFMaterialOverrides = new VXGLTFMaterial();
        }
        const std::string text = data[GLTF_OVERRIDE_KEY].asString();
        std::string warning;
        std::string error;
        if (!mGLTFMaterialOverrides->fromJSONText(text, warning, error))
        {
            VX_WARNS() << "Failed to parse GLTF json: " << warning << " -- " << error << VX_ENDL;
            VX_WARNS() << text << VX_ENDL;
            mGLTFMaterialOverrides = nullptr;
        }
    }
    return true;
}

int32_t VXTextureEntry::setID(const VXUUID& id)
{
    if (mID != id)
    {
        mID = id;
        return TE_CHANGE_TEXTURE;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setColor(const VXColor4& color)
{
    bool changed = false;
    for (int i = 0; i < 4; ++i)
    {
        changed |= differs(mColor.mV[i], color.mV[i]);
    }
    if (changed)
    {
        mColor = color;
        return TE_CHANGE_COLOR;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setColor(const VXColor3& color)
{
    bool changed = false;
    for (int i = 0; i < 3; ++i)
    {
        changed |= differs(mColor.mV[i], color.mV[i]);
    }
    if (changed)
    {
        for (int i = 0; i < 3; ++i)
        {
            mColor.mV[i] = color.mV[i];
        }
        return TE_CHANGE_COLOR;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setAlpha(float alpha)
{
    return assignIfDiffers(mColor.mV[3], alpha, TE_CHANGE_COLOR);
}

int32_t VXTextureEntry::setScale(float s, float t)
{
    return assignIfDiffers(mScaleS, s, TE_CHANGE_TEXTURE) | assignIfDiffers(mScaleT, t, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setScaleS(float s)
{
    return assignIfDiffers(mScaleS, s, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setScaleT(float t)
{
    return assignIfDiffers(mScaleT, t, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setOffset(float s, float t)
{
    return assignIfDiffers(mOffsetS, s, TE_CHANGE_TEXTURE) | assignIfDiffers(mOffsetT, t, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setOffsetS(float s)
{
    return assignIfDiffers(mOffsetS, s, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setOffsetT(float t)
{
    return assignIfDiffers(mOffsetT, t, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setRotation(float rotation)
{
    if (!std::isfinite(rotation))
    {
        return TE_CHANGE_NONE;
    }
    return assignIfDiffers(mRotation, rotation, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setBumpmap(uint8_t bump)
{
    const uint8_t value = (mBump & ~TEM_BUMP_MASK) | (bump & TEM_BUMP_MASK);
    return setBumpShinyFullbright(value);
}

int32_t VXTextureEntry::setFullbright(uint8_t fullbright)
{
    const uint8_t bit = TEM_FULLBRIGHT_MASK << TEM_FULLBRIGHT_SHIFT;
    const uint8_t value = (mBump & ~bit) | ((fullbright & TEM_FULLBRIGHT_MASK) << TEM_FULLBRIGHT_SHIFT);
    return setBumpShinyFullbright(value);
}

int32_t VXTextureEntry::setShiny(uint8_t shiny)
{
    const uint8_t bits = TEM_SHINY_MASK << TEM_SHINY_SHIFT;
    const uint8_t value = (mBump & ~bits) | ((shiny & TEM_SHINY_MASK) << TEM_SHINY_SHIFT);
    return setBumpShinyFullbright(value);
}

int32_t VXTextureEntry::setBumpShiny(uint8_t bumpShiny)
{
    const uint8_t value = (mBump & ~TEM_BUMP_SHINY_MASK) | (bumpShiny & TEM_BUMP_SHINY_MASK);
    return setBumpShinyFullbright(value);
}

int32_t VXTextureEntry::setBumpShinyFullbright(uint8_t bump)
{
    if (mBump != bump)
    {
        mBump = bump;
        return TE_CHANGE_TEXTURE;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setTexGen(uint8_t texGen)
{
    const uint8_t value = (mMediaFlags & ~TEM_TEX_GEN_MASK) | (texGen & TEM_TEX_GEN_MASK);
    if (mMediaFlags != value)
    {
        mMediaFlags = value;
        return TE_CHANGE_TEXTURE;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setMediaFlags(uint8_t mediaFlags)
{
    const uint8_t value = (mMediaFlags & ~TEM_MEDIA_MASK) | (mediaFlags & TEM_MEDIA_MASK);
    if (mMediaFlags != value)
    {
        mMediaFlags = value;
        updateMediaEntry(hasMedia());
        return TE_CHANGE_MEDIA;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setMediaTexGen(uint8_t media)
{
    // Received blocks and the structured-data form pass the whole byte here: the bits above the media flag and
    // the mapping mode are not ours to interpret, but they are sent back as they came.
    int32_t changed = TE_CHANGE_NONE;
    const uint8_t carried = static_cast<uint8_t>(~(TEM_MEDIA_MASK | TEM_TEX_GEN_MASK));
    const uint8_t value = (mMediaFlags & ~carried) | (media & carried);
    if (mMediaFlags != value)
    {
        mMediaFlags = value;
        changed = TE_CHANGE_TEXTURE;
    }
    return changed | setTexGen(media) | setMediaFlags(media);
}

void VXTextureEntry::updateMediaEntry(bool hasMediaEntry)
{
    if (hasMediaEntry && !mMediaEntry)
    {
        mMediaEntry = std::make_unique<VXMediaEntry>();
    }
    else if (!hasMediaEntry)
    {
        mMediaEntry.reset();
    }
}

int32_t VXTextureEntry::setGlow(float glow)
{
    return assignIfDiffers(mGlow, glow, TE_CHANGE_TEXTURE);
}

int32_t VXTextureEntry::setMaterialID(const VXMaterialID& id)
{
    if (mMaterialID == id && !(mMaterialUpdatePending && !mSelected))
    {
        return TE_CHANGE_NONE;
    }
    mMaterialUpdatePending = mSelected;
    mMaterialID = id;
    return TE_CHANGE_TEXTURE;
}

int32_t VXTextureEntry::setMaterialParams(const VXPointer<VXMaterial>& params)
{
    if (mSelected)
    {
        mMaterialUpdatePending = true;
    }
    mMaterial = params;
    return TE_CHANGE_TEXTURE;
}

int32_t VXTextureEntry::setGLTFMaterialOverride(VXGLTFMaterial* material)
{
    if (mGLTFMaterialOverrides.get() != material)
    {
        mGLTFMaterialOverrides = material;
        return TE_CHANGE_TEXTURE;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::setGLTFRenderMaterial(VXGLTFMaterial* material)
{
    if (mGLTFRenderMaterial.get() != material)
    {
        mGLTFRenderMaterial = material;
        return TE_CHANGE_TEXTURE;
    }
    return TE_CHANGE_NONE;
}

int32_t VXTextureEntry::resetOverrideToBase()
{
    if (!mGLTFMaterialOverrides)
    {
        return TE_CHANGE_NONE;
    }
    const int32_t result = mGLTFMaterialOverrides->resetKeepingTransforms() ? TE_CHANGE_TEXTURE : TE_CHANGE_NONE;
    if (*mGLTFMaterialOverrides == VXGLTFMaterial::sDefaultMaterial)
    {
        mGLTFMaterialOverrides = nullptr;
        return TE_CHANGE_TEXTURE;
    }
    return result;
}

void VXTextureEntry::setGLTFMaterial(VXGLTFMaterial* material)
{
    if (mGLTFMaterial.get() == material)
    {
        return;
    }
    if (mGLTFMaterial)
    {
        mGLTFMaterial->detachTextureEntry(this);
    }
    mGLTFMaterial = material;
    if (mGLTFMaterial)
    {
        mGLTFMaterial->attachTextureEntry(this);
    }
    else
    {
        mGLTFRenderMaterial = nullptr;
    }
}

VXGLTFMaterial* VXTextureEntry::getGLTFRenderMaterial() const
{
    return mGLTFRenderMaterial ? mGLTFRenderMaterial.get() : mGLTFMaterial.get();
}

bool VXTextureEntry::setMediaData(const VXSD& mediaData)
{
    mMediaFlags &= ~TEM_MEDIA_MASK;
    if (mediaData.type() == VXSD::TypeUndefined)
    {
        mMediaEntry.reset();
        return false;
    }
    mMediaFlags |= TEM_MEDIA_MASK;
    if (!mMediaEntry)
    {
        mMediaEntry = std::make_unique<VXMediaEntry>();
    }
    mMediaEntry->fromVXSD(mediaData);
    return true;
}

void VXTextureEntry::mergeMediaData(const VXSD& mediaData)
{
    mMediaFlags |= TEM_MEDIA_MASK;
    if (!mMediaEntry)
    {
        mMediaEntry = std::make_unique<VXMediaEntry>();
    }
    mMediaEntry->mergeFromVXSD(mediaData);
}

bool VXTextureEntry::isMediaVersionString(const std::string& text)
{
    return text.find(MEDIA_VERSION_STRING_PREFIX) != std::string::npos;
}

uint32_t VXTextureEntry::parseMediaVersion(const std::string& text)
{
    const size_t prefix = text.find(MEDIA_VERSION_STRING_PREFIX);
    if (prefix == std::string::npos)
    {
        return 0;
    }
    // A number too large for 32 bits is pinned to the largest version.
    uint64_t version = 0;
    for (size_t i = prefix + std::strlen(MEDIA_VERSION_STRING_PREFIX); i < text.size(); ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
        {
            break;
        }
        version =
            std::min<uint64_t>(version * 10 + static_cast<uint64_t>(c - '0'), std::numeric_limits<uint32_t>::max());
    }
    return static_cast<uint32_t>(version);
}

VXUUID VXTextureEntry::parseMediaVersionAgent(const std::string& text)
{
    VXUUID agent;
    const size_t prefix = text.find(MEDIA_VERSION_STRING_PREFIX);
    if (prefix == std::string::npos)
    {
        return agent;
    }
    const size_t slash = text.find('/', prefix + std::strlen(MEDIA_VERSION_STRING_PREFIX));
    if (slash == std::string::npos)
    {
        return agent;
    }
    agent.set(text.substr(slash + 1));
    return agent;
}
