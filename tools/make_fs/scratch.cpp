#include "tools/make_fs/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace makefs {

// A folder in use: its path and the descriptor that holds its lock.
struct ScratchFolder {
    std::string path;
    int fd = -1;
    ScratchFolder* next = nullptr;
};

namespace {

constexpr char kPrefix[] = "make_fs.";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

// Held while a folder is made or removed and while a program starts or is
// reaped. A stop takes it for good: from then on nothing new begins, and the
// stop alone reaps the program and removes the folders. Plain C objects, as
// the stop thread may still use them while the process exits.
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_childEnded = PTHREAD_COND_INITIALIZER;  // g_child's end handed over
ScratchFolder* g_folders = nullptr;
pid_t g_child = 0;         // the program that runs, not yet reaped
bool g_childDone = false;  // the stop thread reaped g_child: g_childResult holds its result
int g_childResult = -1;    // its exit status, -1 when a signal ended it or it was not reaped
sigset_t g_taken;          // what the stop thread takes: the stops not ignored, and SIGCHLD
bool g_reaps = false;      // the stop thread runs and reaps the programs (main thread only)

// How long a program may take to end after SIGTERM before it has SIGKILL.
constexpr int kChildEndMs = 5000;

// The signals that stop a write: the terminal's Ctrl-C, Ctrl-\ and hang-up,
// and a service manager's or timeout's SIGTERM.
constexpr int kStops[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kStopCount = sizeof(kStops) / sizeof(kStops[0]);

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStops) {
        sigaddset(&set, signal);
    }
    return set;
}

bool Ignored(int signal) {
    struct sigaction now = {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// Removes a folder with its files. A file that the writer's thread makes in
// it meanwhile fails one try; the folder is gone at the next.
bool RemoveFolder(const std::string& path) {
    for (int tries = 0; tries < 4; tries++) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (!ec) {
            return true;
        }
    }
    return false;
}

// SIGTERM, and SIGKILL if the program has not ended within kChildEndMs; then
// it is reaped. It may have ended already, by the same signal from the
// terminal.
void EndChild(pid_t pid) {
    kill(pid, SIGTERM);
    const timespec step = {0, 10L * 1000 * 1000};
    for (int waited = 0; waited < kChildEndMs; waited += 10) {
        const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno != EINTR)) {
            return;
        }
        nanosleep(&step, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// A core file limit of 0, so that SIGQUIT's default action writes no core
// (nor, under qemu-i386, the emulator's own, which follows the same limit):
// a stop is no fault.
void NoCoreFile() {
    struct rlimit core = {};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &core);
    }
}

// Ends the process as the signal's default action does, so that the caller
// sees which signal ended it; without a core file.
[[noreturn]] void EndBySignal(int signal) {
    NoCoreFile();
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + signal);
}

// The one thread that takes the stops and the programs' ends (SIGCHLD), so
// that it sees them in the order they came. A stop sent to a group reaches
// every process of it before any of them can end from it (the kernel signals
// the group under the task list lock, which an exit's notice of the parent
// takes for writing), and sigwait takes the signals pending lowest number
// first: a stop (1, 2, 3 or 15) before the SIGCHLD (17) of an end it caused.
// A program's end taken here is handed to the main thread; a stop ends the
// process however the program ended, and the main thread, which waits for
// the hand-over under the lock, never goes on.
void* TakeStops(void*) {
    int signal = 0;
    for (;;) {
        while (sigwait(&g_taken, &signal) != 0) {
        }
        pthread_mutex_lock(&g_lock);
        if (signal != SIGCHLD) {
            break;
        }
        int status = 0;
        const pid_t reaped = g_child > 0 ? waitpid(g_child, &status, WNOHANG) : 0;
        if (reaped != 0) {
            g_childResult = reaped == g_child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            g_child = 0;
            g_childDone = true;
            pthread_cond_signal(&g_childEnded);
        }
        pthread_mutex_unlock(&g_lock);
    }
    if (g_child > 0) {
        EndChild(g_child);
        g_child = 0;
    }
    for (const ScratchFolder* f = g_folders; f != nullptr; f = f->next) {
        RemoveFolder(f->path);
    }
    EndBySignal(signal);
}

// "make_fs." and six letters or digits, as mkdtemp makes them.
bool IsScratchName(const char* name) {
    if (std::strncmp(name, kPrefix, kPrefixLength) != 0 || std::strlen(name) != kPrefixLength + 6) {
        return false;
    }
    for (const char* c = name + kPrefixLength; *c != '\0'; c++) {
        const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

// The folder the descriptor holds is still the one the path names: a sweep
// may have removed it between its making and its lock.
bool StillNamed(int fd, const std::string& path) {
    struct stat64 held = {}, named = {};
    return fstat64(fd, &held) == 0 && held.st_nlink > 0 && stat64(path.c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

void OpenScratchStops() {
    // The programs' ends are waited for: an ignored SIGCHLD (the caller's,
    // kept across exec) would have the kernel reap them unseen.
    if (Ignored(SIGCHLD)) {
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(SIGCHLD, &byDefault, nullptr);
    }
    sigemptyset(&g_taken);
    int taken = 0;
    for (const int signal : kStops) {
        if (!Ignored(signal)) {
            sigaddset(&g_taken, signal);
            taken++;
        }
    }
    if (taken == 0) {
        return;
    }
    sigaddset(&g_taken, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &g_taken, nullptr);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, TakeStops, nullptr) != 0) {
        // Without the thread the signals keep their default action, and
        // RunScratchProgram waits for its program itself.
        pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
        return;
    }
    pthread_detach(thread);
    g_reaps = true;
}

std::string ScratchParent() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0') {
        return tmp;
    }
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) {
        return "";
    }
    exe[n] = '\0';
    return std::filesystem::path(exe).parent_path().parent_path().string();
}

int SweepScratch(const std::string& parent) {
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr) {
        return 0;
    }
    // The 64-bit forms: the 32-bit ones fail on an entry whose directory
    // offset or inode number does not fit, as under qemu-i386, where the host
    // gives 64-bit directory offsets.
    std::vector<std::string> names;
    while (const dirent64* e = readdir64(dir)) {
        if (IsScratchName(e->d_name)) {
            names.push_back(e->d_name);
        }
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = parent + "/" + name;
        struct stat64 st = {};
        if (lstat64(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
            continue;
        }
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A folder that a running writer holds stays; one that nobody holds
        // was left by a writer that ended without its clean-up (SIGKILL).
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && RemoveFolder(path)) {
            std::fprintf(stderr, "make_fs: removed %s, left by a writer that ended without removing it\n",
                         path.c_str());
            removed++;
        }
        close(fd);
    }
    return removed;
}

Scratch::Scratch() : parent_(ScratchParent()) {
    if (parent_.empty()) {
        return;
    }
    SweepScratch(parent_);
    pthread_mutex_lock(&g_lock);
    for (int tries = 0; tries < 8 && folder_ == nullptr; tries++) {
        std::string made = parent_ + "/" + kPrefix + "XXXXXX";
        if (mkdtemp(made.data()) == nullptr) {
            break;
        }
        const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            rmdir(made.c_str());
            continue;
        }
        // Held by a sweep, which removes it; on a file system without locks
        // the folder is used unheld (and no sweep can take it either).
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            continue;
        }
        if (!StillNamed(fd, made)) {
            close(fd);
            continue;
        }
        folder_ = new ScratchFolder{made, fd, g_folders};
        g_folders = folder_;
        path_ = made;
    }
    pthread_mutex_unlock(&g_lock);
}

Scratch::~Scratch() {
    if (folder_ == nullptr) {
        return;
    }
    pthread_mutex_lock(&g_lock);
    RemoveFolder(folder_->path);
    for (ScratchFolder** at = &g_folders; *at != nullptr; at = &(*at)->next) {
        if (*at == folder_) {
            *at = folder_->next;
            break;
        }
    }
    close(folder_->fd);
    pthread_mutex_unlock(&g_lock);
    delete folder_;
}

int RunScratchProgram(const std::vector<std::string>& args, const std::string& input) {
    if (args.empty()) {
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The mask crosses exec: the program starts with the stop signals and
    // SIGCHLD unblocked and at their default, but for a stop the caller
    // ignores, which stays ignored. The actions are set again in the child,
    // as under qemu-i386 an ignored signal that the emulator itself handles
    // would reach the program at its default.
    sigset_t unblocked = StopSet();
    sigaddset(&unblocked, SIGCHLD);
    struct sigaction actions[kStopCount] = {};
    for (int i = 0; i < kStopCount; i++) {
        actions[i].sa_handler = Ignored(kStops[i]) ? SIG_IGN : SIG_DFL;
        sigemptyset(&actions[i].sa_mask);
    }
    const pid_t parent = getpid();
    pthread_mutex_lock(&g_lock);
    const pid_t pid = fork();
    if (pid == 0) {
        // A writer killed outright (SIGKILL) takes its program with it. The
        // kernel sends the signal when the thread that forked ends, so only
        // the main thread runs programs (scratch.h). A parent that died
        // before the prctl shows in getppid.
        prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (getppid() != parent) {
            _exit(126);
        }
        // A Ctrl-\ to the group reaches the program too: no core file of it
        // either.
        NoCoreFile();
        for (int i = 0; i < kStopCount; i++) {
            sigaction(kStops[i], &actions[i], nullptr);
        }
        sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        pthread_mutex_unlock(&g_lock);
        return -1;
    }
    if (g_reaps) {
        // The stop thread reaps it and hands over its result, unless a stop
        // came first: then it ends the process and this wait never returns.
        g_child = pid;
        g_childDone = false;
        while (!g_childDone) {
            pthread_cond_wait(&g_childEnded, &g_lock);
        }
        const int result = g_childResult;
        pthread_mutex_unlock(&g_lock);
        return result;
    }
    pthread_mutex_unlock(&g_lock);
    // No stop thread: every stop is ignored or at its default action.
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace makefs
