// VXNetworkData: base of the optional parameter blocks a primitive carries in object updates, with their type codes.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

class VXDataPacker;

class VXNetworkData
{
public:
    enum : uint16_t
    {
        PARAMS_FLEXIBLE = 0x10,
        PARAMS_LIGHT = 0x20,
        PARAMS_SCULPT = 0x30,
        PARAMS_LIGHT_IMAGE = 0x40,
        PARAMS_EXTENDED_MESH = 0x70,
        PARAMS_RENDER_MATERIAL = 0x80,
        PARAMS_REFLECTION_PROBE = 0x90
    };

    virtual ~VXNetworkData() = default;

    // Writes the block's fields; false when the packer had no room.
    virtual bool pack(VXDataPacker& dp) const = 0;
    // Reads the block's fields. A block whose required fields end early is refused: false, and the block keeps
    // the values it had.
    virtual bool unpack(VXDataPacker& dp) = 0;
    // Same type code and equal fields; floats compare exactly.
    virtual bool operator==(const VXNetworkData& data) const = 0;
    bool operator!=(const VXNetworkData& data) const { return !(*this == data); }
    // Takes the fields of a block of the same type; another type is a programming error.
    virtual void copy(const VXNetworkData& data) = 0;

    // A new default block of the type code; null for a code that names no block.
    static std::unique_ptr<VXNetworkData> create(uint16_t type);

    uint16_t mType;

    // Clamps a field into its range; a NaN from the wire or from structured data becomes the lower bound.
    static float clampField(float v, float lo, float hi) { return v != v ? lo : (v < lo ? lo : (v > hi ? hi : v)); }
    // An unclamped field that is NaN or infinite takes the fallback: such a value would make the block unequal
    // to itself, so seen as changed on every update.
    static float finiteField(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

protected:
    explicit VXNetworkData(uint16_t type) : mType(type) {}
    VXNetworkData(const VXNetworkData&) = default;
    VXNetworkData& operator=(const VXNetworkData&) = default;
};
