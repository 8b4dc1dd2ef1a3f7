// What /proc says of a process, for tests that watch the processes of a run.
#pragma once
#include <string>
#include <vector>

namespace testenv {

struct ProcessInfo {
    char state = '?';        // /proc's state letter ('T' stopped), '?' when gone
    int parent = 0;          // its parent's process id
    long long cpuTicks = 0;  // processor time used, user and system, in clock ticks
};
ProcessInfo ReadProcess(int pid);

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
