// Deterministic inputs shared by the digest tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Test bytes of any length, covering every byte value.
inline std::string vx_digest_test_bytes(size_t length, unsigned seed = 7)
{
    std::string out(length, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i)
    {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

// Lengths around the block and padding boundaries of the digests.
inline constexpr size_t VX_DIGEST_TEST_LENGTHS[] = {0,  1,   3,   55,  56,  57,  63,   64,
                                                    65, 127, 128, 129, 240, 241, 1000, 4097};
