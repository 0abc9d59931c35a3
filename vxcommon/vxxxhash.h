// XXH3 digests: WRXXH64 (64-bit value) and WRXXH128 (128-bit value handed out as a VXUUID), streamed or one-shot.
#pragma once

#include "vxuuid.h"

#include <cstddef>
#include <cstdint>
#include <string>

class WRXXH64
{
public:
    WRXXH64();
    ~WRXXH64();
    WRXXH64(const WRXXH64&) = delete;
    WRXXH64& operator=(const WRXXH64&) = delete;

    void init();
    void update(const std::string& input);
    void update(const void* input, size_t length);
    // Ends the digest: later updates are refused, digest() returns the stored value.
    void finalize();
    // The digest of the bytes so far; more input may follow until finalize().
    uint64_t digest() const;

    static uint64_t digest(const void* input, size_t length);
    static uint64_t digest(const std::string& input) { return digest(input.data(), input.size()); }

private:
    void* mState; // XXH3 streaming state; the library's type stays out of this header
    uint64_t mHash;
};

class WRXXH128
{
public:
    WRXXH128();
    ~WRXXH128();
    WRXXH128(const WRXXH128&) = delete;
    WRXXH128& operator=(const WRXXH128&) = delete;

    void init();
    void update(const std::string& input);
    void update(const void* input, size_t length);
    // The digest of the bytes so far, stored and returned; the state stays live for more input.
    const VXUUID& digest();

    static VXUUID digest(const void* input, size_t length);
    static VXUUID digestBuffer(const void* input, size_t length) { return digest(input, length); }
    static void digest(VXUUID& result, const void* input, size_t length);
    static void digest(VXUUID& result, const std::string& input);

private:
    void* mState;
    VXUUID mHash;
};
