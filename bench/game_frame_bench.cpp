// Whole game frames: the game program's own start-up on the generated data
// tree (the tree writer of tools/make_fs, as the replayed-play tests write
// it), with the simulated cabinet driven by a replay script to one of four
// scenes: the title screen of the attract loop, stage 1's boss in play with
// its enemies, a gun mini game in play, and the last boss in play. Once the
// scene has settled, each of a few hundred frames is split by the game's own
// call points (the AppCall names its frame passes) into
//   logic_ms   the game's logic: input, pause, the tasks' Pre, Main, Post and
//              clean-up, jobs, file and sound servers,
//   submit_ms  its draw submission, engine and GL calls: the screen clear,
//              the tasks' Draw, the movie server, RenderEnv and the frame's
//              end in the graphics system,
//   finish_ms  the GL driver finishing the frame (glFinish before the swap)
//              and the swap itself,
// all as CPU time of the game's thread (Mesa's software renderer runs on it).
// The frame-rate wait is left out. The frames on the way to a scene run
// under the replayed plays' raster cut (no fragment drawn), and the frames
// measured (and the few before them) are drawn in full.
//
// ARCADE_BENCH_PROFILE=<file> also samples the program counter every
// millisecond of CPU time over the measured frames into <file>.<scene>;
// `bench/profile.py <file>.<scene>` lists the functions that took the time.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_display.h"
#include "bench/pc_sampler.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/minigame/mini_game.h"
#include "tests/common/raster_cut.h"
#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/game_targets.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

constexpr int kFrames = 300;  // frames measured in each scene
constexpr int kSettle = 30;   // frames in the scene before the first measured one
constexpr int kLimit = 9000;  // the run gives up after this many frames

struct Scene {
    const char* name;
    const char* script;  // a replay script under the source folder, or the script's text itself
    int startStage;      // the stage the credit begins at
    int offer;           // the game offered on the route map's first step, measured while in play; -1 none
    int mode;            // or measured while the mode controller is in this mode
};

// The title screen comes with the first coin and waits for START.
constexpr Scene kTitle = {"title", "wait mode advertise\n+10 coin 1\n", 0, -1, MODE_TITLE};
constexpr Scene kStage1Boss = {"stage1-boss", "tests/credit_play/gun_games.replay", 0, 0, -1};
constexpr Scene kGunGame = {"gun-game-4", "tests/credit_play/gun_games.replay", 0, 4, -1};
constexpr Scene kLastBoss = {"last-boss", "tests/credit_play/gun_games.replay", GM_STAGE_NUM - 1, MINIGAME_LAST_BOSS,
                             -1};

enum Part { kLogic, kSubmit, kFinish, kIdle, kPartCount };

// Where the time after each of the frame's call points goes.
Part partOf(const char* name) {
    static const std::unordered_map<std::string, Part> parts = {
        {"glClear", kSubmit},
        {"MlTaskSystem::ExecDraw", kSubmit},
        {"MlSfdSystemServer", kSubmit},
        {"CEnvMgr::RenderEnv", kSubmit},
        {"glViewport", kSubmit},
        {"HyNnObjectSetDrawType", kSubmit},
        {"HyNnExecBuild1Shader", kSubmit},
        {"HyTextureSystemServerExecute", kSubmit},
        {"HySystemEndFrame", kSubmit},
        {"glXSwapBuffers", kFinish},
        {"CFrameRateMgr::Exec", kIdle},
    };
    const auto it = parts.find(name);
    return it == parts.end() ? kLogic : it->second;
}

double threadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Drives the run to its scene and times the frames there.
class SceneRun : public AppCallRecorder {
public:
    SceneRun(const Scene& scene, replay::Player& player) : scene_(scene), player_(player) {}

    bool Call(const char* name) override {
        const double now = threadCpu();
        if (measuring_) {
            frame_[part_] += now - mark_;
            byName_[lastName_] += now - mark_;
        }
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(playrun::CollectLog);
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            if (measuring_) {
                glFinish();
                frame_[kFinish] += threadCpu() - now;
            }
            endFrame();
        }
        part_ = partOf(name);
        lastName_ = name;
        mark_ = threadCpu();
        return true;
    }

    std::vector<std::array<double, kPartCount>> samples;
    std::map<std::string, double> byName_;  // seconds after each call point, measured frames
    int frames = 0;
    int firstMeasured = -1;
    std::string states;

private:
    bool inScene() const {
        if (scene_.mode >= 0) {
            return ModeCtrl && ModeCtrl->m_CurrentMode == scene_.mode;
        }
        // A boss offered on the route map plays in the mini-game state.
        const CGameMgr* gm = pGameMgr;
        return gm && (gm->state == GM_MINIGAME || gm->state == GM_BOSS) && gm->gameNo == scene_.offer &&
               gm->miniGame && gm->miniGame->phase == MG_LOOP;
    }

    void steer(CGameMgr& gm) {
        if (gm.state == lastState_) {
            return;
        }
        lastState_ = gm.state;
        states += std::to_string(gm.state) + "@" + std::to_string(frames) + " ";
        if (gm.state == GM_STAGESTARTINIT) {
            gm.stage = scene_.startStage;
        }
        if (gm.state == GM_SELECTINIT && scene_.offer >= 0 && !offered_) {
            SELECT_TBL* rows = g_SelectTbl[std::clamp(gm.stage, 0, SELECT_STAGE_NUM - 1)][std::clamp(gm.clearCount, 0, 1)];
            rows[0].gameNo = scene_.offer;
            rows[1].gameNo = scene_.offer;
            offered_ = true;
        }
        // A boss on the route map is taken when the map's clock runs out.
        if (gm.state == GM_SELECT && scene_.offer >= 0 && g_MiniGameTbl[scene_.offer].kind == MINIGAME_KIND_BOSS) {
            gm.timer = std::min(gm.timer, 60.0f);
        }
    }

    void endFrame() {
        frames++;
        if (frames % 500 == 0) {
            std::fprintf(stderr, "%s: frame %d, mode %d, game states %s\n", scene_.name, frames,
                         ModeCtrl ? ModeCtrl->m_CurrentMode : -1, states.c_str());
        }
        if (measuring_) {
            samples.push_back(frame_);
        }
        frame_ = {};
        if (pGameMgr) {
            steer(*pGameMgr);
        }
        const bool in = inScene();
        settled_ = in ? settled_ + 1 : 0;
        // The frame before the first measured one is drawn in full too.
        rastercut::Set(settled_ < kSettle - 2);
        const bool wasMeasuring = measuring_;
        measuring_ = in && settled_ >= kSettle && int(samples.size()) < kFrames;
        if (measuring_ && !wasMeasuring && firstMeasured < 0) {
            firstMeasured = frames;
            if (profile_) {
                pcsampler::start();
            }
        }
        if (!measuring_ && wasMeasuring && profile_) {
            pcsampler::stop();
        }
        replay::GameView view;
        view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        view.state = pGameMgr ? pGameMgr->state : -1;
        view.nearestTarget = replay::NearestGameTarget;
        player_.Frame(view);
        const bool done = (wasMeasuring && !measuring_) || frames >= kLimit;
        if (done && myapp) {
            myapp->_bQuit = 1;
        }
    }

    const Scene& scene_;
    replay::Player& player_;
    std::array<double, kPartCount> frame_ = {};
    Part part_ = kLogic;
    std::string lastName_ = "start";
    double mark_ = 0;
    bool measuring_ = false;
    int settled_ = 0;
    int lastState_ = -1;
    bool offered_ = false;

public:
    bool profile_ = false;
};

// The data tree, written once for every scene of the program.
const std::string& treeRoot(std::string* problem) {
    static testenv::TempDir root;
    static const std::string written = playrun::WriteRunTree(root.path());
    *problem = written;
    return root.path();
}

void runScene(benchmark::State& state, const Scene& scene) {
    if (!benchdisplay::ensure()) {
        state.SkipWithError("no display");
        return;
    }
    std::string problem;
    const std::string& root = treeRoot(&problem);
    if (!problem.empty()) {
        state.SkipWithError(("data tree: " + problem).c_str());
        return;
    }
    std::string text;
    if (std::strchr(scene.script, '\n') != nullptr) {
        text = scene.script;
    } else if (!makefs::ReadFile(std::string(ARCADE_SOURCE_DIR) + "/" + scene.script, &text)) {
        state.SkipWithError("cannot read the replay script");
        return;
    }
    replay::Script script = replay::ParseScript(text);
    if (!script.errors.empty()) {
        state.SkipWithError(script.errors.front().c_str());
        return;
    }
    static SELECT_TBL routes[SELECT_STAGE_NUM][SELECT_STEP_NUM][SELECT_ROW_NUM];
    std::memcpy(routes, g_SelectTbl, sizeof(routes));
    VhJvsChain board(1);
    replay::Player player(std::move(script), board);
    SceneRun run(scene, player);
    const char* profile = std::getenv("ARCADE_BENCH_PROFILE");
    run.profile_ = profile != nullptr && *profile != '\0';
    const int result = playrun::RunGame(root, board, run);
    std::memcpy(g_SelectTbl, routes, sizeof(routes));
    rastercut::Set(false);
    std::fprintf(stderr, "%s: result %d, %d frames, measured %zu from frame %d; game states %s\n", scene.name, result,
                 run.frames, run.samples.size(), run.firstMeasured, run.states.c_str());
    if (run.samples.empty()) {
        const std::string& log = playrun::GameLog();
        std::fprintf(stderr, "%s\n", log.substr(log.size() > 4000 ? log.size() - 4000 : 0).c_str());
        state.SkipWithError("the scene was never reached");
        return;
    }
    if (run.profile_) {
        pcsampler::write(std::string(profile) + "." + scene.name);
    }
    // Where the measured frames' time went, by the call point it followed.
    std::vector<std::pair<double, std::string>> names;
    for (const auto& [name, seconds] : run.byName_) {
        names.push_back({seconds, name});
    }
    std::sort(names.rbegin(), names.rend());
    const double n = double(run.samples.size());
    for (size_t i = 0; i < names.size() && i < 12; i++) {
        std::fprintf(stderr, "%s: %8.3f ms a frame after %s\n", scene.name, 1e3 * names[i].first / n,
                     names[i].second.c_str());
    }
    std::array<double, kPartCount> sum = {};
    for (const auto& s : run.samples) {
        for (int p = 0; p < kPartCount; p++) {
            sum[size_t(p)] += s[size_t(p)];
        }
    }
    // One iteration a measured frame (the samples again if the scene ended
    // before kFrames), its time the frame's logic, submission and finishing.
    size_t i = 0;
    for (auto _ : state) {
        const auto& s = run.samples[i++ % run.samples.size()];
        state.SetIterationTime(s[kLogic] + s[kSubmit] + s[kFinish]);
    }
    state.counters["logic_ms"] = 1e3 * sum[kLogic] / n;
    state.counters["submit_ms"] = 1e3 * sum[kSubmit] / n;
    state.counters["finish_ms"] = 1e3 * sum[kFinish] / n;
    state.counters["frame_ms"] = 1e3 * (sum[kLogic] + sum[kSubmit] + sum[kFinish]) / n;
    state.counters["frames"] = n;
    state.counters["reached_at_frame"] = run.firstMeasured;
}

void BM_GameFrameTitle(benchmark::State& state) { runScene(state, kTitle); }
void BM_GameFrameStage1Boss(benchmark::State& state) { runScene(state, kStage1Boss); }
void BM_GameFrameGunGame(benchmark::State& state) { runScene(state, kGunGame); }
void BM_GameFrameLastBoss(benchmark::State& state) { runScene(state, kLastBoss); }
BENCHMARK(BM_GameFrameTitle)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameStage1Boss)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameGunGame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameLastBoss)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
