// Crash handling: a crash (or a fatal log statement) writes its message, a marker file and the stack.
#pragma once

#include <string>

namespace VXCrash
{
// Installs the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. On a crash the handler writes the
// signal, the message of the fatal statement that caused it (if any) and the call stack to standard error,
// creates the marker file (when a path is given) holding the signal and message, then lets the signal end
// the process as it would have without the handler.
void install(const std::string& markerPath = std::string());
// Puts back the handlers that were there before install.
void uninstall();
bool installed();
} // namespace VXCrash
