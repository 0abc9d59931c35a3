// Reads a JPEG 2000 codestream's headers and packet headers before the decoding library sees it, and gives the
// bytes the library may be handed: tile-part lengths bounded by the data present, and each tile's data ending
// at a point the library reads safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VXJ2CStreamCheck
{
public:
    // What the decoder may be asked to hold for one image: every sample at four bytes, the per-tile coding
    // records, and per tile the code-blocks and precincts the library keeps state for; and the packets it walks
    // over all tiles with data (each costs it time even when empty).
    static constexpr uint64_t MAX_SAMPLE_BYTES = uint64_t(1) << 28;
    static constexpr uint64_t MAX_TILE_RECORDS = uint64_t(1) << 16;
    static constexpr uint64_t MAX_CODE_BLOCKS_PER_TILE = uint64_t(1) << 18;
    static constexpr uint64_t MAX_PACKETS = uint64_t(1) << 22;

    VXJ2CStreamCheck();
    ~VXJ2CStreamCheck();

    // Reads the main header (SIZ, COD, COC, up to the first tile-part). False with an error text when it is
    // damaged, uses what the library cannot be trusted with, or declares more than the limits above.
    bool readMainHeader(const uint8_t* data, size_t size);

    // After readMainHeader: walks the tile-parts and every packet header for a decode that drops `reduce`
    // resolution levels, and prepares the bytes to hand over (data() and size()). False with an error text
    // when the stream cannot be handed over safely at all.
    bool prepare(uint32_t reduce);

    // The bytes to decode: the caller's own buffer when nothing had to change, else a private copy.
    const uint8_t* data() const { return mOutData; }
    size_t size() const { return mOutSize; }
    // True when the stream had to be cut or its tile-part lengths rewritten.
    bool changed() const { return mChanged; }

    const std::string& error() const { return mError; }

    // The image as the main header declares it.
    uint32_t imageWidth() const;
    uint32_t imageHeight() const;
    uint32_t components() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    const uint8_t* mOutData = nullptr;
    size_t mOutSize = 0;
    bool mChanged = false;
    std::string mError;
    std::vector<uint8_t> mCopy;

    VXJ2CStreamCheck(const VXJ2CStreamCheck&) = delete;
    VXJ2CStreamCheck& operator=(const VXJ2CStreamCheck&) = delete;
};
