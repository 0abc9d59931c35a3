// VXUUID: the 16-byte identifier of assets, agents, objects and sessions, its text form and generation.
#pragma once

#include "vxhexdigit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

class VXUUID
{
public:
    static constexpr size_t UUID_BYTES = 16;
    // Characters of the text form, without and with the terminating zero byte.
    static constexpr size_t UUID_STR_LENGTH = 36;
    static constexpr size_t UUID_STR_SIZE = 37;

    // The null identifier, for callers that want a named constant.
    static const VXUUID null;

    constexpr VXUUID() : mData{} {}
    explicit VXUUID(const std::string& text);
    explicit VXUUID(const char* text);

    // Identifier from a text known at compile time; a malformed text does not compile.
    static consteval VXUUID fromLiteral(std::string_view text)
    {
        VXUUID id;
        if (parseText(text, id.mData) < 0)
        {
            throw std::invalid_argument("malformed identifier literal");
        }
        return id;
    }

    // Reads the text form (or the damaged 35-character form); on failure the identifier is null.
    // Empty text is accepted as the null identifier. With emit set, failures are logged.
    bool set(const std::string& text, bool emit = true);
    bool set(const char* text, bool emit = true);
    void setNull() { std::memset(mData, 0, sizeof(mData)); }

    // Whether set() would accept the text; the empty text is not valid. Never logs.
    static bool validate(const std::string& text);
    // Trims white space around the text and reads it when valid; out is left alone otherwise.
    static bool parseTrimmed(const std::string& text, VXUUID* out);

    bool isNull() const
    {
        uint64_t w[2];
        std::memcpy(w, mData, sizeof(w));
        return (w[0] | w[1]) == 0;
    }
    bool notNull() const { return !isNull(); }

    std::string asString() const;
    std::string getString() const { return asString(); }
    void toString(std::string& out) const;
    // Writes 36 characters and a zero byte; the buffer holds at least UUID_STR_SIZE bytes.
    void toString(char* out) const;

    // 32-bit hash: the four little-endian words added modulo 2^32.
    uint32_t getWordSum() const;
    uint32_t getCRC32() const { return getWordSum(); }

    bool operator==(const VXUUID& rhs) const
    {
        uint64_t a[2];
        uint64_t b[2];
        std::memcpy(a, mData, sizeof(a));
        std::memcpy(b, rhs.mData, sizeof(b));
        return a[0] == b[0] && a[1] == b[1];
    }
    bool operator!=(const VXUUID& rhs) const { return !(*this == rhs); }
    // Byte order, first byte most significant: the order of the text forms and of every map keyed by identifiers.
    bool operator<(const VXUUID& rhs) const { return std::memcmp(mData, rhs.mData, UUID_BYTES) < 0; }
    bool operator>(const VXUUID& rhs) const { return rhs < *this; }
    bool operator<=(const VXUUID& rhs) const { return !(rhs < *this); }
    bool operator>=(const VXUUID& rhs) const { return !(*this < rhs); }
    VXUUID operator^(const VXUUID& rhs) const;

    // --- generation ---
    // A new identifier, unique across time and machines.
    void generate();
    // The 128-bit XXH3 digest of the text: the same text always gives the same identifier.
    void generate(const std::string& text);
    // generate(text) for a non-empty text, a fresh identifier for the empty one.
    static VXUUID makeNew(const std::string& text = std::string());
    // Seed of the per-thread random number generators.
    static uint32_t makeRandomSeed();
    static uint32_t getRandomSeed() { return makeRandomSeed(); }
    // MD5 of the two identifiers' bytes; null when this identifier is null.
    VXUUID combine(const VXUUID& other) const;
    void combine(const VXUUID& other, VXUUID& result) const { result = combine(other); }

    // Hardware address of a network adapter (the generator's node); false (and zero bytes) when there is none.
    static bool getNodeID(uint8_t node[6]);

    // Other names callers use for the operations above.
    static bool parseUUID(const std::string& text, VXUUID* out) { return parseTrimmed(text, out); }
    bool setFromText(const std::string& text) { return set(text, true); }
    void generateFromText(const std::string& text) { generate(text); }
    static void fromTextHash(VXUUID& id, const std::string& text) { id.generate(text); }
    static void fromStringHash(VXUUID& id, const std::string& text) { id.generate(text); }
    static void getHardwareAddress(uint8_t node[6]) { getNodeID(node); }

    // Parse result codes of parseText.
    static constexpr int PARSE_OK = 0;
    static constexpr int PARSE_DAMAGED = 1;
    static constexpr int PARSE_BAD_LENGTH = -1;
    static constexpr int PARSE_BAD_CHARACTER = -2;

    // Reads 36 or 35 characters into out (left partly written on failure). Does not accept the empty text.
    static constexpr int parseText(std::string_view text, uint8_t* out)
    {
        const bool damaged = text.size() == UUID_STR_LENGTH - 1;
        if (text.size() != UUID_STR_LENGTH && !damaged)
        {
            return PARSE_BAD_LENGTH;
        }
        size_t pos = 0;
        for (size_t i = 0; i < UUID_BYTES; ++i)
        {
            // The damaged form lacks the last dash; separators are skipped without looking at them.
            if (i == 4 || i == 6 || i == 8 || (i == 10 && !damaged))
            {
                ++pos;
            }
            const int hi = vx_hex_value(text[pos++]);
            const int lo = vx_hex_value(text[pos++]);
            if (hi < 0 || lo < 0)
            {
                return PARSE_BAD_CHARACTER;
            }
            out[i] = static_cast<uint8_t>((hi << 4) | lo);
        }
        return damaged ? PARSE_DAMAGED : PARSE_OK;
    }

    uint8_t mData[UUID_BYTES];
};

inline constexpr VXUUID VXUUID::null{};

std::ostream& operator<<(std::ostream& out, const VXUUID& id);
std::istream& operator>>(std::istream& in, VXUUID& id);

template <>
struct std::hash<VXUUID>
{
    size_t operator()(const VXUUID& id) const noexcept
    {
        uint64_t w[2];
        std::memcpy(w, id.mData, sizeof(w));
        return static_cast<size_t>(w[0] ^ (w[1] * 0x9e3779b97f4a7c15ull));
    }
};
