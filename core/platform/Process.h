#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::platform {

// What to start and how long to let it run.
struct ProcessRequest {
    std::string executable;             // absolute path, also passed as argv[0]
    std::vector<std::string> arguments; // after argv[0]
    std::optional<std::string> workingDirectory;
    std::optional<std::string> pathVariable; // replaces PATH; the rest of the environment stays
    std::chrono::duration<double> timeLimit{600.0}; // not finite: no limit
    std::chrono::duration<double> killGrace{5.0};   // SIGTERM, then SIGKILL this much later
    std::chrono::duration<double> drainLimit{2.0};  // how long to read the pipe after the exit
    std::size_t outputLimit = 1 << 20;              // only the last bytes are kept
};

enum class ProcessEnd {
    exited,    // ran to its end on its own
    timedOut,  // stopped at the time limit
    cancelled, // stopped (or never started) because the stop token was triggered
};

struct ProcessOutcome {
    ProcessEnd end = ProcessEnd::exited;
    int status = 0;     // exit code, or 128 + signal number when a signal ended it
    std::string output; // raw bytes of standard output and error, the last outputLimit of them
};

// Starts the executable in a process group of its own, with standard input from
// /dev/null, standard output and error into one pipe and no other descriptor, and waits
// for it. A stop request or the time limit sends SIGTERM to the group and SIGKILL after
// the grace period if the tool is still alive; the call returns only once the tool has
// been reaped. When the stop token is already triggered nothing is started. Throws
// std::system_error when the process cannot be started.
ProcessOutcome runProcess(const ProcessRequest& request, std::stop_token stop = {});

// True when `path` names a regular file (after symbolic links) that may be executed.
bool isExecutableFile(const std::string& path);

// From now on the calling thread, and every process it starts, runs only when nothing else
// wants the processor (SCHED_IDLE). There is no way back for the thread: give it work that
// may wait.
void runThreadInBackground();

// From now on the calling thread, and every thread and process it starts, runs at the
// lowest priority (nice 19) and in the idle I/O class, which reads and writes only when
// the disk is otherwise idle: for work nobody is waiting for. False when either could
// not be set.
bool lowerThreadPriority();
// The calling thread's nice value and whether it is in the idle I/O class.
std::pair<int, bool> threadPriority();

// The user's login shell from the password database, else /bin/sh.
std::string loginShell();

} // namespace sorvane::platform
