// The processes below this one, seen and signalled without a pid that may
// have been given to another process: this process is a child subreaper, so
// every descendant whose parent ends becomes its child, and a process is
// only signalled through a pidfd opened while its parent (stopped, or this
// process, which has not reaped it) still lists it as a child.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace supervise {

// The children the kernel lists for process pid (every thread's list).
std::vector<pid_t> ChildrenOf(pid_t pid);

// A process held still for signalling: its pidfd, or, where none can be had
// (a kernel without pidfd_open, Linux before 5.3, or no descriptor left),
// -1 and its pid, which stays its own while its parent is stopped or is
// this process and has not reaped it: such a pid is signalled only then.
struct Held {
    int fd;
    pid_t pid;
};

// Whether this kernel has pidfd_open.
bool PidfdsWork();

// Stops every process below this one (level by level: a stopped parent
// neither starts nor reaps a child, so its list of children holds still),
// looking again until a pass finds nothing new (a bounded number of passes). Returns each process
// stopped, held (the caller closes them); processes in except (this
// process's children, and what runs below them) are left alone.
std::vector<Held> StopTree(const std::vector<pid_t>& except = {});

// Sends signal (when not 0) to each process held (ignoring those that have
// ended) and closes them.
void SignalAndClose(std::vector<Held>& held, int signal);

// Continues every process below this one (a SIGCONT to each, the same walk
// as StopTree, without stopping anything), children before their parents.
void ContinueTree(const std::vector<pid_t>& except = {});

// Ends every process below this one but those of except: SIGTERM and
// SIGCONT to each, up to grace_ms for them to go, then SIGKILL to what is
// left (stopped first, so that nothing starts more), reaping each process
// that becomes this one's child; what has not ended 30 s later is named in a
// line on standard error that starts with name (the run's), and left. Both
// bounds count on a clock that stands still while this process is stopped
// (a stop costs them a quarter of a second at most). A child that ends is
// reported to reaped (its wait status) before this returns.
using Reaped = void (*)(pid_t pid, int status, void* context);
void EndTree(int grace_ms, const std::vector<pid_t>& except, const std::string& name, Reaped reaped,
             void* context);

// Reaps every child that has ended, without waiting, reporting each.
void ReapEnded(Reaped reaped, void* context);

// The processes' state letter from /proc ('?' when gone).
char StateOf(pid_t pid);

}  // namespace supervise
