// VXIOPipe: one processing step of a pump chain, reading its in channel of the chain's buffer array and
// writing its out channel.
#pragma once

#include "vxbuffer.h"
#include "vxpointer.h"
#include "vxrefcount.h"

#include <cstdint>
#include <memory>
#include <string>

class VXBufferArray;
class VXPumpIO;
class VXSD;

// Counted without atomics: pipes belong to the main thread's pump.
class VXIOPipe : public VXRefCount
{
public:
    typedef VXPointer<VXIOPipe> ptr_t;
    typedef std::shared_ptr<VXBufferArray> buffer_ptr_t;

    // Names of context values that carry the peer of a chain.
    static constexpr const char* CONTEXT_REMOTE_HOST = "remote-host";
    static constexpr const char* CONTEXT_REMOTE_PORT = "remote-port";

    enum EStatus
    {
        // Successes.
        STATUS_OK = 0,
        STATUS_STOP = 1,
        STATUS_DONE = 2,
        STATUS_BREAK = 3,
        STATUS_NEED_PROCESS = 4,
        STATUS_SUCCESS_COUNT = 5,
        // Errors.
        STATUS_ERROR = -1,
        STATUS_NOT_IMPLEMENTED = -2,
        STATUS_PRECONDITION_NOT_MET = -3,
        STATUS_NO_CONNECTION = -4,
        STATUS_LOST_CONNECTION = -5,
        STATUS_EXPIRED = -6,
        STATUS_ERROR_COUNT = 6
    };
    typedef int32_t PipeStatus;

    static bool isError(PipeStatus status) { return status < 0; }
    static bool isSuccess(PipeStatus status) { return status >= 0; }
    // The name of a known status, empty text otherwise.
    static std::string statusName(PipeStatus status);

    PipeStatus process(const VXChannelPair& channels, buffer_ptr_t& buffer, bool& eos, VXSD& context,
                       VXPumpIO* pump)
    {
        return process_impl(channels, buffer, eos, context, pump);
    }

    // Offered an error of its chain; STATUS_OK means recovered. The base does not recover.
    virtual PipeStatus recoverFromError(PipeStatus status, VXPumpIO* pump) { return status; }
    // Whether the pipe can still run (asked of chains that carry a request).
    virtual bool isUsable() const { return true; }

protected:
    VXIOPipe() = default;
    ~VXIOPipe() override = default;

    virtual PipeStatus process_impl(const VXChannelPair& channels, buffer_ptr_t& buffer, bool& eos,
                                    VXSD& context, VXPumpIO* pump) = 0;
};
