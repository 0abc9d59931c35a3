// The message system's diagnostics: the verbose message log, receive counts, packet-queue statistics, packet
// dumps and the summary report; and its start and end.
#include "vxmessagesystem.h"

#include "vxerror.h"
#include "vxmessagestringtable.h"
#include "vxmessagetemplate.h"
#include "vxtemplatemessagereader.h"
#include "vxtransfermanager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace
{
std::string packet_numbers(int32_t size, int32_t zeroSize, uint32_t id)
{
    char text[64];
    snprintf(text, sizeof(text), "\t%6d\t%6d\t%6d ", size, zeroSize, int32_t(id));
    return text;
}
} // namespace

void VXMessageSystem::startLogging()
{
    mVerboseLog = true;
    VX_INFOS("Messaging") << "START MESSAGE LOG\n"
                          << "Legend:\n"
                          << "\t<-\tincoming message\n"
                          << "\t->\toutgoing message\n"
                          << "     <>        host           size    zero      id name" << VX_ENDL;
}

void VXMessageSystem::stopLogging()
{
    if (mVerboseLog)
    {
        mVerboseLog = false;
        VX_INFOS("Messaging") << "END MESSAGE LOG" << VX_ENDL;
    }
}

void VXMessageSystem::countReceivedMessage(bool invalid)
{
    if (mNumMessageCounts < MAX_MESSAGE_COUNT_NUM)
    {
        recordMessageCount(invalid);
    }
    else
    {
        VX_WARNS("Messaging") << "Got more than " << MAX_MESSAGE_COUNT_NUM << " packets without clearing counts"
                              << VX_ENDL;
    }
}

std::string VXMessageSystem::receivedLinePrefix(const VXHost& host) const
{
    int32_t size = mTemplateReader->getMessageSize();
    const char* name = mTemplateReader->getMessageName();
    std::ostringstream line;
    line << "MSG: <- " << host << packet_numbers(size, mIncomingCompressedSize ? mIncomingCompressedSize : size,
                                                 mCurrentPacketID)
         << (name ? name : "");
    return line.str();
}

void VXMessageSystem::logValidMsg(VXCircuitData* circuit, const VXHost& host, bool reliable, bool resent,
                                  bool acks, bool sequenceChecked)
{
    countReceivedMessage(false);
    if (circuit)
    {
        if (!sequenceChecked)
        {
            circuit->checkPacketInID(mCurrentPacketID, resent);
        }
        circuit->addBytesIn(mReceiveSize);
    }
    if (mVerboseLog)
    {
        VX_INFOS("Messaging") << receivedLinePrefix(host) << (reliable ? " reliable" : "") << (resent ? " resent" : "")
                              << (acks ? " acks" : "") << VX_ENDL;
    }
}

void VXMessageSystem::logMsgFromInvalidCircuit(const VXHost& host, bool reliable)
{
    if (mVerboseLog)
    {
        VX_INFOS("Messaging") << receivedLinePrefix(host) << (reliable ? " reliable" : "") << " REJECTED" << VX_ENDL;
    }
    countReceivedMessage(true);
}

void VXMessageSystem::dumpPacketRingStats()
{
    mTotalDroppedPackets += mRecentlyDroppedPackets;
    VX_INFOS("Messaging") << "buffered_packets=" << mPacketRing[0].getCount() + mPacketRing[1].getCount()
                          << "buffered_bytes=" << mPacketRing[0].getBytes() + mPacketRing[1].getBytes()
                          << "recently_dropped=" << mRecentlyDroppedPackets << "total_dropped="
                          << mTotalDroppedPackets << "dropped_percentage=" << mDropPercentage << "%"
                          << "bytes_IN=" << int32_t(mSocketBytesIn) << "bytes_OUT=" << int32_t(mSocketBytesOut)
                          << VX_ENDL;
    mRecentlyDroppedPackets = 0;
}

void VXMessageSystem::dumpPacketToLog()
{
    VX_WARNS("Messaging") << "Packet Dump from:" << mLastSender << VX_ENDL;
    VX_WARNS("Messaging") << "Packet Size:" << mReceiveSize << VX_ENDL;
    char line[16 * 3 + 1];
    int32_t used = 0;
    int32_t lineNumber = 0;
    for (int32_t i = 0; i < mReceiveSize; ++i)
    {
        snprintf(line + used, sizeof(line) - size_t(used), "%02x ", mReceiveBuffer[i]);
        used += 3;
        if (used == 16 * 3 || i == mReceiveSize - 1)
        {
            VX_WARNS("Messaging") << "PD:" << lineNumber << "PD:" << line << VX_ENDL;
            ++lineNumber;
            used = 0;
        }
    }
}


void VXMessageSystem::recordMessageCount(bool invalid)
{
    const VXMessageTemplate* current = mTemplateReader->getTemplate();
    MessageCount& entry = mMessageCountList[mNumMessageCounts++];
    entry.mMessageNum = current ? current->getMessageNumber() : 0;
    entry.mMessageBytes = mTemplateReader->getMessageSize();
    entry.mInvalid = invalid;
}

void VXMessageSystem::resetTemplateDecodeTimes()
{
    for (auto& [name, msgTemplate] : mTemplatesByName)
    {
        msgTemplate->mDecodeTimeThisFrame = 0.f;
    }
}

void VXMessageSystem::dumpReceiveCounts()
{
    for (auto& [name, msgTemplate] : mTemplatesByName)
    {
        msgTemplate->mReceiveCount = 0;
        msgTemplate->mReceiveBytes = 0;
        msgTemplate->mReceiveInvalid = 0;
    }
    if (mNumMessageCounts <= 0)
    {
        return;
    }
    for (int32_t i = 0; i < mNumMessageCounts; ++i)
    {
        const MessageCount& entry = mMessageCountList[i];
        auto found = mTemplatesByNumber.find(entry.mMessageNum);
        if (found == mTemplatesByNumber.end())
        {
            continue;
        }
        VXMessageTemplate* msgTemplate = found->second;
        ++msgTemplate->mReceiveCount;
        msgTemplate->mReceiveBytes += uint32_t(entry.mMessageBytes);
        if (entry.mInvalid)
        {
            ++msgTemplate->mReceiveInvalid;
        }
    }
    VX_DEBUGS("Messaging") << "Dump: " << mNumMessageCounts << " messages processed in " << mReceiveTime
                           << " seconds" << VX_ENDL;
    for (auto& [name, msgTemplate] : mTemplatesByName)
    {
        if (msgTemplate->mReceiveCount == 0)
        {
            continue;
        }
        // A period never measured (time trigger off) has no length: no share rather than an undefined one.
        float share = mReceiveTime > 0.f ? std::floor(100.f * msgTemplate->mDecodeTimeThisFrame / mReceiveTime + 0.5f)
                                         : 0.f;
        VX_INFOS("Messaging") << "Num: " << std::setw(3) << msgTemplate->mReceiveCount << " Bytes: " << std::setw(6)
                              << msgTemplate->mReceiveBytes << " Invalid: " << std::setw(3)
                              << msgTemplate->mReceiveInvalid << " " << msgTemplate->getName() << " " << int64_t(share) << "%"
                              << VX_ENDL;
    }
}

void VXMessageSystem::writeLogSummary(std::ostream& str)
{
    char line[256];
    auto put = [&](const char* format, auto... values)
    {
        snprintf(line, sizeof(line), format, values...);
        str << line << "\n";
    };
    auto number = [](uint64_t value) { return std::to_string(value); };
    float run = mRunTimer.getElapsedSeconds();

    auto direction = [&](const char* bytesFormat, const char* packetsFormat, uint64_t totalBytes, uint32_t packets,
                         uint32_t reliable, uint32_t compressedPackets, uint64_t uncompressedBytes,
                         uint64_t compressedBytes)
    {
        uint64_t savings = uncompressedBytes - compressedBytes;
        put(bytesFormat, number(totalBytes).c_str(), double(float(totalBytes) * 0.008f / run));
        put(packetsFormat, number(packets).c_str(), double(float(packets) / run));
        put("Average packet size:       %20.0f bytes", double(float(totalBytes) / float(packets)));
        put("Total reliable packets:    %20s (%5.2f%%)", number(reliable).c_str(),
            double(float(reliable) * 100.f / float(packets + 1)));
        put("Total compressed packets:  %20s (%5.2f%%)", number(compressedPackets).c_str(),
            double(float(compressedPackets) * 100.f / float(packets + 1)));
        put("Total compression savings: %20s bytes", number(savings).c_str());
        put("Avg comp packet savings:   %20s (%5.2f : 1)", number(savings / (compressedPackets + 1)).c_str(),
            double(float(uncompressedBytes) / float(compressedBytes + 1)));
        put("Avg overall comp savings:  %20s (%5.2f : 1)", number(savings / (packets + 1)).c_str(),
            double(float(savings + totalBytes) / float(totalBytes + 1)));
    };

    str << "START MESSAGE LOG SUMMARY" << "\n";
    put("Run time: %12.3f seconds", double(run));
    str << "Incoming:" << "\n";
    direction("Total bytes received:      %20s (%5.2f kbits per second)",
              "Total packets received:    %20s (%5.2f packets per second)", mTotalBytesIn, mPacketsIn,
              mReliablePacketsIn, mCompressedPacketsIn, mUncompressedBytesIn, mCompressedBytesIn);
    str << "\n" << "Outgoing:" << "\n";
    direction("Total bytes sent:          %20s (%5.2f kbits per second)",
              "Total packets sent:        %20s (%5.2f packets per second)", mTotalBytesOut, mPacketsOut,
              mReliablePacketsOut, mCompressedPacketsOut, mUncompressedBytesOut, mCompressedBytesOut);
    str << "\n";
    put("SendPacket failures:       %20d", mSendPacketFailures);
    put("Dropped packets:           %20d", mTotalDroppedPackets + mRecentlyDroppedPackets);
    put("Resent packets:            %20d", mResentPackets);
    put("Failed reliable resends:   %20d", mFailedResendPackets);
    put("Off-circuit rejected packets: %17d", mOffCircuitPackets);
    put("On-circuit invalid packets:   %17d", mInvalidOnCircuitPackets);
    str << "\n" << "Decoding: " << "\n";
    put("%35s%10s%10s%10s%10s", "Message", "Count", "Time", "Max", "Avg");
    for (auto& [name, msgTemplate] : mTemplatesByName)
    {
        if (msgTemplate->mTotalDecoded > 0)
        {
            put("%35s%10u%10f%10f%10f", msgTemplate->getName(), msgTemplate->mTotalDecoded,
                double(msgTemplate->mTotalDecodeTime), double(msgTemplate->mMaxDecodeTimePerMsg),
                double(msgTemplate->mTotalDecodeTime / float(msgTemplate->mTotalDecoded)));
        }
    }
    str << "END MESSAGE LOG SUMMARY" << "\n";
}
