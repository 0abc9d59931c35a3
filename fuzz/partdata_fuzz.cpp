// Feeds arbitrary bytes to the particle-block decoders: as the message variable (null test and decode) and as
// packed data in both forms.
#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxfuzzcommon.h"
#include "vxmessagesystem.h"
#include "vxmsgmessagedata.h"
#include "vxpartdata.h"
#include "vxtemplatemessagereader.h"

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
    block->addData(_PREHASH_PSBlock, data, static_cast<int32_t>(size), MVT_VARIABLE, 1);
    message->addBlock(std::move(block), 0);
    msg.getTemplateReader()->setMessageData(std::move(message), static_cast<int32_t>(size));

    bool isNull = VXPartSourceData::isNullBlock(&msg, 0);
    VXPartSourceData fromMessage;
    bool decoded = fromMessage.unpackFromMessage(&msg, 0);
    if (size > static_cast<size_t>(PS_MAX_DATA_BLOCK_SIZE) && (decoded || !isNull))
    {
        std::abort();
    }
    if (decoded && fromMessage.mBurstRate < 0.01f)
    {
        std::abort();
    }

    std::vector<uint8_t> bytes(data, data + size);
    VXDataPackerBinaryBuffer extended(bytes.data(), static_cast<int32_t>(bytes.size()));
    VXPartSourceData fromExtended;
    fromExtended.unpackExtended(extended);
    VXDataPackerBinaryBuffer legacy(bytes.data(), static_cast<int32_t>(bytes.size()));
    VXPartSourceData fromLegacy;
    fromLegacy.unpackLegacy(legacy);
    if (extended.getCurrentSize() > extended.getBufferSize() || legacy.getCurrentSize() > legacy.getBufferSize())
    {
        std::abort();
    }
    return 0;
}
