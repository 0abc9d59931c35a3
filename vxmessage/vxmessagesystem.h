// VXMessageSystem: the message templates and their handlers, and field access by name to the message being
// built and the message being handled.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/fiber/mutex.hpp>

#include <functional>
#include <iosfwd>
#include <set>

#include "vxcircuit.h"
#include "vxhost.h"
#include "vxhttpnode.h"
#include "vxmessagetemplate.h"
#include "vxnet.h"
#include "vxpacketring.h"
#include "vxpounceable.h"
#include "vxtimer.h"
#include "vxuuid.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"

class VXMessageBuilder;
class VXMessageReader;
class VXMessageReaderLock;
class VXPumpIO;
class VXQuaternion;
class VXSD;
class VXSDMessageBuilder;
class VXSDMessageReader;
class VXUUID;
class VXVector3;
class VXVector3d;
class VXVector4;

// The template file the application starts the message system with, in its settings folder.
constexpr const char* VX_MESSAGE_TEMPLATE_FILE = "message_template.msg";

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
    void dispatchTemplate(const std::string& msgName, const VXSD& message, VXPointer<VXHTTPNode::Response> response);
    // Delivers a structured-data message ({"sender", "body"}) by name through the local node tree, whose message
    // bridge hands it to the handler a UDP message of that name would reach.
    void dispatch(const std::string& msgName, const VXSD& message);
    void dispatch(const std::string& msgName, const VXSD& message, VXPointer<VXHTTPNode::Response> response);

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
    // Whether the host has a circuit and that circuit is trusted.
    bool isTrustedSender(const VXHost& host) const;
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

    // ---- Network side: socket, packet queues, circuits, receive loop, sending, admission, trust, logging ----

    int32_t getListenPort() const { return mPort; }
    int32_t getSocket() const { return mSocket.mFd; }

    // The microsecond clock behind the message time and reliable-packet expiry; tests drive it.
    static uint64_t clockMicros();
    static void setClockForTesting(uint64_t (*clock)());

    // Packet intake (the two packet queues) and packet output.
    int32_t bufferInboundPacket();
    int32_t fillPacketRings();
    int32_t readNextPacket(uint8_t* buffer, bool& sequenceChecked);
    bool shouldDropPacket();
    bool sendDatagram(const uint8_t* data, int32_t size, const VXHost& host);
    float getPacketRingLoad() const;
    void setDropPercentage(float percentage) { mDropPercentage = percentage; }
    void dropPackets(uint32_t count) { mPacketsToDrop += count; }
    const VXPacketRing& getPriorityQueue() const { return mPacketRing[0]; }
    const VXPacketRing& getOrdinaryQueue() const { return mPacketRing[1]; }

    // The receive loop: one handled message per call, or none waiting.
    bool checkMessages(VXMessageReaderLock& lock, int64_t frameCount = 0);
    // When no UDP message was handled, gives the HTTP pump one pass and reports whether it delivered a message.
    bool checkMessagesAndPump(VXMessageReaderLock& lock, int64_t frameCount, VXPumpIO* httpPump);
    // Expands a zero-coded packet into the expansion buffer; the on-wire length when it was coded, else 0.
    int32_t zeroCodeExpand(uint8_t** data, int32_t* dataSize);
    // Once per frame: transfers, watchdog and pings, resends, owed acknowledgements, denials, count dumps.
    void processAcks(VXMessageReaderLock& lock, float collectTimeLimit = 0.f);
    void clearReceiveState() { resetReceiveState(); }
    uint32_t getSenderIP() const { return mLastSender.getAddress(); }
    uint32_t getSenderPort() const { return mLastSender.getPort(); }
    const VXHost& getReceivingInterface() const { return mLastReceivingInterface; }
    uint32_t getCurrentPacketID() const { return mCurrentPacketID; }
    int32_t getIncomingCompressedSize() const { return mIncomingCompressedSize; }

    // Sending the built message.
    int32_t sendMessage(const VXHost& host);
    int32_t sendReliable(const VXHost& host);
    int32_t sendReliable(const VXHost& host, int32_t retries, bool pingBasedRetry, float timeout,
                         VXReliableCallback callback, void* callbackData);
    int32_t sendSemiReliable(const VXHost& host, VXReliableCallback callback, void* callbackData);
    // Structured-data messages travel over HTTP to the host's "UntrustedSimulatorMessage" capability.
    int32_t sendMessage(const VXHost& host, const char* name, const VXSD& message);
    // Posts {"message": name, "body": body} to the capability URL and calls the completion with the result code.
    typedef std::function<void(const std::string& url, const std::string& name, const VXSD& body,
                               std::function<void(int32_t)> completion)>
        UntrustedMessagePoster;
    static void setUntrustedMessagePoster(UntrustedMessagePoster poster);
    void setProtection(bool isProtected) { mProtected = isProtected; }
    bool isProtected() const { return mProtected; }
    void setOnMainGrid(bool onMainGrid) { mOnMainGrid = onMainGrid; }
    bool isOnMainGrid() const { return mOnMainGrid; }

    // Circuits.
    VXCircuit* getCircuit() { return mCircuitTable.get(); }
    VXCircuitData* findCircuit(const VXHost& host) { return mCircuitTable->findCircuit(host); }
    bool addCircuitCode(uint32_t code, const VXUUID& session);
    void enableCircuit(const VXHost& host, bool trusted);
    void disableCircuit(const VXHost& host);
    void setMyCircuitCode(uint32_t code) { mOwnCircuitCode = code; }
    uint32_t getOurCircuitCode() const { return mOwnCircuitCode; }
    bool hasCircuitCode(uint32_t code) const { return mCircuitCodes.count(code) != 0; }
    static uint64_t addressKey(const VXHost& host)
    {
        return (uint64_t(host.getAddress()) << 32) | uint64_t(host.getPort());
    }
    // The handlers of the circuit, ping, acknowledgement, trust and error messages.
    void registerSystemHandlers();
    static void processUseCircuitCode(VXMessageSystem* msgsys, void* userData);
    static void processError(VXMessageSystem* msgsys, void* userData);

    // Trusted circuits.
    static void setSharedSecret(const std::string& secret);
    bool generateDigestForWindowNumber(char* digest, uint32_t window, const VXUUID& id1, const VXUUID& id2) const;
    bool generateDigestForWindowAndUUIDs(char* digest, uint32_t windowSize, const VXUUID& id1,
                                         const VXUUID& id2) const;
    bool isMatchingDigestForWindowAndUUIDs(const char* digest, uint32_t windowSize, const VXUUID& id1,
                                           const VXUUID& id2) const;
    void sendCreateTrustedCircuit(const VXHost& host, const VXUUID& id1, const VXUUID& id2);
    void reallySendDenyTrustedCircuit(const VXHost& host);
    void logTrustedMsgFromUntrustedCircuit(const VXHost& host);
    void queueDenyTrustedCircuit(const VXHost& host) { mDenyTrustedHosts.insert(host); }

    // Message logging and statistics.
    void startLogging();
    void stopLogging();
    bool getVerboseLog() const { return mVerboseLog; }
    void logValidMsg(VXCircuitData* circuit, const VXHost& host, bool reliable, bool resent, bool acks,
                     bool sequenceChecked);
    void logMsgFromInvalidCircuit(const VXHost& host, bool reliable);
    void dumpReceiveCounts();
    void dumpPacketRingStats();
    void dumpPacketToLog();
    void writeLogSummary(std::ostream& str);
    void setMaxMessageTime(float seconds) { mMaxMessageTime = seconds; }
    void setMaxMessageCounts(int32_t count) { mMaxMessageCounts = count; }
    int32_t getNumMessageCounts() const { return mNumMessageCounts; }


    // Traffic counters.
    uint32_t mPacketsIn = 0;
    uint32_t mPacketsOut = 0;
    uint32_t mCompressedPacketsIn = 0;
    uint32_t mCompressedPacketsOut = 0;
    uint32_t mReliablePacketsIn = 0;
    uint32_t mReliablePacketsOut = 0;
    uint32_t mDroppedPackets = 0;
    int32_t mResentPackets = 0;
    int32_t mFailedResendPackets = 0;
    int32_t mOffCircuitPackets = 0;
    int32_t mInvalidOnCircuitPackets = 0;
    uint64_t mUncompressedBytesIn = 0;
    uint64_t mUncompressedBytesOut = 0;
    uint64_t mCompressedBytesIn = 0;
    uint64_t mCompressedBytesOut = 0;
    uint64_t mTotalBytesIn = 0;
    uint64_t mTotalBytesOut = 0;
    int32_t mSendPacketFailures = 0;
    uint32_t mSocketBytesIn = 0;
    uint32_t mSocketBytesOut = 0;
    int32_t mRecentlyDroppedPackets = 0;
    int32_t mTotalDroppedPackets = 0;
    int32_t mUnackedListDepth = 0;
    int32_t mUnackedListSize = 0;

    // ---- Receive state ----------------------------------------------------------------------------------------
    bool mVerboseLog = false;
    bool mSendReliable = false;
    VXHost mLastSender;
    VXHost mLastReceivingInterface;
    int32_t mIncomingCompressedSize = 0;
    uint32_t mCurrentPacketID = 0;
    double mMessageTime = 0.0;

private:
    friend class VXMessageReaderLock;
    friend class VXMessageHandlerBridge;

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

    // ---- Network side ----
    void initNetwork(int32_t port, float heartbeatInterval, float circuitTimeout);
    void resetTemplateDecodeTimes();
    // Enters the current message in the message-count list (the caller checks that there is room).
    void recordMessageCount(bool invalid);
    // Records it, or warns when the list is full.
    void countReceivedMessage(bool invalid);
    // "MSG: <- ", the host, the three numbers and the name of the message being handled.
    std::string receivedLinePrefix(const VXHost& host) const;
    // The body of the structured-data message being built.
    VXSD structuredDataBody() const;

    // Network state.
    uint8_t mSendBuffer[NET_BUFFER_SIZE];
    int32_t mSendSize = 0;
    VXPacketRing mPacketRing[2];
    VXReliableSendParams mReliableParams;
    bool mProtected = true;
    bool mOnMainGrid = true;
    int32_t mPort = 0;
    // Closes the socket with the message system.
    struct Socket
    {
        ~Socket() { stop_net(mFd); }
        int32_t mFd = -1;
    };
    Socket mSocket;
    // Replaced by the network constructor with its heartbeat interval and circuit time-out.
    std::unique_ptr<VXCircuit> mCircuitTable = std::make_unique<VXCircuit>(5.f, 100.f, this);
    double mLastPacketRingDumpTime = 0.0;
    float mPacketRingDumpInterval = 60.f;
    std::map<uint64_t, uint32_t> mCircuitCodeByAddress;
    std::map<uint32_t, uint64_t> mAddressByCircuitCode;
    std::map<uint32_t, VXUUID> mCircuitCodes;
    uint32_t mOwnCircuitCode = 0;
    std::set<VXHost> mDenyTrustedHosts;
    uint8_t mExpansionBuffer[NET_BUFFER_SIZE];
    uint8_t mReceiveBuffer[NET_BUFFER_SIZE];
    int32_t mReceiveSize = 0;
    double mLastResendDumpTime = 0.0;
    struct MessageCount
    {
        uint32_t mMessageNum;
        int32_t mMessageBytes;
        bool mInvalid;
    };
    static constexpr int32_t MAX_MESSAGE_COUNT_NUM = 1024;
    MessageCount mMessageCountList[MAX_MESSAGE_COUNT_NUM];
    int32_t mNumMessageCounts = 0;
    float mReceiveTime = 0.f;
    float mMaxMessageTime = 1.f;
    int32_t mMaxMessageCounts = 200;
    double mCountPeriodStart = 0.0;
    VXTimer mRunTimer;
    float mDropPercentage = 0.f;
    uint32_t mPacketsToDrop = 0;
    boost::fibers::mutex mReaderLock;
    // Scratch area for datagrams wrapped for the SOCKS 5 relay.
    uint8_t mProxyBuffer[NET_BUFFER_SIZE + 10];

};

// Holds the message system's reader lock for one network step, with the template reader current.
class VXMessageReaderLock
{
public:
    explicit VXMessageReaderLock(VXMessageSystem* msgsys);
    ~VXMessageReaderLock();
    VXMessageReaderLock(const VXMessageReaderLock&) = delete;
    VXMessageReaderLock& operator=(const VXMessageReaderLock&) = delete;

    VXMessageSystem* getMessageSystem() const { return mMessageSystem; }

private:
    VXMessageSystem* mMessageSystem;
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
