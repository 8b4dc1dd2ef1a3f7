// The soak run: the game started once on the generated data tree and the
// simulated cabinet, as the play command starts it, and driven by one replay
// script over and over: each cycle an attract loop and a credit play (a coin,
// stage 1 with its mini games and boss, game over, the name entry) and back
// to the attract loop. The frames' idle waits are skipped and no frame is
// rasterised. At the start of every cycle (the script's first step, the
// advertise screen entered) the run records what the program holds, and at
// the end it prints the table and fails if any count moves from its record
// after the first cycle (the first cycle still builds what the program
// keeps: caches, the shader programs, the banks loaded once; the C heap's
// counts have small allowances, and its small counts may take one step made
// by the system's libraries that holds for the cycles after it, which the
// run then adds: see soak::Judge), or if a cycle did not pass through every
// part of its play. From the first record on, the C heap's blocks are traced
// by call stack; a move of its small counts lists the cycle's gain by stack.
//
// SOAK_CYCLES sets the number of cycles (3 by default; tools/soak runs a long
// one), SOAK_SCRIPT another cycle script, SOAK_FRAME_STEPS the 60 Hz frames
// of game time a frame counts outside movies (4 by default). The table, one
// column a record, is also written to soak-screens/table.csv of the working
// folder at each record, with the game's log beside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/minigame/mini_game.h"
#include "system/iz_error.h"
#include "tests/common/raster_cut.h"
#include "tests/common/test_env.h"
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

FILE* s_log = nullptr;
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
        }
        assist();
        player_->Frame(view);
        if (!recorded_ && player_->NextStep() >= 1) {
            recorded_ = true;
            if (!table.empty()) {
                cycleFrames.push_back(frames - cycleStart_);
                missed.push_back(missing());
            }
            seenStates_.clear();
            seenModes_.clear();
            cycleStart_ = frames;
            table.push_back(soak::Take());
            descriptors.push_back(soak::RawString(soak::Descriptors().c_str()));
            // The table so far, so that a long run shows where it stands.
            if (!csvPath.empty()) {
                std::ofstream(csvPath) << soak::Csv(table);
            }
            std::fprintf(stderr, "soak: cycle %zu begins at frame %d\n", table.size(), frames);
            // From the first record on, the C heap's blocks are noted with
            // their call stacks and the record after which they were made;
            // at each record what each stack's live small blocks gained
            // over the cycle is summed by maker, for the judgement of a step
            // of the small counts, and listed when they moved.
            const size_t record = table.size() - 1;
            if (record == 0) {
                alloctrace::Start(0);
                origins.push_back(soak::Origin());
            } else {
                alloctrace::StackSums now = alloctrace::Live(0, int(record), true);
                const bool moved = record >= 2 && smallCountsMoved(record);
                if (moved) {
                    std::fprintf(stderr, "soak: the C heap's small counts moved in cycle %zu; its gain by call stack:\n",
                                 record);
                }
                origins.push_back(soak::TakeOrigin(live_, now, moved ? stderr : nullptr, 10));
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
            // A step of the small counts needs cycles after it to tell a
            // cache filled once from a leak.
            const size_t needed = soak::Judge(table, origins).records;
            if (int(table.size()) > std::max(cycles_, int(needed) - 1)) {
                myapp->_bQuit = 1;
                return;
            }
        }
        if (player_->Finished()) {
            newCycle();
        } else if (frames - cycleStart_ > kCycleFrameLimit) {
            stalled = "cycle " + std::to_string(table.size()) + " stalled at step " +
                      std::to_string(player_->NextStep()) + ", mode " + replay::ModeName(view.mode) + ", state " +
                      std::to_string(view.state);
            myapp->_bQuit = 1;
        }
    }

    // Whether the C heap's small counts moved past their tolerance from the
    // record before or from the first cycle's.
    bool smallCountsMoved(size_t record) const {
        for (size_t k = 0; k < table[record].size(); k++) {
            const std::string_view name = table[record][k].first;
            if (name != "C heap small blocks" && name != "C heap small bytes") {
                continue;
            }
            for (size_t from : {record - 1, size_t(1)}) {
                if (std::llabs(table[record][k].second - table[from][k].second) > soak::Tolerance(name)) {
                    return true;
                }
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
    int loopFrames_ = 0;
    int selectFrames_ = 0;
    int cycles_;
    std::unique_ptr<replay::Player> player_;
    int cycleStart_ = 0;
    bool recorded_ = false;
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

// The judgement of the records: one step of the C heap's small counts made
// by the system's libraries that holds for the cycles after it passes; a
// leak, the program's own step, a second step or any other count's move
// fails.
TEST(SoakCountsTest, JudgeAcceptsOnlyAOneTimeSystemStep) {
    struct Rec {
        long long heap, blocks, bytes, textures;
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
    constexpr long long M = 1 << 20;
    const Case cases[] = {
        {"flat within the tolerance", {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1003, 104000, 40},
                                       {8 * M, 996, 99000, 40}}, {}, true, false, 0},
        {"a system step held for three cycles",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1804, 1047040, 40},
          {11 * M, 1804, 1047040, 40}, {14 * M, 1806, 1050000, 40}, {11 * M, 1802, 1046000, 40}},
         {{3, 2, 4096}}, true, true, 7},
        {"a system step with no cycles after it",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1804, 1047040, 40}},
         {{3, 2, 4096}}, false, false, 7},
        {"a system step that grows again",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40},
          {11 * M, 1900, 1100000, 40}, {11 * M, 1900, 1100000, 40}},
         {{2, 0, 0}, {4, 0, 0}}, false, false, 6},
        {"the program's leak of 3 blocks a cycle beside a system step",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1807, 1047640, 40}, {11 * M, 1810, 1047840, 40},
          {11 * M, 1813, 1048040, 40}, {11 * M, 1816, 1048240, 40}},
         {{2, 3, 200}, {3, 3, 200}, {4, 3, 200}, {5, 3, 200}}, false, false, 6},
        {"the program's leak of 5 blocks a cycle",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {10 * M, 1005, 100400, 40}, {10 * M, 1010, 100800, 40}},
         {{2, 5, 400}, {3, 5, 400}}, false, false, 0},
        {"the program's leak of 3 blocks a cycle over four cycles",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {10 * M, 1003, 100300, 40}, {10 * M, 1006, 100600, 40},
          {10 * M, 1009, 100900, 40}},
         {{2, 3, 300}, {3, 3, 300}, {4, 3, 300}}, false, false, 0},
        {"a step made by the program's own code",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40},
          {11 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40}},
         {{2, 790, 900000}}, false, false, 0},
        {"a step with no trace",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40},
          {11 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40}},
         {}, false, false, 0},
        {"a fall",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {10 * M, 900, 50000, 40}, {10 * M, 900, 50000, 40}},
         {{2, 0, 0}}, false, false, 0},
        {"a texture beside a system step",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {11 * M, 1804, 1047040, 41}, {11 * M, 1804, 1047040, 41},
          {11 * M, 1804, 1047040, 41}, {11 * M, 1804, 1047040, 41}},
         {{2, 0, 0}}, false, true, 6},
        {"the C heap's bytes beyond the step and the tolerance",
         {{9 * M, 900, 90000, 40}, {10 * M, 1000, 100000, 40}, {16 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40},
          {11 * M, 1804, 1047040, 40}, {11 * M, 1804, 1047040, 40}},
         {{2, 0, 0}}, false, true, 6},
    };
    for (const Case& c : cases) {
        soak::Records records;
        soak::Origins origins(c.records.size());
        for (size_t i = 0; i < c.records.size(); i++) {
            const Rec& r = c.records[i];
            records.push_back(soak::Counts{{"C heap bytes", r.heap},
                                           {"C heap small blocks", r.blocks},
                                           {"C heap small bytes", r.bytes},
                                           {"GL textures", r.textures}});
        }
        for (const Own& o : c.origins) {
            soak::Origin& origin = origins[o.record];
            origin.traced = true;
            origin.ownBlocks = o.ownBlocks;
            origin.ownBytes = o.ownBytes;
            origin.systemBlocks = c.records[o.record].blocks - c.records[o.record - 1].blocks - o.ownBlocks;
            origin.systemBytes = c.records[o.record].bytes - c.records[o.record - 1].bytes - o.ownBytes;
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

    VhJvsChain board(1);
    // One more record than cycles: the last closes the last cycle.
    SoakRun run(script, board, cycles);
    run.csvPath = out + "/table.csv";
    const double start = playrun::Now();
    playrun::TimeLimits limits(kTimeLimit);
    playrun::idlewait::Install();
    const int result = playrun::RunGame(root.path(), board, run);
    playrun::idlewait::Remove();
    std::fclose(s_log);
    s_log = nullptr;
    s_checker = nullptr;
    checker.Finish();

    std::printf("%d frames in %.0f s\n", run.frames, playrun::Now() - start);
    for (size_t i = 0; i < run.cycleFrames.size(); i++) {
        const soak::Origin& o = i + 1 < run.origins.size() ? run.origins[i + 1] : soak::Origin();
        std::printf("cycle %zu: %d frames; its small blocks' gain: the program's %lld blocks, %lld bytes, the system's "
                    "%lld blocks, %lld bytes\n",
                    i + 1, run.cycleFrames[i], o.ownBlocks, o.ownBytes, o.systemBlocks, o.systemBytes);
    }
    const std::string printed = soak::Table(run.table);
    std::printf("%s", printed.c_str());

    EXPECT_EQ(result, 0);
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
