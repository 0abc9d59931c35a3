// Tests of the repeating-key XOR cipher: key wrapping, the cursor kept between calls, refusals and round trips.
#include "vxxorcipher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(VXXORCipherTest, KeyRepeatsAndCursorCarriesOver)
{
    const uint8_t key[] = {0x0f, 0xf0};
    VXXORCipher cipher(key, 2);
    const uint8_t in[] = {0x11, 0x22, 0x33};
    uint8_t out[3] = {};
    EXPECT_EQ(3u, cipher.encipher(in, 3, out, 3));
    EXPECT_EQ(0x11 ^ 0x0f, out[0]);
    EXPECT_EQ(0x22 ^ 0xf0, out[1]);
    EXPECT_EQ(0x33 ^ 0x0f, out[2]);

    VXXORCipher stepping(key, 2);
    uint8_t one = 0;
    EXPECT_EQ(1u, stepping.encipher(in, 1, &one, 1));
    EXPECT_EQ(0x11 ^ 0x0f, one);
    EXPECT_EQ(1u, stepping.encipher(in, 1, &one, 1));
    EXPECT_EQ(0x11 ^ 0xf0, one);
}

TEST(VXXORCipherTest, RefusesWithoutKeyOrBuffers)
{
    const uint8_t key[] = {1, 2, 3};
    const uint8_t in[] = {9, 9, 9};
    uint8_t out[3] = {7, 7, 7};
    VXXORCipher noKey(nullptr, 5);
    VXXORCipher zeroLength(key, 0);
    VXXORCipher good(key, 3);
    EXPECT_EQ(0u, noKey.encipher(in, 3, out, 3));
    EXPECT_EQ(0u, noKey.decipher(in, 3, out, 3));
    EXPECT_EQ(0u, zeroLength.encipher(in, 3, out, 3));
    EXPECT_EQ(0u, good.encipher(nullptr, 3, out, 3));
    EXPECT_EQ(0u, good.encipher(in, 0, out, 3));
    EXPECT_EQ(0u, good.encipher(in, 3, nullptr, 3));
    EXPECT_EQ(0u, good.encipher(in, 3, out, 0));
    // An output shorter than the input would be overrun.
    EXPECT_EQ(0u, good.encipher(in, 3, out, 2));
    EXPECT_EQ(7, out[0]);
    EXPECT_EQ(7, out[2]);
    for (uint32_t n : {0u, 1u, 4096u, 0xffffffffu})
    {
        EXPECT_EQ(n, good.outputSpace(n));
    }
}

TEST(VXXORCipherTest, LongBuffersInPiecesMatchOneCallAndDecipherBack)
{
    // Key lengths around the internal run length, and pieces that end mid-key.
    for (uint32_t keyLen : {1u, 7u, 16u, 4095u, 4096u, 5000u})
    {
        std::vector<uint8_t> key(keyLen);
        std::iota(key.begin(), key.end(), static_cast<uint8_t>(keyLen));
        std::vector<uint8_t> data(20011);
        for (size_t i = 0; i < data.size(); ++i)
        {
            data[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        std::vector<uint8_t> whole(data.size());
        VXXORCipher a(key.data(), keyLen);
        ASSERT_EQ(data.size(), a.encipher(data.data(), static_cast<uint32_t>(data.size()), whole.data(),
                                          static_cast<uint32_t>(whole.size())));
        for (size_t i = 0; i < data.size(); ++i)
        {
            ASSERT_EQ(data[i] ^ key[i % keyLen], whole[i]) << "key length " << keyLen << " byte " << i;
        }

        std::vector<uint8_t> pieces(data.size());
        VXXORCipher b(key.data(), keyLen);
        size_t done = 0;
        for (size_t step : {1u, 3u, 4097u, 9000u})
        {
            b.encipher(data.data() + done, static_cast<uint32_t>(step), pieces.data() + done, static_cast<uint32_t>(step));
            done += step;
        }
        b.encipher(data.data() + done, static_cast<uint32_t>(data.size() - done), pieces.data() + done,
                   static_cast<uint32_t>(data.size() - done));
        EXPECT_EQ(whole, pieces) << "key length " << keyLen;

        VXXORCipher c(key.data(), keyLen);
        std::vector<uint8_t> back(data.size());
        c.decipher(whole.data(), static_cast<uint32_t>(whole.size()), back.data(), static_cast<uint32_t>(back.size()));
        EXPECT_EQ(data, back);
    }
}
