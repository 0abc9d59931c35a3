// The system calls behind child processes: start-up in the child, exit polling, group kill and reaping.
#pragma once

#include <string>

namespace vxprocess_os
{
// Runs in the child between fork and exec, so it calls only async-signal-safe functions. Puts the child in its
// own process group (so a kill reaches what it starts), optionally arranges for it to be killed when the
// launching thread's process ends, moves to cwd (null: stay) and binds the three standard streams to fds.
// Returns 0 or an errno value.
int childExecSetup(bool dieWithParent, int parentPid, const char* cwd, const int fds[3]);

int currentPid();

// Writing to a pipe whose reader has gone must fail with an error instead of ending this program. Children get
// the default disposition back.
void ignoreBrokenPipeSignal();

enum class PollResult
{
    Running,
    Exited,    // data: exit code
    Signalled, // data: signal number
    Failed     // data: errno
};
// Never blocks; reaps the child when it has ended.
PollResult pollChild(int pid, int& data);

// SIGKILL to the child's process group (and to the child itself should it have left the group). 0 or errno.
int killChild(int pid);

// Waits at most timeoutMs for the child to end and reaps it; false when it still runs.
bool waitChild(int pid, int timeoutMs);

// A child nobody polls any more: it is reaped by later calls of reapDetached so it leaves no zombie.
void reapLater(int pid);
void reapDetached();

// Opens the null device for a child's standard stream (input read-only, output write-only), close-on-exec.
int openNullDevice(bool forInput);
// Pipe with both ends close-on-exec. 0 or errno.
int makePipe(int fds[2]);
void closeFd(int fd);

std::string errorText(int err);
} // namespace vxprocess_os
