// VXGLTFMaterial: value operations, setters, local-texture tracking, glTF model and JSON forms, overrides.
#include "vxgltfmaterial.h"

#include "vxsd.h"
#include "vxxxhash.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <sstream>
#include <vector>

const VXGLTFMaterial VXGLTFMaterial::sDefaultMaterial;
const std::array<std::string, 2> VXGLTFMaterial::sAcceptedAssetVersions = {"1.0", "1.1"};

namespace
{
// One step at 1.0: enough for == to tell a value from its default, too small to see.
constexpr float NUDGE = FLT_EPSILON;

// glTF documents of a material are a few levels deep; the reader recurses through "extras" and
// "extensions", so deeper text from outside is refused before it gets there.
constexpr int MAX_JSON_DEPTH = 128;

const char* const KHR_TEXTURE_TRANSFORM = "KHR_texture_transform";

float clampUnit(float value, float upper = 1.f)
{
    // Written so that a NaN falls to 0 rather than through both comparisons.
    if (!(value > 0.f))
    {
        return 0.f;
    }
    return value > upper ? upper : value;
}

template <typename T>
void appendBytes(std::vector<unsigned char>& out, const T& value)
{
    // The hash is defined over little-endian bytes, which is the memory order on every target we build.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

int32_t alphaModeFromName(const std::string& name)
{
    if (name == "MASK")
    {
        return VXGLTFMaterial::MODE_MASK;
    }
    if (name == "BLEND")
    {
        return VXGLTFMaterial::MODE_BLEND;
    }
    return VXGLTFMaterial::MODE_OPAQUE;
}

// Whether the text nests arrays and objects deeper than the limit; brackets inside strings do not count.
bool nestsTooDeep(const std::string& text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text)
    {
        if (inString)
        {
            if (escaped)
            {
                escaped = false;
            }
            else if (c == '\\')
            {
                escaped = true;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        switch (c)
        {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
            {
                return true;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// The reader is never allowed to touch the file system: image URIs of a material are asset ids, and a
// document from the network must not choose a file for us to open.
bool noFileExists(const std::string&, void*)
{
    return false;
}

std::string keepPath(const std::string& path, void*)
{
    return path;
}

bool refuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*)
{
    if (err)
    {
        *err += "Reading files is not allowed: " + path + "\n";
    }
    return false;
}

bool refuseWrite(std::string* err, const std::string& path, const std::vector<unsigned char>&, void*)
{
    if (err)
    {
        *err += "Writing files is not allowed: " + path + "\n";
    }
    return false;
}

// Embedded image data is of no use to a material and is not decoded.
bool skipImageData(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*)
{
    return true;
}

// Images are written by their URI only.
bool skipImageWrite(const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*, void*)
{
    return false;
}

void configureLoader(tinygltf::TinyGLTF& loader)
{
    tinygltf::FsCallbacks fs{};
    fs.FileExists = &noFileExists;
    fs.ExpandFilePath = &keepPath;
    fs.ReadWholeFile = &refuseRead;
    fs.WriteWholeFile = &refuseWrite;
    fs.user_data = nullptr;
    loader.SetFsCallbacks(fs);
    loader.SetImageLoader(&skipImageData, nullptr);
    loader.SetImageWriter(&skipImageWrite, nullptr);
}

// A two-component member counts only as an array whose first two elements are reals.
bool readVector2(const tinygltf::Value& ext, const char* key, VXVector2& out)
{
    if (!ext.Has(key))
    {
        return false;
    }
    const tinygltf::Value& v = ext.Get(key);
    if (!v.IsArray() || v.ArrayLen() < 2 || !v.Get(0).IsReal() || !v.Get(1).IsReal())
    {
        return false;
    }
    out.set(static_cast<float>(v.Get(0).Get<double>()), static_cast<float>(v.Get(1).Get<double>()));
    return true;
}

template <typename Info>
void readTextureSlot(const tinygltf::Model& model, const Info& info, VXUUID& id,
                     VXGLTFMaterial::TextureTransform& transform)
{
    std::string uri;
    if (info.index >= 0 && static_cast<size_t>(info.index) < model.textures.size())
    {
        const int source = model.textures[static_cast<size_t>(info.index)].source;
        if (source >= 0 && static_cast<size_t>(source) < model.images.size())
        {
            uri = model.images[static_cast<size_t>(source)].uri;
        }
    }
    id.set(uri, true);

    const auto ext = info.extensions.find(KHR_TEXTURE_TRANSFORM);
    if (ext == info.extensions.end() || !ext->second.IsObject())
    {
        return;
    }
    const VXGLTFMaterial::TextureTransform& fallback = VXGLTFMaterial::sDefaultMaterial.mTextureTransform[0];
    if (!readVector2(ext->second, "offset", transform.mOffset))
    {
        transform.mOffset = fallback.mOffset;
    }
    if (!readVector2(ext->second, "scale", transform.mScale))
    {
        transform.mScale = fallback.mScale;
    }
    const tinygltf::Value& rotation = ext->second.Get("rotation");
    transform.mRotation = rotation.IsReal() ? static_cast<float>(rotation.Get<double>()) : fallback.mRotation;
}

template <typename Info>
void writeTextureSlot(tinygltf::Model& model, Info& info, const VXUUID& id,
                      const VXGLTFMaterial::TextureTransform& transform)
{
    const VXGLTFMaterial::TextureTransform& defaults = VXGLTFMaterial::sDefaultMaterial.mTextureTransform[0];
    if (id.isNull() && transform == defaults)
    {
        return;
    }
    tinygltf::Image image;
    image.uri = id.asString();
    model.images.push_back(std::move(image));

    tinygltf::Texture texture;
    texture.source = static_cast<int>(model.images.size() - 1);
    model.textures.push_back(std::move(texture));
    info.index = static_cast<int>(model.textures.size() - 1);

    if (transform != defaults)
    {
        tinygltf::Value::Object ext;
        ext["offset"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(double(transform.mOffset.x)),
                                                               tinygltf::Value(double(transform.mOffset.y))});
        ext["scale"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(double(transform.mScale.x)),
                                                              tinygltf::Value(double(transform.mScale.y))});
        ext["rotation"] = tinygltf::Value(double(transform.mRotation));
        info.extensions[KHR_TEXTURE_TRANSFORM] = tinygltf::Value(std::move(ext));
    }
}

VXSD realArray(const float* values, size_t count)
{
    VXSD array;
    for (size_t i = 0; i < count; ++i)
    {
        array.append(VXSD(double(values[i])));
    }
    return array;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Texture transforms

std::array<float, 8> VXGLTFMaterial::TextureTransform::packForShader() const
{
    return {mScale.x, mScale.y, mRotation, 0.f, mOffset.x, mOffset.y, 0.f, 0.f};
}

std::array<float, 5> VXGLTFMaterial::TextureTransform::packTight() const
{
    return {mScale.x, mScale.y, mRotation, mOffset.x, mOffset.y};
}

void VXGLTFMaterial::TextureTransform::toLegacy(VXVector2& repeats, VXVector2& offsets, float& rotation) const
{
    const float theta = mRotation;
    rotation = -theta;

    const float cr = std::cos(-theta);
    const float sr = std::sin(-theta);
    const float c = cr * cr;
    const float s = sr * sr;
    const float d = c * c - s * s;
    // At a quarter turn the two scales swap roles and the system below has no solution.
    if (std::fabs(d) < 0.0001f)
    {
        repeats.x = repeats.y = (mScale.y + mScale.x) * 0.5f;
    }
    else
    {
        repeats.x = (c * mScale.x - s * mScale.y) / d;
        repeats.y = (c * mScale.y - s * mScale.x) / d;
    }

    const float hx = (1.f - mScale.x) * 0.5f - 0.5f;
    const float hy = (1.f - mScale.y) * 0.5f - 0.5f;
    const float sinT = std::sin(theta);
    const float cosT = std::cos(theta);
    offsets.x = mOffset.x - (sinT * hy + cosT * hx) - 0.5f;
    offsets.y = -(mOffset.y - (cosT * hy - sinT * hx) - 0.5f);
}

void VXGLTFMaterial::TextureTransform::fromLegacy(const VXVector2& repeats, const VXVector2& offsets, float rotation)
{
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    mScale.x = c * c * repeats.x + s * s * repeats.y;
    mScale.y = s * s * repeats.x + c * c * repeats.y;
    mRotation = -rotation;

    const float hx = (1.f - mScale.x) * 0.5f - 0.5f;
    const float hy = (1.f - mScale.y) * 0.5f - 0.5f;
    const float cn = std::cos(-rotation);
    const float sn = std::sin(-rotation);
    mOffset.x = cn * hx + sn * hy + 0.5f + offsets.x;
    mOffset.y = cn * hy - sn * hx + 0.5f - offsets.y;
}

bool VXGLTFMaterial::TextureTransform::operator==(const TextureTransform& other) const
{
    return mOffset == other.mOffset && mScale == other.mScale && mRotation == other.mRotation;
}

// ---------------------------------------------------------------------------------------------------------
// Value operations

VXGLTFMaterial::VXGLTFMaterial(const VXGLTFMaterial& other) : VXRefCount()
{
    *this = other;
}

VXGLTFMaterial& VXGLTFMaterial::operator=(const VXGLTFMaterial& other)
{
    mTextureId = other.mTextureId;
    mTextureTransform = other.mTextureTransform;
    mBaseColor = other.mBaseColor;
    mEmissiveColor = other.mEmissiveColor;
    mMetallicFactor = other.mMetallicFactor;
    mRoughnessFactor = other.mRoughnessFactor;
    mAlphaCutoff = other.mAlphaCutoff;
    mDoubleSided = other.mDoubleSided;
    mAlphaMode = other.mAlphaMode;
    mOverrideDoubleSided = other.mOverrideDoubleSided;
    mOverrideAlphaMode = other.mOverrideAlphaMode;

    if (other.mLocalTextures.empty())
    {
        mLocalTextures.clear();
        mLocalTexturesDigest = 0;
        return *this;
    }
    if (this != &other)
    {
        mLocalTextures = other.mLocalTextures;
    }
    updateLocalTexDataDigest();
    refreshLocalTextureTracking();
    return *this;
}

bool VXGLTFMaterial::operator==(const VXGLTFMaterial& other) const
{
    return mTextureId == other.mTextureId && mTextureTransform == other.mTextureTransform &&
           mBaseColor == other.mBaseColor && mEmissiveColor == other.mEmissiveColor &&
           mMetallicFactor == other.mMetallicFactor && mRoughnessFactor == other.mRoughnessFactor &&
           mAlphaCutoff == other.mAlphaCutoff && mDoubleSided == other.mDoubleSided && mAlphaMode == other.mAlphaMode &&
           mOverrideDoubleSided == other.mOverrideDoubleSided && mOverrideAlphaMode == other.mOverrideAlphaMode;
}

VXUUID VXGLTFMaterial::computeHash() const
{
    std::vector<unsigned char> bytes;
    bytes.reserve(8 + TEXTURE_COUNT * (16 + 20) + 16 + 12 + 12 + 4 + 3);
    appendBytes(bytes, mLocalTexturesDigest);
    for (const VXUUID& id : mTextureId)
    {
        bytes.insert(bytes.end(), id.mData, id.mData + VXUUID::UUID_BYTES);
    }
    for (const TextureTransform& t : mTextureTransform)
    {
        appendBytes(bytes, t.mOffset.x);
        appendBytes(bytes, t.mOffset.y);
        appendBytes(bytes, t.mScale.x);
        appendBytes(bytes, t.mScale.y);
        appendBytes(bytes, t.mRotation);
    }
    for (float v : mBaseColor.mV)
    {
        appendBytes(bytes, v);
    }
    for (float v : mEmissiveColor.mV)
    {
        appendBytes(bytes, v);
    }
    appendBytes(bytes, mMetallicFactor);
    appendBytes(bytes, mRoughnessFactor);
    appendBytes(bytes, mAlphaCutoff);
    appendBytes(bytes, mAlphaMode);
    bytes.push_back(mDoubleSided ? 1 : 0);
    bytes.push_back(mOverrideDoubleSided ? 1 : 0);
    bytes.push_back(mOverrideAlphaMode ? 1 : 0);
    return WRXXH128::digestBuffer(bytes.data(), bytes.size());
}

const char* VXGLTFMaterial::alphaModeName(int32_t mode)
{
    switch (mode)
    {
    case MODE_BLEND:
        return "BLEND";
    case MODE_MASK:
        return "MASK";
    default:
        return "OPAQUE";
    }
}

void VXGLTFMaterial::resetTextureTransforms()
{
    mTextureTransform = sDefaultMaterial.mTextureTransform;
}

// ---------------------------------------------------------------------------------------------------------
// Setters

void VXGLTFMaterial::setTexture(TextureInfo slot, const VXUUID& id, bool forOverride)
{
    // In an override a null id means "no change", so clearing the slot needs an id of its own.
    mTextureId[slot] = (forOverride && id.isNull()) ? CLEAR_TEXTURE_ID : id;
}

void VXGLTFMaterial::setBaseColorTexture(const VXUUID& id, bool forOverride)
{
    setTexture(TEXTURE_BASE_COLOR, id, forOverride);
}

void VXGLTFMaterial::setNormalTexture(const VXUUID& id, bool forOverride)
{
    setTexture(TEXTURE_NORMAL, id, forOverride);
}

void VXGLTFMaterial::setMetallicRoughnessTexture(const VXUUID& id, bool forOverride)
{
    setTexture(TEXTURE_METALLIC_ROUGHNESS, id, forOverride);
}

void VXGLTFMaterial::setEmissiveTexture(const VXUUID& id, bool forOverride)
{
    setTexture(TEXTURE_EMISSIVE, id, forOverride);
}

void VXGLTFMaterial::setBaseColorFactor(const VXColor4& color, bool forOverride)
{
    for (int i = 0; i < 4; ++i)
    {
        mBaseColor.mV[i] = clampUnit(color.mV[i]);
    }
    if (forOverride && mBaseColor == defaultBaseColor())
    {
        mBaseColor.mV[3] -= NUDGE;
    }
}

void VXGLTFMaterial::setEmissiveColorFactor(const VXColor3& color, bool forOverride)
{
    for (int i = 0; i < 3; ++i)
    {
        mEmissiveColor.mV[i] = clampUnit(color.mV[i]);
    }
    if (forOverride && mEmissiveColor == defaultEmissiveColor())
    {
        mEmissiveColor.mV[0] += NUDGE;
    }
}

void VXGLTFMaterial::setMetallicFactor(float value, bool forOverride)
{
    mMetallicFactor = clampUnit(value, forOverride ? 1.f - NUDGE : 1.f);
}

void VXGLTFMaterial::setRoughnessFactor(float value, bool forOverride)
{
    mRoughnessFactor = clampUnit(value, forOverride ? 1.f - NUDGE : 1.f);
}

void VXGLTFMaterial::setAlphaCutoff(float value, bool forOverride)
{
    mAlphaCutoff = clampUnit(value);
    if (forOverride && mAlphaCutoff == defaultAlphaCutoff())
    {
        mAlphaCutoff -= NUDGE;
    }
}

void VXGLTFMaterial::setAlphaMode(const std::string& name, bool forOverride)
{
    setAlphaMode(alphaModeFromName(name), forOverride);
}

void VXGLTFMaterial::setAlphaMode(int32_t mode, bool forOverride)
{
    mAlphaMode = std::clamp<int32_t>(mode, MODE_OPAQUE, MODE_MASK);
    mOverrideAlphaMode = forOverride && mAlphaMode == defaultAlphaMode();
}

void VXGLTFMaterial::setDoubleSided(bool value, bool forOverride)
{
    mDoubleSided = value;
    mOverrideDoubleSided = forOverride && value == defaultDoubleSided();
}

// ---------------------------------------------------------------------------------------------------------
// Local textures

void VXGLTFMaterial::setLocalTexture(const VXUUID& trackingId, const VXUUID& textureId)
{
    mLocalTextures[trackingId] = textureId;
    updateLocalTexDataDigest();
}

void VXGLTFMaterial::removeLocalTexture(const VXUUID& trackingId)
{
    mLocalTextures.erase(trackingId);
    updateLocalTexDataDigest();
}

bool VXGLTFMaterial::swapLocalTexture(const VXUUID& trackingId, const VXUUID& oldId, const VXUUID& newId)
{
    bool hit = false;
    for (VXUUID& id : mTextureId)
    {
        if (id == oldId)
        {
            id = newId;
        }
        hit |= id == newId;
    }
    if (hit)
    {
        mLocalTextures[trackingId] = newId;
    }
    else
    {
        mLocalTextures.erase(trackingId);
    }
    updateLocalTexDataDigest();
    return hit;
}

void VXGLTFMaterial::updateLocalTexDataDigest()
{
    auto halves = [](const VXUUID& id)
    {
        uint64_t lo = 0, hi = 0;
        for (int i = 7; i >= 0; --i)
        {
            lo = (lo << 8) | id.mData[i];
            hi = (hi << 8) | id.mData[8 + i];
        }
        return lo ^ hi;
    };
    uint64_t digest = 0;
    for (const auto& [tracking, texture] : mLocalTextures)
    {
        digest ^= halves(tracking) ^ halves(texture);
    }
    mLocalTexturesDigest = digest;
}

// ---------------------------------------------------------------------------------------------------------
// glTF model and JSON text

void VXGLTFMaterial::loadFromModel(const tinygltf::Model& model, int32_t materialIndex)
{
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= model.materials.size())
    {
        return;
    }
    const tinygltf::Material& m = model.materials[static_cast<size_t>(materialIndex)];

    readTextureSlot(model, m.pbrMetallicRoughness.baseColorTexture, mTextureId[TEXTURE_BASE_COLOR],
                    mTextureTransform[TEXTURE_BASE_COLOR]);
    readTextureSlot(model, m.normalTexture, mTextureId[TEXTURE_NORMAL], mTextureTransform[TEXTURE_NORMAL]);
    readTextureSlot(model, m.pbrMetallicRoughness.metallicRoughnessTexture, mTextureId[TEXTURE_METALLIC_ROUGHNESS],
                    mTextureTransform[TEXTURE_METALLIC_ROUGHNESS]);
    readTextureSlot(model, m.emissiveTexture, mTextureId[TEXTURE_EMISSIVE], mTextureTransform[TEXTURE_EMISSIVE]);

    mAlphaMode = alphaModeFromName(m.alphaMode);
    mOverrideAlphaMode = false;
    mAlphaCutoff = clampUnit(static_cast<float>(m.alphaCutoff));

    const std::vector<double>& base = m.pbrMetallicRoughness.baseColorFactor;
    for (size_t i = 0; i < std::min<size_t>(4, base.size()); ++i)
    {
        mBaseColor.mV[i] = static_cast<float>(base[i]);
    }
    for (size_t i = 0; i < std::min<size_t>(3, m.emissiveFactor.size()); ++i)
    {
        mEmissiveColor.mV[i] = static_cast<float>(m.emissiveFactor[i]);
    }
    mMetallicFactor = clampUnit(static_cast<float>(m.pbrMetallicRoughness.metallicFactor));
    mRoughnessFactor = clampUnit(static_cast<float>(m.pbrMetallicRoughness.roughnessFactor));
    mDoubleSided = m.doubleSided;

    if (m.extras.IsObject())
    {
        auto flag = [&](const char* key, bool& out)
        {
            if (m.extras.Has(key))
            {
                const tinygltf::Value& v = m.extras.Get(key);
                out = v.IsBool() && v.Get<bool>();
            }
        };
        flag("override_alpha_mode", mOverrideAlphaMode);
        flag("override_double_sided", mOverrideDoubleSided);
    }
}

void VXGLTFMaterial::saveToModel(tinygltf::Model& model, int32_t materialIndex) const
{
    if (materialIndex < 0)
    {
        return;
    }
    if (model.materials.size() < static_cast<size_t>(materialIndex) + 1)
    {
        model.materials.resize(static_cast<size_t>(materialIndex) + 1);
    }
    tinygltf::Material& m = model.materials[static_cast<size_t>(materialIndex)];

    writeTextureSlot(model, m.pbrMetallicRoughness.baseColorTexture, mTextureId[TEXTURE_BASE_COLOR],
                     mTextureTransform[TEXTURE_BASE_COLOR]);
    writeTextureSlot(model, m.normalTexture, mTextureId[TEXTURE_NORMAL], mTextureTransform[TEXTURE_NORMAL]);
    writeTextureSlot(model, m.pbrMetallicRoughness.metallicRoughnessTexture, mTextureId[TEXTURE_METALLIC_ROUGHNESS],
                     mTextureTransform[TEXTURE_METALLIC_ROUGHNESS]);
    // Occlusion is packed into the metallic-roughness map, so readers of plain glTF find it there.
    writeTextureSlot(model, m.occlusionTexture, mTextureId[TEXTURE_METALLIC_ROUGHNESS],
                     mTextureTransform[TEXTURE_METALLIC_ROUGHNESS]);
    writeTextureSlot(model, m.emissiveTexture, mTextureId[TEXTURE_EMISSIVE], mTextureTransform[TEXTURE_EMISSIVE]);

    m.alphaMode = alphaModeName();
    m.alphaCutoff = mAlphaCutoff;

    std::vector<double>& base = m.pbrMetallicRoughness.baseColorFactor;
    for (size_t i = 0; i < std::min<size_t>(4, base.size()); ++i)
    {
        base[i] = mBaseColor.mV[i];
    }
    if (mEmissiveColor != defaultEmissiveColor())
    {
        m.emissiveFactor.resize(3);
        for (size_t i = 0; i < 3; ++i)
        {
            m.emissiveFactor[i] = mEmissiveColor.mV[i];
        }
    }
    m.pbrMetallicRoughness.metallicFactor = mMetallicFactor;
    m.pbrMetallicRoughness.roughnessFactor = mRoughnessFactor;
    m.doubleSided = mDoubleSided;

    tinygltf::Value::Object extras;
    if (mOverrideAlphaMode && mAlphaMode == defaultAlphaMode())
    {
        extras["override_alpha_mode"] = tinygltf::Value(true);
    }
    if (mOverrideDoubleSided && mDoubleSided == defaultDoubleSided())
    {
        extras["override_double_sided"] = tinygltf::Value(true);
    }
    if (!extras.empty())
    {
        m.extras = tinygltf::Value(std::move(extras));
    }

    model.asset.version = "2.0";
}

std::string VXGLTFMaterial::toJSONText(bool prettyPrint) const
{
    tinygltf::Model model;
    saveToModel(model, 0);

    tinygltf::TinyGLTF writer;
    configureLoader(writer);
    std::ostringstream out;
    writer.WriteGltfSceneToStream(&model, out, prettyPrint, false);
    return out.str();
}

bool VXGLTFMaterial::fromJSONText(const std::string& text, std::string& warning, std::string& error)
{
    if (text.size() > std::numeric_limits<unsigned int>::max())
    {
        error = "glTF text too long";
        return false;
    }
    if (nestsTooDeep(text, MAX_JSON_DEPTH))
    {
        error = "glTF text nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        return false;
    }

    tinygltf::Model model;
    tinygltf::TinyGLTF reader;
    configureLoader(reader);
    bool ok = false;
    try
    {
        ok = reader.LoadASCIIFromString(&model, &error, &warning, text.data(), static_cast<unsigned int>(text.size()),
                                        "");
    }
    catch (const std::exception& e)
    {
        // The reader's JSON layer may throw on malformed members; that is a bad document, not a crash.
        error += std::string("glTF reader failed: ") + e.what();
        ok = false;
    }
    if (!ok)
    {
        return false;
    }
    loadFromModel(model, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Overrides

void VXGLTFMaterial::applyOverrideFields(const VXGLTFMaterial& o)
{
    for (size_t i = 0; i < TEXTURE_COUNT; ++i)
    {
        if (o.mTextureId[i] == CLEAR_TEXTURE_ID)
        {
            mTextureId[i].setNull();
        }
        else if (o.mTextureId[i].notNull())
        {
            mTextureId[i] = o.mTextureId[i];
        }
    }

    if (o.mBaseColor != defaultBaseColor())
    {
        mBaseColor = o.mBaseColor;
    }
    if (o.mEmissiveColor != defaultEmissiveColor())
    {
        mEmissiveColor = o.mEmissiveColor;
    }
    if (o.mMetallicFactor != defaultMetallicFactor())
    {
        mMetallicFactor = o.mMetallicFactor;
    }
    if (o.mRoughnessFactor != defaultRoughnessFactor())
    {
        mRoughnessFactor = o.mRoughnessFactor;
    }
    if (o.mAlphaMode != defaultAlphaMode() || o.mOverrideAlphaMode)
    {
        mAlphaMode = o.mAlphaMode;
    }
    if (o.mAlphaCutoff != defaultAlphaCutoff())
    {
        mAlphaCutoff = o.mAlphaCutoff;
    }
    if (o.mDoubleSided != defaultDoubleSided() || o.mOverrideDoubleSided)
    {
        mDoubleSided = o.mDoubleSided;
    }

    const TextureTransform& defaults = sDefaultMaterial.mTextureTransform[0];
    for (size_t i = 0; i < TEXTURE_COUNT; ++i)
    {
        const TextureTransform& t = o.mTextureTransform[i];
        if (t.mOffset != defaults.mOffset)
        {
            mTextureTransform[i].mOffset = t.mOffset;
        }
        if (t.mScale != defaults.mScale)
        {
            mTextureTransform[i].mScale = t.mScale;
        }
        if (t.mRotation != defaults.mRotation)
        {
            mTextureTransform[i].mRotation = t.mRotation;
        }
    }

    // The override's watched local textures join the combined material, so that a reloaded file reaches
    // the material that is actually drawn.
    if (!o.mLocalTextures.empty())
    {
        for (const auto& [tracking, texture] : o.mLocalTextures)
        {
            mLocalTextures[tracking] = texture;
        }
        updateLocalTexDataDigest();
        refreshLocalTextureTracking();
    }
}

void VXGLTFMaterial::overrideToSD(const VXGLTFMaterial& o, VXSD& data) const
{
    for (size_t i = 0; i < TEXTURE_COUNT; ++i)
    {
        if (o.mTextureId[i].notNull() && o.mTextureId[i] != mTextureId[i])
        {
            data["tex"][i] = VXSD(o.mTextureId[i]);
        }
    }

    if (o.mBaseColor != defaultBaseColor())
    {
        data["bc"] = realArray(o.mBaseColor.mV, 4);
    }
    if (o.mEmissiveColor != defaultEmissiveColor())
    {
        data["ec"] = realArray(o.mEmissiveColor.mV, 3);
    }
    if (o.mMetallicFactor != defaultMetallicFactor())
    {
        data["mf"] = VXSD(double(o.mMetallicFactor));
    }
    if (o.mRoughnessFactor != defaultRoughnessFactor())
    {
        data["rf"] = VXSD(double(o.mRoughnessFactor));
    }
    if (o.mAlphaMode != defaultAlphaMode() || o.mOverrideAlphaMode)
    {
        data["am"] = VXSD(int32_t(o.mAlphaMode));
    }
    if (o.mAlphaCutoff != defaultAlphaCutoff())
    {
        data["ac"] = VXSD(double(o.mAlphaCutoff));
    }
    if (o.mDoubleSided != defaultDoubleSided() || o.mOverrideDoubleSided)
    {
        data["ds"] = VXSD(o.mDoubleSided);
    }

    const TextureTransform& defaults = sDefaultMaterial.mTextureTransform[0];
    for (size_t i = 0; i < TEXTURE_COUNT; ++i)
    {
        const TextureTransform& t = o.mTextureTransform[i];
        if (t.mOffset != defaults.mOffset)
        {
            data["ti"][i]["o"] = t.mOffset.getValue();
        }
        if (t.mScale != defaults.mScale)
        {
            data["ti"][i]["s"] = t.mScale.getValue();
        }
        if (t.mRotation != defaults.mRotation)
        {
            data["ti"][i]["r"] = VXSD(double(t.mRotation));
        }
    }
}

void VXGLTFMaterial::overrideFromSD(const VXSD& data)
{
    const VXSD& tex = data["tex"];
    if (tex.type() == VXSD::TypeArray)
    {
        // Slots past the fourth do not exist; extra elements are ignored.
        const size_t count = std::min<size_t>(tex.size(), TEXTURE_COUNT);
        for (size_t i = 0; i < count; ++i)
        {
            mTextureId[i] = tex[i].asUUID();
        }
    }

    const VXSD& bc = data["bc"];
    if (bc.type() != VXSD::TypeUndefined)
    {
        mBaseColor.setValue(bc);
        if (mBaseColor == defaultBaseColor())
        {
            mBaseColor.mV[3] -= NUDGE;
        }
    }

    const VXSD& ec = data["ec"];
    if (ec.type() != VXSD::TypeUndefined)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            mEmissiveColor.mV[i] = static_cast<float>(ec[i].asReal());
        }
        if (mEmissiveColor == defaultEmissiveColor())
        {
            mEmissiveColor.mV[0] += NUDGE;
        }
    }

    auto readFactor = [&](const char* key, float& field, float fallback)
    {
        const VXSD& v = data[key];
        if (v.type() == VXSD::TypeReal)
        {
            field = static_cast<float>(v.asReal());
            if (field == fallback)
            {
                field -= NUDGE;
            }
        }
    };
    readFactor("mf", mMetallicFactor, defaultMetallicFactor());
    readFactor("rf", mRoughnessFactor, defaultRoughnessFactor());
    readFactor("ac", mAlphaCutoff, defaultAlphaCutoff());

    const VXSD& am = data["am"];
    if (am.type() == VXSD::TypeInteger)
    {
        mAlphaMode = am.asInteger();
        mOverrideAlphaMode = true;
    }

    const VXSD& ds = data["ds"];
    if (ds.type() == VXSD::TypeBoolean)
    {
        mDoubleSided = ds.asBoolean();
        mOverrideDoubleSided = true;
    }

    const VXSD& ti = data["ti"];
    if (ti.type() == VXSD::TypeArray)
    {
        for (size_t i = 0; i < TEXTURE_COUNT; ++i)
        {
            const VXSD& t = ti[i];
            if (t["o"].type() != VXSD::TypeUndefined)
            {
                mTextureTransform[i].mOffset.setValue(t["o"]);
            }
            if (t["s"].type() != VXSD::TypeUndefined)
            {
                mTextureTransform[i].mScale.setValue(t["s"]);
            }
            if (t["r"].type() == VXSD::TypeReal)
            {
                mTextureTransform[i].mRotation = static_cast<float>(t["r"].asReal());
            }
        }
    }
}

bool VXGLTFMaterial::resetKeepingTransforms()
{
    const VXGLTFMaterial saved(*this);
    *this = sDefaultMaterial;
    mTextureTransform = saved.mTextureTransform;
    return saved != *this;
}
