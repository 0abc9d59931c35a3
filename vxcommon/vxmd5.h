// VXMD5: the MD5 message digest fed in pieces, as raw bytes or lower-case hexadecimal text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VXMD5
{
public:
    VXMD5();
    // Digest of a NUL-terminated byte string; finalized on return.
    explicit VXMD5(const unsigned char* text);

    void update(const unsigned char* input, size_t length);
    void update(const std::string& input);
    void finalize();

    // 32 lower-case hexadecimal digits and a NUL into a buffer of at least 33 characters.
    void hex_digest(char* out) const;
    // The 16 bytes of the digest.
    void raw_digest(unsigned char* out) const;

    bool isFinalized() const { return mFinalized; }

private:
    void transform(const unsigned char block[64]);

    uint32_t mState[4];
    uint64_t mCount;
    unsigned char mBuffer[64];
    unsigned char mDigest[16];
    bool mFinalized;
};
