// WRXXH64 and WRXXH128 on the xxHash library's XXH3 with seed 0 and the default secret.
#include "vxxxhash.h"

#include "vxerror.h"

#include <xxhash.h>

#include <cstring>

namespace
{
XXH3_state_t* asState(void* state)
{
    return static_cast<XXH3_state_t*>(state);
}

// The 128-bit value in memory order: low half first, each half least significant byte first.
void storeHash128(VXUUID& out, XXH128_hash_t hash)
{
    for (int i = 0; i < 8; ++i)
    {
        out.mData[i] = static_cast<uint8_t>(hash.low64 >> (8 * i));
        out.mData[8 + i] = static_cast<uint8_t>(hash.high64 >> (8 * i));
    }
}
} // namespace

WRXXH64::WRXXH64() : mState(nullptr), mHash(0)
{
    init();
}

WRXXH64::~WRXXH64()
{
    XXH3_freeState(asState(mState));
}

void WRXXH64::init()
{
    VX_LOG_CLASS(WRXXH64);
    mHash = 0;
    XXH3_freeState(asState(mState));
    mState = XXH3_createState();
    if (!mState || XXH3_64bits_reset(asState(mState)) != XXH_OK)
    {
        XXH3_freeState(asState(mState));
        mState = nullptr;
        VX_WARNS() << "Failed to initialize state !" << VX_ENDL;
    }
}

void WRXXH64::update(const std::string& input)
{
    update(input.data(), input.size());
}

void WRXXH64::update(const void* input, size_t length)
{
    VX_LOG_CLASS(WRXXH64);
    if (!mState)
    {
        VX_WARNS() << "Cannot update a finalized digest !" << VX_ENDL;
        return;
    }
    if (input && length)
    {
        XXH3_64bits_update(asState(mState), input, length);
    }
}

void WRXXH64::finalize()
{
    VX_LOG_CLASS(WRXXH64);
    if (!mState)
    {
        VX_WARNS() << "Already finalized !" << VX_ENDL;
        return;
    }
    mHash = XXH3_64bits_digest(asState(mState));
    XXH3_freeState(asState(mState));
    mState = nullptr;
}

uint64_t WRXXH64::digest() const
{
    return mState ? XXH3_64bits_digest(asState(mState)) : mHash;
}

uint64_t WRXXH64::digest(const void* input, size_t length)
{
    return XXH3_64bits(input, input ? length : 0);
}

WRXXH128::WRXXH128() : mState(nullptr)
{
    init();
}

WRXXH128::~WRXXH128()
{
    XXH3_freeState(asState(mState));
}

void WRXXH128::init()
{
    VX_LOG_CLASS(WRXXH128);
    XXH3_freeState(asState(mState));
    mState = XXH3_createState();
    if (!mState || XXH3_128bits_reset(asState(mState)) != XXH_OK)
    {
        XXH3_freeState(asState(mState));
        mState = nullptr;
        VX_WARNS() << "Failed to initialize state !" << VX_ENDL;
    }
}

void WRXXH128::update(const std::string& input)
{
    update(input.data(), input.size());
}

void WRXXH128::update(const void* input, size_t length)
{
    VX_LOG_CLASS(WRXXH128);
    if (!mState)
    {
        VX_WARNS() << "Cannot update a finalized digest !" << VX_ENDL;
        return;
    }
    if (input && length)
    {
        XXH3_128bits_update(asState(mState), input, length);
    }
}

const VXUUID& WRXXH128::digest()
{
    if (mState)
    {
        storeHash128(mHash, XXH3_128bits_digest(asState(mState)));
    }
    return mHash;
}

VXUUID WRXXH128::digest(const void* input, size_t length)
{
    VXUUID result;
    digest(result, input, length);
    return result;
}

void WRXXH128::digest(VXUUID& result, const void* input, size_t length)
{
    storeHash128(result, XXH3_128bits(input, input ? length : 0));
}

void WRXXH128::digest(VXUUID& result, const std::string& input)
{
    digest(result, input.data(), input.size());
}
