// VXMessageSystem: the message templates and their handlers, and field access by name to the message being
// built and the message being handled.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vxhost.h"
#include "vxmessagetemplate.h"
#include "vxpounceable.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"

class VXMessageBuilder;
class VXMessageReader;
class VXQuaternion;
class VXSD;
class VXSDMessageBuilder;
class VXSDMessageReader;
class VXUUID;
class VXVector3;
class VXVector3d;
class VXVector4;

// Codes handed to exception callbacks.
enum EMessageException
{
    MX_PACKET_TOO_SHORT = 1,
    MX_RAN_OFF_END_OF_PACKET = 2,
    MX_WROTE_PAST_BUFFER_SIZE = 3
};

typedef void (*VXMessageExceptionFunc)(VXMessageSystem* msgsystem, void* userData, int32_t code);

// Operations ending in "Fast" take interned names (the _PREHASH_ constants or VXMessageStringTable::getString);
// the others take plain text and intern it. Main thread only.
class VXMessageSystem
{
public:
    // Without templates: a builder and reader that serve packing code apart from the protocol.
    VXMessageSystem();
    // Loads the template file. A file that cannot be read sets the error flag, or is fatal when asked.
    VXMessageSystem(const std::string& templateFile, uint32_t port, int32_t versionMajor, int32_t versionMinor,
                    int32_t versionPatch, bool failureIsFatal, float circuitHeartbeatInterval, float circuitTimeout);
    ~VXMessageSystem();
    VXMessageSystem(const VXMessageSystem&) = delete;
    VXMessageSystem& operator=(const VXMessageSystem&) = delete;

    bool isOK() const { return !mError; }
    int32_t getErrorCode() const { return mErrorCode; }

    // ---- Templates and handlers -------------------------------------------------------------------------------
    void loadTemplateFile(const std::string& filename, bool failureIsFatal);
    // Takes the template; a name already used is fatal.
    void addTemplate(std::unique_ptr<VXMessageTemplate> msgTemplate);
    float getTemplateVersion() const { return mTemplateVersion; }
    const VXTemplateNameMap& getTemplatesByName() const { return mTemplatesByName; }
    const VXTemplateNumberMap& getTemplatesByNumber() const { return mTemplatesByNumber; }
    const VXMessageTemplate* findTemplate(const char* internedName) const;

    // A name without a template is fatal.
    void setHandlerFuncFast(const char* name, VXMessageHandlerFunc handler, void* userData = nullptr);
    void setHandlerFunc(const char* name, VXMessageHandlerFunc handler, void* userData = nullptr);
    // Calls the handler of a decoded structured-data message, unless the message is banned for its source.
    bool callHandler(const char* name, bool trustedSource, VXMessageSystem* msg);

    // Without a callback, removes the code's entry.
    void setExceptionFunc(int32_t code, VXMessageExceptionFunc func, void* data = nullptr);
    bool callExceptionFunc(int32_t code);

    void banUdpMessage(const std::string& name);
    // Maps from message name to a boolean: every template's two ban flags are written from them.
    void setMessageBans(const VXSD& trusted, const VXSD& untrusted);

    // Template bytes carried in a structured-data message (body "binary-template-data").
    void dispatchTemplate(const std::string& msgName, const VXSD& message);

    // ---- The message being built and the message being handled --------------------------------------------------
    void clearMessage();
    void resetReceiveState();
    void markFromTrustedService() { mFromTrustedService = true; }
    bool isFromTrustedService() const { return mFromTrustedService; }

    // Chooses the builder by the message's configured flavour.
    void newMessageFast(const char* name);
    void newMessage(const char* name);
    void nextBlockFast(const char* blockName);
    void nextBlock(const char* blockName);
    bool removeLastBlock();

    // Outgoing fields.
    void addBinaryDataFast(const char* varName, const void* data, int32_t size);
    void addBinaryData(const char* varName, const void* data, int32_t size);
    void addBOOLFast(const char* varName, bool value);
    void addBOOL(const char* varName, bool value);
    void addS8Fast(const char* varName, int8_t value);
    void addS8(const char* varName, int8_t value);
    void addU8Fast(const char* varName, uint8_t value);
    void addU8(const char* varName, uint8_t value);
    void addS16Fast(const char* varName, int16_t value);
    void addU16Fast(const char* varName, uint16_t value);
    void addF32Fast(const char* varName, float value);
    void addF32(const char* varName, float value);
    void addS32Fast(const char* varName, int32_t value);
    void addS32(const char* varName, int32_t value);
    void addU32Fast(const char* varName, uint32_t value);
    void addU32(const char* varName, uint32_t value);
    void addU64Fast(const char* varName, uint64_t value);
    void addU64(const char* varName, uint64_t value);
    void addF64Fast(const char* varName, double value);
    void addVector3Fast(const char* varName, const VXVector3& vec);
    void addVector3(const char* varName, const VXVector3& vec);
    void addVector4Fast(const char* varName, const VXVector4& vec);
    void addVector3dFast(const char* varName, const VXVector3d& vec);
    void addVector3d(const char* varName, const VXVector3d& vec);
    void addQuatFast(const char* varName, const VXQuaternion& quat);
    void addUUIDFast(const char* varName, const VXUUID& uuid);
    void addUUID(const char* varName, const VXUUID& uuid);
    void addIPAddrFast(const char* varName, uint32_t ip);
    void addIPPortFast(const char* varName, uint16_t port);
    void addStringFast(const char* varName, const char* str);
    void addString(const char* varName, const char* str);
    void addStringFast(const char* varName, const std::string& str);
    void addString(const char* varName, const std::string& str);

    // Incoming fields, by block, variable and repetition (0 for the first). size 0 takes the field's own size;
    // at most maxSize bytes are copied.
    void getBinaryDataFast(const char* block, const char* var, void* datap, int32_t size = 0, int32_t blocknum = 0,
                           int32_t maxSize = INT32_MAX);
    void getBinaryData(const char* block, const char* var, void* datap, int32_t size = 0, int32_t blocknum = 0,
                       int32_t maxSize = INT32_MAX);
    void getBOOLFast(const char* block, const char* var, bool& value, int32_t blocknum = 0);
    void getBOOL(const char* block, const char* var, bool& value, int32_t blocknum = 0);
    void getS8Fast(const char* block, const char* var, int8_t& value, int32_t blocknum = 0);
    void getS8(const char* block, const char* var, int8_t& value, int32_t blocknum = 0);
    void getU8Fast(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0);
    void getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0);
    void getS16Fast(const char* block, const char* var, int16_t& value, int32_t blocknum = 0);
    void getU16Fast(const char* block, const char* var, uint16_t& value, int32_t blocknum = 0);
    void getS32Fast(const char* block, const char* var, int32_t& value, int32_t blocknum = 0);
    void getS32(const char* block, const char* var, int32_t& value, int32_t blocknum = 0);
    void getU32Fast(const char* block, const char* var, uint32_t& value, int32_t blocknum = 0);
    void getU32(const char* block, const char* var, uint32_t& value, int32_t blocknum = 0);
    void getF32Fast(const char* block, const char* var, float& value, int32_t blocknum = 0);
    void getF32(const char* block, const char* var, float& value, int32_t blocknum = 0);
    void getU64Fast(const char* block, const char* var, uint64_t& value, int32_t blocknum = 0);
    void getU64(const char* block, const char* var, uint64_t& value, int32_t blocknum = 0);
    void getF64Fast(const char* block, const char* var, double& value, int32_t blocknum = 0);
    void getVector3Fast(const char* block, const char* var, VXVector3& vec, int32_t blocknum = 0);
    void getVector3(const char* block, const char* var, VXVector3& vec, int32_t blocknum = 0);
    void getVector4Fast(const char* block, const char* var, VXVector4& vec, int32_t blocknum = 0);
    void getVector3d(const char* block, const char* var, VXVector3d& vec, int32_t blocknum = 0);
    void getQuatFast(const char* block, const char* var, VXQuaternion& quat, int32_t blocknum = 0);
    void getQuat(const char* block, const char* var, VXQuaternion& quat, int32_t blocknum = 0);
    void getUUIDFast(const char* block, const char* var, VXUUID& uuid, int32_t blocknum = 0);
    void getUUID(const char* block, const char* var, VXUUID& uuid, int32_t blocknum = 0);
    void getIPAddrFast(const char* block, const char* var, uint32_t& ip, int32_t blocknum = 0);
    void getIPPortFast(const char* block, const char* var, uint16_t& port, int32_t blocknum = 0);
    void getStringFast(const char* block, const char* var, std::string& outstr, int32_t blocknum = 0);
    void getString(const char* block, const char* var, std::string& outstr, int32_t blocknum = 0);
    // Refuses a buffer size of 0 or less; otherwise copies at most bufferSize bytes and terminates the text.
    void getStringFast(const char* block, const char* var, int32_t bufferSize, char* buffer, int32_t blocknum = 0);
    void getString(const char* block, const char* var, int32_t bufferSize, char* buffer, int32_t blocknum = 0);
    int32_t getNumberOfBlocksFast(const char* block);
    int32_t getNumberOfBlocks(const char* block);
    // The field's size in bytes; -1 when the message lacks the block repetition, -2 when it lacks the variable.
    int32_t getSizeFast(const char* block, const char* var);
    int32_t getSizeFast(const char* block, int32_t blocknum, const char* var);
    int32_t getSize(const char* block, const char* var);

    // Queries.
    bool has(const char* block);
    bool isSendFull(const char* blockName = nullptr);
    bool isSendFullFast(const char* blockName = nullptr);
    bool isTrustedMessage(const std::string& name) const;
    const VXHost& getSender() const { return mLastSender; }
    int32_t getCurrentSendSize() const;
    int32_t getReceiveSize() const;
    const char* getMessageName() const;
    // The message system's clock; the update flag refreshes it first. Without a message system, the present time.
    static double getMessageTimeSeconds(bool update = false);
    static uint64_t getMessageTimeUsecs(bool update = false);

    VXMessageBuilder* getCurrentBuilder() const { return mCurrentBuilder; }
    VXMessageReader* getCurrentReader() const { return mCurrentReader; }
    void setCurrentReader(VXMessageReader* reader) { mCurrentReader = reader; }
    VXTemplateMessageReader* getTemplateReader() { return mTemplateReader.get(); }
    VXTemplateMessageBuilder* getTemplateBuilder() { return mTemplateBuilder.get(); }
    VXSDMessageReader* getSDReader() { return mSDReader.get(); }
    VXSDMessageBuilder* getSDBuilder() { return mSDBuilder.get(); }

    // ---- Receive state ----------------------------------------------------------------------------------------
    bool mVerboseLog = false;
    bool mSendReliable = false;
    VXHost mLastSender;
    VXHost mLastReceivingInterface;
    int32_t mIncomingCompressedSize = 0;
    uint32_t mCurrentPacketID = 0;
    double mMessageTime = 0.0;

private:
    static const char* intern(const char* name);

    // ---- Templates --------------------------------------------------------------------------------------------
    float mTemplateVersion = 0.f;
    std::vector<std::unique_ptr<VXMessageTemplate>> mTemplates;
    VXTemplateNameMap mTemplatesByName;
    VXTemplateNumberMap mTemplatesByNumber;
    bool mError = false;
    int32_t mErrorCode = 0;
    struct ExceptionEntry
    {
        VXMessageExceptionFunc mFunc;
        void* mData;
    };
    std::map<int32_t, ExceptionEntry> mExceptionCallbacks;
    bool mFromTrustedService = false;

    // ---- Builders and readers ---------------------------------------------------------------------------------
    std::unique_ptr<VXTemplateMessageBuilder> mTemplateBuilder;
    std::unique_ptr<VXSDMessageBuilder> mSDBuilder;
    std::unique_ptr<VXTemplateMessageReader> mTemplateReader;
    std::unique_ptr<VXSDMessageReader> mSDReader;
    VXMessageBuilder* mCurrentBuilder = nullptr;
    VXMessageReader* mCurrentReader = nullptr;
};

// The process's message system; callWhenSet runs a callback as soon as there is one.
extern VXPounceable<VXMessageSystem*> gMessageSystem;

// Creates the message system from the template file and assigns it to gMessageSystem; false when it could not
// start (its error code says why).
bool start_messaging_system(const std::string& templateName, uint32_t port, int32_t versionMajor,
                            int32_t versionMinor, int32_t versionPatch, bool bDumpPrehash,
                            const std::string& secret, bool failureIsFatal, float circuitHeartbeatInterval,
                            float circuitTimeout);
void end_messaging_system(bool printSummary = true);
