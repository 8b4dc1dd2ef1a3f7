// What /proc says of a process, for tests that watch the processes of a run.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace testenv {

struct ProcessInfo {
    char state = '?';        // /proc's state letter ('T' stopped), '?' when gone
    int parent = 0;          // its parent's process id
    long long cpuTicks = 0;  // processor time used, user and system, in clock ticks
    long long startTicks = 0;  // when it started, in clock ticks after the boot
};
ProcessInfo ReadProcess(int pid);

// One process, known by its id and its start: a later process that is given
// the same id (ids wrap on a busy machine) is not it.
struct ProcessRef {
    int pid = 0;
    long long startTicks = 0;
};
// The process that has id pid now; an empty one (pid 0) when none has.
ProcessRef Identify(int pid);
// The process still runs: its id names it (not a later process) and it has
// not ended (a zombie has).
bool Running(const ProcessRef& process);
// Waits up to limit (a quiet machine's, times the run's time factor) for the
// process to end (a zombie, gone, or its id given to another); true once it
// has. A read right after a kill can find a process still exiting: this
// waits, where one read would fail by chance.
bool Ends(const ProcessRef& process, std::chrono::milliseconds limit = std::chrono::seconds(15));

// The process is stopped (SIGSTOP, SIGTSTP) or traced.
bool ProcessStopped(int pid);

// The children of parent whose command line holds word.
std::vector<int> ChildrenNamed(int parent, const std::string& word);

// Every process whose command line holds word (a path that only one run
// uses, say), zombies left out.
std::vector<int> ProcessesNamed(const std::string& word);

// The process's command line, its words joined by spaces ("" when gone).
std::string CommandLine(int pid);

}  // namespace testenv
