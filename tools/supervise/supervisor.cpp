#include "supervisor.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tree.h"

namespace supervise {
namespace {

const int kRequests[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Requests that come within this time of the first are that one request,
// however they came (a service manager signals every process of a unit at
// once: this process, the warden and the step's).
const long long kSameRequestMs = 250;

// While a bound runs, the run's clock is read at least this often.
const int kTickMs = 100;

// Names the session whose terminal an outer supervisor hands on: a
// supervisor started below another in that session leaves it alone.
const char kSessionMark[] = "ARCADE_SUPERVISOR_SESSION";

// Set once a supervisor of the run has said that the kernel has no pidfds.
const char kNoPidfdsSaid[] = "ARCADE_SUPERVISOR_NO_PIDFDS_SAID";

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

bool Ignored(int signal) {
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

void Say(const std::string& line) {
    const std::string text = line + "\n";
    // A closed terminal or an ended reader is no reason to stop.
    if (write(2, text.data(), text.size()) < 0) {
    }
}

char LetterOf(int signal) {
    switch (signal) {
        case SIGINT: return 'i';
        case SIGQUIT: return 'q';
        case SIGTERM: return 't';
        default: return 'h';
    }
}

int SignalOf(char letter) {
    switch (letter) {
        case 'i': return SIGINT;
        case 'q': return SIGQUIT;
        case 't': return SIGTERM;
        case 'h': return SIGHUP;
        default: return 0;
    }
}

void WriteByte(int fd, char byte) {
    while (write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// The terminal on standard input, given to group (SIGTTOU is blocked, so a
// process outside the terminal's foreground may give it); whether it was.
bool GiveTerminal(pid_t from, pid_t to) {
    return isatty(0) && tcgetpgrp(0) == from && tcsetpgrp(0, to) == 0;
}

std::vector<char*> Words(const std::vector<std::string>& argv) {
    std::vector<char*> words;
    for (const std::string& word : argv) {
        words.push_back(const_cast<char*>(word.c_str()));
    }
    words.push_back(nullptr);
    return words;
}

// The caller's signals back, as a program started from here must have them.
void RestoreSignals(const sigset_t& mask, bool pipe_default) {
    if (pipe_default) {
        signal(SIGPIPE, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// What a warden tells the supervisor, one record a write (a pipe writes it
// whole): a letter and, for a signal another process sent, its sender.
struct Event {
    char letter;
    pid_t sender;
};

void WriteEvent(int fd, char letter, pid_t sender = 0) {
    const Event event{letter, sender};
    while (write(fd, &event, sizeof(event)) < 0 && errno == EINTR) {
    }
}

// For the tests: when the variable names a FIFO, says said and holds until
// a line comes on it.
void HoldForLine(const char* variable, const std::string& said) {
    const char* hold = getenv(variable);
    if (hold == nullptr || *hold == '\0') {
        return;
    }
    // Opened before the line: a writer that reads it finds a reader.
    const int fd = open(hold, O_RDWR | O_CLOEXEC);
    Say(said);
    char c = 0;
    while (fd >= 0 && read(fd, &c, 1) == 1 && c != '\n') {
    }
    if (fd >= 0) {
        close(fd);
    }
}

// Who sent a signal that reached the step's group, told by the signal
// itself: the kernel's si_code, or the sender's pid. Nothing is read about a
// sender after the fact (it may have ended, and its pid been given to
// another).
enum class Sender {
    kSupervisor,  // the run's supervisor, passing a request on
    kTerminal,    // the kernel: the terminal's keys, a hang-up, a read from the background
    kOther        // any process: a service manager, the step's own kill 0
};

Sender SenderOf(int code, pid_t pid, pid_t supervisor) {
    if (code == SI_KERNEL) {
        return Sender::kTerminal;
    }
    if ((code == SI_USER || code == SI_QUEUE) && pid == supervisor) {
        return Sender::kSupervisor;
    }
    return Sender::kOther;
}

// The letter a warden sends, with the sender, for a request signal that
// another process (not the terminal, not the supervisor) sent to the step's
// group: the group has heard it; it is a request only when the same sender
// sent it to the supervisor too.
char HeardLetterOf(int signal) { return char(LetterOf(signal) - 'a' + 'A'); }

int HeardSignalOf(char letter) {
    return letter >= 'A' && letter <= 'Z' ? SignalOf(char(letter - 'A' + 'a')) : 0;
}

// Tells the supervisor of a request signal that reached the step's group:
// the terminal's is a request the group has had; another process's is heard,
// with its sender; the supervisor's own passing on is nothing new. True when
// it was the supervisor's or the terminal's (a request of the run's).
bool TellRequest(int events, int signal, int code, pid_t pid, pid_t supervisor) {
    switch (SenderOf(code, pid, supervisor)) {
        case Sender::kTerminal:
            WriteEvent(events, LetterOf(signal));
            return true;
        case Sender::kSupervisor:
            return true;
        case Sender::kOther:
            WriteEvent(events, HeardLetterOf(signal), pid);
            return false;
    }
    return false;
}

// A process below this one, other than this one, is still in this one's
// group.
bool GroupLeft() {
    const pid_t group = getpgrp();
    std::vector<pid_t> parents = {getpid()};
    while (!parents.empty()) {
        std::vector<pid_t> next;
        for (const pid_t parent : parents) {
            for (const pid_t child : ChildrenOf(parent)) {
                if (getpgid(child) == group && StateOf(child) != 'Z') {
                    return true;
                }
                next.push_back(child);
            }
        }
        parents.swap(next);
    }
    return false;
}

// The warden of one step: the first process of the step's group, a child
// subreaper, so that all the step starts stays below it whatever group or
// session it moves to. It starts the step's command and tells the
// supervisor (events) what reaches the step's group: the terminal's signals
// (a request, or a stop: Ctrl-Z, a read from the background) and the
// request signals other processes sent, with their senders (a request only
// when the same sender sent it to the supervisor; the step's own kill 0 is
// not). It carries out the
// supervisor's commands (R a request is carried out, S stop, C continue, K
// end all) and, once the command has ended, ends what the step left running
// and ends with the command's status. The supervisor's end (its command
// pipe closes, however it ended) ends everything below.
//
// A signal that reached the warden before its command existed (while it was
// still in the supervisor's group, or sent to it alone) is the supervisor's
// to carry out: the warden drops what it has read when the command is
// forked, and the command, held until then, tells the supervisor of each
// request signal the group had since its fork, with its sender, then
// that it is ready ('r'), and runs once the supervisor has seen it (T, after
// it has given the step's group the terminal where the step is to have it):
// from then on the terminal's keys reach a group whose command exists.
[[noreturn]] void Warden(const std::vector<std::string>& argv, const StepOptions& options, int commands,
                         int events, pid_t supervisor, const sigset_t& caller_mask, bool pipe_default,
                         const sigset_t& watched, const std::string& name) {
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const int signals = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    int go[2] = {-1, -1};
    if (signals < 0 || pipe2(go, O_CLOEXEC) != 0) {
        Say(name + ": cannot start the step's warden: " + strerror(errno));
        _exit(126);
    }
    const pid_t command = fork();
    if (command == 0) {
        close(commands);
        close(signals);
        close(go[1]);
        char byte = 0;
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // The request signals that reached the group since the fork, each
        // told with its sender, and then made pending again: the command
        // has them as the group did.
        sigset_t requests;
        sigemptyset(&requests);
        for (const int signal : kRequests) {
            sigaddset(&requests, signal);
        }
        const timespec now{0, 0};
        std::vector<int> had;
        siginfo_t got{};
        for (int signal; (signal = sigtimedwait(&requests, &got, &now)) > 0;) {
            TellRequest(events, signal, got.si_code, got.si_pid, supervisor);
            had.push_back(signal);
        }
        for (const int signal : had) {
            kill(getpid(), signal);
        }
        WriteEvent(events, 'r');
        close(events);
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(go[0]);
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
            fprintf(stderr, "cannot enter %s: %s\n", options.dir.c_str(), strerror(errno));
            _exit(126);
        }
        if (options.quiet || options.no_input) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                if (options.quiet) {
                    dup2(null, 1);
                }
                if (options.no_input) {
                    dup2(null, 0);
                }
                close(null);
            }
        }
        RestoreSignals(caller_mask, pipe_default);
        std::vector<char*> words = Words(argv);
        execvp(words[0], words.data());
        fprintf(stderr, "%s: %s\n", argv[0].c_str(), strerror(errno));
        _exit(127);
    }
    close(go[0]);
    if (command < 0) {
        Say(name + ": cannot start the step: " + strerror(errno));
        _exit(126);
    }
    // For the tests: a hold in the moment after the command's fork, when a
    // signal to the step's group reaches the command and the warden, whose
    // copy is dropped next.
    HoldForLine("ARCADE_PLAY_WARDEN_HOLD", name + ": the step's warden holds after its command's fork");
    // Drop what came before the command existed, then let it go on.
    signalfd_siginfo info{};
    while (read(signals, &info, sizeof(info)) == ssize_t(sizeof(info))) {
    }
    WriteByte(go[1], 'g');
    struct Ended {
        pid_t command;
        int status = -1;
    } ended{command};
    auto note = [](pid_t pid, int status, void* context) {
        Ended* e = static_cast<Ended*>(context);
        if (pid == e->command) {
            e->status = status;
        }
    };
    bool requested = false;  // a request of the run's is being carried out
    // Tells the supervisor what a signal that reached the group is; true
    // for a stop of the terminal's.
    auto tell = [&](const signalfd_siginfo& got) {
        const int signo = int(got.ssi_signo);
        if (signo == SIGTSTP || signo == SIGTTIN || signo == SIGTTOU) {
            return got.ssi_code == SI_KERNEL;
        }
        if (TellRequest(events, signo, got.ssi_code, pid_t(got.ssi_pid), supervisor)) {
            requested = true;
        }
        return false;
    };
    auto finish = [&](int grace_ms) {
        EndTree(grace_ms, {}, name, note, &ended);
        // The terminal, when the step's group has it, goes back to the run
        // before the group's last process ends: a key then reaches the
        // supervisor, not a group with no process left to signal.
        GiveTerminal(getpgrp(), getpgid(supervisor));
        // What the terminal did meanwhile is still the supervisor's to
        // carry out (a Ctrl-Z during the leftovers' grace stops the run).
        signalfd_siginfo late{};
        while (read(signals, &late, sizeof(late)) == ssize_t(sizeof(late))) {
            if (int(late.ssi_signo) != SIGCHLD && tell(late)) {
                WriteEvent(events, 'z');
            }
        }
        _exit(ended.status < 0 ? 128 + SIGKILL : ShellStatus(ended.status));
    };
    for (;;) {
        pollfd watch[2] = {{signals, POLLIN, 0}, {commands, POLLIN, 0}};
        // A process of the group below another leftover ends unseen: while
        // the command's end waits for the group, it is looked at in ticks.
        if (poll(watch, 2, ended.status >= 0 ? 100 : -1) < 0 && errno != EINTR) {
            Say(name + ": the step's warden cannot wait: " + strerror(errno));
            finish(0);
        }
        if (watch[0].revents & POLLIN) {
            while (read(signals, &info, sizeof(info)) == ssize_t(sizeof(info))) {
                if (int(info.ssi_signo) == SIGCHLD) {
                    ReapEnded(note, &ended);
                } else if (tell(info)) {
                    // The terminal stopped the step's group (Ctrl-Z, or a
                    // read or write of the terminal from the background):
                    // all of the step stops, and the run with it.
                    std::vector<Held> stopped = StopTree();
                    SignalAndClose(stopped, 0);
                    WriteEvent(events, 'z');
                }
            }
        }
        if (watch[1].revents & (POLLIN | POLLHUP)) {
            char word = 0;
            const ssize_t n = read(commands, &word, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                finish(0);
            }
            if (word == 'T' && go[1] >= 0) {
                WriteByte(go[1], 't');
                close(go[1]);
                go[1] = -1;
            } else if (word == 'R') {
                requested = true;
            } else if (word == 'S') {
                std::vector<Held> stopped = StopTree();
                SignalAndClose(stopped, 0);
            } else if (word == 'C') {
                ContinueTree();
            } else if (word == 'K') {
                finish(0);
            }
        }
        if (ended.status >= 0) {
            if (!requested) {
                // What the step left running (a server it started, a
                // process of a session of its own) ends with it.
                finish(2000);
            }
            // After a request the processes of the step's group have had
            // it once, and the rest of the request's bound (until the
            // supervisor's K) is theirs to end in; once none is left, what
            // the step started outside its group has SIGTERM and the same
            // short time to clean up (a server's keeper removes its folder).
            if (!GroupLeft()) {
                finish(2000);
            }
        }
    }
}

}  // namespace

bool MakeFolders(const std::string& path) {
    size_t slash = path.find('/', 1);
    for (;;) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        slash = path.find('/', slash + 1);
    }
}

int ShellStatus(int wait_status) {
    if (WIFEXITED(wait_status)) {
        return WEXITSTATUS(wait_status);
    }
    if (WIFSIGNALED(wait_status)) {
        return 128 + WTERMSIG(wait_status);
    }
    return 1;
}

Supervisor::Supervisor(std::string name) : name_(std::move(name)) {
    our_group_ = getpgrp();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Below another supervisor of this session (a test run's shard, a run
    // a step started), the outer one hands the terminal on and carries out
    // the terminal's Ctrl-Z; the steps of this one know it by the mark.
    const std::string session = std::to_string(getsid(0));
    const char* mark = getenv(kSessionMark);
    nested_ = mark != nullptr && session == mark;
    setenv(kSessionMark, session.c_str(), 1);
    // Said once a run: the supervisors below this one know it was said.
    if (!PidfdsWork() && getenv(kNoPidfdsSaid) == nullptr) {
        Say(name_ + ": this kernel has no pidfd_open (Linux before 5.3): the steps' processes are signalled by "
                    "their ids, each while its parent is held stopped");
        setenv(kNoPidfdsSaid, "1", 1);
    }
    sigprocmask(SIG_SETMASK, nullptr, &caller_mask_);
    sigemptyset(&handled_);
    // A signal the caller ignores stays ignored: it is not watched, and the
    // steps and the program this one becomes inherit it.
    for (const int signal : kRequests) {
        if (!Ignored(signal)) {
            sigaddset(&handled_, signal);
        }
    }
    if (!Ignored(SIGTSTP)) {
        sigaddset(&handled_, SIGTSTP);
    }
    sigaddset(&handled_, SIGCHLD);
    // Read to learn that fg or bg continued this process (a continue
    // happens however the signal is blocked).
    sigaddset(&handled_, SIGCONT);
    sigset_t blocked = handled_;
    sigaddset(&blocked, SIGTTOU);
    sigaddset(&blocked, SIGTTIN);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    // A reader of the output that has gone (a tee that a Ctrl-C ended) must
    // not end the run before its step.
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    pipe_was_default_ = now.sa_handler == SIG_DFL;
    if (pipe_was_default_) {
        signal(SIGPIPE, SIG_IGN);
    }
    signal_fd_ = signalfd(-1, &handled_, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signal_fd_ < 0) {
        // Without it no request would be heard: nothing starts.
        Say(name_ + ": cannot watch the stop signals: " + strerror(errno));
        exit(1);
    }
    if (const char* bound = getenv("ARCADE_PLAY_SETUP_STOP_SECONDS")) {
        stop_seconds_ = atoi(bound);
    }
}

void Supervisor::Poll(int fd, int ms) {
    pollfd watch[2] = {{signal_fd_, POLLIN, 0}, {fd, POLLIN, 0}};
    const long long before = NowMs();
    poll(watch, fd >= 0 ? 2 : 1, ms);
    // The run's clock goes on by the time waited, but never by more than
    // the wait asked for: time this process was stopped (by its own
    // Ctrl-Z, or with all of an outer run's) is not the run's.
    const long long waited = NowMs() - before;
    run_ms_ += ms >= 0 && waited > ms ? ms : waited;
}

void Supervisor::EndBy(int signal) {
    if (signal == SIGQUIT) {
        // A quit's core file would be one more thing left behind.
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    kill(getpid(), signal);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + signal);
}

void Supervisor::OnHeard(int signal, pid_t sender) {
    heard_from_[signal].insert(sender);
    // The sender of the request this process carries out sent it to the
    // step's group too (a service manager signals every process of a unit,
    // in any order, however long its loop takes): the group has had it.
    if (stopping_ == signal && requested_by_[signal].count(sender) != 0) {
        pass_at_ms_ = -1;
        pass_ = false;
    }
}

void Supervisor::OnRequest(int signal, bool delivered, pid_t sender, pid_t warden, int command) {
    const long long now = run_ms_;
    if (sender >= 0) {
        requested_by_[signal].insert(sender);
        // The same sender sent it to the step's group too.
        if (heard_from_[signal].count(sender) != 0) {
            delivered = true;
        }
    }
    if (signal == SIGHUP && step_has_terminal_ && tcgetpgrp(0) < 0) {
        // The terminal was hung up while the step's group had it: the
        // kernel sends that group its own SIGHUP when the session's leader
        // ends (to the group that was in the foreground at the hang-up,
        // however late), so the step hears the hang-up from the kernel,
        // once, and not from here too.
        step_has_terminal_ = false;
        delivered = true;
    }
    if (stopping_ != 0) {
        // Requests within a moment of the first are that one, reaching the
        // run another way; so is every hang-up of a closed terminal (the
        // shell's and the kernel's, however far apart).
        if (now - request_ms_ < kSameRequestMs || (signal == SIGHUP && stopping_ == SIGHUP)) {
            // When the step's group has had it, it is not passed on again.
            if (delivered) {
                pass_at_ms_ = -1;
                pass_ = false;
            }
            return;
        }
        // A second request: what the step started ends now.
        if (warden > 0) {
            if (!killing_) {
                WriteByte(command, 'K');
                killing_ = true;
            }
            return;
        }
        EndBy(stopping_);
    }
    stopping_ = signal;
    request_ms_ = now;
    if (warden <= 0) {
        EndBy(signal);
    }
    WriteByte(command, 'R');
    deadline_ms_ = stop_seconds_ > 0 ? now + stop_seconds_ * 1000LL : -1;
    if (signal == SIGHUP && step_has_terminal_ && GiveTerminal(warden, our_group_)) {
        // The terminal is going: its last hang-up (the kernel's, when the
        // session's leader ends) then reaches this process, as the same
        // request, and not the step a second time.
        step_has_terminal_ = false;
    }
    // A request that reached this process alone goes on to the step's group
    // once the same request has had its time to reach that group too.
    pass_ = false;
    pass_at_ms_ = delivered ? -1 : now + kSameRequestMs;
}

void Supervisor::Suspend(bool from_step, pid_t warden, int command) {
    if (warden > 0 && !from_step) {
        WriteByte(command, 'S');
    }
    if (warden > 0 && step_has_terminal_ && GiveTerminal(warden, our_group_)) {
        step_has_terminal_ = false;
    }
    if (from_step && !nested_) {
        // The terminal stopped the step's group (Ctrl-Z, or a read from the
        // background): the rest of the job this run is part of (a script
        // around it, a tee the output goes through) stops too, as the
        // terminal would have stopped it had the run kept the terminal, so
        // that the shell gets its prompt back. A run below another signals
        // no group of the outer run's.
        kill(-our_group_, SIGTSTP);
    }
    // The run's clock stands still while stopped (Poll counts no more than
    // its wait), so the time stopped does not count towards any bound. The
    // continue that ends the stop waits in the signals, read next.
    kill(getpid(), SIGSTOP);
}

void Supervisor::Continued(pid_t warden, int command) {
    if (warden <= 0) {
        return;
    }
    // fg gives this run the terminal: the step has it, as it would have had
    // it had the run been started in the foreground.
    // Before its command is ready, the terminal stays here: a key then
    // reaches this process, not a group that has no command yet.
    if (!nested_ && isatty(0) && tcgetpgrp(0) == our_group_) {
        step_terminal_ = true;
        if (ready_ && GiveTerminal(our_group_, warden)) {
            step_has_terminal_ = true;
        }
    }
    WriteByte(command, 'C');
}

void Supervisor::ReadSignals(pid_t warden, int command) {
    signalfd_siginfo info{};
    while (read(signal_fd_, &info, sizeof(info)) == ssize_t(sizeof(info))) {
        const int signo = int(info.ssi_signo);
        const bool own = (info.ssi_code == SI_USER || info.ssi_code == SI_TKILL) && pid_t(info.ssi_pid) == getpid();
        if (signo == SIGCHLD) {
            auto note = [](pid_t pid, int status, void* context) {
                Supervisor* self = static_cast<Supervisor*>(context);
                if (pid == self->current_warden_) {
                    self->warden_status_ = status;
                }
            };
            ReapEnded(note, this);
        } else if (signo == SIGTSTP) {
            // This process's own stop of its job comes back to it: skip it.
            // Below another supervisor, the terminal's Ctrl-Z is the outer
            // one's to carry out: it stops and continues this whole run.
            if (!own && !(nested_ && info.ssi_code == SI_KERNEL)) {
                Suspend(false, warden, command);
            }
        } else if (signo == SIGCONT) {
            // fg or bg, after this process's own stop or one that another
            // process made (an outer run's Ctrl-Z): one continue each.
            if (!own) {
                Continued(warden, command);
            }
        } else if (!own) {
            // A request; this process's own passing on of the terminal's
            // keys to its job comes back to it, and is skipped.
            const bool sent = info.ssi_code == SI_USER || info.ssi_code == SI_QUEUE;
            OnRequest(signo, false, sent ? pid_t(info.ssi_pid) : -1, warden, command);
        }
    }
}

int Supervisor::Step(const std::vector<std::string>& argv, const StepOptions& given) {
    ReadSignals(0, -1);
    if (stopping_ != 0) {
        EndBy(stopping_);
    }
    step_terminal_ = !nested_ && isatty(0) && tcgetpgrp(0) == our_group_;
    // Below another run, the terminal is the outer run's: a step that read
    // it would be stopped in the background with no one to give it the
    // terminal, so it reads nothing (docs/signals.md).
    StepOptions options = given;
    if (nested_ && isatty(0)) {
        options.no_input = true;
    }
    // For the tests: holds here, in the instant before the fork, until a
    // line comes on the FIFO this names. Signals stay blocked, so a request
    // during the hold waits in the queue and reaches the step once forked.
    HoldForLine("ARCADE_PLAY_FORK_HOLD", name_ + ": the step " + argv[0] + " is held before its fork");
    int commands[2];
    int events[2];
    if (pipe2(commands, O_CLOEXEC) != 0) {
        Say(name_ + ": cannot start a step: " + strerror(errno));
        return 126;
    }
    if (pipe2(events, O_CLOEXEC) != 0) {
        Say(name_ + ": cannot start a step: " + strerror(errno));
        close(commands[0]);
        close(commands[1]);
        return 126;
    }
    // The warden reads what the terminal does to the step's group; the
    // continues of this process are not its business.
    sigset_t watched = handled_;
    sigdelset(&watched, SIGCONT);
    sigaddset(&watched, SIGTTIN);
    sigaddset(&watched, SIGTTOU);
    const pid_t self = getpid();
    fflush(nullptr);
    const pid_t warden = fork();
    if (warden == 0) {
        close(commands[1]);
        close(events[0]);
        close(signal_fd_);
        // The warden never execs: the locks are this process's alone.
        for (const int fd : lock_fds_) {
            close(fd);
        }
        Warden(argv, options, commands[0], events[1], self, caller_mask_, pipe_was_default_, watched, name_);
    }
    close(commands[0]);
    close(events[1]);
    if (warden < 0) {
        close(commands[1]);
        close(events[0]);
        Say(name_ + ": cannot start a step: " + strerror(errno));
        return 126;
    }
    setpgid(warden, warden);
    fcntl(events[0], F_SETFL, O_NONBLOCK);
    current_warden_ = warden;
    warden_status_ = -1;
    ready_ = false;
    pass_ = false;
    pass_at_ms_ = -1;
    killing_ = false;
    deadline_ms_ = -1;
    step_has_terminal_ = false;
    heard_from_.clear();
    requested_by_.clear();
    auto read_events = [&] {
        Event got[64];
        ssize_t n;
        while ((n = read(events[0], got, sizeof(got))) > 0) {
            // Each record is written whole, so a read ends on one's end.
            for (ssize_t i = 0; i < n / ssize_t(sizeof(Event)); i++) {
                const char letter = got[i].letter;
                if (letter == 'r') {
                    ready_ = true;
                    // The step's command is in its group: the terminal may
                    // go to it, and then the command runs; a request that
                    // came before goes on now.
                    if (step_terminal_ && GiveTerminal(our_group_, warden)) {
                        step_has_terminal_ = true;
                    }
                    // For the tests: a hold in the moment after the
                    // hand-over, before the command runs.
                    HoldForLine("ARCADE_PLAY_HANDOVER_HOLD", name_ + ": the step " + argv[0] +
                                                                 " is held after the terminal's hand-over");
                    WriteByte(commands[1], 'T');
                    if (pass_ && stopping_ != 0) {
                        kill(-warden, stopping_);
                        pass_ = false;
                    }
                } else if (letter == 'z') {
                    if (nested_) {
                        // Below another run the terminal is not this run's
                        // to hand on: a step that the terminal stopped
                        // would wait for good.
                        Say(name_ + ": the step " + argv[0] +
                            " used the terminal, which belongs to the run around this one; it is ended");
                        if (!killing_) {
                            WriteByte(commands[1], 'K');
                            killing_ = true;
                        }
                    } else {
                        Suspend(true, warden, commands[1]);
                    }
                } else if (HeardSignalOf(letter) != 0) {
                    OnHeard(HeardSignalOf(letter), got[i].sender);
                } else if (SignalOf(letter) != 0) {
                    // The terminal signalled the step's group, which has
                    // heard it already. A key would have reached the rest
                    // of the job this run is part of (a script around it)
                    // had the run kept the terminal: it goes there too, so
                    // that a Ctrl-C or Ctrl-\ ends the script as it ends
                    // one around any program. A run below another signals
                    // no group of the outer run's.
                    const int signal = SignalOf(letter);
                    if (!nested_ && (signal == SIGINT || signal == SIGQUIT)) {
                        kill(-our_group_, signal);
                    }
                    OnRequest(signal, true, -1, warden, commands[1]);
                }
            }
        }
    };
    while (warden_status_ < 0) {
        ReadSignals(warden, commands[1]);
        read_events();
        if (warden_status_ >= 0) {
            break;
        }
        int wait_ms = -1;
        if (pass_at_ms_ >= 0) {
            const long long left = pass_at_ms_ - run_ms_;
            if (left <= 0) {
                // The request reached this process alone: it goes on to
                // the step's group now, or once the step's command exists.
                pass_at_ms_ = -1;
                if (ready_) {
                    kill(-warden, stopping_);
                } else {
                    pass_ = true;
                }
            } else {
                wait_ms = int(left);
            }
        }
        if (deadline_ms_ >= 0 && !killing_) {
            const long long left = deadline_ms_ - run_ms_;
            if (left <= 0) {
                // The step had its time after the request: everything it
                // started ends now.
                WriteByte(commands[1], 'K');
                killing_ = true;
            } else if (wait_ms < 0 || left < wait_ms) {
                wait_ms = int(left);
            }
        }
        // While a bound runs, the clock is read in ticks: a stop of this
        // process that it did not make itself then costs the bound a tick
        // at most.
        if (wait_ms > kTickMs) {
            wait_ms = kTickMs;
        }
        Poll(events[0], wait_ms);
    }
    read_events();
    close(events[0]);
    close(commands[1]);
    current_warden_ = 0;
    if (step_terminal_) {
        GiveTerminal(warden, our_group_);
    }
    step_has_terminal_ = false;
    // The orphans of a warden that was itself killed outright. A warden
    // that exited has ended, or named, all below it: what it gave up on is
    // not waited for twice.
    if (WIFSIGNALED(warden_status_)) {
        EndTree(0, {}, name_, nullptr, nullptr);
    }
    const int status = ShellStatus(warden_status_);
    if (step_terminal_ && stopping_ == 0 && (status == 128 + SIGINT || status == 128 + SIGQUIT)) {
        stopping_ = status - 128;
    }
    if (stopping_ != 0) {
        EndBy(stopping_);
    }
    return status;
}

namespace {

// The holder of the lock on the file open as fd, as the kernel's list of
// locks names it: "NAME (process N)" from the file when the process that
// wrote it holds the lock, else the holder's process and command.
std::string Holder(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return "";
    }
    char key[64];
    snprintf(key, sizeof(key), "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev), (unsigned long)st.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    long holder = 0;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, where;
        words >> number >> kind;
        if (kind == "->") {
            continue;
        }
        words >> mode >> access >> pid >> where;
        if (kind == "FLOCK" && where == key) {
            holder = atol(pid.c_str());
            break;
        }
    }
    if (holder <= 0) {
        return "";
    }
    std::string named;
    std::ifstream file("/proc/self/fd/" + std::to_string(fd));
    std::getline(file, named);
    if (named.find("(process " + std::to_string(holder) + ")") != std::string::npos) {
        return named;
    }
    std::ifstream cmdline("/proc/" + std::to_string(holder) + "/cmdline");
    std::string command;
    std::getline(cmdline, command, '\0');
    return "process " + std::to_string(holder) + (command.empty() ? "" : " (" + command + ")");
}

}  // namespace

int Supervisor::Lock(const std::string& file, const std::string& name, const std::string& busy, bool* waited) {
    *waited = false;
    // The lock's folder (a build folder not made yet) is made first.
    MakeFolders(file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/')));
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Say(name_ + ": cannot open the lock " + file + ": " + strerror(errno));
        return -1;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            Say(name_ + ": cannot lock " + file + ": " + strerror(errno));
            close(fd);
            return -1;
        }
        if (!*waited) {
            *waited = true;
            if (!busy.empty()) {
                Say(name_ + ": " + busy);
            } else {
                std::string holder = Holder(fd);
                Say(name_ + ": " + name + " is in use by " + (holder.empty() ? "another run" : holder) +
                    "; this run waits until it is done");
            }
        }
        // A request ends the wait (and the run) at once.
        Poll(-1, 100);
        ReadSignals(0, -1);
    }
    const std::string line = name_ + " (process " + std::to_string(getpid()) + ")\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, line.data(), line.size(), 0) < 0) {
    }
    lock_fds_.push_back(fd);
    return fd;
}

std::string Supervisor::StartServer(const std::vector<std::string>& argv, pid_t* pid) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        Say(name_ + ": cannot start " + argv[0] + ": " + strerror(errno));
        return "";
    }
    const pid_t parent = getpid();
    fflush(nullptr);
    *pid = fork();
    const int fork_error = errno;
    if (*pid == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(0);
        }
        dup2(out[1], 1);
        close(signal_fd_);
        for (const int fd : lock_fds_) {
            close(fd);
        }
        RestoreSignals(caller_mask_, pipe_was_default_);
        std::vector<char*> words = Words(argv);
        execvp(words[0], words.data());
        fprintf(stderr, "%s: %s\n", argv[0].c_str(), strerror(errno));
        _exit(127);
    }
    close(out[1]);
    if (*pid < 0) {
        Say(name_ + ": cannot start " + argv[0] + ": " + strerror(fork_error));
        close(out[0]);
        return "";
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string line;
    for (;;) {
        ReadSignals(0, -1);
        Poll(out[0], -1);
        char c = 0;
        const ssize_t n = read(out[0], &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            continue;
        }
        if (n <= 0) {
            line.clear();
            break;
        }
        if (c == '\n') {
            break;
        }
        line += c;
    }
    close(out[0]);
    return line;
}

void Supervisor::Exec(const std::vector<std::string>& argv) {
    fflush(nullptr);
    close(signal_fd_);
    // The attribute outlives the exec: the program would become the parent
    // of orphans it knows nothing of.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    RestoreSignals(caller_mask_, pipe_was_default_);
    std::vector<char*> words = Words(argv);
    execvp(words[0], words.data());
    const int error = errno;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t blocked = handled_;
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    signal_fd_ = signalfd(-1, &handled_, SFD_NONBLOCK | SFD_CLOEXEC);
    Say(name_ + ": cannot run " + argv[0] + ": " + strerror(error));
}

}  // namespace supervise
