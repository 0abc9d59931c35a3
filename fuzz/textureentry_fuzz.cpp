// Feeds arbitrary texture-entry blocks to both block readers (message variable and data-packer item). The first
// byte picks the face count. Whatever a reader applies must pack into a block that reads back to the same block.
#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxerrorcontrol.h"
#include "vxfuzzcommon.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxmessagetemplate.h"
#include "vxmsgmessagedata.h"
#include "vxprimitive.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"
#include "vxtextureentry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> packed(const VXPrimitive& prim)
{
    VXMessageSystem msg;
    msg.newMessage("ObjectImage");
    msg.nextBlockFast(_PREHASH_ObjectData);
    prim.packTEMessage(&msg);
    const VXMsgVarData* var = msg.getTemplateBuilder()
                                  ->getMessageData()
                                  ->findBlock(_PREHASH_ObjectData, 0)
                                  ->findVariable(_PREHASH_TextureEntry);
    if (!var || var->getSize() == 0)
    {
        return {};
    }
    return std::vector<uint8_t>(var->getData(), var->getData() + var->getSize());
}

int32_t applyFromMessage(VXPrimitive& prim, const uint8_t* block, size_t size)
{
    VXMessageSystem msg;
    auto data = std::make_unique<VXMsgMessageData>(VXMessageStringTable::getInstance()->getString("ObjectUpdate"));
    auto blockData = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 1);
    blockData->addData(_PREHASH_TextureEntry, block, static_cast<int32_t>(size), MVT_VARIABLE, 2);
    data->addBlock(std::move(blockData), 0);
    msg.getTemplateReader()->setMessageData(std::move(data), static_cast<int32_t>(size));
    return prim.unpackTEMessage(&msg, _PREHASH_ObjectData, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size < 1 || size > 16384)
    {
        return 0;
    }
    const uint8_t faces = data[0] % 64;
    const uint8_t* block = data + 1;
    const size_t length = size - 1;

    VXPrimitive fromMessage;
    fromMessage.setNumTEs(faces);
    applyFromMessage(fromMessage, block, length);

    // The same bytes as a data-packer stream: a length, then the block.
    VXPrimitive fromPacker;
    fromPacker.setNumTEs(faces);
    std::vector<uint8_t> stream(block, block + length);
    VXDataPackerBinaryBuffer packer(stream.data(), static_cast<int32_t>(stream.size()));
    const int32_t flags = fromPacker.unpackTEMessage(packer);
    if (flags & ~(TE_CHANGE_COLOR | TE_CHANGE_TEXTURE | TE_CHANGE_MEDIA | TE_INVALID))
    {
        std::abort();
    }

    // Once applied, a block is a fixed point of writing and reading.
    for (const VXPrimitive* prim : {&fromMessage, &fromPacker})
    {
        const std::vector<uint8_t> first = packed(*prim);
        if (first.size() > 4095)
        {
            std::abort();
        }
        if (faces == 0)
        {
            continue;
        }
        VXPrimitive again;
        again.setNumTEs(faces);
        applyFromMessage(again, first.data(), first.size());
        if (packed(again) != first)
        {
            std::abort();
        }
    }
    return 0;
}
