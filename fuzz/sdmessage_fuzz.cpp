// Fuzz target: structured-data messages as the event queue delivers them, read through the structured-data
// reader with every getter, converted back by a builder, and their template bytes decoded.
#include "message_prehash.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxerrorcontrol.h"
#include "vxmessagesystem.h"
#include "vxquaternion.h"
#include "vxsd.h"
#include "vxsdmessagebuilder.h"
#include "vxsdmessagereader.h"
#include "vxsdserialize.h"
#include "vxuuid.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// A message system over the test message with every field type (as the project's template file has it), for
// the template bytes a message may carry.
VXMessageSystem* templateSystem()
{
    static std::unique_ptr<VXMessageSystem> msg = []
    {
        const std::string path = "/tmp/sdmessage_fuzz_" + std::to_string(::getpid()) + ".msg";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
        {
            return std::unique_ptr<VXMessageSystem>();
        }
        std::fputs("version 2.0\n"
                   "{\n"
                   "  TestAllTypes High 201 NotTrusted Zerocoded\n"
                   "  {\n"
                   "    TestBlock1 Single\n"
                   "    { FixedBytes Fixed 5 }\n"
                   "    { Var1 Variable 1 }\n"
                   "    { Var2 Variable 2 }\n"
                   "    { Var4 Variable 4 }\n"
                   "    { FieldU8 U8 }\n"
                   "    { FieldU16 U16 }\n"
                   "    { FieldU32 U32 }\n"
                   "    { FieldU64 U64 }\n"
                   "    { FieldS8 S8 }\n"
                   "    { FieldS16 S16 }\n"
                   "    { FieldS32 S32 }\n"
                   "    { FieldS64 S64 }\n"
                   "    { FieldF32 F32 }\n"
                   "    { FieldF64 F64 }\n"
                   "    { FieldVector3 VXVector3 }\n"
                   "    { FieldVector3d VXVector3d }\n"
                   "    { FieldVector4 VXVector4 }\n"
                   "    { FieldQuat VXQuaternion }\n"
                   "    { FieldUUID VXUUID }\n"
                   "    { FieldBOOL BOOL }\n"
                   "    { FieldIPAddr IPADDR }\n"
                   "    { FieldIPPort IPPORT }\n"
                   "  }\n"
                   "  {\n"
                   "    RepeatBlock Multiple 2\n"
                   "    { Value S32 }\n"
                   "  }\n"
                   "  {\n"
                   "    VarBlock Variable\n"
                   "    { Value U8 }\n"
                   "    { Text Variable 1 }\n"
                   "  }\n"
                   "}\n",
                   file);
        std::fclose(file);
        auto made = std::make_unique<VXMessageSystem>(path, 0, 1, 0, 0, false, 5.f, 100.f);
        std::remove(path.c_str());
        return made;
    }();
    return msg.get();
}

void readEveryWay(VXSDMessageReader& reader, const char* block, const char* var, int32_t index)
{
    bool b;
    int8_t s8;
    uint8_t u8;
    int16_t s16;
    uint16_t u16;
    int32_t s32;
    uint32_t u32;
    uint64_t u64;
    float f32;
    double f64;
    VXVector3 v3;
    VXVector4 v4;
    VXVector3d v3d;
    VXQuaternion q;
    VXUUID id;
    std::string text;
    char buffer[16];
    uint8_t bytes[64];
    reader.getBOOL(block, var, b, index);
    reader.getS8(block, var, s8, index);
    reader.getU8(block, var, u8, index);
    reader.getS16(block, var, s16, index);
    reader.getU16(block, var, u16, index);
    reader.getS32(block, var, s32, index);
    reader.getU32(block, var, u32, index);
    reader.getU64(block, var, u64, index);
    reader.getF32(block, var, f32, index);
    reader.getF64(block, var, f64, index);
    reader.getVector3(block, var, v3, index);
    reader.getVector4(block, var, v4, index);
    reader.getVector3d(block, var, v3d, index);
    reader.getQuat(block, var, q, index);
    reader.getUUID(block, var, id, index);
    reader.getIPAddr(block, var, u32, index);
    reader.getIPPort(block, var, u16, index);
    reader.getString(block, var, text, index);
    reader.getString(block, var, int32_t(sizeof(buffer)), buffer, index);
    reader.getBinaryData(block, var, bytes, 0, index, int32_t(sizeof(bytes)));
    reader.getBinaryData(block, var, bytes, 4, index, int32_t(sizeof(bytes)));
    (void)reader.getSize(block, index, var);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
        return true;
    }();
    (void)quiet;

    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    VXSD event;
    if (!VXSDSerialize::deserialize(event, input, static_cast<int64_t>(size)))
    {
        return 0;
    }
    const VXSD& constEvent = event;
    const VXSD& body = constEvent["body"];

    VXSDMessageReader reader;
    reader.setMessage(_PREHASH_TestMessage, body);
    int blocks = 0;
    for (auto block = body.beginMap(); block != body.endMap() && blocks < 16; ++block, ++blocks)
    {
        const char* blockName = block->first.c_str();
        int32_t count = reader.getNumberOfBlocks(blockName);
        for (int32_t i = 0; i < count && i < 8; ++i)
        {
            const VXSD& repetition = block->second[size_t(i)];
            int vars = 0;
            for (auto var = repetition.beginMap(); var != repetition.endMap() && vars < 32; ++var, ++vars)
            {
                readEveryWay(reader, blockName, var->first.c_str(), i);
            }
        }
    }
    VXSDMessageBuilder builder;
    reader.copyToBuilder(builder);

    if (VXMessageSystem* msg = templateSystem())
    {
        gMessageSystem = msg;
        msg->dispatchTemplate(constEvent["message"].asString(), constEvent);
        msg->resetReceiveState();
        gMessageSystem = nullptr;
    }
    return 0;
}
