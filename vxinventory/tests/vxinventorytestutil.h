// Helpers of the inventory tests: a message system over the inventory test template, and a message built and
// read back through it.
#pragma once

#include "vxapr.h"
#include "vxhost.h"
#include "vxmessagesystem.h"
#include "vxpermissions.h"
#include "vxsaleinfo.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"
#include "vxzerocode.h"
#include "vxtestutil.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vxinvtest
{
inline std::string templateFile()
{
    return (std::filesystem::path(VX_TEST_DATA_DIR) / "inventory_messages.msg").string();
}

// Installed as gMessageSystem while it lives.
class MessageSystem
{
public:
    MessageSystem()
    {
        static const bool aprReady = []
        {
            vx_init_apr();
            return true;
        }();
        (void)aprReady;
        mMsg = std::make_unique<VXMessageSystem>(templateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
        gMessageSystem = mMsg.get();
    }
    ~MessageSystem() { gMessageSystem = nullptr; }
    MessageSystem(const MessageSystem&) = delete;
    MessageSystem& operator=(const MessageSystem&) = delete;

    VXMessageSystem* get() const { return mMsg.get(); }
    VXMessageSystem* operator->() const { return mMsg.get(); }

    // Builds the current message into a packet (zero-coded when its template says so).
    std::vector<uint8_t> packet() const
    {
        uint8_t buffer[VX_ZERO_CODE_MAX_PACKET] = {};
        uint32_t size = mMsg->getTemplateBuilder()->buildMessage(buffer, sizeof(buffer), 0);
        uint8_t* out = buffer;
        mMsg->getTemplateBuilder()->compressMessage(out, size);
        return std::vector<uint8_t>(out, out + size);
    }

    // Decodes a packet as the message being handled.
    bool receive(std::vector<uint8_t> bytes) const
    {
        uint8_t expanded[VX_ZERO_CODE_MAX_PACKET];
        const uint8_t* data = bytes.data();
        int32_t size = int32_t(bytes.size());
        if (size > 0 && (bytes[0] & VX_ZERO_CODE_FLAG))
        {
            size = vx_zero_code_expand_packet(bytes.data(), size, expanded);
            data = expanded;
        }
        VXTemplateMessageReader* reader = mMsg->getTemplateReader();
        mMsg->setCurrentReader(reader);
        const VXHost sender(0x0100007F, 13000);
        return reader->validateMessage(data, size, sender) && reader->readMessage(data, sender);
    }

    // The message built so far, sent through the wire form and handed back as the received message.
    bool roundTrip() const { return receive(packet()); }

private:
    std::unique_ptr<VXMessageSystem> mMsg;
};

// One "ObjectData" block of the object properties message, as the region sends it.
inline void addObjectData(VXMessageSystem* msg, const VXUUID& objectID, const VXPermissions& perm,
                          const VXSaleInfo& sale, uint32_t category, uint8_t aggregatePerms)
{
    msg->nextBlock("ObjectData");
    msg->addUUID("ObjectID", objectID);
    perm.packMessage(msg);
    sale.packMessage(msg);
    msg->addU32("Category", category);
    msg->addU8("AggregatePerms", aggregatePerms);
    msg->addU8("AggregatePermTextures", 0);
    msg->addU8("AggregatePermTexturesOwner", 0);
}
} // namespace vxinvtest
