// Feeds arbitrary bytes to the texture-animation decoders: as the message variable and as a packed record.
#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxfuzzcommon.h"
#include "vxmessagesystem.h"
#include "vxmsgmessagedata.h"
#include "vxtemplatemessagereader.h"
#include "vxtextureanim.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size > 4096)
    {
        return 0;
    }
    static VXMessageSystem msg;
    auto message = std::make_unique<VXMsgMessageData>(_PREHASH_ObjectData);
    auto block = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 1);
    block->addData(_PREHASH_TextureAnim, data, static_cast<int32_t>(size), MVT_VARIABLE, 1);
    message->addBlock(std::move(block), 0);
    msg.getTemplateReader()->setMessageData(std::move(message), static_cast<int32_t>(size));

    VXTextureAnim fromMessage;
    fromMessage.mMode = 0xff;
    fromMessage.unpackTAMessage(&msg, 0);
    if (size != VXTextureAnim::TA_BLOCK_SIZE && fromMessage.mMode != 0)
    {
        std::abort();
    }
    if (size == VXTextureAnim::TA_BLOCK_SIZE && !(fromMessage.mMode & VXTextureAnim::SMOOTH) &&
        (fromMessage.mSizeX == 0 || fromMessage.mSizeY == 0))
    {
        std::abort();
    }

    std::vector<uint8_t> bytes(data, data + size);
    VXDataPackerBinaryBuffer dp(bytes.data(), static_cast<int32_t>(bytes.size()));
    VXTextureAnim fromPacker;
    while (dp.hasNext())
    {
        int32_t before = dp.getCurrentSize();
        fromPacker.unpackTAMessage(dp);
        if (dp.getCurrentSize() == before)
        {
            break;
        }
        if (dp.getCurrentSize() > dp.getBufferSize())
        {
            std::abort();
        }
    }
    return 0;
}
