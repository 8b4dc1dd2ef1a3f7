// The tree writer's scratch folder, through the make_fs program with a
// stand-in mpeg2enc first in PATH: the folder lies under TMPDIR, else under
// the build folder; a stop signal (to the group or to make_fs alone) removes
// it, ends the encoder (make_fs's SIGTERM) and then ends make_fs by that
// signal without a core file, and an ignored hang-up stays ignored; a stop
// that ended the encoder first, with a status of its own, still ends make_fs
// by the stop, with no failed encoder named; a write runs to its end when the
// caller ignores SIGCHLD or every stop; a killed writer takes its encoder
// with it, and the folder it left goes at the next write, while one that a
// live writer holds stays. The same writer under
// tools/make-fs: the command says it writes before the write, ends with the
// writer's status and names no stop as bash would ("line N: PID Quit ...").
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/process_info.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

namespace {
namespace scratch_test {

namespace fs = std::filesystem;

// The stand-in encoder. It prints one line to make_fs's own output (its
// output goes to /dev/null): its pid, the file it was asked to write, its
// blocked and ignored signals as /proc gives them (hexadecimal) and its core
// file limit. Then, with STANDIN=finish, it writes a few bytes of "video" and
// ends; else it holds, with no process of its own (a sleep would outlive a
// SIGKILL of the shell, and a program that runs after the line would take
// the test's signals at their default), until a stop signal, which it names
// on make_fs's output ("stand-in took TERM") as it ends. A signal ignored
// when it starts stays ignored.
constexpr char kStandin[] = R"sh(#!/bin/sh
for a; do out=$a; done
blk=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status)
ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
for s in HUP INT QUIT TERM; do
  trap "printf 'stand-in took %s\n' $s >/proc/$PPID/fd/1; exit 1" $s
done
mkfifo "$out.hold"
exec 3<>"$out.hold"
rm -f "$out.hold"
printf 'stand-in pid %s out %s blk %s ign %s core %s ready\n' "$$" "$out" "$blk" "$ign" "$(ulimit -c)" \
  >/proc/$PPID/fd/1
if [ "$STANDIN" = finish ]; then
  printf 'video' >"$out"
  exit 0
fi
read line <&3
)sh";

unsigned long long Bit(int signal) { return 1ull << (signal - 1); }

// What the stand-in told of itself.
struct Standin {
    testenv::ProcessRef process;
    fs::path folder;  // the scratch folder its output file lies in
    unsigned long long blocked = 0;
    unsigned long long ignored = 0;
    std::string coreLimit;
};

// How TMPDIR reaches make_fs.
enum class TmpDir { kTestFolder, kUnset, kEmpty };

class MakeFsScratch : public testing::Test {
protected:
    MakeFsScratch() {
        fs::create_directories(dir_.file("bin"));
        fs::create_directories(dir_.file("tmp"));
        chmod(dir_.write("bin/mpeg2enc", kStandin).c_str(), 0755);
        dir_.write("manifest.txt", "movie advertise_movie.sfd frames=3\n");
    }

    std::string Tmp() const { return dir_.file("tmp"); }

    // make_fs writing the one-movie tree into out/, with the stand-in
    // encoder; the stop signals at their default but those the caller
    // ignores (env's names: "HUP,CHLD"). It runs in the test's folder with
    // core files allowed as far as the hard limit goes, so that a core it
    // would write lies there.
    std::unique_ptr<testenv::CommandRun> Start(TmpDir tmp, const char* standin = "hold",
                                               const std::string& ignored = "") {
        std::vector<std::string> argv = {"env", "-C", dir_.path()};
        std::string byDefault;
        for (const std::string stop : {"HUP", "INT", "QUIT", "TERM"}) {
            if (("," + ignored + ",").find("," + stop + ",") == std::string::npos) {
                byDefault += (byDefault.empty() ? "" : ",") + stop;
            }
        }
        if (!byDefault.empty()) {
            argv.push_back("--default-signal=" + byDefault);
        }
        if (!ignored.empty()) {
            argv.push_back("--ignore-signal=" + ignored);
        }
        if (tmp == TmpDir::kUnset) {
            argv.insert(argv.end(), {"-u", "TMPDIR"});
        }
        rlimit core = {};
        getrlimit(RLIMIT_CORE, &core);
        const std::string coreMax = core.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(core.rlim_max);
        argv.insert(argv.end(), {"prlimit", "--core=" + coreMax + ":"});
        std::string prefix;
        testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
        std::istringstream words(prefix);
        for (std::string word; words >> word;) {
            argv.push_back(word);
        }
        argv.insert(argv.end(), {ARCADE_MAKE_FS_BIN, dir_.file("manifest.txt"), dir_.file("out")});
        const char* path = std::getenv("PATH");
        std::vector<std::pair<std::string, std::string>> env = {
            {"PATH", dir_.file("bin") + ":" + (path ? path : "/usr/bin:/bin")}, {"STANDIN", standin}};
        if (tmp != TmpDir::kUnset) {
            env.push_back({"TMPDIR", tmp == TmpDir::kTestFolder ? Tmp() : ""});
        }
        return std::make_unique<testenv::CommandRun>(argv, env);
    }

    // Waits for the stand-in's line and reads it.
    static std::optional<Standin> WaitForStandin(testenv::CommandRun& run) {
        if (!run.WaitForText(" ready\n", 120)) {
            ADD_FAILURE() << "no stand-in encoder ran:\n" << run.Tail();
            return std::nullopt;
        }
        std::istringstream line(run.Output().substr(run.Output().find("stand-in pid ")));
        std::string word, out, blocked, ignored;
        int pid = 0;
        Standin s;
        line >> word >> word >> pid >> word >> out >> word >> blocked >> word >> ignored >> word >> s.coreLimit;
        s.process = testenv::Identify(pid);
        s.folder = fs::path(out).parent_path();
        s.blocked = std::stoull(blocked, nullptr, 16);
        s.ignored = std::stoull(ignored, nullptr, 16);
        return s;
    }

    // The stand-in ends within Ends's bound; one that outlives it is killed,
    // so that a failing case leaves no process behind.
    static bool StandinEnds(const Standin& s) {
        if (testenv::Ends(s.process)) {
            return true;
        }
        if (testenv::Running(s.process)) {
            kill(s.process.pid, SIGKILL);
        }
        return false;
    }

    // The files of the test's folder that are core files: the kernel's
    // ("core", "core.PID") or qemu-i386's ("qemu_make_fs_..._PID.core").
    std::vector<std::string> CoreFiles() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_.path())) {
            if (e.path().filename().string().find("core") != std::string::npos) {
                names.push_back(e.path().filename().string());
            }
        }
        return names;
    }

    // The scratch folders that lie in TMPDIR now.
    std::vector<std::string> ScratchFolders() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(Tmp())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("make_fs.", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    testenv::TempDir dir_;
};

struct StopCase {
    const char* name;
    int signal;
    bool toGroup;             // a terminal's Ctrl-C or a service manager; else make_fs alone
    const char* encoderTook;  // the signal that ends the encoder: the group's, else make_fs's SIGTERM
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class MakeFsScratchStop : public MakeFsScratch, public testing::WithParamInterface<StopCase> {};

TEST_P(MakeFsScratchStop, RemovesTheFolderEndsTheEncoderAndEndsBySignal) {
    const StopCase& c = GetParam();
    const std::unique_ptr<testenv::CommandRun> run = Start(TmpDir::kTestFolder);
    ASSERT_TRUE(run->Started());
    const std::optional<Standin> standin = WaitForStandin(*run);
    ASSERT_TRUE(standin);
    ASSERT_TRUE(testenv::Running(standin->process));
    EXPECT_EQ(standin->folder.parent_path(), fs::path(Tmp()));
    EXPECT_EQ(standin->folder.filename().string().rfind("make_fs.", 0), 0u) << standin->folder;
    ASSERT_TRUE(fs::is_directory(standin->folder));
    const unsigned long long stops = Bit(SIGHUP) | Bit(SIGINT) | Bit(SIGQUIT) | Bit(SIGTERM);
    EXPECT_EQ(standin->blocked & stops, 0u) << "the encoder starts with the stop signals unblocked";
    EXPECT_EQ(standin->ignored & stops, 0u) << "and at their default";
    EXPECT_EQ(standin->coreLimit, "0") << "a Ctrl-\\ to the group leaves no core file of the encoder";

    ASSERT_EQ(kill(c.toGroup ? -run->Pid() : run->Pid(), c.signal), 0);
    ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
    EXPECT_EQ(run->Status(), 128 + c.signal) << run->Tail();
    EXPECT_NE(run->Output().find(std::string("stand-in took ") + c.encoderTook + "\n"), std::string::npos)
        << "the stand-in encoder did not end by SIG" << c.encoderTook << ":\n" << run->Tail();
    EXPECT_FALSE(fs::exists(standin->folder)) << standin->folder;
    EXPECT_EQ(ScratchFolders(), std::vector<std::string>());
    EXPECT_EQ(CoreFiles(), std::vector<std::string>());
    EXPECT_TRUE(StandinEnds(*standin)) << "the stand-in encoder outlived make_fs";
}

const StopCase kStopCases[] = {
    {"InterruptToTheGroup", SIGINT, true, "INT"},
    {"QuitToTheGroup", SIGQUIT, true, "QUIT"},
    {"TerminateToTheGroup", SIGTERM, true, "TERM"},
    {"HangUpToTheGroup", SIGHUP, true, "HUP"},
    {"TerminateToMakeFsAlone", SIGTERM, false, "TERM"},
    {"QuitToMakeFsAlone", SIGQUIT, false, "TERM"},
};

INSTANTIATE_TEST_SUITE_P(Signals, MakeFsScratchStop, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Under nohup the hang-up is ignored by make_fs and by the encoder it
// starts; a later SIGTERM still stops the write.
TEST_F(MakeFsScratch, AnIgnoredHangUpStaysIgnored) {
    const std::unique_ptr<testenv::CommandRun> run = Start(TmpDir::kTestFolder, "hold", "HUP");
    ASSERT_TRUE(run->Started());
    const std::optional<Standin> standin = WaitForStandin(*run);
    ASSERT_TRUE(standin);
    ASSERT_TRUE(testenv::Running(standin->process));
    EXPECT_EQ(standin->folder.parent_path(), fs::path(Tmp()));
    EXPECT_NE(standin->ignored & Bit(SIGHUP), 0u) << "the encoder inherits the ignored hang-up";
    // Both are pending together at the latest when make_fs takes one: the
    // hang-up, the lower number, comes first.
    ASSERT_EQ(kill(-run->Pid(), SIGHUP), 0);
    ASSERT_EQ(kill(-run->Pid(), SIGTERM), 0);
    ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
    EXPECT_EQ(run->Status(), 128 + SIGTERM) << run->Tail();
    EXPECT_NE(run->Output().find("stand-in took TERM\n"), std::string::npos) << run->Tail();
    EXPECT_FALSE(fs::exists(standin->folder)) << standin->folder;
    EXPECT_TRUE(StandinEnds(*standin));
}

// The threads of a process, by their ids; none when it has gone.
std::vector<int> Threads(int pid) {
    std::vector<int> ids;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        ids.push_back(std::stoi(e.path().filename().string()));
    }
    return ids;
}

// Every thread of the process is stopped (a SIGSTOP's group stop is done):
// none of them goes on until a SIGCONT.
bool EveryThreadStopped(int pid) {
    const std::vector<int> ids = Threads(pid);
    for (const int id : ids) {
        if (!testenv::ProcessStopped(id)) {
            return false;
        }
    }
    return !ids.empty();
}

// Has the process's main thread run before its other threads from now on,
// as far as the scheduler goes: all of them on one processor, the others at
// the idle policy, which gives them the processor while the main thread
// waits and seldom before. False when a thread could not be set or there is
// no thread but the main one.
bool MainThreadFirst(int pid) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return false;
    }
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &allowed)) {
        cpu++;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    int others = 0;
    for (const int id : Threads(pid)) {
        if (sched_setaffinity(id, sizeof(one), &one) != 0) {
            return false;
        }
        const sched_param idle = {};
        if (id != pid && sched_setscheduler(id, SCHED_IDLE, &idle) != 0) {
            return false;
        }
        others += id != pid;
    }
    return others > 0;
}

// A SIGTERM to the group ends the stand-in, which cleans up and exits with
// status 1, while make_fs is held stopped; make_fs then goes on with the stop
// pending and the encoder's end waitable at once, its main thread first (the
// order a loaded machine gives now and then: the main thread sees the
// encoder's end before the stop thread runs). The write still ends by the
// SIGTERM, names no failed encoder and leaves no folder. Several runs, as
// the scheduler gives that order most times, not always.
TEST_F(MakeFsScratch, AStopThatTheEncoderEndedWithAStatusEndsTheWriteBySignal) {
    constexpr int kRuns = 8;
    for (int i = 0; i < kRuns; i++) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        const std::unique_ptr<testenv::CommandRun> run = Start(TmpDir::kTestFolder);
        ASSERT_TRUE(run->Started());
        const std::optional<Standin> standin = WaitForStandin(*run);
        ASSERT_TRUE(standin);
        ASSERT_TRUE(testenv::Running(standin->process));
        ASSERT_EQ(kill(run->Pid(), SIGSTOP), 0);
        ASSERT_TRUE(testwait::Until([&] { return EveryThreadStopped(run->Pid()); }, "make_fs's stop"));
        ASSERT_TRUE(MainThreadFirst(run->Pid())) << std::strerror(errno);
        ASSERT_EQ(kill(-run->Pid(), SIGTERM), 0);
        ASSERT_TRUE(testwait::Until([&] { return testenv::ReadProcess(standin->process.pid).state == 'Z'; },
                                    "the stand-in's end"));
        ASSERT_EQ(kill(run->Pid(), SIGCONT), 0);
        ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
        EXPECT_EQ(run->Status(), 128 + SIGTERM) << run->Tail();
        EXPECT_TRUE(run->Signalled()) << run->Tail();
        EXPECT_NE(run->Output().find("stand-in took TERM\n"), std::string::npos) << run->Tail();
        EXPECT_EQ(run->Output().find("failed"), std::string::npos) << run->Tail();
        EXPECT_FALSE(fs::exists(standin->folder)) << standin->folder;
        EXPECT_EQ(ScratchFolders(), std::vector<std::string>());
        EXPECT_TRUE(StandinEnds(*standin));
    }
}

// A write runs to its end whatever the caller ignores: SIGCHLD (the kernel
// would reap the encoder unseen), or every stop (make_fs then starts no stop
// thread and waits for the encoder itself).
TEST_F(MakeFsScratch, AWriteFinishesWhateverSignalsTheCallerIgnores) {
    for (const char* ignored : {"CHLD", "HUP,INT,QUIT,TERM"}) {
        SCOPED_TRACE(std::string("ignored: ") + ignored);
        fs::remove_all(dir_.file("out"));
        const std::unique_ptr<testenv::CommandRun> run = Start(TmpDir::kTestFolder, "finish", ignored);
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
        EXPECT_EQ(run->Status(), 0) << run->Tail();
        EXPECT_TRUE(fs::exists(dir_.file("out/sfd/advertise_movie.sfd"))) << run->Tail();
        EXPECT_EQ(ScratchFolders(), std::vector<std::string>());
    }
}

// A SIGKILL of make_fs alone (the command that started it killed outright)
// ends its encoder too: the kernel's parent-death signal, as make_fs itself
// can do nothing.
TEST_F(MakeFsScratch, AKilledWriterTakesItsEncoderWithIt) {
    const std::unique_ptr<testenv::CommandRun> run = Start(TmpDir::kTestFolder);
    ASSERT_TRUE(run->Started());
    const std::optional<Standin> standin = WaitForStandin(*run);
    ASSERT_TRUE(standin);
    ASSERT_TRUE(testenv::Running(standin->process));
    ASSERT_EQ(kill(run->Pid(), SIGKILL), 0);
    ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
    EXPECT_EQ(run->Status(), 128 + SIGKILL) << run->Tail();
    EXPECT_TRUE(StandinEnds(*standin)) << "the stand-in encoder outlived the killed make_fs";
}

// Without TMPDIR (or with an empty one) the folder lies in the build folder,
// the one above make_fs's own folder, never in /tmp.
TEST_F(MakeFsScratch, WithoutTmpDirTheFolderLiesInTheBuildFolder) {
    for (const TmpDir tmp : {TmpDir::kUnset, TmpDir::kEmpty}) {
        SCOPED_TRACE(tmp == TmpDir::kUnset ? "TMPDIR unset" : "TMPDIR empty");
        const std::unique_ptr<testenv::CommandRun> run = Start(tmp);
        ASSERT_TRUE(run->Started());
        const std::optional<Standin> standin = WaitForStandin(*run);
        ASSERT_TRUE(standin);
        ASSERT_TRUE(testenv::Running(standin->process));
        EXPECT_EQ(fs::canonical(standin->folder.parent_path()), fs::canonical(testenv::buildDir()));
        EXPECT_EQ(standin->folder.filename().string().rfind("make_fs.", 0), 0u) << standin->folder;
        ASSERT_EQ(kill(-run->Pid(), SIGTERM), 0);
        ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
        EXPECT_EQ(run->Status(), 128 + SIGTERM) << run->Tail();
        EXPECT_FALSE(fs::exists(standin->folder)) << standin->folder;
        EXPECT_TRUE(StandinEnds(*standin));
    }
}

// A SIGKILL leaves its folder; the next write removes it, but not the folder
// of a writer that still runs, nor a folder of another name.
TEST_F(MakeFsScratch, TheNextWriteRemovesAKilledWritersFolderAndKeepsALiveOnes) {
    fs::create_directories(Tmp() + "/make_fs.notes");
    std::optional<Standin> killed;
    {
        const std::unique_ptr<testenv::CommandRun> run = Start(TmpDir::kTestFolder);
        ASSERT_TRUE(run->Started());
        killed = WaitForStandin(*run);
        ASSERT_TRUE(killed);
        ASSERT_TRUE(testenv::Running(killed->process));
        ASSERT_EQ(kill(-run->Pid(), SIGKILL), 0);
        ASSERT_TRUE(run->WaitForEnd(120));
        ASSERT_TRUE(StandinEnds(*killed));
    }
    ASSERT_EQ(killed->folder.parent_path(), fs::path(Tmp()));
    ASSERT_TRUE(fs::is_directory(killed->folder)) << "a SIGKILL leaves the folder";

    const std::unique_ptr<testenv::CommandRun> live = Start(TmpDir::kTestFolder);
    ASSERT_TRUE(live->Started());
    const std::optional<Standin> held = WaitForStandin(*live);
    ASSERT_TRUE(held);
    ASSERT_TRUE(testenv::Running(held->process));
    EXPECT_FALSE(fs::exists(killed->folder)) << "the next write leaves the killed writer's folder";

    const std::unique_ptr<testenv::CommandRun> next = Start(TmpDir::kTestFolder, "finish");
    ASSERT_TRUE(next->Started());
    const std::optional<Standin> finished = WaitForStandin(*next);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(next->WaitForEnd(120)) << next->Tail();
    EXPECT_EQ(next->Status(), 0) << next->Tail();
    EXPECT_TRUE(fs::exists(dir_.file("out/sfd/advertise_movie.sfd")));
    EXPECT_FALSE(fs::exists(finished->folder)) << "the finished writer's own folder stays";
    EXPECT_TRUE(fs::is_directory(held->folder)) << "the live writer's folder went";
    EXPECT_TRUE(fs::is_directory(Tmp() + "/make_fs.notes"));

    ASSERT_EQ(kill(-live->Pid(), SIGTERM), 0);
    ASSERT_TRUE(live->WaitForEnd(120)) << live->Tail();
    EXPECT_EQ(live->Status(), 128 + SIGTERM);
    EXPECT_TRUE(StandinEnds(*held));
    EXPECT_EQ(ScratchFolders(), std::vector<std::string>{"make_fs.notes"});
}

// tools/make-fs in a checkout of the test's own: the command copied from
// the checkout's, the one-movie manifest in fs-src/, a build folder whose
// bin/make_fs is the real writer and whose run-prefix is the build's; the
// tree is fs/ of that checkout, and the encoder the stand-in.
class MakeFsCommand : public MakeFsScratch {
protected:
    MakeFsCommand() {
        fs::create_directories(dir_.file("co/tools"));
        fs::create_directories(dir_.file("co/build/bin"));
        fs::copy_file(testenv::sourceDir() + "/tools/make-fs", dir_.file("co/tools/make-fs"));
        dir_.write("co/fs-src/manifest.txt", "movie advertise_movie.sfd frames=3\n");
        fs::create_symlink(ARCADE_MAKE_FS_BIN, dir_.file("co/build/bin/make_fs"));
        std::string prefix;
        testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
        dir_.write("co/build/run-prefix", prefix);
    }

    std::unique_ptr<testenv::CommandRun> StartCommand(const char* standin, bool ifStale = false) {
        std::vector<std::string> argv = {"env", "--default-signal=HUP,INT,QUIT,TERM", dir_.file("co/tools/make-fs")};
        if (ifStale) {
            argv.push_back("--if-stale");
        }
        argv.insert(argv.end(), {"--no-build", "build"});
        const char* path = std::getenv("PATH");
        return std::make_unique<testenv::CommandRun>(
            argv, std::vector<std::pair<std::string, std::string>>{
                      {"PATH", dir_.file("bin") + ":" + (path ? path : "/usr/bin:/bin")},
                      {"STANDIN", standin},
                      {"TMPDIR", Tmp()},
                      {"ARCADE_FS_DIR", "fs"}});
    }
};

// A stop during the write: a request to stop (Ctrl-\, Ctrl-C, SIGTERM, a
// hang-up, to the whole group as a terminal or service manager sends it)
// ends the command with the status it had before, and no word of its own;
// a writer killed alone is named. bash's note of a child's death by a
// signal ("tools/make-fs: line N: PID Quit ...") never shows.
TEST_F(MakeFsCommand, AStopDuringTheWriteEndsTheCommandWithoutBashsNote) {
    struct Case {
        const char* name;
        int signal;
        bool toGroup;             // else to make_fs alone
        const char* encoderTook;  // nullptr: the kernel's SIGKILL at make_fs's end
        const char* named;        // the command's own line, nullptr for none
    };
    const Case cases[] = {
        {"Ctrl-\\", SIGQUIT, true, "QUIT", nullptr},
        {"Ctrl-C", SIGINT, true, "INT", nullptr},
        {"SIGTERM", SIGTERM, true, "TERM", nullptr},
        {"a hang-up", SIGHUP, true, "HUP", nullptr},
        {"SIGKILL to the writer", SIGKILL, false, nullptr,
         "tools/make-fs: the tree writer build/bin/make_fs ended by SIGKILL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<testenv::CommandRun> run = StartCommand("hold");
        ASSERT_TRUE(run->Started());
        const std::optional<Standin> standin = WaitForStandin(*run);
        ASSERT_TRUE(standin);
        const size_t writing = run->Output().find("tools/make-fs: writing the data tree into fs/");
        EXPECT_LT(writing, run->Output().find("stand-in pid ")) << "the command says it writes before the writer";
        // The writer is the encoder's parent.
        const int writer = testenv::ReadProcess(standin->process.pid).parent;
        ASSERT_GT(writer, 0);
        ASSERT_EQ(kill(c.toGroup ? -run->Pid() : writer, c.signal), 0);
        ASSERT_TRUE(run->WaitForEnd(120)) << run->Tail();
        EXPECT_EQ(run->Status(), 128 + c.signal) << run->Tail();
        EXPECT_EQ(run->Output().find(": line "), std::string::npos) << run->Tail();
        if (c.encoderTook != nullptr) {
            EXPECT_NE(run->Output().find(std::string("stand-in took ") + c.encoderTook + "\n"), std::string::npos)
                << run->Tail();
        }
        if (c.named != nullptr) {
            EXPECT_NE(run->Output().find(c.named), std::string::npos) << run->Tail();
        } else {
            EXPECT_EQ(run->Output().find("ended by"), std::string::npos) << run->Tail();
        }
        EXPECT_FALSE(fs::exists(dir_.file("co/fs/test/.made"))) << "a stopped write leaves the tree stale";
        EXPECT_TRUE(StandinEnds(*standin));
    }
}

// The command's line comes before the write; a tree that is fresh then is
// left alone without a word.
TEST_F(MakeFsCommand, SaysItWritesTheTreeAndIsSilentWhenTheTreeIsFresh) {
    const std::unique_ptr<testenv::CommandRun> write = StartCommand("finish");
    ASSERT_TRUE(write->Started());
    ASSERT_TRUE(write->WaitForEnd(120)) << write->Tail();
    EXPECT_EQ(write->Status(), 0) << write->Tail();
    EXPECT_EQ(write->Output().rfind("tools/make-fs: writing the data tree into fs/ (about half a minute)\n", 0), 0u)
        << write->Tail();
    EXPECT_TRUE(fs::exists(dir_.file("co/fs/sfd/advertise_movie.sfd")));
    ASSERT_TRUE(fs::exists(dir_.file("co/fs/test/.made")));

    const std::unique_ptr<testenv::CommandRun> again = StartCommand("finish", true);
    ASSERT_TRUE(again->Started());
    ASSERT_TRUE(again->WaitForEnd(120)) << again->Tail();
    EXPECT_EQ(again->Status(), 0);
    EXPECT_EQ(again->Output(), "");
}

}  // namespace scratch_test
}  // namespace
