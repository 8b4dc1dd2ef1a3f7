// The set-up's supervisor: runs the steps of a command's set-up and stops
// them as a terminal program stops (supervisor.h, docs/signals.md).
//   supervise run [--as NAME] [--lock FILE --what WHAT [--busy TEXT]]
//                 [--stop-seconds N] -- COMMAND...
//       Runs COMMAND as one step (holding the lock on FILE, when given, for
//       as long as it runs) and ends with its status, or by the signal of a
//       request. The test run's shards run so: what a test leaves running
//       ends with its program.
//   supervise play --root CHECKOUT [--replay FILE] -- GAME ARGUMENTS...
//       tools/play's set-up (the state folder's check, the build, the data
//       tree, a headless X server where no display is), then the boot
//       program in this process's place.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "supervisor.h"

namespace {

using supervise::MakeFolders;
using supervise::StepOptions;
using supervise::Supervisor;

std::string Env(const char* name, const std::string& fallback = "") {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string Absolute(const std::string& root, const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : root + "/" + path;
}

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream split(text);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return words;
}

bool FileHolds(const std::string& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

// Points link at target, replacing whatever link was there in one rename,
// so that a run reading through it never finds it missing.
bool PointLink(const std::string& link, const std::string& target) {
    char now[4096];
    const ssize_t n = readlink(link.c_str(), now, sizeof(now) - 1);
    if (n >= 0 && std::string(now, size_t(n)) == target) {
        return true;
    }
    const std::string fresh = link + ".new." + std::to_string(getpid());
    unlink(fresh.c_str());
    return symlink(target.c_str(), fresh.c_str()) == 0 && rename(fresh.c_str(), link.c_str()) == 0;
}

int Usage() {
    fprintf(stderr,
            "usage: supervise run [--as NAME] [--lock FILE --what WHAT [--busy TEXT]] [--stop-seconds N] -- "
            "COMMAND...\n"
            "       supervise play --root CHECKOUT [--replay FILE] -- GAME ARGUMENTS...\n");
    return 2;
}

int Run(int argc, char** argv) {
    std::string name = "supervise", lock, what, busy;
    int stop_seconds = -1;
    int i = 2;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        const std::string value = argv[++i];
        if (option == "--as") {
            name = value;
        } else if (option == "--lock") {
            lock = value;
        } else if (option == "--what") {
            what = value;
        } else if (option == "--busy") {
            busy = value;
        } else if (option == "--stop-seconds") {
            stop_seconds = atoi(value.c_str());
        } else {
            return Usage();
        }
    }
    if (i + 1 >= argc) {
        return Usage();
    }
    Supervisor supervisor(name);
    if (stop_seconds >= 0) {
        supervisor.SetStopSeconds(stop_seconds);
    }
    if (!lock.empty()) {
        bool waited = false;
        if (supervisor.Lock(lock, what.empty() ? lock : what, busy, &waited) < 0) {
            return 1;
        }
    }
    return supervisor.Step(std::vector<std::string>(argv + i + 1, argv + argc));
}

// tools/play's set-up, then the boot program.
class Play {
public:
    Play(std::string root, std::string replay, std::vector<std::string> game)
        : root_(std::move(root)), replay_(std::move(replay)), game_(std::move(game)), supervisor_("tools/play") {}

    int Main() {
        if (chdir(root_.c_str()) != 0) {
            fprintf(stderr, "tools/play: cannot enter %s: %s\n", root_.c_str(), strerror(errno));
            return 1;
        }
        const std::string own_build = Env("BUILD_DIR", "build");
        std::string build = Env("ARCADE_PLAY_BUILD");
        const std::string check_build = Absolute(root_, build.empty() ? own_build : build);
        // The backup memory of every run of a build lies in its play/state
        // (the game's own default, ../state of play/run), whatever tree the
        // run reads.
        setenv("VARENHOLT_STATE_DIR", (check_build + "/play/state").c_str(), 0);
        // A state folder that another run holds ends this run before its
        // set-up (play_replay's own hold still decides: two runs may start
        // in the same instant).
        CheckState(check_build);
        if (build.empty()) {
            build = Absolute(root_, own_build);
            MakeFolders(build);
            // One set-up per build folder: a second run waits for the
            // first's, saying so, and then asks about the state folder
            // again: the first run may be playing on it by now. The lock
            // closes at the boot program's exec.
            bool waited = false;
            if (supervisor_.Lock(build + "/.setup.lock", "the build folder " + own_build, "", &waited) < 0) {
                return 1;
            }
            if (waited) {
                CheckState(check_build);
            }
            // The toolchain is read only by a build folder's first
            // configure: a warm run would warn that it went unused.
            StepOptions quiet;
            quiet.quiet = true;
            Must(supervisor_.Step({"cmake", "--no-warn-unused-cli", "-S", ".", "-B", build, "-G", "Ninja",
                                   "-DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"},
                                  quiet));
            // Only what it runs: the boot program around the game and the
            // tree writer.
            Must(supervisor_.Step({"cmake", "--build", build, "-j", std::to_string(sysconf(_SC_NPROCESSORS_ONLN)),
                                   "--target", "play_replay", "make_fs"}));
        }
        build = Absolute(root_, build);
        // The game's data tree: fs/ of the checkout or ARCADE_FS_DIR,
        // written when stale by the build's tree writer.
        const std::string tree = Absolute(root_, Env("ARCADE_FS_DIR", "fs"));
        Must(supervisor_.Step({root_ + "/tools/make-fs", "--if-stale", "--no-build", build}));
        const std::string prefix = FirstLine(build + "/run-prefix");
        if (!prefix.empty()) {
            Say("tools/play: this machine runs the game's 32-bit programs through the emulator (" + prefix +
                "): expect about one frame a second instead of 60, so the power-on takes one to two minutes and "
                "each attract screen several.");
        }
        // Each tree has its own link and working folder in the build: two
        // runs on one build with different trees never move each other's.
        std::string base = build + "/play";
        if (tree != root_ + "/fs") {
            base += "/tree-" + Key(tree);
        }
        const std::string run = base + "/run";
        if (!MakeFolders(run) || !PointLink(base + "/fs", tree)) {
            Say("tools/play: cannot make the run's folder " + run + ": " + strerror(errno));
            return 1;
        }
        if (Env("DISPLAY").empty()) {
            StartDisplay(run);
        }
        // The software GL, as in the tests: drawing on the calling thread,
        // SSE4.1 code under the emulator, and its shader cache in a folder
        // of the build, so that only the first run compiles the power-on's
        // GLSL programs.
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("GALLIUM_OVERRIDE_CPU_CAPS", "sse4.1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "false", 0);
        setenv("MESA_SHADER_CACHE_DIR", (build + "/shader-cache").c_str(), 0);
        if (chdir(run.c_str()) != 0) {
            Say("tools/play: cannot enter " + run + ": " + strerror(errno));
            return 1;
        }
        std::vector<std::string> argv = Split(prefix);
        argv.push_back(Absolute(root_, Env("ARCADE_PLAY_BOOT", build + "/bin/play_replay")));
        argv.push_back("--power-on");
        argv.push_back(replay_.empty() ? "--panel" : replay_);
        argv.insert(argv.end(), game_.begin(), game_.end());
        // The boot program takes this process: the command the caller
        // started takes every request from here on, and the build folder's
        // lock closes with the exec.
        supervisor_.Exec(argv);
        return 127;
    }

private:
    static void Say(const std::string& line) { fprintf(stderr, "%s\n", line.c_str()); }

    // A failed step ends the run with its status.
    static void Must(int status) {
        if (status != 0) {
            exit(status);
        }
    }

    static std::string Key(const std::string& path) {
        unsigned long long hash = 1469598103934665603ULL;
        for (const char c : path) {
            hash = (hash ^ (unsigned char)c) * 1099511628211ULL;
        }
        char text[17];
        snprintf(text, sizeof(text), "%016llx", hash);
        return text;
    }

    // Asks the boot program of build, where there is one that knows the
    // question, whether the state folder is free; 75 (held) ends the run
    // with 1, the boot program's line last.
    void CheckState(const std::string& build) {
        const std::string boot = Absolute(root_, Env("ARCADE_PLAY_BOOT", build + "/bin/play_replay"));
        const std::string prefix_file = build + "/run-prefix";
        if (access(boot.c_str(), X_OK) != 0 || access(prefix_file.c_str(), R_OK) != 0 ||
            !FileHolds(boot, "--state-check")) {
            return;
        }
        MakeFolders(build + "/play/run");
        std::vector<std::string> argv = Split(FirstLine(prefix_file));
        argv.push_back(boot);
        argv.push_back("--state-check");
        StepOptions options;
        options.dir = build + "/play/run";
        if (supervisor_.Step(argv, options) == 75) {
            exit(1);
        }
    }

    // A headless X server of this run's own (tools/headless-x serve), a
    // child of this process and so of the boot program that takes it over,
    // in a session of its own, with the kernel's SIGTERM at the run's end
    // however it ends: it then stops the server and removes its folder. A
    // caller that names the server's state folder (HEADLESS_X_STATE) finds
    // the server there; a server already running there is the caller's.
    void StartDisplay(const std::string& photos) {
        const std::string state = Env("HEADLESS_X_STATE");
        std::string display;
        if (!state.empty() && supervisor_.Step({root_ + "/tools/headless-x", "running"}) == 0) {
            display = FirstLine(state + "/display");
        } else {
            std::vector<std::string> argv = {root_ + "/tools/headless-x", "serve", "--parent",
                                             std::to_string(getpid())};
            if (state.empty()) {
                argv.push_back("--own-folder");
            }
            pid_t server = 0;
            display = supervisor_.StartServer(argv, &server);
            if (display.empty()) {
                Say("tools/play: the headless X server did not start (the lines above say why)");
                exit(1);
            }
        }
        setenv("DISPLAY", display.c_str(), 1);
        Say("tools/play: DISPLAY is not set, so the game's window opens on a headless X server (" + display +
            ") that no one can see. To watch the game, run tools/play where a display is; photographs of the "
            "screen (the F12 key, a replay's photo steps) go to " +
            photos + "/.");
    }

    std::string root_;
    std::string replay_;
    std::vector<std::string> game_;
    Supervisor supervisor_;
};

int PlayMain(int argc, char** argv) {
    std::string root, replay;
    int i = 2;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        if (option == "--root") {
            root = argv[++i];
        } else if (option == "--replay") {
            replay = argv[++i];
        } else {
            return Usage();
        }
    }
    if (root.empty()) {
        return Usage();
    }
    std::vector<std::string> game;
    if (i < argc) {
        game.assign(argv + i + 1, argv + argc);
    }
    return Play(root, replay, game).Main();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "run") == 0) {
        return Run(argc, argv);
    }
    if (argc >= 2 && strcmp(argv[1], "play") == 0) {
        return PlayMain(argc, argv);
    }
    return Usage();
}
