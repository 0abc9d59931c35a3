// Carries structured-data messages to a region's "UntrustedSimulatorMessage" capability over HTTP, each post in
// a coroutine of its own on the main thread.
#pragma once

#include "vxsd.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VXUntrustedMessagePoster
{
// Makes the message system post its structured-data messages through postMessage; called once at start-up,
// after the HTTP service and the coroutine scheduler exist.
void install();

// The poster itself: launches the coroutine and returns at once (the coroutine owns copies of everything).
void postMessage(const std::string& url, const std::string& name, const VXSD& body,
                 std::function<void(int32_t)> completion);

// The coroutine's body: POSTs {"message": name, "body": body} to url and suspends until the reply, then calls
// the completion (when not empty) with VX_RESULT_OK on success and VX_RESULT_TIMED_OUT on any failure.
// onMainGrid false: no retries and 60-second time-outs.
void postMessageCoro(const std::string& url, const std::string& name, const VXSD& body,
                     const std::function<void(int32_t)>& completion, bool onMainGrid);
} // namespace VXUntrustedMessagePoster
