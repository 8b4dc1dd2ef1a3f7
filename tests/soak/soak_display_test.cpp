// The soak run: the game started once on the generated data tree and the
// simulated cabinet, as the play command starts it, and driven by one replay
// script over and over: each cycle an attract loop and a credit play (a coin,
// stage 1 with its mini games and boss, game over, the name entry) and back
// to the attract loop. The frames' idle waits are skipped and no frame is
// rasterised. At the start of every cycle (the script's first step, the
// advertise screen entered) the run records what the program holds, and at
// the end it prints the table and fails if any count moves from its record
// after the first cycle (the first cycle still builds what the program
// keeps: caches, the shader programs, the banks loaded once), or if a cycle
// did not pass through every part of its play. From the first record on,
// the C heap's blocks are traced by call stack and tagged with the cycle
// that made them; its blocks kept over a cycle (made before the cycle began
// and live at its record) must stay equal from the second cycle's record on,
// but for one step kept by the system's libraries that holds for the cycles
// after it, which the run then adds, and the program's own kept blocks may
// not rise over any later cycle whatever the totals do (see soak::Judge). A
// move of the kept counts lists the cycle's gain by call stack. The block
// heap keeps its per-thread reuse lists as in the game: the blocks waiting
// there are not kept (the heap lists them at each record), a block handed out
// again is noted as made then, and no list may hold more than its kept bytes.
// The run ends as a person ends the game, by SIGINT after its last record,
// and fails unless the game then returns within seconds, with none of the
// threads it started left running, the C library's loader lock free (one
// left held by a thread that ended makes the process's exit wait for good)
// and the thread that ran the game still itself.
//
// SOAK_CYCLES sets the number of cycles (3 by default; tools/soak runs a long
// one), SOAK_SCRIPT another cycle script, SOAK_FRAME_STEPS the 60 Hz frames
// of game time a frame counts outside movies (4 by default). SOAK_LEAK=small
// or large makes the run leak one block of 48 bytes or of 64 KiB each time
// the game enters its name entry, to show the verdict catching it. The
// table, one column a record, is also written to soak-screens/table.csv of
// the working folder at each record, with the game's log beside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/minigame/mini_game.h"
#include "system/iz_error.h"
#include "system/iz_heapcore.h"
#include "tests/common/raster_cut.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tests/play/play_harness.h"
#include "tests/soak/alloc_trace.h"
#include "tests/soak/soak_counts.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/game_targets.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

namespace fs = std::filesystem;

// Every game's time limit (1/60 s), as in the credit plays: a won game runs
// its clock out before its verdict.
constexpr float kTimeLimit = 240.0f;

// Each frame outside the movies counts this many 60 Hz frames of game time,
// the frame-rate manager's cap, as the credit plays' frames do outside aimed
// play: a cycle takes about a quarter of the frames.
constexpr int kFrameSteps = 4;

// A cycle that takes more frames than this has stalled: the run ends.
constexpr int kCycleFrameLimit = 60000;

// Frames a record waits at most for a bank load under way to finish.
constexpr int kRecordWaitFrames = 600;

// Seconds from the run's SIGINT to the game's return at most on a quiet
// machine (times the run's time factor): Ctrl-C ends a run within a few
// seconds, and the emulator and a loaded machine slow it.
constexpr double kInterruptSeconds = 30.0;

// The process's threads, each named by its id and name.
std::set<std::string> ThreadNames() {
    std::set<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::string comm;
        std::ifstream(std::string("/proc/self/task/") + e->d_name + "/comm") >> comm;
        names.insert(std::string(e->d_name) + " " + comm);
    }
    closedir(dir);
    return names;
}

// The calling thread as it reads itself now: pthread_self is declared
// constant, so a direct call may be answered from an earlier one.
pthread_t (*volatile s_self)() = pthread_self;

// Whether a look-up of a symbol, which takes the C library's loader lock,
// returns on a thread of its own within the wait's deadline. A thread that
// stays blocked is left behind.
std::atomic<bool> s_lookedUp{false};
bool LoaderLockFree() {
    s_lookedUp = false;
    std::thread([] {
        (void)dlsym(RTLD_DEFAULT, "malloc");
        s_lookedUp = true;
    }).detach();
    return bool(testwait::Until([] { return s_lookedUp.load(); }, "a symbol's look-up", std::chrono::seconds(20)));
}

std::string Joined(const std::set<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += item + "; ";
    }
    return out;
}

FILE* s_log = nullptr;
// The block SOAK_LEAK leaks last: each new one takes its place.
void* volatile s_leaked = nullptr;
// The error system's lines are judged as they come (the checker keeps only
// the unexpected ones), so a long run's log does not grow the C heap that
// the run measures.
logcheck::Checker* s_checker = nullptr;
void WriteLog(const char* text) {
    if (s_log) {
        std::fputs(text, s_log);
    }
    if (s_checker) {
        s_checker->Feed(text);
    }
}

class SoakRun : public AppCallRecorder {
public:
    SoakRun(const replay::Script& script, VhJvsChain& board, int cycles)
        : script_(script), board_(board), cycles_(cycles) {
        // Room for every cycle at once: a list that grows while the game
        // runs would move the C heap's counts.
        cycleFrames.reserve(size_t(cycles + soak::kCyclesAfterStep) + 2);
        missed.reserve(size_t(cycles + soak::kCyclesAfterStep) + 2);
        newCycle();
    }

    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(WriteLog);
        }
        if (std::strcmp(name, "CFrameRateMgr::Exec") == 0) {
            playrun::idlewait::SkipIdleWaitOutsideMovies(frameSteps_);
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            endFrame();
        }
        return true;
    }

    soak::Records table;              // one record a cycle
    soak::Origins origins;            // where each record's traced blocks came from
    std::vector<int> cycleFrames;     // frames of each finished cycle
    std::vector<std::string> missed;  // what each finished cycle did not pass through
    // What each record's open descriptors name.
    std::vector<soak::RawString, alloctrace::Raw<soak::RawString>> descriptors;
    std::string stalled;              // where a stalled cycle stood
    std::string csvPath;              // the table written at each record
    int frames = 0;
    double interruptedAt = 0;         // when the run sent SIGINT (0: it did not)

private:
    void newCycle() {
        player_ = std::make_unique<replay::Player>(script_, board_);
        recorded_ = false;
    }

    void endFrame() {
        frames++;
        rastercut::Set(true);
        replay::GameView view;
        view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        view.state = pGameMgr ? pGameMgr->state : -1;
        view.phase = pGameMgr && pGameMgr->miniGame ? pGameMgr->miniGame->phase : -1;
        view.nearestTarget = replay::NearestGameTarget;
        seenStates_.insert(view.state);
        seenModes_.insert(view.mode);
        if (view.state != lastState_) {
            std::fprintf(stderr, "soak: cycle %zu, frame %d, game state %d\n", table.size(), frames, view.state);
            lastState_ = view.state;
            if (view.state == GM_NAMEENTRYINIT && leak_ > 0) {
                s_leaked = std::malloc(leak_);
            }
        }
        assist();
        player_->Frame(view);
        // The record waits for the data manager to finish a bank it is
        // loading (its file open, its blocks in the making), for at most
        // kRecordWaitFrames frames.
        const bool loading = g_pDataMgr != nullptr && g_pDataMgr->GetStep() != -1;
        if (!recorded_ && player_->NextStep() >= 1 && (!loading || ++recordWait_ > kRecordWaitFrames)) {
            recorded_ = true;
            recordWait_ = 0;
            if (!table.empty()) {
                cycleFrames.push_back(frames - cycleStart_);
                missed.push_back(missing());
            }
            seenStates_.clear();
            seenModes_.clear();
            cycleStart_ = frames;
            table.push_back(soak::Take(int(table.size()) - 1));
            descriptors.push_back(soak::RawString(soak::Descriptors().c_str()));
            // The table so far, so that a long run shows where it stands.
            if (!csvPath.empty()) {
                std::ofstream(csvPath) << soak::Csv(table);
            }
            std::fprintf(stderr, "soak: cycle %zu begins at frame %d\n", table.size(), frames);
            // From the first record on, the C heap's blocks are noted with
            // their call stacks and the record after which they were made;
            // at each record what each stack's kept blocks (made before the
            // cycle began) gained over the cycle is summed by maker, for the
            // judgement of a step of the kept counts, and listed when they
            // moved.
            const size_t record = table.size() - 1;
            if (record == 0) {
                alloctrace::Start(0);
                origins.push_back(soak::Origin());
            } else {
                alloctrace::StackSums now = alloctrace::Live(0, int(record) - 2);
                const bool moved = record >= 3 && keptCountsMoved(record);
                if (moved) {
                    std::fprintf(stderr,
                                 "soak: the C heap's kept blocks moved over cycle %zu; what they gained by call "
                                 "stack:\n",
                                 record);
                }
                origins.push_back(soak::TakeOrigin(live_, now, moved ? stderr : nullptr, 10));
                if (!moved && record >= 3 && (origins.back().ownBlocks > 0 || origins.back().ownBytes > 0)) {
                    std::fprintf(stderr,
                                 "soak: the program's own kept blocks rose over cycle %zu; what they gained by "
                                 "call stack:\n",
                                 record);
                    soak::TakeOrigin(live_, now, stderr, 10);
                }
                live_ = std::move(now);
            }
            alloctrace::Tag(int(record));
            // SOAK_TRACE=<cycle> (2 and up): the C heap's blocks made from
            // that cycle's start and still live at the start of cycle
            // SOAK_TRACE_TO (the next by default), by call stack.
            const size_t traced = std::getenv("SOAK_TRACE") ? size_t(std::atoi(std::getenv("SOAK_TRACE"))) : 0;
            const size_t tracedTo =
                std::getenv("SOAK_TRACE_TO") ? size_t(std::atoi(std::getenv("SOAK_TRACE_TO"))) : traced + 1;
            if (traced >= 2 && table.size() == std::max(tracedTo, traced + 1)) {
                alloctrace::Report(stderr, int(traced) - 1, int(record) - 1, 200);
            }
            // A step of the kept counts needs cycles after it to tell a
            // cache filled once from a leak.
            const size_t needed = soak::Judge(table, origins).records;
            if (int(table.size()) > std::max(cycles_, int(needed) - 1)) {
                // The run ends as a person ends it, by Ctrl-C: SIGINT to the
                // process, which the game takes on its stop signals' thread.
                interruptedAt = playrun::Now();
                kill(getpid(), SIGINT);
                return;
            }
        }
        if (!player_->Failure().empty()) {
            // A wait of the script passed its bound.
            stalled = "cycle " + std::to_string(table.size()) + ": " + player_->Failure();
            myapp->_bQuit = 1;
        } else if (player_->Finished()) {
            newCycle();
        } else if (frames - cycleStart_ > kCycleFrameLimit) {
            stalled = "cycle " + std::to_string(table.size()) + " stalled at step " +
                      std::to_string(player_->NextStep()) + ", mode " + replay::ModeName(view.mode) + ", state " +
                      std::to_string(view.state);
            myapp->_bQuit = 1;
        }
    }

    // Whether the C heap's kept counts moved from the record before.
    bool keptCountsMoved(size_t record) const {
        for (size_t k = 0; k < table[record].size(); k++) {
            if (soak::IsKept(table[record][k].first) && table[record][k].second != table[record - 1][k].second) {
                return true;
            }
        }
        return false;
    }

    // What the cycle now closing did not pass through, of what each cycle
    // must: every attract screen, a mini game, the boss and the stage
    // results, the name entry and the game over.
    std::string missing() const {
        std::string out;
        for (int mode : {MODE_ADVERTISE, MODE_TITLE, MODE_TUTORIAL, MODE_DEMO, MODE_RANKING, MODE_LOGO, MODE_GAME}) {
            if (!seenModes_.count(mode)) {
                out += std::string("mode ") + replay::ModeName(mode) + "; ";
            }
        }
        for (int state : {GM_MINIGAME, GM_BOSS, GM_RESULT, GM_NAMEENTRYINIT, GM_GAMEOVER}) {
            if (!seenStates_.count(state)) {
                out += "game state " + std::to_string(state) + "; ";
            }
        }
        return out;
    }

    // Stage 1 is played as a perfect player: once a game (or the boss) has
    // been in play for a few frames, player 1's success gauge is filled and
    // the game judges the rest itself. Later stages get no help, so the
    // lives run out there; their route maps, which no aim decides, take
    // their choice a second after they open instead of running their
    // 30-second clocks out.
    void assist() {
        CGameMgr* gm = pGameMgr;
        CMiniGame* mg = gm ? gm->miniGame : nullptr;
        const bool inGame = gm && (gm->state == GM_MINIGAME || gm->state == GM_BOSS || gm->state == GM_BONUSGAME);
        if (inGame && mg && gm->stage == 0 && mg->phase == MG_LOOP) {
            if (++loopFrames_ > 20) {
                mg->gauge[0] = 1.0f;
                mg->timeLeft = std::min(mg->timeLeft, kTimeLimit);
            }
        } else {
            loopFrames_ = 0;
        }
        if (gm && gm->stage >= 1 && gm->state == GM_SELECT) {
            if (++selectFrames_ == 60) {
                gm->timer = std::min(gm->timer, 0.5f);
            }
        } else {
            selectFrames_ = 0;
        }
    }

    const replay::Script& script_;
    VhJvsChain& board_;
    // SOAK_FRAME_STEPS: 60 Hz frames of game time a frame counts (1 to 4).
    int frameSteps_ = std::getenv("SOAK_FRAME_STEPS") ? std::atoi(std::getenv("SOAK_FRAME_STEPS")) : kFrameSteps;
    // SOAK_LEAK: the bytes leaked at each name entry (0: none).
    size_t leak_ = std::getenv("SOAK_LEAK") == nullptr                       ? 0
                   : std::string_view(std::getenv("SOAK_LEAK")) == "small" ? 48
                   : std::string_view(std::getenv("SOAK_LEAK")) == "large" ? 64 << 10
                                                                            : 0;
    int loopFrames_ = 0;
    int selectFrames_ = 0;
    int cycles_;
    std::unique_ptr<replay::Player> player_;
    int cycleStart_ = 0;
    bool recorded_ = false;
    int recordWait_ = 0;
    int lastState_ = -2;
    std::set<int> seenStates_, seenModes_;  // since the cycle's record
    alloctrace::StackSums live_;            // the traced blocks at the last record
};

// The GL objects' count: every live name, also one above thousands of names
// used and deleted since (the software GL hands each new name out above all
// names before it), or, for a driver that takes deleted names back, above
// the name it would hand out next.
TEST(SoakCountsTest, GlObjectsCountEveryLiveName) {
    struct Case {
        const char* what;
        std::set<GLuint> live;
        GLuint next;
    };
    std::set<GLuint> lowAndHigh;
    for (GLuint n = 1; n <= 36; n++) {
        lowAndHigh.insert(n);
    }
    lowAndHigh.insert({5001, 5002, 20000});
    const Case cases[] = {
        {"none", {}, 1},
        {"dense", {1, 2, 3}, 4},
        {"above long runs of deleted names", lowAndHigh, 20001},
        {"names taken back: the next lies below live ones", {1, 2, 4, 900}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(soak::GlObjects([&](GLuint n) { return c.live.count(n) != 0; }, c.next), (long long)c.live.size())
            << c.what;
    }
}

// The run's own records lie outside the C heap's counts, so recording them
// each cycle does not move the counts they record.
TEST(SoakCountsTest, RecordsLieOutsideTheCountedHeap) {
    const long long blocks = alloctrace::s_smallBlocks, bytes = alloctrace::s_smallBytes;
    soak::Records records;
    for (int i = 0; i < 100; i++) {
        records.push_back(soak::Counts(40, {"a count with a long name", i}));
        records.back().push_back({"one more", i});
    }
    soak::RawString descriptors = "/dev/null; /dev/null; socket; socket; pipe; ";
    descriptors += descriptors;
    EXPECT_EQ(alloctrace::s_smallBlocks - blocks, 0);
    EXPECT_EQ(alloctrace::s_smallBytes - bytes, 0);
    void* volatile counted = std::malloc(100);  // a block of the counted heap moves them
    EXPECT_EQ(alloctrace::s_smallBlocks - blocks, 1);
    std::free(counted);
}

// A block is the program's own by the innermost frame of its stack outside
// the C and C++ runtimes.
TEST(SoakCountsTest, MadeByProgramByTheInnermostFrameOutsideTheRuntimes) {
    struct Case {
        std::vector<std::string_view> objects;
        bool own;
    };
    const Case cases[] = {
        {{"test_soak_display", "libc.so.6"}, true},
        {{"libstdc++.so.6", "libstdc++.so.6", "test_soak_display"}, true},
        {{"libc.so.6", "libc.so.6"}, true},  // never leaves the runtimes
        {{}, true},
        {{"", "libgallium-24.2.8.so"}, true},  // a frame in no known object
        {{"libgallium-24.2.8.so", "libGLX_mesa.so.0", "test_soak_display"}, false},
        {{"libc.so.6", "libstdc++.so.6", "libLLVM.so.19.1", "test_soak_display"}, false},
        {{"libX11.so.6", "test_soak_display"}, false},
    };
    for (const Case& c : cases) {
        std::string objects;
        for (std::string_view o : c.objects) {
            objects += std::string(o) + " ";
        }
        EXPECT_EQ(soak::MadeByProgram(c.objects, "test_soak_display"), c.own) << objects;
    }
}

// The trace notes each block with the stack from the caller of the malloc
// entry and keeps it while it lives; what the live blocks gain between two
// lists is told apart by maker, the program or a system library.
TEST(SoakCountsTest, TraceSumsTheLiveBlocksGainByMaker) {
    alloctrace::Start(100);
    const alloctrace::StackSums empty = alloctrace::Live(100, 200);
    std::vector<char*> copies;
    copies.reserve(20000);
    for (int i = 0; i < 20000; i++) {
        copies.push_back(strdup("a copy"));  // made inside the C library, called from here
    }
    for (size_t i = 0; i < copies.size(); i += 2) {
        std::free(copies[i]);
    }
    const alloctrace::StackSums made = alloctrace::Live(100, 200);
    alloctrace::Tag(101);
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase("soak.one: 1\nsoak.two: 2\n");  // made inside X11
    const alloctrace::StackSums withX11 = alloctrace::Live(100, 200);
    XrmDestroyDatabase(db);
    for (size_t i = 1; i < copies.size(); i += 2) {
        std::free(copies[i]);
    }
    const alloctrace::StackSums released = alloctrace::Live(100, 200);
    const soak::Origin copied = soak::TakeOrigin(empty, made, nullptr, 0);
    const soak::Origin x11 = soak::TakeOrigin(made, withX11, nullptr, 0);
    const soak::Origin freed = soak::TakeOrigin(withX11, released, nullptr, 0);
    alloctrace::Stop();

    // 10000 copies live and the list's block, each stack from strdup's frame.
    EXPECT_EQ(copied.ownBlocks, 10001);
    EXPECT_EQ(copied.systemBlocks, 0);
    EXPECT_NE(std::string(copied.where.c_str()).find("blocks by the program: libc.so"), std::string::npos)
        << copied.where.c_str();
    EXPECT_EQ(x11.ownBlocks, 0);
    EXPECT_GT(x11.systemBlocks, 0);
    EXPECT_NE(std::string(x11.where.c_str()).find("by the system: libX11"), std::string::npos) << x11.where.c_str();
    EXPECT_EQ(freed.ownBlocks, -10000) << "released copies are forgotten";
    EXPECT_LE(freed.systemBlocks, 0);
}

// The kept counts: the blocks live less those made after a given record,
// small and large apart; a block made and released within the cycle never
// counts.
TEST(SoakCountsTest, KeptCountsOnlyBlocksMadeBeforeTheCycle) {
    alloctrace::Start(300);
    void* volatile oldSmall = std::malloc(100);
    void* volatile oldLarge = std::malloc(100 << 10);
    alloctrace::Tag(301);
    const alloctrace::Held before = alloctrace::Kept(301);
    void* volatile newSmall = std::malloc(100);
    void* volatile newLarge = std::malloc(100 << 10);
    std::free(std::malloc(200));  // in flight
    const alloctrace::Held now = alloctrace::Kept(301);
    std::free(oldSmall);
    std::free(oldLarge);
    const alloctrace::Held released = alloctrace::Kept(301);
    std::free(newSmall);
    std::free(newLarge);
    alloctrace::Stop();

    EXPECT_EQ(now.smallBlocks - before.smallBlocks, 0) << "made in the cycle";
    EXPECT_EQ(now.largeBlocks - before.largeBlocks, 0);
    EXPECT_EQ(now.smallBytes - before.smallBytes, 0);
    EXPECT_EQ(released.smallBlocks - now.smallBlocks, -1) << "made before the cycle, released";
    EXPECT_EQ(released.largeBlocks - now.largeBlocks, -1);
    EXPECT_LE(released.largeBytes - now.largeBytes, -(100 << 10));
}

// The block heap's system blocks waiting in its reuse lists are not kept;
// one handed out again is noted as made then, from the heap's hand-out on;
// a list holding more than the kept bytes given is counted.
TEST(SoakCountsTest, HeapBlocksWaitingForReuseAreNotKeptAndReusedOnesAreNew) {
    const IzHeapReuseFunc previous = _izHeapSystemSetReuseWatch(alloctrace::Reuse);
    _izHeapSystemFree(_izHeapSystemAlloc(100, 32, 0), 0);  // the thread's lists opened before the trace
    alloctrace::Start(500);
    void* blocks[20];
    for (void*& b : blocks) {
        b = _izHeapSystemAlloc(100, 32, 0);
    }
    alloctrace::Tag(501);
    const alloctrace::Held inUse = alloctrace::Kept(501);
    for (void* b : blocks) {
        _izHeapSystemFree(b, 0);
    }
    const alloctrace::Held waiting = alloctrace::Kept(501);
    const alloctrace::Held tight = alloctrace::Kept(501, 100);
    alloctrace::Tag(502);
    for (void*& b : blocks) {
        b = _izHeapSystemAlloc(100, 32, 0);
    }
    const alloctrace::Held reused = alloctrace::Kept(502);
    const alloctrace::StackSums made = alloctrace::Live(502, 502);
    for (void* b : blocks) {
        _izHeapSystemFree(b, 0);
    }
    alloctrace::Stop();
    _izHeapSystemSetReuseWatch(previous);

    EXPECT_EQ(inUse.smallBlocks - waiting.smallBlocks, 20) << "released into the lists: not kept";
    EXPECT_EQ(waiting.waitingBlocks - inUse.waitingBlocks, 20);
    EXPECT_GE(waiting.waitingBytes - inUse.waitingBytes, 20 * 100);
    EXPECT_EQ(reused.smallBlocks, waiting.smallBlocks) << "handed out again in the cycle: not kept";
    EXPECT_EQ(reused.waitingBlocks, inUse.waitingBlocks);
    size_t madeBlocks = 0;
    for (const alloctrace::StackSum& sum : made) {
        madeBlocks += sum.blocks;
        EXPECT_STREQ(alloctrace::ObjectOf(sum.stack[0]), alloctrace::Program()) << "from the heap's hand-out";
    }
    EXPECT_EQ(madeBlocks, 20u);
    EXPECT_EQ(reused.overfullLists, 0);
    EXPECT_GE(tight.overfullLists, 1) << "lists of more than 100 bytes";
}

// The judgement of the records, at the run's own three cycles and longer:
// the kept counts may rise up to the second cycle's record, fall, and take
// one later step kept by the system's libraries that holds for the cycles
// after it; a leak of one block a cycle, small or large, the program's own
// step (also one that the system's libraries' release hides from the
// totals), a second step or any other count's move fails. The live counts, work
// in flight among them, are not judged.
TEST(SoakCountsTest, JudgeAcceptsOnlyAOneTimeSystemStep) {
    struct Rec {
        long long heap, keptSmall, keptSmallBytes, keptLarge, keptLargeBytes, live, textures;
        long long overfullLists = 0;
    };
    struct Own {
        size_t record;
        long long ownBlocks, ownBytes;  // of the cycle's gain; the rest is the system's
    };
    struct Case {
        const char* what;
        std::vector<Rec> records;
        std::vector<Own> origins;
        bool passes, accepts;
        size_t records_needed;
    };
    constexpr long long M = 1 << 20, K64 = 64 << 10;
    // The start, then the first cycle's and second's build-up kept.
    const Rec r0 = {9 * M, 500, 50000, 1, K64, 900, 40}, r1 = {10 * M, 900, 90000, 2, 2 * K64, 1000, 40},
              r2 = {10 * M, 1000, 100000, 3, 3 * K64, 1000, 40};
    const auto leak = [&](long long small, long long smallBytes, long long large, long long cycles) {
        return Rec{10 * M, r2.keptSmall + small * cycles, r2.keptSmallBytes + smallBytes * cycles,
                   r2.keptLarge + large * cycles, r2.keptLargeBytes + large * K64 * cycles, 1000, 40};
    };
    const Rec step = {11 * M, 1804, 1047040, 3, 3 * K64, 1804, 40};
    const Case cases[] = {
        {"the build-up of the first cycles, and work in flight at the records",
         {r0, r1, r2, {13 * M, 1000, 100000, 3, 3 * K64, 1009, 40}}, {}, true, false, 0},
        {"one small block a cycle by the program", {r0, r1, r2, leak(1, 48, 0, 1)}, {{3, 1, 48}}, false, false, 0},
        {"one 64 KiB block a cycle by the program", {r0, r1, r2, leak(0, 0, 1, 1)}, {{3, 1, K64}}, false, false, 0},
        {"one small block a cycle over five cycles", {r0, r1, r2, leak(1, 48, 0, 1), leak(1, 48, 0, 2),
                                                      leak(1, 48, 0, 3)},
         {{3, 1, 48}, {4, 1, 48}, {5, 1, 48}}, false, false, 0},
        {"a system step held for three cycles",
         {r0, r1, r2, step, step, {14 * M, 1804, 1047040, 3, 3 * K64, 1790, 40}, step}, {{3, 0, 0}}, true, true, 7},
        {"a system step with no cycles after it", {r0, r1, r2, step}, {{3, 0, 0}}, false, false, 7},
        {"a system library's leak of one block a cycle",
         {r0, r1, r2, leak(1, 48, 0, 1), leak(1, 48, 0, 2), leak(1, 48, 0, 3), leak(1, 48, 0, 4)},
         {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}, false, false, 7},
        {"a step by the program's own code", {r0, r1, r2, step, step, step, step}, {{3, 804, 947040}}, false, false,
         0},
        {"a system step beside the program's block", {r0, r1, r2, step, step, step, step}, {{3, 1, 48}}, false, false,
         0},
        {"a step with no trace", {r0, r1, r2, step, step, step, step}, {}, false, false, 0},
        {"a block kept by the program hidden by one the system's libraries release",
         {r0, r1, r2, r2, r2}, {{3, 1, 48}, {4, 0, 0}}, false, false, 0},
        {"the program's kept bytes grown while the system's fall", {r0, r1, r2, r2}, {{3, 0, 4096}}, false, false, 0},
        {"the program's block released, the system's made", {r0, r1, r2, r2}, {{3, -1, -48}}, true, false, 0},
        {"a start-up buffer released, its replacement kept from the next record",
         {r0, r1, r2, leak(-2, -252, -1, 1), {10 * M, 1000, 100000, 3, 3 * K64 - 4036, 1000, 40}},
         {{3, 0, 0}, {4, 0, 0}}, true, false, 0},
        {"a fall, then a leak above the reference",
         {r0, r1, r2, leak(-1, -48, 0, 1), r2, leak(1, 48, 0, 1)}, {{3, 0, 0}, {4, 1, 48}, {5, 1, 48}}, false, false,
         0},
        {"a texture beside a system step",
         {r0, r1, r2, {11 * M, 1804, 1047040, 3, 3 * K64, 1804, 41}, step, step, step}, {{3, 0, 0}}, false, true, 7},
        {"a heap reuse list over its kept bytes", {r0, r1, r2, {10 * M, 1000, 100000, 3, 3 * K64, 1000, 40, 1}}, {},
         false, false, 0},
        {"the C heap's bytes beyond the step and the tolerance",
         {r0, r1, r2, {16 * M, 1804, 1047040, 3, 3 * K64, 1804, 40}, step, step, step}, {{3, 0, 0}}, false, true, 7},
    };
    for (const Case& c : cases) {
        soak::Records records;
        soak::Origins origins(c.records.size());
        for (const Rec& r : c.records) {
            records.push_back(soak::Counts{{"C heap bytes", r.heap},
                                           {"C heap small blocks", r.live},
                                           {"C heap kept small blocks", r.keptSmall},
                                           {"C heap kept small bytes", r.keptSmallBytes},
                                           {"C heap kept large blocks", r.keptLarge},
                                           {"C heap kept large bytes", r.keptLargeBytes},
                                           {"GL textures", r.textures},
                                           {"heap lists over kept bytes", r.overfullLists}});
        }
        for (const Own& o : c.origins) {
            const Rec &now = c.records[o.record], &before = c.records[o.record - 1];
            soak::Origin& origin = origins[o.record];
            origin.traced = true;
            origin.ownBlocks = o.ownBlocks;
            origin.ownBytes = o.ownBytes;
            origin.systemBlocks = now.keptSmall + now.keptLarge - before.keptSmall - before.keptLarge - o.ownBlocks;
            origin.systemBytes =
                now.keptSmallBytes + now.keptLargeBytes - before.keptSmallBytes - before.keptLargeBytes - o.ownBytes;
            origin.where = "libgallium-24.2.8.so < libGLX_mesa.so.0 < test_soak_display; ";
        }
        const soak::Verdict v = soak::Judge(records, origins);
        EXPECT_EQ(v.failed.empty(), c.passes) << c.what << ": " << v.failed;
        EXPECT_EQ(v.accepted.find("-- accepted") != std::string::npos, c.accepts) << c.what << ": " << v.accepted;
        EXPECT_EQ(v.records, c.records_needed) << c.what;
    }
}

TEST(SoakTest, AttractLoopsAndCreditPlaysInOneProcessHoldEveryCountFlat) {
    const int cycles = std::getenv("SOAK_CYCLES") ? std::atoi(std::getenv("SOAK_CYCLES")) : 3;
    ASSERT_GE(cycles, 3) << "the second cycle is compared with later ones";
    const std::string scriptFile = std::getenv("SOAK_SCRIPT") ? std::getenv("SOAK_SCRIPT")
                                                              : testenv::sourceDir() + "/tests/soak/cycle.replay";
    std::string text;
    ASSERT_TRUE(makefs::ReadFile(scriptFile, &text)) << scriptFile;
    const replay::Script script = replay::ParseScript(text);
    ASSERT_TRUE(script.errors.empty()) << script.errors.front();

    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    const std::string out = fs::absolute("soak-screens").string();
    fs::create_directories(out);
    s_log = std::fopen((out + "/log.txt").c_str(), "w");
    ASSERT_NE(s_log, nullptr);
    logcheck::Checker checker;
    s_checker = &checker;

    // The block heap runs as in the game, with its per-thread reuse lists:
    // the blocks waiting there are free to the program though live to the C
    // heap (how many wait follows the run's random routes), so the trace
    // leaves them out of what is kept, and notes a block handed out again
    // as made then. Set before the game starts its threads.
    const IzHeapReuseFunc previousWatch = _izHeapSystemSetReuseWatch(alloctrace::Reuse);
    VhJvsChain board(1);
    // One more record than cycles: the last closes the last cycle.
    SoakRun run(script, board, cycles);
    run.csvPath = out + "/table.csv";
    const double start = playrun::Now();
    const std::set<std::string> threadsBefore = ThreadNames();
    // This thread runs the game and is the one the run's SIGINT interrupts.
    const pthread_t self = s_self();
    struct sigaction interruptBefore = {};
    sigaction(SIGINT, nullptr, &interruptBefore);
    playrun::TimeLimits limits(kTimeLimit);
    playrun::idlewait::Install();
    const int result = playrun::RunGame(root.path(), board, run);
    const double ended = playrun::Now();
    playrun::idlewait::Remove();
    _izHeapSystemSetReuseWatch(previousWatch);
    // The game installs no handler: a later SIGINT has the process's action.
    struct sigaction interruptAfter = {};
    sigaction(SIGINT, nullptr, &interruptAfter);
    std::set<std::string> threadsLeft = ThreadNames();
    for (const std::string& t : threadsBefore) {
        threadsLeft.erase(t);
    }
    std::fclose(s_log);
    s_log = nullptr;
    s_checker = nullptr;
    checker.Finish();

    std::printf("%d frames in %.0f s; the game ended %.1f s after the run's SIGINT\n", run.frames,
                playrun::Now() - start, run.interruptedAt > 0 ? ended - run.interruptedAt : -1.0);
    for (size_t i = 0; i < run.cycleFrames.size(); i++) {
        const soak::Origin& o = i + 1 < run.origins.size() ? run.origins[i + 1] : soak::Origin();
        std::printf("cycle %zu: %d frames; the kept blocks' gain over it: the program's %lld blocks, %lld bytes, the system's "
                    "%lld blocks, %lld bytes\n",
                    i + 1, run.cycleFrames[i], o.ownBlocks, o.ownBytes, o.systemBlocks, o.systemBytes);
    }
    const std::string printed = soak::Table(run.table);
    std::printf("%s", printed.c_str());

    EXPECT_EQ(result, 0);
    // The interrupt after the last cycle ends the game within seconds, its
    // shut-down whole, with none of the threads it started left running.
    EXPECT_GT(run.interruptedAt, 0.0) << "the run did not reach its end: " << run.stalled;
    if (run.interruptedAt > 0) {
        EXPECT_LT(ended - run.interruptedAt, kInterruptSeconds * testenv::TimeFactor())
            << "the game's end after SIGINT (time factor " << testenv::TimeFactor() << ")";
    }
    EXPECT_EQ(Joined(threadsLeft), "") << "threads left running after the game's end";
    // The thread that ran the game is still itself: under qemu-i386 a return
    // from a signal handler hands a thread the thread pointer of the thread
    // started last, and the exit then waits for good on the loader lock that
    // it took under that thread's identity once that thread has ended.
    EXPECT_TRUE(pthread_equal(s_self(), self)) << "the game's thread goes on as another thread after the SIGINT";
    EXPECT_EQ(interruptAfter.sa_handler, interruptBefore.sa_handler) << "the game left a handler for SIGINT";
    // The C library's loader lock (dlopen, dlsym and the process's own exit
    // take it) is free after the game's end: one left held by a thread that
    // ended makes the exit wait for it for good.
    EXPECT_TRUE(LoaderLockFree()) << "the loader lock is held after the game's end: the process's exit would wait";
    // The game's standard output and error (caught whole at its end) and
    // the error system's lines.
    EXPECT_EQ(logcheck::UnexpectedErrors(playrun::GameLog()) + checker.Unexpected(), "")
        << "lines at error or fatal level";
    EXPECT_EQ(run.stalled, "");
    ASSERT_GE(int(run.table.size()), cycles + 1) << "cycles recorded";
    for (size_t i = 0; i < run.missed.size(); i++) {
        EXPECT_EQ(run.missed[i], "") << "cycle " << i + 1 << " did not pass through these";
    }
    const soak::Verdict verdict = soak::Judge(run.table, run.origins);
    if (!verdict.accepted.empty()) {
        std::printf("soak: %s\n", verdict.accepted.c_str());
    }
    // The table and the verdict for tools/test to print at the end of its run,
    // whether the test passed or not.
    std::ofstream(out + "/table.txt") << run.frames << " frames, " << cycles << " cycles\n"
                                      << printed
                                      << (verdict.accepted.empty() ? "" : "soak: " + verdict.accepted + "\n")
                                      << (verdict.failed.empty() ? "" : "soak: failed: " + verdict.failed + "\n");
    EXPECT_EQ(verdict.failed, "");
    for (size_t i = 2; i < run.descriptors.size(); i++) {
        EXPECT_EQ(std::string(run.descriptors[i].c_str()), run.descriptors[1].c_str())
            << "open descriptors after cycle " << i;
    }
}

}  // namespace
