// VXGenericStreamingMessage: the method number and opaque data of a "GenericStreamingMessage" from the
// simulator, read for the handlers that act on each method.
#pragma once

#include <cstdint>
#include <string>

class VXMessageSystem;

class VXGenericStreamingMessage
{
public:
    static constexpr uint16_t METHOD_UNKNOWN = 0xFFFF;
    static constexpr uint16_t METHOD_GLTF_MATERIAL_OVERRIDE = 0x4175;
    // Data beyond this many bytes is cut off.
    static constexpr int32_t MAX_DATA_SIZE = 7168;

    // Fills the record from the message being handled.
    void unpack(VXMessageSystem* msg);

    uint16_t mMethod = METHOD_UNKNOWN;
    std::string mData;
};
