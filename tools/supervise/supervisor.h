// Runs commands as the steps of a terminal program's set-up, each in a
// process group of its own under a warden, and carries out the requests to
// stop that reach the run (docs/signals.md):
// - one request (SIGINT, SIGQUIT, SIGTERM, SIGHUP) reaches the running step
//   once, from the terminal, from this process or from the sender that
//   signalled both: requests that come within a quarter of a second of
//   each other are one, and so is every hang-up of a closed terminal; the
//   step then has the stop bound to end, after which all it started is
//   ended with SIGKILL; a later request does that at once; the run then
//   ends by the first request's signal;
// - who sent a signal is told by the signal alone: a signal to the step's
//   group is a request when the terminal sent it (SI_KERNEL) or when its
//   sender sent the same signal to this process; any other (a step's kill
//   0) is the step's own, and hides no request;
// - a signal the caller ignores stays ignored, here and in every step;
// - only the outermost supervisor of a session hands the terminal on: a
//   step started while it has the terminal gets it, and the terminal's
//   Ctrl-C, Ctrl-\ and Ctrl-Z reach the step and, from this process, the
//   rest of the job it is part of (a script around it), as they would have
//   had the run kept the terminal; a
//   supervisor run below another (a test run's shards) leaves the terminal
//   and the terminal's Ctrl-Z to the outer one, gives its steps no
//   terminal to read and signals no group of the outer run's;
// - Ctrl-Z stops the step, every process of it, and the run's job; fg
//   continues all of it; a step that reads the terminal in the background
//   (after bg) stops the run as a job of the shell's would stop, and fg
//   gives it the terminal; time stopped counts towards no bound;
// - SIGKILL to this process ends the running step: its warden sees the
//   run's end and ends everything below it.
// Signals are read from a signalfd in one loop with the children's ends, so
// none is missed and no wait outlasts its bound.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace supervise {

struct StepOptions {
    bool quiet = false;     // standard output to /dev/null
    bool no_input = false;  // standard input from /dev/null
    std::string dir;     // working folder ("" for this one's)
};

class Supervisor {
public:
    // name prefixes this process's own messages ("tools/play").
    explicit Supervisor(std::string name);

    // Seconds a step has to end after a request (ARCADE_PLAY_SETUP_STOP_SECONDS
    // by default, else 5); 0 waits without bound.
    void SetStopSeconds(int seconds) { stop_seconds_ = seconds; }

    // Runs argv as a step and returns its status (128 + the signal when a
    // signal ended it). A request ends the run by its signal instead.
    int Step(const std::vector<std::string>& argv, const StepOptions& options = {});

    // Takes the lock on file (opened for writing, closed at exec and in the
    // steps' wardens, so only this process holds it), writing name and this process's id into it.
    // When another run holds it, says so in one line, naming the holder as
    // the kernel's list of locks has it (busy is said instead when given),
    // and waits for it; a request ends the wait and the run. Returns the
    // descriptor and whether the wait was needed.
    int Lock(const std::string& file, const std::string& name, const std::string& busy, bool* waited);

    // Starts argv as a child in a session of its own, with SIGTERM from
    // the kernel at this process's end (or at that of the program that
    // takes it over by exec), and waits for its first line of standard
    // output; "" when it ends first. A request ends the run (the child then
    // has its SIGTERM).
    std::string StartServer(const std::vector<std::string>& argv, pid_t* pid);

    // Replaces this process with argv, the caller's signal mask and
    // dispositions back first, no longer a child subreaper (the program
    // reaps its own children only). Only returns on failure.
    void Exec(const std::vector<std::string>& argv);

    // Ends the run by signal: its default action, a quit without a core.
    [[noreturn]] void EndBy(int signal);

    // A request noted but not yet carried out (0 for none).
    int Stopping() const { return stopping_; }

    const std::string& Name() const { return name_; }

private:
    // Reads every pending signal; with a step running, carries each out.
    void ReadSignals(pid_t warden, int command);
    // A request to stop: delivered when the step's group has had it; sender
    // is the process that sent it to this one (-1: the kernel, or the step's
    // group heard it from the terminal).
    void OnRequest(int signal, bool delivered, pid_t sender, pid_t warden, int command);
    // Another process (sender) sent the step's group signal: it is the
    // request when the same sender sent it to this process too.
    void OnHeard(int signal, pid_t sender);
    void Suspend(bool from_step, pid_t warden, int command);
    // This process goes on after a stop: the terminal, when this run has
    // it, goes to the step, which continues.
    void Continued(pid_t warden, int command);
    // Waits up to ms (-1: no bound) for a signal or fd to be readable; the
    // run's clock goes on by the time waited, at most ms.
    void Poll(int fd, int ms);

    std::string name_;
    int stop_seconds_ = 5;
    int stopping_ = 0;
    long long deadline_ms_ = -1;
    bool killing_ = false;
    int signal_fd_ = -1;
    sigset_t caller_mask_{};
    sigset_t handled_{};
    bool pipe_was_default_ = false;
    bool step_terminal_ = false;
    bool nested_ = false;  // an outer supervisor of this session has the terminal
    std::vector<int> lock_fds_;
    // The run's clock: the time this process spent waiting in Poll, which
    // stands still while the process is stopped. Every bound counts on it.
    long long run_ms_ = 0;
    long long request_ms_ = -1;  // when the request being carried out came
    // The senders of each request signal, for the running step: those the
    // step's group heard it from, and those that sent it to this process.
    std::map<int, std::set<pid_t>> heard_from_;
    std::map<int, std::set<pid_t>> requested_by_;
    long long pass_at_ms_ = -1;  // when it goes on to a step's group that has not had it
    pid_t our_group_ = 0;
    int warden_status_ = -1;
    pid_t current_warden_ = 0;
    bool ready_ = false;  // the running step's command is in its group
    bool step_has_terminal_ = false;  // this run gave the terminal to the running step's group
    bool pass_ = false;   // a request waits for the step's command to exist
};

// Makes path and the folders above it (mkdir -p); false when one cannot be made.
bool MakeFolders(const std::string& path);

// The shell's status of a wait status: the exit code, or 128 + the signal.
int ShellStatus(int wait_status);

}  // namespace supervise
