// Child programs driving the event pumps through length-prefixed structured data on their standard streams.
#pragma once

#include "vxexception.h"
#include "vxinstancetracker.h"
#include "vxprocess.h"

#include <cstdint>
#include <string>
#include <vector>

class VXSD;

// A child connected to the event pumps. Callers keep a plain pointer and never delete it: it deletes itself
// when the child ends, and deleteAll() removes what is left at clean-up.
// Every live child is in the tracker from construction to destruction.
class VXLeap : public VXInstanceTracker<VXLeap>
{
public:
    class Error : public VXException
    {
    public:
        explicit Error(const std::string& what) : VXException(what) {}
    };

    ~VXLeap() override;
    VXLeap(const VXLeap&) = delete;
    VXLeap& operator=(const VXLeap&) = delete;

    // With throwOnError clear, a VXLeap::Error gives null instead.
    static VXLeap* create(const VXProcess::Params& params, bool throwOnError = true);
    // The first string is the executable.
    static VXLeap* create(const std::string& desc, const std::vector<std::string>& plugin, bool throwOnError = true);
    // Split like a shell command line (quotes and backslash escapes).
    static VXLeap* create(const std::string& desc, const std::string& plugin, bool throwOnError = true);

    static std::vector<VXLeap*> instances();
    static void deleteAll();

protected:
    VXLeap();
};

// Takes messages, each "<decimal length>:<notation body>", out of a read pipe's buffer. It waits for the whole
// body before parsing and never reserves the declared length, so a lying prefix costs nothing.
class VXLeapFrameReader
{
public:
    enum Result
    {
        NEED_MORE,
        MESSAGE,
        BAD
    };
    // Bodies above this are refused: nothing legitimate comes close, and waiting for one would let a broken
    // child fill memory.
    static constexpr uint64_t DEFAULT_MAX_BODY = 64ull * 1024 * 1024;
    // Garbage without a colon or line feed is refused once this much has arrived.
    static constexpr size_t MAX_PREFIX_SCAN = 4096;

    explicit VXLeapFrameReader(uint64_t maxBody = DEFAULT_MAX_BODY) : mMaxBody(maxBody) {}

    // MESSAGE: message is a map with a string "pump" and a "data". BAD: error tells what was wrong.
    Result next(VXProcess::ReadPipe& pipe, VXSD& message, std::string& error);
    bool awaitingPrefix() const { return mAwaitingPrefix; }
    uint64_t expectedLength() const { return mExpected; }

private:
    uint64_t mMaxBody;
    uint64_t mExpected = 0;
    bool mAwaitingPrefix = true;
};
