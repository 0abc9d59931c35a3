// VXMaterialID: the 16-byte id of a legacy material on the region's material service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

class VXSD;
class VXUUID;

class VXMaterialID
{
public:
    static constexpr size_t MATERIAL_ID_SIZE = 16;

    static const VXMaterialID null;

    constexpr VXMaterialID() : mID{} {}
    // The bytes of a binary value; anything else, or a binary of another length, gives the null id.
    explicit VXMaterialID(const VXSD& binary);
    // Exactly MATERIAL_ID_SIZE bytes.
    explicit VXMaterialID(const void* memory) { set(memory); }
    explicit VXMaterialID(const VXUUID& id);

    bool operator==(const VXMaterialID& other) const { return compareTo(other) == 0; }
    bool operator!=(const VXMaterialID& other) const { return compareTo(other) != 0; }
    bool operator<(const VXMaterialID& other) const { return compareTo(other) < 0; }

    bool isNull() const { return *this == null; }

    const uint8_t* get() const { return mID; }
    void set(const void* memory) { std::memcpy(mID, memory, MATERIAL_ID_SIZE); }
    void clear() { std::memset(mID, 0, MATERIAL_ID_SIZE); }

    // A binary value of the 16 bytes.
    VXSD asVXSD() const;
    // Four groups of eight hexadecimal digits, one per 32-bit word.
    std::string asString() const;
    VXUUID asUUID() const;

private:
    // Word by word, so the order is that of the four 32-bit words as the host reads them.
    int compareTo(const VXMaterialID& other) const;

    uint8_t mID[MATERIAL_ID_SIZE];
};

std::ostream& operator<<(std::ostream& out, const VXMaterialID& id);
