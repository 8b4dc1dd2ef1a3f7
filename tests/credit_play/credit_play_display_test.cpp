// Credit plays replayed on the generated data tree: the game's own start-up
// over the simulated cabinet on a headless X display, its input from a
// replay script (coins, START, trigger pulls on the route map, in the mini
// games and on the name entry). Each run follows the game manager's states
// frame by frame, photographs each step under the test's working folder
// (credit-play-screens/<run>/) and checks that every step was reached, that
// no bank failed to load, no movie was missing and no state stalled.
//
// Stage 1 can be played by aimed trigger pulls: the script's gun follows the
// nearest live target the game shows, and the run only watches the game's
// state (targets hit and downed, gauges, scores). Runs may also play as a
// perfect player: while a game is in play the run fills player 1's success
// gauge and the game judges the rest itself, with every game's time limit
// cut to a few seconds so that a run stays within the emulator's budget.
// The gun games that stage 1's route does not offer are reached by offering
// them on the route's first step, and the last stage by starting the credit
// there.
//
// The perfect stage-1 run also follows player 1's sight and muzzle flash
// through the boss fight into the layers' effect draws and photographs the
// flash at the gun's aim, reads the scene the fight's end leaves, and reads
// the corners of the screens that follow games left in fog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pc_sampler.h"
#include "game/app/app_clock.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/enemies/boss_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/gungames/sumo02/gun_game03.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb3_boss.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/screens/name_entry.h"
#include "game/screens/ranking.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/common/raster_cut.h"
#include "tests/common/screen_quads.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/game_targets.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"
#include "utility/vuzurara/ack_trunk.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

namespace fs = std::filesystem;

struct StateVisit {
    int state;
    int frame;
    int gameNo;
    int stage;
};

// One mini game or boss as the run saw it.
struct Played {
    int gameNo;
    int state;          // GM_MINIGAME, GM_BOSS or GM_BONUSGAME
    int stage = -1;     // the game manager's stage (0 the first)
    bool looped = false;  // its play phase was reached
    int succeeded = 0;
    int failed = 0;
    // Read from the game's own state: shots that hit a target, targets
    // downed (teeth knocked out, apples collected, the wrestler knocked
    // down), player 1's best gauge and combo and the game's result score.
    int hits = 0;
    int downed = 0;
    float gauge = 0.0f;
    int maxCombo = 0;
    int score = 0;
    int targetsSeen = 0;  // frames in play with a target on the screen
};

// The scene as the game manager leaves it in the frame a boss fight ends,
// read after the frame's main phase, while the fight's managers (killed
// with the game manager's children) still exist.
struct AfterBoss {
    bool seen = false;
    int shadows = -1;  // shadow maps still enabled (-1: no shadow manager)
    int glare = -1;    // the glare pass's enable word (-1: no manager)
    int postOn = -1, postEffect = -1;  // the post-effect manager's two enable words
    int cameraMode = -1;  // the camera control's mode (-1: none left)
    KfVectorNNGL up = {};  // the up vector of render layer 5's camera
};

// Player 1's sight and muzzle flash as the frames of a fight showed them:
// frames each trunk was placed and queued in its layer's effect draws, and
// the pixel the last shot aimed at in the frame photographed for the flash.
struct PlayerEffects {
    int sightFrames = 0;
    int flashFrames = 0;
    int flashX = -1, flashY = -1;  // screen pixel of the aim, rows from the top
    uint32_t flashPixel = 0;   // RGB at the aim in the flash's photograph
    uint32_t centrePixel = 0;  // RGB at the screen's centre in that photograph
    bool photographed = false;
};

struct Plan {
    const char* name = "";
    const char* script = "";  // under the source folder
    int startStage = 0;  // the stage the credit begins at
    // Games offered in turn on the route map's current step (both rows of
    // its first or second step), one for each visit of the route map; empty
    // leaves the route as it is.
    std::vector<int> offers;
    bool perfect = false;
    bool verdictShots = false;  // photographs each game's result too
    // The placeholder games draw with a black clear colour: the run leaves
    // a fog colour behind as each game ends, as a foggy game does, for the
    // screens that follow to clear.
    bool fogAfterGames = false;
    // Games whose gauge the run fills although the run is not perfect (the
    // games aimed trigger pulls cannot win), once the shots have had
    // writtenAfter frames of the play (of game time on a steady plan).
    std::vector<int> written;
    int writtenAfter = 300;
    float timeLimit = 240.0f;  // every game's time limit, 1/60 s (at most the table's)
    int endState = GM_STAGESTART;
    int endVisit = 1;  // the run ends endDelay frames after this entry into endState
    // Above 0: the run ends endDelay frames after the state that follows
    // this many games' verdicts instead.
    int endAfterGames = 0;
    int endDelay = 60;
    // Above -1: the run ends endDelay frames after the program enters this
    // mode once the credit is over (the attract loop after the ranking).
    int endMode = -1;
    int limit = 12000;  // frames
    // Above 0: a route map still undecided this many frames after it opened
    // takes its choice at once, as it would when its own clock (30 s) runs
    // out, the gun where the script left it.
    int selectFrames = 0;
    // Above 0: a name entry still open this many frames after it began has
    // its clock cut to a second, and takes the letters entered so far when
    // the clock runs out.
    int nameEntryFrames = 0;
    // Frame pacing on a clock that the frame's own wait advances, so that
    // every frame is a fixed step of game time whatever the machine's load:
    // aimedFrames 60 Hz frames while a game plays with its gauge not yet
    // full, where the script's aimed shots decide the game, and fastFrames
    // everywhere else (both at most the frame-rate manager's cap of four).
    bool steadyFrames = false;
    int aimedFrames = 1;
    int fastFrames = 1;
};

// Photographs by game-manager state, this many frames into the state's
// visit (mini games and bosses: into their play phase; the stage results
// once their board is up). The stage results' board shows on the state's
// own timer: on a steady plan, whose frames may each take several 60 Hz
// frames of game time, their photograph is timed in game time instead.
struct Shot {
    int state;
    int after;
    const char* label;
    bool gameTime = false;
};
constexpr Shot kShots[] = {
    {GM_MOVIE, 30, "stage"},           {GM_SELECT, 30, "route-selection"}, {GM_MINIGAME, 15, "minigame"},
    {GM_BOSS, 15, "boss"},             {GM_BONUSGAME, 15, "bonus"},        {GM_RESULT, 420, "results", true},
    {GM_ENDINGMOVIE, 30, "ending"},    {GM_FINALSCORE, 30, "final-score"}, {GM_NAMEENTRY, 30, "name-entry"},
    {GM_GAMEOVER, 30, "game-over", true},
};
// Photographs of the modes after a credit, this many frames into the mode.
struct ModeShot {
    int mode;
    int after;
    const char* label;
};
constexpr ModeShot kModeShots[] = {{MODE_ADVERTISE, 30, "attract"}};
// The ranking's photographs, by its own counter: each table (the two-player
// one in the ranking's state 0, the one-player one in state 2) once its
// rows of places 10 to 6 have slid in (their last by count 142) and before
// they slide out (from count 202).
struct RankingShot {
    int rankState;
    int count;
    const char* label;
};
constexpr RankingShot kRankingShots[] = {{0, 170, "ranking"}, {2, 170, "ranking-solo"}};
// The scripts' aims on a route map (twelve, 31 frames apart from its 60th
// frame) are over by this frame of the map.
constexpr int kRouteAimsEnd = 420;
// A game's result: this many frames after its verdict.
constexpr int kVerdictShot = 40;
// The screen's four corner pixels, RGB each, by photograph label.
using Corners = std::vector<uint32_t>;

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Whether a movie is loaded or playing: its pictures follow its sound's wall
// clock, so its frames keep the wall clock's pace.
bool MovieOn() { return pSfdMgr && (pSfdMgr->IsPlay(0) || pSfdMgr->IsPlay(1)); }

// The frame pacing's clock for steady frames: each reading advances it by a
// fifteenth of a 60 Hz frame, so that a frame's wait ends after its fifteenth
// reading. While a movie is on it follows the wall clock from where it stands
// instead, so that a machine that draws frames faster than 60 a second waits
// them out as the game would and the movie is as far on at a frame as the
// game expects (a slower machine's frames count the ticks they took).
IzTimerCount s_steadyMicro = 0;
int64_t s_steadyLead = 0;  // the steady clock ahead of the wall clock, microseconds
IzTimerCount steadyClock() {
    const int64_t wall = int64_t(IzTimerSystemCountToMicro(IzTimerSystemGetCount()));
    if (MovieOn()) {
        s_steadyMicro = IzTimerCount(std::max(int64_t(s_steadyMicro), wall + s_steadyLead));
    } else {
        s_steadyMicro += 1111;
    }
    s_steadyLead = int64_t(s_steadyMicro) - wall;
    return IzTimerSystemMicroToCount(s_steadyMicro);
}

// Moves the steady clock, at a frame's end, to one reading short of `frames`
// 60 Hz frames after the last frame's wait ended, so that the next wait ends
// at its first reading with that much game time (one frame: the wait's own
// readings get there).
void SteadyFrameEnd(int frames) {
    if (frames <= 1 || pFrameRateMgr == nullptr || MovieOn()) {
        return;
    }
    const IzTimerCount last = IzTimerSystemCountToMicro(pFrameRateMgr->lastTime);
    const IzTimerCount due = last + IzTimerCount(frames) * FRAMERATE_STANDARD_MIN_TICKS * FRAMERATE_TICK_MICRO - 1111;
    s_steadyMicro = std::max(s_steadyMicro, due);
}

bool inGame(int state) { return state == GM_MINIGAME || state == GM_BOSS || state == GM_BONUSGAME; }

// Whether a game in its play phase is fighting: the last boss's third phase
// plays its cut-in first and then raises its boss from below the view, and
// fights once the boss has risen; every other game from its play's start.
bool Fighting(const CMiniGame& mg) {
    if (mg.gameNo != MINIGAME_LAST_BOSS || mg.subPhase != 4) {
        return true;
    }
    const auto* boss = dynamic_cast<const CLastBoss*>(&mg);
    const auto* last = boss != nullptr ? dynamic_cast<const CLastBoss03*>(boss->phaseObject) : nullptr;
    return last != nullptr && last->gameState == GS_BATTLE && last->boss != nullptr && last->boss->state != BS_RISE;
}

bool inGameLabel(const std::string& label) {
    return label.rfind("minigame-", 0) == 0 || label.rfind("boss-", 0) == 0 || label.rfind("bonus-", 0) == 0;
}

// A photograph of a game in play or of its result.
bool ShowsAGame(const std::string& label) { return inGameLabel(label) || label.rfind("result-", 0) == 0; }

// The interface's parts a game in play shows for each playing player: the
// success gauge, the time and the life icons in every game (its ready phase
// shows them), and the target counter (the player's count towards the
// game's target) in every game that sets one up in its ready phases: all
// but the bonus slot machine, the balloon pump (whose gauges are its own
// sprites) and the last boss's second phase.
struct HudPart {
    const char* name;
    const CCsTextureCrops* (*crops)(const CGameUI& ui, int player);
    bool (*shownIn)(const CMiniGame& mg);
};
bool Always(const CMiniGame&) { return true; }
bool CountsTowardsATarget(const CMiniGame& mg) {
    return mg.gameNo != MINIGAME_BONUS && mg.gameNo != PEDALGAME20_GAME_NO &&
           !(mg.gameNo == MINIGAME_LAST_BOSS && mg.subPhase == 2);
}
const HudPart kHudParts[] = {
    {"gauge", [](const CGameUI& ui, int) -> const CCsTextureCrops* { return ui.gaugeCrops; }, Always},
    {"time", [](const CGameUI& ui, int) -> const CCsTextureCrops* { return ui.timeCrops; }, Always},
    {"lives", [](const CGameUI& ui, int) -> const CCsTextureCrops* { return ui.lifeCrops; }, Always},
    {"target counter", [](const CGameUI& ui, int p) -> const CCsTextureCrops* { return ui.targetValueCrops[p]; },
     CountsTowardsATarget},
};

// What a photographed frame drew on the 2-D layers that a person would see
// as wrong: quads off the window and, in a game in play (inPlay, else
// null), an interface part of a playing player not drawn. Empty: none.
std::string ScreenProblems(const std::vector<screenquads::Quad>& quads, const CMiniGame* inPlay) {
    std::string problems;
    const CCsTextureCrops* sights = g_pGameUI != nullptr ? g_pGameUI->shootPointCrops : nullptr;
    for (const screenquads::Quad& q : quads) {
        // A sight is centred on its aim point, which may lie on the window's
        // edge: it is off the window when its centre is.
        const float x = (q.left + q.right) * 0.5f, y = (q.top + q.bottom) * 0.5f;
        const bool off = screenquads::DrawsFrom(q, sights) ? x < 0.0f || y < 0.0f || x > q.width || y > q.height
                                                            : !q.inside();
        if (off) {
            problems += "off the window: " + q.where() + "; ";
        }
    }
    if (inPlay == nullptr || g_pGameUI == nullptr || pCreditMgr == nullptr) {
        return problems;
    }
    const CGameUI& ui = *g_pGameUI;
    for (int p = 0; p < 2; p++) {
        if (!pCreditMgr->inPlay[p]) {
            continue;
        }
        for (const HudPart& part : kHudParts) {
            if (!part.shownIn(*inPlay)) {
                continue;
            }
            const CCsTextureCrops* crops = part.crops(ui, p);
            const bool drawn = std::any_of(quads.begin(), quads.end(), [&](const screenquads::Quad& q) {
                return screenquads::DrawsFrom(q, crops);
            });
            if (!drawn) {
                problems += "player " + std::to_string(p + 1) + "'s " + part.name + " not drawn; ";
            }
        }
    }
    return problems;
}

// A photograph's pixels (rows bottom first) with every 2-D quad's rectangle
// blacked out.
std::vector<uint8_t> OutsideQuads(std::vector<uint8_t> rgb, int w, int h, const std::vector<screenquads::Quad>& quads) {
    for (const screenquads::Quad& q : quads) {
        if (q.width <= 0.0f || q.height <= 0.0f) {
            continue;
        }
        const int x0 = std::clamp(int(q.left * float(w) / q.width), 0, w);
        const int x1 = std::clamp(int(std::ceil(q.right * float(w) / q.width)), 0, w);
        const int top = std::clamp(int(q.top * float(h) / q.height), 0, h);
        const int bottom = std::clamp(int(std::ceil(q.bottom * float(h) / q.height)), 0, h);
        for (int y = top; y < bottom; y++) {
            uint8_t* row = rgb.data() + size_t(h - 1 - y) * size_t(w) * 3;
            std::fill(row + x0 * 3, row + x1 * 3, uint8_t(0));
        }
    }
    return rgb;
}

// How many of the quads show their picture in the photograph (rows bottom
// first): their rectangle lit and of more than one colour, a label on its
// ground, not covered by anything drawn over it.
int QuadsShown(const std::vector<uint8_t>& rgb, int w, int h, const std::vector<screenquads::Quad>& quads) {
    int shown = 0;
    for (const screenquads::Quad& q : quads) {
        if (q.width <= 0.0f || q.height <= 0.0f) {
            continue;
        }
        const int x0 = std::clamp(int(q.left * float(w) / q.width), 0, w);
        const int x1 = std::clamp(int(q.right * float(w) / q.width), 0, w);
        const int top = std::clamp(int(q.top * float(h) / q.height), 0, h);
        const int bottom = std::clamp(int(q.bottom * float(h) / q.height), 0, h);
        std::vector<uint8_t> inside;
        for (int y = top; y < bottom; y++) {
            const uint8_t* row = rgb.data() + size_t(h - 1 - y) * size_t(w) * 3;
            inside.insert(inside.end(), row + x0 * 3, row + x1 * 3);
        }
        shown += !inside.empty() && photo::LitShare(inside) > 0.9 && photo::ColourCount(inside) > 1 ? 1 : 0;
    }
    return shown;
}

// The quads of a frame drawn from a crop set (none without one).
std::vector<screenquads::Quad> QuadsFrom(const std::vector<screenquads::Quad>& quads, const CCsTextureCrops* crops) {
    std::vector<screenquads::Quad> out;
    std::copy_if(quads.begin(), quads.end(), std::back_inserter(out),
                 [&](const screenquads::Quad& q) { return screenquads::DrawsFrom(q, crops); });
    return out;
}

// The crop set of the stage boss's gauge sprites, null without a boss.
const CCsTextureCrops* BossGaugeCrops() {
    const auto* boss = pEnemyMgr ? dynamic_cast<const CBossBase*>(pEnemyMgr->m_pBoss) : nullptr;
    return boss != nullptr ? boss->m_Hud[BOSS_HUD_HP_FRAME].player.texCrops : nullptr;
}

// The crop set of the game over's sprites while its screen is up, else null.
const CCsTextureCrops* GameOverCrops() {
    return g_pGameUI != nullptr && g_pGameUI->gameOverShown ? g_pGameUI->gameOverCrops : nullptr;
}

// The texture units of the game's own banks (its row of the mini games'
// bank table) that are loaded: the pictures of the 2-D cells a game draws
// of its own (the zombie doors' markers), apart from the interface's.
std::set<const HyTextureUnit*> GameTextures(int gameNo) {
    std::set<const HyTextureUnit*> units;
    if (gameNo < 0 || gameNo >= int(std::size(s_BankListTbl_All))) {
        return units;
    }
    const MINIGAME_BANK_LIST& list = s_BankListTbl_All[gameNo];
    for (int b = 0; b < list.num; b++) {
        const int bank = list.banks[b];
        if (!DataMgr_IsLoadDataBank(bank)) {
            continue;
        }
        for (int entry = 0; entry < 1024; entry++) {
            const int kind = DataMgr_GetKind(bank, entry);
            if (kind != DATA_KIND_HTEX && kind != DATA_KIND_HTSF && kind != DATA_KIND_HTTB && kind != DATA_KIND_HDDM) {
                continue;
            }
            auto* texture = static_cast<HyTexture*>(static_cast<HyContainer*>(DataMgr_GetData(bank, entry)));
            for (int i = 0; texture != nullptr && i < texture->GetCount(); i++) {
                units.insert(texture->_getTextureUnit(i));
            }
        }
    }
    return units;
}

// The frame's 2-D quads that are not the game's own cells: the interface's
// gauges, clocks, labels and veils, and everything when no game is on.
std::vector<screenquads::Quad> InterfaceQuads(const std::vector<screenquads::Quad>& quads, int gameNo) {
    const std::set<const HyTextureUnit*> own = GameTextures(gameNo);
    std::vector<screenquads::Quad> out;
    for (const screenquads::Quad& q : quads) {
        if (q.texture == nullptr || !own.count(q.texture)) {
            out.push_back(q);
        }
    }
    return out;
}

// The main 3-D layer's camera and the number of draws queued into it.
std::string MainView() {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    if (env == nullptr) {
        return "no main layer";
    }
    char text[256];
    const CMiniGame* mg = pGameMgr ? pGameMgr->miniGame : nullptr;
    std::snprintf(text, sizeof(text), "phase %d.%d, main layer %d entries", mg ? mg->phase : -1,
                  mg ? mg->subPhase : -1, env->GetEntryCount());
    std::string out = text;
    if (const HyCamera* cam = env->m_camera) {
        const KfVectorNNGL& e = *cam->GetPosition();
        const KfVectorNNGL& t = *cam->GetTarget();
        const KfVectorNNGL& u = *cam->GetUpVector();
        std::snprintf(text, sizeof(text),
                      ", camera at (%.1f, %.1f, %.1f) looking at (%.1f, %.1f, %.1f), up (%.2f, %.2f, %.2f), "
                      "near %.2f far %.0f",
                      e.x, e.y, e.z, t.x, t.y, t.z, u.x, u.y, u.z, cam->GetNNZNear(), cam->GetNNZFar());
        out += text;
    }
    return out;
}

class CreditRun : public AppCallRecorder {
public:
    CreditRun(replay::Player& player, const Plan& plan, std::string shots)
        : player_(player), plan_(plan), shots_(std::move(shots)) {
        if (profileBoot_) {
            profileSection("start-up");
        }
    }

    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(playrun::CollectLog);
        }
        // The boss game cleared in this frame's main phase: the game is gone
        // or the state has moved on.
        if (std::strcmp(name, "MlTaskSystem::ExecPost") == 0 && pGameMgr && !states.empty() &&
            states.back().state == GM_BOSS && (pGameMgr->state != GM_BOSS || pGameMgr->miniGame == nullptr) &&
            !afterBoss.seen) {
            noteAfterBoss();
        }
        // The layers still hold the frame's draws until the frame ends.
        if (std::strcmp(name, "HySystemEndFrame") == 0) {
            noteEffects();
        }
        if (std::strcmp(name, "HySystemEndFrame") == 0 && !states.empty() && (pGameMgr || afterCredit())) {
            quadsFor_ = dueShot(pGameMgr ? pGameMgr->miniGame : nullptr, 1);
            if (!quadsFor_.empty()) {
                quads_ = screenquads::Recorded();
                gauges_ = QuadsFrom(quads_, BossGaugeCrops());
                gameOverQuads_ = QuadsFrom(quads_, GameOverCrops());
                view_ = MainView();
            }
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            endFrame();
        }
        return true;
    }

    std::vector<StateVisit> states;
    // Where the run's time went: each mode entered before the first game
    // state, then each game state and each phase of a game, with the frame
    // and the wall and CPU seconds at its entry.
    struct Lap {
        std::string what;
        int frame;
        double wall;
        double cpu;
    };
    std::vector<Lap> laps = {{"start-up", 0, playrun::Now(), CpuSeconds()}};
    std::vector<Played> played;
    std::map<std::string, int> shotColours;  // label -> colours of its photograph
    std::map<std::string, std::string> shotProblems;  // label -> ScreenProblems of its frame
    std::map<std::string, double> shotLit;   // label -> share of its pixels not black
    std::map<std::string, Corners> shotCorners;
    AfterBoss afterBoss;
    PlayerEffects effects;
    // label -> the same share outside the frame's 2-D quads: what the 3-D
    // scene's figures light, the interface's gauges and labels left out
    std::map<std::string, double> sceneLit;
    // label -> the share outside the interface's quads alone: the 3-D
    // scene's figures and the 2-D cells the game draws from its own banks
    std::map<std::string, double> figuresLit;
    // label -> the stage boss's gauge sprites that show in it (QuadsShown)
    std::map<std::string, int> bossGauges;
    // label -> the game over's sprites that show in it (QuadsShown)
    std::map<std::string, int> gameOverSprites;
    int frames = 0;
    int nameEntryPlace = -2;  // the ranking place the name entry was for, -2 none
    bool nameEntryShown = false;  // a name entry's screen opened its entry
    float gameOverTime = 0.0f;  // 60 Hz frames of game time the game over's screen was up
    int stageScore = 0;  // player 1's score of the first stage
    bool continueOffered = false;  // a continue's offer was open
    int continuesUsed = 0;         // continues taken, both players
    int endFrame_ = -1;  // frame the end visit began, -1 never

private:
    void endFrame() {
        frames++;
        CGameMgr* gm = pGameMgr;
        const int state = gm ? gm->state : -1;
        CMiniGame* mg = gm ? gm->miniGame : nullptr;
        if (frames % 200 == 0) {
            std::fprintf(stderr,
                         "%s: frame %d, mode %s, state %d, stage %d, game %d, phase %d.%d, time %.0f, gauge %.2f, "
                         "combo %d, hits %d, targets %zu\n",
                         plan_.name, frames, replay::ModeName(ModeCtrl ? ModeCtrl->m_CurrentMode : -1), state,
                         gm ? gm->stage : -1, gm ? gm->gameNo : -1, mg ? mg->phase : -1, mg ? mg->subPhase : -1,
                         mg ? mg->timeLeft : 0.0f, mg ? mg->gauge[0] : 0.0f, mg ? mg->maxCombo[0] : 0,
                         played.empty() ? 0 : played.back().hits, replay::GameTargets().size());
        }
        const int mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        if (mode != lastMode_) {
            if (states.empty() || afterCredit()) {
                lap(std::string("mode ") + replay::ModeName(mode));
            }
            if (states.empty() && profileBoot_) {
                profileSection(std::string("mode-") + replay::ModeName(mode));
            }
            if (afterCredit() && mode == plan_.endMode && endFrame_ < 0) {
                endFrame_ = frames;
            }
            modeFrame_ = frames;
            lastMode_ = mode;
        }
        if (state >= 0 && (states.empty() || states.back().state != state)) {
            enter(*gm);
        } else {
            stateTime_ += FrameRateMgr_GetScale();
        }
        // Games after the run's end are not its games.
        if (gm && inGame(state) && mg && endFrame_ < 0) {
            follow(*gm, *mg);
        }
        // A game's own phases (loading, rules, ready, play, verdict) each
        // take a lap of their own.
        const int phase = gm && inGame(state) && mg ? mg->phase : -1;
        if (phase >= 0 && phase != lastPhase_) {
            lap("  phase " + std::to_string(phase));
        }
        if (phase != lastPhase_ && (phase >= 0 || !profiled_.empty())) {
            profileSection(phase >= 0 ? std::to_string(phase) : "");
        }
        lastPhase_ = phase;
        if (gm && state == GM_SELECT && plan_.selectFrames > 0 && frames - states.back().frame >= plan_.selectFrames) {
            gm->timer = std::min(gm->timer, 0.5f);
        }
        nameEntryShown |= gm && gm->nameEntry && gm->nameEntry->entryShown;
        if (g_pGameUI && g_pGameUI->gameOverShown) {
            gameOverTime += FrameRateMgr_GetScale();
        }
        if (gm && state == GM_NAMEENTRY && plan_.nameEntryFrames > 0 &&
            frames - states.back().frame >= plan_.nameEntryFrames) {
            gm->timer = std::min(gm->timer, 60.0f);
        }
        if (gm) {
            stageScore = gm->stageScore[0][0];
            for (int slot = 0; slot < 3; slot++) {
                continueOffered |= gm->continueOn[slot] != 0 && gm->continueTime[slot] > 180.0f;
            }
            continuesUsed = gm->continuesUsed[0] + gm->continuesUsed[1];
        }
        // The shots decide a game only in its play until its gauge is full
        // (the two players' shares make it up, as the game counts).
        const bool aimed = mg && inGame(state) && mg->phase == MG_LOOP && mg->gauge[0] + mg->gauge[1] < 1.0f - 1e-4f;
        step_ = plan_.steadyFrames ? (aimed ? plan_.aimedFrames : plan_.fastFrames) : 1;
        if (!states.empty() && myapp) {
            photograph(mg);
        } else {
            rastercut::Set(true);
        }
        replay::GameView view;
        view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        view.state = state;
        view.phase = mg ? mg->phase : -1;
        view.nearestTarget = replay::NearestGameTarget;
        player_.Frame(view);
        const bool done = (endFrame_ >= 0 && frames >= endFrame_ + plan_.endDelay) || player_.QuitRequested() ||
                          frames >= plan_.limit;
        if (done && myapp) {
            myapp->_bQuit = 1;
        }
        if (plan_.steadyFrames) {
            SteadyFrameEnd(step_);
        }
    }

    void lap(const std::string& what) { laps.push_back({what, frames, playrun::Now(), CpuSeconds()}); }

    // The credit's states were seen and the game mode has ended.
    bool afterCredit() const {
        return !states.empty() && ModeCtrl != nullptr && ModeCtrl->m_CurrentMode != MODE_GAME;
    }

    // CREDIT_PLAY_PROFILE=<prefix>: the program counter sampled over each
    // game phase, one file a section (<prefix>.<section>.<frame it ended>)
    // for bench/profile.py; with CREDIT_PLAY_PROFILE_BOOT=1 also over the
    // start-up and each mode before the first game state, the game's thread
    // alone. An empty name ends the section without a new one.
    void profileSection(const std::string& name) {
        if (profilePrefix_ == nullptr) {
            return;
        }
        if (!profiled_.empty()) {
            pcsampler::stop();
            pcsampler::write(std::string(profilePrefix_) + "." + profiled_ + "." + std::to_string(frames));
        }
        profiled_ = name;
        if (!name.empty()) {
            pcsampler::start(states.empty());
        }
    }

    // A new game-manager state: noted, and the plan's changes made before
    // the state's own step runs in the next frame.
    void enter(CGameMgr& gm) {
        states.push_back({gm.state, frames, gm.gameNo, gm.stage});
        stateTime_ = 0.0f;
        lap("state " + std::to_string(gm.state));
        if (gm.state == plan_.endState && ++endVisits_ == plan_.endVisit && plan_.endAfterGames == 0) {
            endFrame_ = frames;
        }
        const bool leftGame = states.size() >= 2 && inGame(states[states.size() - 2].state) && !inGame(gm.state);
        if (leftGame && plan_.fogAfterGames) {
            KfColorNNGL fog;
            fog.r = 0.6f;
            fog.g = 0.7f;
            fog.b = 0.8f;
            fog.a = 1.0f;
            HySystemSetBackColor(&fog);
        }
        if (leftGame && plan_.endAfterGames > 0 && int(played.size()) == plan_.endAfterGames && endFrame_ < 0) {
            endFrame_ = frames;
        }
        if (gm.state == GM_STAGESTARTINIT && !stageSet_) {
            gm.stage = plan_.startStage;
            stageSet_ = true;
        }
        if (gm.state == GM_SELECTINIT && nextOffer_ < plan_.offers.size()) {
            const int game = plan_.offers[nextOffer_++];
            // On the step the route has reached: a game won moves it on.
            SELECT_TBL* rows = g_SelectTbl[0][std::clamp(gm.clearCount, 0, 1)];
            rows[0].gameNo = game;
            rows[1].gameNo = game;
            // A failed game costs a life; the offers go on regardless.
            gm.life[0] = std::max(gm.life[0], 2);
            offeredBoss_ = g_MiniGameTbl[game].kind == MINIGAME_KIND_BOSS;
        }
        // A stage boss on the route cannot be aimed at: the map takes it
        // when its clock runs out, which the run cuts to a second.
        if (gm.state == GM_SELECT && offeredBoss_) {
            gm.timer = std::min(gm.timer, 60.0f);
            offeredBoss_ = false;
        }
        // A perfect player's score takes a place in the ranking, so that
        // the name entry asks for a name.
        if (gm.state == GM_CALCRANKINIT && plan_.perfect) {
            gm.totalScore[0] = std::max(gm.totalScore[0], 9999999);
        }
        if (gm.state == GM_NAMEENTRY) {
            nameEntryPlace = gm.rankPos;
        }
        if (inGame(gm.state) && endFrame_ < 0) {
            played.push_back({gm.gameNo, gm.state, gm.stage});
            bossPhase_ = -1;
            loopFrames_ = 0;
            loopTime_ = 0.0f;
            verdictFrames_ = 0;
            appleStates_.clear();
        }
    }

    void follow(CGameMgr& gm, CMiniGame& mg) {
        if (played.empty()) {
            return;
        }
        Played& p = played.back();
        // The last boss's phases each play anew: each is photographed and
        // won in its own play.
        if (mg.gameNo == MINIGAME_LAST_BOSS && mg.subPhase != bossPhase_) {
            bossPhase_ = mg.subPhase;
            loopFrames_ = 0;
            loopTime_ = 0.0f;
        }
        if (mg.phase == MG_LOOP) {
            p.looped = true;
        }
        if (mg.phase == MG_LOOP && Fighting(mg)) {
            loopFrames_++;
            loopTime_ += FrameRateMgr_GetScale();
            p.targetsSeen += replay::GameTargets().empty() ? 0 : 1;
            // After the play's photograph (its frame, however much game
            // time each frame takes): a boss ends the frame its gauge is full.
            const bool written = std::count(plan_.written.begin(), plan_.written.end(), gm.gameNo) > 0;
            const float played = plan_.steadyFrames ? loopTime_ : float(loopFrames_);
            if ((plan_.perfect && loopFrames_ > 20) || (written && played > float(plan_.writtenAfter))) {
                mg.gauge[0] = 1.0f;
                // The full gauge passes the game's steps, each of which adds
                // ten seconds to its clock, and a won game runs its clock
                // out before its verdict: the plan's limit holds there too.
                mg.timeLeft = std::min(mg.timeLeft, plan_.timeLimit);
            }
        }
        p.succeeded |= mg.succeeded;
        p.failed |= mg.failed;
        if (p.succeeded || p.failed) {
            verdictFrames_++;
        }
        p.gameNo = gm.gameNo;
        p.gauge = std::max(p.gauge, mg.gauge[0]);
        p.maxCombo = std::max(p.maxCombo, mg.maxCombo[0]);
        p.score = std::max(p.score, mg.score[0]);
        countHits(mg, &p);
    }

    // Whether the layer's effect draws of this frame hold the trunk.
    static bool queued(int layer, const AckTrunk* trunk) {
        HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(layer) : nullptr;
        for (int i = 0; env && i < env->GetEntryCount(); i++) {
            const HySpkEnvEntry* e = env->GetEntry(i);
            if (e->kind == HY_ENV_ENTRY_EFFECT && e->data && *static_cast<AckTrunk* const*>(e->data) == trunk) {
                return true;
            }
        }
        return false;
    }

    // Player 1's trunks as this frame left them in the layers (still held
    // until the frame ends): the sight in layer 5, the muzzle flash in layer
    // 16 at the place its shot gave it.
    void noteEffects() {
        const CPlayer* pl = pPlayerMgr ? pPlayerMgr->players[0] : nullptr;
        const AckTrunk* flash = nullptr;
        if (pl && pl->sight && queued(PLAYER_SIGHT_LAYER, pl->sight)) {
            effects.sightFrames++;
        }
        if (pl && pl->muzzle && queued(PLAYER_MUZZLE_LAYER, pl->muzzle)) {
            const float* at = pl->muzzle->status.matrix.m;
            const float* aimed = pl->muzzleMatrix.m;
            if (at[12] == aimed[12] && at[13] == aimed[13] && at[14] == aimed[14]) {
                effects.flashFrames++;
                flash = pl->muzzle;
            }
        }
        flashHeld_ = flash != nullptr && flash == lastFlash_;
        lastFlash_ = flash;
    }

    // The flash's photograph, in the first frame whose flash was already
    // shown in the frame before (so that this frame is rasterised): the
    // pixels at the gun's aim and at the screen's centre.
    void photographFlash() {
        const CPlayer* pl = pPlayerMgr ? pPlayerMgr->players[0] : nullptr;
        if (effects.photographed || !flashHeld_ || pl == nullptr) {
            return;
        }
        effects.photographed = true;
        const int w = myapp->_width, h = myapp->_height;
        const std::vector<uint8_t> rgb = photo::ReadBack(w, h);
        photo::Save(shots_ + "/flash.ppm", w, h, rgb);
        float x = 0, y = 0;
        const_cast<CPlayer*>(pl)->GetPlayerShot2DPosition(&x, &y, nullptr, nullptr);
        effects.flashX = std::clamp(int(x * float(w)), 0, w - 1);
        effects.flashY = std::clamp(int(y * float(h)), 0, h - 1);
        effects.flashPixel = photo::PixelAt(rgb, w, h, effects.flashX, effects.flashY);
        effects.centrePixel = photo::PixelAt(rgb, w, h, w / 2, h / 2);
    }

    // What MiniGameClear left: no shadow map or screen pass on, the camera
    // work stopped and layer 5's camera upright again.
    void noteAfterBoss() {
        afterBoss.seen = true;
        if (pShadowMgr) {
            afterBoss.shadows = pShadowMgr->work[0].enabled + pShadowMgr->work[1].enabled;
        }
        if (pGlareMgr) {
            afterBoss.glare = pGlareMgr->on;
        }
        if (pPEffectMgr) {
            afterBoss.postOn = pPEffectMgr->on;
            afterBoss.postEffect = pPEffectMgr->effect;
        }
        if (pCamCtrlMgr) {
            afterBoss.cameraMode = pCamCtrlMgr->currentWork->mode;
        }
        HyEnv* main = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
        if (main && main->m_camera) {
            afterBoss.up = *main->m_camera->GetUpVector();
        }
    }

    // Hits and downed targets by the game's own counts.
    void countHits(CMiniGame& mg, Played* p) {
        if (auto* boss = dynamic_cast<CGunGame01*>(&mg)) {
            // Each tooth hit is knocked out of the marked set.
            p->hits = std::max(p->hits, int(boss->hitCount));
            p->downed = p->hits;
        } else if (auto* sumo = dynamic_cast<CGunGame03*>(&mg)) {
            if (const CSumo* w = sumo->Wrestler().Get()) {
                // Pushed out of the ring, he is beaten (state 17).
                p->hits = std::max(p->hits, int(w->hitCount));
                p->downed |= w->state == SUMO_WIN ? 1 : 0;
            }
        } else if (auto* tree = dynamic_cast<CGunGame05*>(&mg); tree && tree->apples) {
            // Apples shot from the tree fall; those the catchers collect
            // count as downed.
            appleStates_.resize(size_t(tree->appleCount), APPLE_HIDDEN);
            for (int i = 0; i < tree->appleCount; i++) {
                const int was = appleStates_[size_t(i)], now = tree->apples[i].state;
                p->hits += was == APPLE_HANGING && now == APPLE_FALLING && tree->apples[i].fuseTimer < 0.0f ? 1 : 0;
                p->downed += was != APPLE_COLLECTED && now == APPLE_COLLECTED ? 1 : 0;
                appleStates_[size_t(i)] = now;
            }
        }
    }

    // The label of the photograph due `ahead` frames after this one's end
    // (0: this frame), or empty. In-game counts advance only in the play
    // phase, so a game's photograph is foreseen only once it plays.
    std::string dueShot(const CMiniGame* mg, int ahead) const {
        if (afterCredit()) {
            const auto* ranking =
                ModeCtrl && lastMode_ == MODE_RANKING ? dynamic_cast<const CRanking*>(ModeCtrl->m_pModeTask) : nullptr;
            for (const RankingShot& s : kRankingShots) {
                // The counter moves on by one a frame within a state.
                if (ranking != nullptr && ranking->IsReady() && ranking->rankState == s.rankState &&
                    int(ranking->rankCounter) + ahead == s.count && !shotColours.count(s.label)) {
                    return s.label;
                }
            }
            for (const ModeShot& s : kModeShots) {
                if (s.mode == lastMode_ && frames + ahead - modeFrame_ == s.after && !shotColours.count(s.label)) {
                    return s.label;
                }
            }
            return "";
        }
        const StateVisit& v = states.back();
        for (const Shot& s : kShots) {
            if (s.state != v.state) {
                continue;
            }
            // Game time moves on by more than one a frame on steady plans:
            // the photograph is taken in the first frame at its time.
            const bool byGameTime = plan_.steadyFrames && s.gameTime;
            const int since = byGameTime ? int(stateTime_) + ahead * step_
                              : inGame(v.state) ? loopFrames_ + ahead
                                                : frames + ahead - v.frame;
            const bool at = byGameTime ? since >= s.after : since == s.after;
            const bool due = at && (!inGame(v.state) || (mg && mg->phase == MG_LOOP));
            const bool verdict = inGame(v.state) && plan_.verdictShots && verdictFrames_ > 0 &&
                                 verdictFrames_ + ahead == kVerdictShot;
            if (verdict) {
                const std::string label = "result-" + std::to_string(pGameMgr->gameNo);
                if (!shotColours.count(label)) {
                    return label;
                }
            }
            if (!due) {
                continue;
            }
            std::string label = s.label;
            // A route map after a game: the selection the game's scene leaves to.
            if (v.state == GM_SELECT && !played.empty()) {
                label = "selection-after-" + std::to_string(played.back().gameNo);
            } else if (inGame(v.state)) {
                label += "-" + std::to_string(pGameMgr->gameNo);
            } else if (v.state == GM_MOVIE || v.state == GM_SELECT || v.state == GM_RESULT) {
                label += "-" + std::to_string(v.stage + 1);
            }
            // The last boss's later phases (sub-phases 2 and 4).
            if (inGame(v.state) && mg && mg->gameNo == MINIGAME_LAST_BOSS && mg->subPhase > 0) {
                label += "-phase-" + std::to_string(mg->subPhase / 2 + 1);
            }
            if (!shotColours.count(label)) {
                return label;
            }
        }
        return "";
    }

    void photograph(const CMiniGame* mg) {
        const std::string label = dueShot(mg, 0);
        if (!label.empty()) {
            const std::vector<uint8_t> rgb = photo::ReadBack(myapp->_width, myapp->_height);
            photo::Save(shots_ + "/" + label + ".ppm", myapp->_width, myapp->_height, rgb);
            shotColours[label] = photo::ColourCount(rgb);
            shotLit[label] = photo::LitShare(rgb);
            const int w = myapp->_width, h = myapp->_height;
            Corners& corners = shotCorners[label];
            for (const int y : {0, h - 1}) {
                for (const int x : {0, w - 1}) {
                    corners.push_back(photo::PixelAt(rgb, w, h, x, y));
                }
            }
            sceneLit[label] = label == quadsFor_ ? photo::LitShare(OutsideQuads(rgb, w, h, quads_)) : 0.0;
            bossGauges[label] = label == quadsFor_ ? QuadsShown(rgb, w, h, gauges_) : 0;
            gameOverSprites[label] = label == quadsFor_ ? QuadsShown(rgb, w, h, gameOverQuads_) : 0;
            const int gameNo = mg != nullptr && pGameMgr != nullptr ? pGameMgr->gameNo : -1;
            figuresLit[label] =
                label == quadsFor_ ? photo::LitShare(OutsideQuads(rgb, w, h, InterfaceQuads(quads_, gameNo))) : 0.0;
            shotProblems[label] = label == quadsFor_ ? ScreenProblems(quads_, inGameLabel(label) ? mg : nullptr)
                                                     : "the frame's draws were not read";
            // Where the 3-D scene looked from, for a black photograph.
            std::fprintf(stderr, "%s: %s lit %.3f (scene %.3f, figures %.3f), %s\n", plan_.name, label.c_str(),
                         shotLit[label], sceneLit[label], figuresLit[label],
                         label == quadsFor_ ? view_.c_str() : "view not read");
        }
        photographFlash();
        // Only the frames photographed (and the one before each, for screens
        // that build on the previous frame) are rasterised, and the frame
        // after one that showed the flash until it is photographed.
        rastercut::Set(dueShot(mg, 1).empty() && dueShot(mg, 2).empty() && !(lastFlash_ && !effects.photographed));
    }

    replay::Player& player_;
    const Plan& plan_;
    std::string shots_;
    int endVisits_ = 0;
    int lastMode_ = -2;
    int modeFrame_ = 0;  // the frame the current mode was entered
    int lastPhase_ = -1;
    const char* profilePrefix_ = std::getenv("CREDIT_PLAY_PROFILE");
    std::string profiled_;  // the section being sampled, empty none
    const bool profileBoot_ = profilePrefix_ != nullptr && std::getenv("CREDIT_PLAY_PROFILE_BOOT") != nullptr;
    bool stageSet_ = false;
    size_t nextOffer_ = 0;
    int bossPhase_ = -1;  // the last boss's sub-phase followed, -1 none
    int loopFrames_ = 0;
    float loopTime_ = 0.0f;   // 60 Hz frames of game time in the play phase
    float stateTime_ = 0.0f;  // 60 Hz frames of game time in the state
    int step_ = 1;  // 60 Hz frames of game time the next frame takes on a steady plan
    int verdictFrames_ = 0;  // frames since the game's verdict
    bool offeredBoss_ = false;
    std::vector<int> appleStates_;
    const AckTrunk* lastFlash_ = nullptr;  // the flash queued in the last frame
    bool flashHeld_ = false;  // this frame queued the flash of the frame before
    std::string quadsFor_;  // the photograph this frame's quads are for
    std::string view_;      // the main layer's camera and entries of that frame
    std::vector<screenquads::Quad> quads_;
    std::vector<screenquads::Quad> gauges_;  // the stage boss's among them
    std::vector<screenquads::Quad> gameOverQuads_;  // the game over's among them
};

// Where a run's time went: frames, wall and CPU seconds of each lap.
std::string TimeList(const std::vector<CreditRun::Lap>& laps, int frames) {
    std::vector<CreditRun::Lap> all = laps;
    all.push_back({"whole run", frames, playrun::Now(), CpuSeconds()});
    std::string s;
    char line[160];
    // A game's phase (indented) lasts to the next lap of any kind, a mode or
    // state to the next mode or state.
    const auto nested = [](const CreditRun::Lap& l) { return l.what[0] == ' '; };
    for (size_t i = 0; i + 1 < all.size(); i++) {
        size_t end = i + 1;
        while (!nested(all[i]) && end + 1 < all.size() && nested(all[end])) {
            end++;
        }
        std::snprintf(line, sizeof(line), "%-16s at frame %5d: %5d frames, %6.1f s wall, %6.1f s CPU\n",
                      all[i].what.c_str(), all[i].frame, all[end].frame - all[i].frame,
                      all[end].wall - all[i].wall, all[end].cpu - all[i].cpu);
        s += line;
    }
    std::snprintf(line, sizeof(line), "whole run: %d frames, %.1f s wall, %.1f s CPU\n", frames,
                  all.back().wall - all.front().wall, all.back().cpu - all.front().cpu);
    return s + line;
}

std::string stateList(const std::vector<StateVisit>& states) {
    std::string s;
    for (const StateVisit& v : states) {
        s += std::to_string(v.state) + "@" + std::to_string(v.frame) + " ";
    }
    return s;
}

bool reached(const std::vector<StateVisit>& states, int state) {
    return std::any_of(states.begin(), states.end(), [&](const StateVisit& v) { return v.state == state; });
}

struct Outcome {
    int result = -1;
    std::string log;
    std::string seen;
    std::string shotList;
    std::vector<StateVisit> states;
    std::vector<Played> played;
    std::map<std::string, int> shots;
    std::map<std::string, std::string> shotProblems;
    std::map<std::string, double> lit;
    std::map<std::string, Corners> corners;
    AfterBoss afterBoss;
    PlayerEffects effects;
    std::map<std::string, double> sceneLit;
    std::map<std::string, double> figuresLit;
    std::map<std::string, int> bossGauges;
    std::map<std::string, int> gameOverSprites;
    int nameEntryPlace = -2;
    bool nameEntryShown = false;
    float gameOverTime = 0.0f;
    int stageScore = 0;
    bool continueOffered = false;
    int continuesUsed = 0;
    int endFrame = -1;
};

Outcome RunPlan(const Plan& plan) {
    Outcome out;
    testenv::TempDir root;
    const double treeStart = playrun::Now();
    const std::string problem = playrun::WriteRunTree(root.path());
    std::printf("%s: data tree written in %.1f s\n", plan.name, playrun::Now() - treeStart);
    EXPECT_EQ(problem, "");
    if (!problem.empty()) {
        return out;
    }
    const std::string shots = fs::absolute("credit-play-screens/" + std::string(plan.name)).string();
    fs::create_directories(shots);
    std::string text;
    EXPECT_TRUE(makefs::ReadFile(testenv::sourceDir() + "/" + plan.script, &text));
    replay::Script script = replay::ParseScript(text);
    EXPECT_TRUE(script.errors.empty()) << script.errors.front();
    SELECT_TBL route[SELECT_STEP_NUM][SELECT_ROW_NUM];
    std::memcpy(route, g_SelectTbl[0], sizeof(route));
    playrun::TimeLimits limits(plan.timeLimit);
    VhJvsChain board(1);
    replay::Player player(std::move(script), board);
    CreditRun run(player, plan, shots);
    // Every plan paces its frames on the steady clock: a frame that costs
    // less than a 60 Hz frame (the boot's warning, the 2-D screens) does not
    // wait out the rest of it on the wall clock, and each frame is one 60 Hz
    // frame of game time unless the plan steps more.
    s_steadyMicro = 0;
    s_steadyLead = 0;
    AppClockSetSource(nullptr, steadyClock);
    out.result = playrun::RunGame(root.path(), board, run);
    AppClockSetSource(nullptr, nullptr);
    rastercut::Set(false);  // the program's later cases draw without the cut
    std::memcpy(g_SelectTbl[0], route, sizeof(route));
    out.log = playrun::GameLog();
    std::ofstream(shots + "/log.txt") << out.log;
    out.seen = stateList(run.states);
    // A wait of the script that passed its bound ended the run.
    EXPECT_EQ(player.Failure(), "") << plan.name << ": " << out.seen;
    for (const auto& [label, colours] : run.shotColours) {
        out.shotList += label + " " + std::to_string(colours) + " (lit " +
                        std::to_string(int(run.shotLit[label] * 100.0 + 0.5)) + "%, scene " +
                        std::to_string(int(run.sceneLit[label] * 100.0 + 0.5)) + "%, figures " +
                        std::to_string(int(run.figuresLit[label] * 100.0 + 0.5)) + "%); ";
    }
    std::string games;
    for (const Played& p : run.played) {
        games += std::to_string(p.gameNo) + (p.succeeded ? "+" : p.failed ? "-" : "?") + " (hits " +
                 std::to_string(p.hits) + ", downed " + std::to_string(p.downed) + ", gauge " +
                 std::to_string(p.gauge) + ", combo " + std::to_string(p.maxCombo) + ", score " +
                 std::to_string(p.score) + ", target frames " + std::to_string(p.targetsSeen) + ") ";
    }
    std::printf("%s: frames %d\ngame states %s\ngames %s\nshots %s\n%s", plan.name, run.frames, out.seen.c_str(),
                games.c_str(), out.shotList.c_str(), TimeList(run.laps, run.frames).c_str());
    out.states = run.states;
    out.played = run.played;
    out.shots = run.shotColours;
    out.shotProblems = run.shotProblems;
    out.lit = run.shotLit;
    out.corners = run.shotCorners;
    out.afterBoss = run.afterBoss;
    out.effects = run.effects;
    out.sceneLit = run.sceneLit;
    out.figuresLit = run.figuresLit;
    out.bossGauges = run.bossGauges;
    out.gameOverSprites = run.gameOverSprites;
    out.nameEntryPlace = run.nameEntryPlace;
    out.nameEntryShown = run.nameEntryShown;
    out.gameOverTime = run.gameOverTime;
    out.stageScore = run.stageScore;
    out.continueOffered = run.continueOffered;
    out.continuesUsed = run.continuesUsed;
    out.endFrame = run.endFrame_;
    return out;
}

// The ranking's rows in a photograph of one of its tables: for each of the
// five places a table shows at once (rows at y 208 to 688 of the 1360 x 768
// layout, standing at x 668 once they have slid in), the share of a strip
// through the row's middle, across the window, that is lit, and its white
// pixels: the characters of the place, the names and the scores over the
// row's band.
struct RowLight {
    double lit = 0.0;
    int white = 0;
};
std::vector<RowLight> RankingRows(const std::string& file) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!photo::Load(file, &w, &h, &rgb)) {
        ADD_FAILURE() << "cannot read " << file;
        return {};
    }
    std::vector<RowLight> rows;
    for (const int rowY : {208, 328, 448, 568, 688}) {
        RowLight row;
        int pixels = 0, lit = 0;
        for (int y = (rowY - 20) * h / 768; y < (rowY + 20) * h / 768; y++) {
            for (int x = 200 * w / 1360; x < 1150 * w / 1360; x++) {
                const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                pixels++;
                lit += (p[0] | p[1] | p[2]) >= 8 ? 1 : 0;
                row.white += p[0] >= 224 && p[1] >= 224 && p[2] >= 224 ? 1 : 0;
            }
        }
        row.lit = pixels > 0 ? double(lit) / double(pixels) : 0.0;
        rows.push_back(row);
    }
    return rows;
}

// Each row of the ranking's photograph `label` of the run is lit across the
// window and shows its characters.
void ExpectRankingRowsLit(const Outcome& out, const std::string& run, const std::string& label) {
    ASSERT_EQ(out.shots.count(label), 1u) << out.shotList;
    const std::vector<RowLight> rows = RankingRows("credit-play-screens/" + run + "/" + label + ".ppm");
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_GE(rows[i].lit, 0.9) << label << " row " << i;
        EXPECT_GE(rows[i].white, 200) << label << " row " << i;
    }
}

// What every run must show: a clean exit, every bank and movie found, no
// line at error or fatal level in the game's output that the run does not
// expect (tools/make_fs/log_check.h), the play's states in order up to the
// end state, no state held longer than the slowest step needs, and
// photographs that show something.
void ExpectCleanRun(const Outcome& out, const std::vector<int>& steps, const std::vector<std::string>& labels,
                    int longestStep = 3000) {
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.log.find("couldn't init databank"), std::string::npos);
    EXPECT_EQ(out.log.find("cannot be loaded"), std::string::npos) << "a movie is missing";
    EXPECT_EQ(logcheck::UnexpectedErrors(out.log), "") << "lines at error or fatal level";
    for (int state : steps) {
        EXPECT_TRUE(reached(out.states, state)) << "state " << state << ": " << out.seen;
    }
    EXPECT_GE(out.endFrame, 0) << "the run never reached its end: " << out.seen;
    // The slowest step is a route map left to its own timer (about 1500
    // frames) unless a run plays its games to their full time; a stalled
    // state runs on to the run's frame limit.
    for (size_t i = 0; i + 1 < out.states.size(); i++) {
        EXPECT_LT(out.states[i + 1].frame - out.states[i].frame, longestStep)
            << "state " << out.states[i].state << ": " << out.seen;
    }
    // Movies, route maps, the ending, the stage results and the name entry
    // show their labelled placeholders (a blank frame has one colour); the
    // stage results' board and the name entry's many elements show more
    // than a handful. Every photograph's 2-D quads lie in the window and in
    // play the interface shows each playing player's parts (kHudParts).
    for (const std::string& label : labels) {
        ASSERT_EQ(out.shots.count(label), 1u) << label << ": " << out.shotList;
        if (!ShowsAGame(label)) {
            const int least = label.rfind("results-", 0) == 0 || label == "name-entry" ? 6 : 3;
            EXPECT_GE(out.shots.at(label), least) << label << ": " << out.shotList;
        }
        EXPECT_EQ(out.shotProblems.count(label) ? out.shotProblems.at(label) : "", "") << label;
        // The stage results' 3-D objects show around their board; the stage
        // boss's fight shows its hit-point gauge (frame, cancel line, bar)
        // and its cancel gauge (frame, bar).
        if (label.rfind("results-", 0) == 0) {
            EXPECT_GE(out.sceneLit.at(label), 0.01) << label << ": " << out.shotList;
        }
        if (label == "boss-" + std::to_string(GUNGAME01_NO)) {
            EXPECT_GE(out.bossGauges.at(label), 5) << label;
        }
    }
    // Every photograph of a game, in play or at its result, shows the game's
    // placeholder figures: more than a label's few colours, and the figures
    // alone (the 3-D scene and the game's own 2-D cells, the interface's
    // quads left out) light a part of the screen that a speck on a black
    // frame, or the interface alone, does not reach.
    for (const auto& [label, colours] : out.shots) {
        if (ShowsAGame(label)) {
            EXPECT_GE(colours, 4) << label << ": " << out.shotList;
            EXPECT_GE(out.figuresLit.at(label), 0.02) << label << ": " << out.shotList;
        }
    }
    for (const Played& p : out.played) {
        EXPECT_TRUE(p.looped) << "game " << p.gameNo << " never came to its play: " << out.seen;
        EXPECT_TRUE(p.succeeded || p.failed) << "game " << p.gameNo << " ended without a verdict: " << out.seen;
    }
}

// One credit from the coin to the attract loop, as a perfect player whose
// script aims at the games' targets, pulls the trigger and pedals in every
// game: each stage's route (the rows the script aims at), its games and its
// boss won, its results, the last stage's two games and the last boss's
// three phases, the ending's movie and staff roll, the final score, the name
// entry, the ranking and the attract loop's first screen, all in one start
// of the program. Listed first, so that its shard is the program's first.
TEST(CreditPlayTest, OneCreditFromTheCoinThroughEveryStageToTheAttractLoop) {
    Plan plan;
    plan.name = "whole-credit";
    plan.script = "tests/credit_play/whole_credit.replay";
    plan.perfect = true;
    plan.endState = -1;
    plan.endMode = MODE_ADVERTISE;
    plan.endDelay = 40;
    // The route maps take the row the script aims at once its aims are done.
    plan.selectFrames = 150;
    plan.nameEntryFrames = 150;
    // Four 60 Hz frames of game time a frame, the frame-rate manager's cap,
    // but two while a game's shots decide it: about 13000 frames.
    plan.steadyFrames = true;
    plan.aimedFrames = 2;
    plan.fastFrames = 4;
    plan.limit = 40000;
    const Outcome out = RunPlan(plan);
    ExpectCleanRun(out,
                   {GM_STAGESTART, GM_MOVIE, GM_SELECT, GM_MINIGAMEDEMO, GM_MINIGAME, GM_BOSS, GM_RESULT,
                    GM_CALCRANKINIT, GM_ENDINGMOVIE, GM_STAFFROLL, GM_FINALSCOREINIT, GM_NAMEENTRY, GM_GAMEOVER},
                   {"stage-1", "stage-2", "stage-3", "stage-4", "boss-0", "boss-20", "boss-19", "boss-29",
                    "boss-29-phase-2", "boss-29-phase-3", "results-1", "results-2", "results-3", "ending",
                    "name-entry", "attract"},
                   3600);
    // The ranking followed the credit, its rows lit in both tables.
    ExpectRankingRowsLit(out, plan.name, "ranking");
    ExpectRankingRowsLit(out, plan.name, "ranking-solo");
    // Each stage's games (two, three, three and two), then its boss, each
    // won in turn; the first three stages' games are the rows the script
    // aims at (the last stage's rows are drawn at random).
    const int games[GM_STAGE_NUM] = {2, 3, 3, 2};
    const int route[GM_STAGE_NUM - 1][3] = {{GUN05_GAME_NO, 2, -1}, {11, 18, 1}, {8, 9, 6}};
    const int bosses[GM_STAGE_NUM] = {GUNGAME01_NO, 20, 19, MINIGAME_LAST_BOSS};
    size_t next = 0;
    for (int stage = 0; stage < GM_STAGE_NUM; stage++) {
        for (int g = 0; g <= games[stage]; g++, next++) {
            ASSERT_LT(next, out.played.size()) << "stage " << stage + 1 << ": " << out.seen;
            const Played& p = out.played[next];
            const bool boss = g == games[stage];
            EXPECT_EQ(p.stage, stage) << "game " << p.gameNo;
            EXPECT_EQ(p.state, boss ? GM_BOSS : GM_MINIGAME) << "game " << p.gameNo;
            if (boss) {
                EXPECT_EQ(p.gameNo, bosses[stage]);
            } else if (stage < GM_STAGE_NUM - 1) {
                EXPECT_EQ(p.gameNo, route[stage][g]) << "stage " << stage + 1;
            }
            EXPECT_TRUE(p.looped) << "game " << p.gameNo;
            EXPECT_TRUE(p.succeeded) << "game " << p.gameNo;
            // The script's shots hit stage 1's targets (the games whose hits
            // the run reads: the apple tree, the wrestler, the boss's teeth).
            if (stage == 0) {
                EXPECT_GT(p.hits, 0) << "game " << p.gameNo;
            }
        }
    }
    EXPECT_EQ(out.played.size(), next) << out.seen;
    // The credit went through every stage's start and results once and
    // ended cleared: the score took a ranking place, the name entry was for
    // it, and the game over came once.
    int starts = 0, results = 0, gameOvers = 0;
    for (const StateVisit& v : out.states) {
        starts += v.state == GM_STAGESTART ? 1 : 0;
        results += v.state == GM_RESULT ? 1 : 0;
        gameOvers += v.state == GM_GAMEOVER ? 1 : 0;
    }
    EXPECT_EQ(starts, GM_STAGE_NUM) << out.seen;
    EXPECT_EQ(results, GM_STAGE_NUM - 1) << out.seen;
    EXPECT_EQ(gameOvers, 1) << out.seen;
    EXPECT_GE(out.nameEntryPlace, 0);
    EXPECT_TRUE(out.nameEntryShown);
    // The photographs a reader of the run looks for, in the run's folder.
    for (const char* name : {"stage-1", "stage-2", "stage-3", "stage-4", "ending", "name-entry"}) {
        EXPECT_TRUE(fs::exists(fs::path("credit-play-screens/whole-credit") / (std::string(name) + ".ppm"))) << name;
    }
}

// A credit lost: coin, START, no input in play, so every game is lost and
// each costs one of a fresh board's two lives; the continue offered once the lives are gone and left
// to run out (trigger pulls shorten its countdown), the game over, the
// ranking (the pulls and pedal presses there draw the attract reactions)
// and the attract loop, all in one start of the program. Every game's time
// is cut to four seconds and each route map's clock once the map has been
// up a while; frames are steps of four 60 Hz frames of game time.
TEST(CreditPlayTest, ALostCreditFromTheCoinThroughTheGameOverAndTheRankingToTheAttractLoop) {
    Plan plan;
    plan.name = "losing-credit";
    plan.script = "tests/credit_play/losing_credit.replay";
    plan.endState = -1;
    plan.endMode = MODE_ADVERTISE;
    plan.endDelay = 40;
    plan.selectFrames = 150;
    plan.steadyFrames = true;
    plan.aimedFrames = 4;
    plan.fastFrames = 4;
    plan.limit = 8000;
    const Outcome out = RunPlan(plan);
    ExpectCleanRun(out, {GM_SELECT, GM_MINIGAMEDEMO, GM_MINIGAME, GM_GAMEOVERINIT, GM_GAMEOVER},
                   {"game-over", "attract"});
    // Every game played was lost; the continue was offered and not taken,
    // and the game over came once, without the ending.
    ASSERT_FALSE(out.played.empty()) << out.seen;
    for (const Played& p : out.played) {
        EXPECT_TRUE(p.failed && !p.succeeded) << "game " << p.gameNo << ": " << out.seen;
    }
    EXPECT_TRUE(out.continueOffered);
    EXPECT_EQ(out.continuesUsed, 0);
    int gameOvers = 0;
    for (const StateVisit& v : out.states) {
        gameOvers += v.state == GM_GAMEOVER ? 1 : 0;
    }
    EXPECT_EQ(gameOvers, 1) << out.seen;
    EXPECT_FALSE(reached(out.states, GM_ENDINGMOVIE)) << out.seen;
    // A credit not cleared takes no ranking place: the game manager passes
    // its name-entry state in the frame it enters it, and no name entry's
    // screen opens.
    EXPECT_FALSE(reached(out.states, GM_NAMEENTRY)) << out.seen;
    EXPECT_FALSE(out.nameEntryShown);
    // The game over's screen stays up for its animation's three seconds of
    // game time, less the last frame's step, and was photographed while up:
    // both its sprites (the main one and the one a credit not cleared adds)
    // drawn and showing over the black.
    std::printf("game over: its screen up for %.0f frames of game time\n", out.gameOverTime);
    EXPECT_GE(out.gameOverTime, 180.0f - float(plan.fastFrames)) << out.seen;
    EXPECT_EQ(out.gameOverSprites.at("game-over"), 2) << out.shotList;
    // The game over's screen shows more than black, and the ranking's rows
    // are lit in both tables.
    EXPECT_GE(out.lit.at("game-over"), 0.01) << out.shotList;
    ExpectRankingRowsLit(out, plan.name, "ranking");
    ExpectRankingRowsLit(out, plan.name, "ranking-solo");
}

// Coin, START, stage 1's movie and event script, two route selections with
// their games won, the stage boss beaten, the stage results and the start
// of stage 2, as a perfect player.
TEST(CreditPlayTest, Stage1FromTheCoinThroughItsBossToTheResults) {
    Plan plan;
    plan.name = "stage1-perfect";
    plan.script = "tests/credit_play/stage1.replay";
    plan.perfect = true;
    plan.fogAfterGames = true;
    plan.endState = GM_MOVIE;
    plan.endVisit = 2;
    // The second route map, which none of the script's aims decides, takes
    // the row its last aim points at.
    plan.selectFrames = kRouteAimsEnd;
    const Outcome out = RunPlan(plan);
    ExpectCleanRun(out,
                   {GM_STAGESTART, GM_MOVIE, GM_SELECT, GM_MINIGAMEDEMO, GM_MINIGAME, GM_BOSS, GM_RESULT},
                   {"stage-1", "route-selection-1", "boss-0", "results-1", "stage-2"});
    // Two of stage 1's games, then its boss, each won.
    ASSERT_EQ(out.played.size(), 3u) << out.seen;
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(out.played[i].gameNo == 4 || out.played[i].gameNo == 15 || out.played[i].gameNo == 2 ||
                    out.played[i].gameNo == 13)
            << out.played[i].gameNo;
        EXPECT_EQ(out.played[i].state, GM_MINIGAME);
        EXPECT_TRUE(out.shots.count("minigame-" + std::to_string(out.played[i].gameNo))) << out.shotList;
    }
    EXPECT_EQ(out.played[2].gameNo, 0);
    EXPECT_EQ(out.played[2].state, GM_BOSS);
    for (const Played& p : out.played) {
        EXPECT_TRUE(p.succeeded) << "game " << p.gameNo;
    }
    EXPECT_EQ(out.states.back().stage, 1) << "the run ends at stage 2's start";

    // In the fight player 1's sight stood in layer 5 and the muzzle flash of
    // the script's shots in layer 16, each placed by the player's effect
    // step and queued for its layer's effect draws; the flash shows the
    // players' package's cyan at the gun's aim, away from the screen's
    // centre where the sight stands.
    const PlayerEffects& e = out.effects;
    std::printf("sight frames %d, flash frames %d, flash at %d,%d: %06X, centre %06X\n", e.sightFrames,
                e.flashFrames, e.flashX, e.flashY, e.flashPixel, e.centrePixel);
    EXPECT_GT(e.sightFrames, 0);
    EXPECT_GT(e.flashFrames, 0);
    ASSERT_TRUE(e.photographed) << "no frame showed the flash twice";
    EXPECT_GT(std::abs(e.flashX - 320) + std::abs(e.flashY - 240), 60) << "the script aims away from the centre";
    const int r = int(e.flashPixel >> 16), g = int(e.flashPixel >> 8 & 0xFF), b = int(e.flashPixel & 0xFF);
    EXPECT_TRUE(r < 64 && g > 192 && b > 192) << std::hex << e.flashPixel;

    // The fight's end puts the scene back for the stage: no shadow map or
    // screen pass stays on, the camera work stops and render layer 5's
    // camera stands upright.
    const AfterBoss& after = out.afterBoss;
    std::printf("after the boss: shadows %d, glare %d, post effect %d/%d, camera mode %d, up %g %g %g\n",
                after.shadows, after.glare, after.postOn, after.postEffect, after.cameraMode, after.up.x, after.up.y,
                after.up.z);
    ASSERT_TRUE(after.seen) << out.seen;
    EXPECT_EQ(after.shadows, 0);
    EXPECT_EQ(after.glare, 0);
    EXPECT_EQ(after.postOn, 0);
    EXPECT_EQ(after.postEffect, 0);
    EXPECT_EQ(after.cameraMode, 0);
    EXPECT_EQ(after.up.x, 0.0f);
    EXPECT_EQ(after.up.y, 1.0f);
    EXPECT_EQ(after.up.z, 0.0f);
    // The screens after a foggy scene clear to black: the results after
    // the boss, the route map after the first game.
    const Corners black(4, 0u);
    ASSERT_EQ(out.corners.count("results-1"), 1u) << out.shotList;
    EXPECT_EQ(out.corners.at("results-1"), black);
    const std::string selection = "selection-after-" + std::to_string(out.played[0].gameNo);
    ASSERT_EQ(out.corners.count(selection), 1u) << out.shotList;
    EXPECT_EQ(out.corners.at(selection), black);
}

// CREDIT_PLAY_GAMES=<n>[,<n>...] plays those games (four at most) instead,
// for a developer who wants to watch one game on the generated tree.
void GamesFromEnvironment(std::vector<int>* games) {
    if (const char* only = std::getenv("CREDIT_PLAY_GAMES")) {
        games->clear();
        std::stringstream list(only);
        for (std::string item; std::getline(list, item, ',');) {
            games->push_back(std::atoi(item.c_str()));
        }
        games->resize(std::min<size_t>(games->size(), 4));
    }
}

// Coin, START, stage 1's movie and event script, two route selections with
// their games, the stage boss, the stage results and the start of stage 2,
// won by the script's aimed trigger pulls: the run plays each game to the
// table's time limit and writes none of the game's state, but for one game.
// The apple tree (game 4) counts an apple only when a catcher takes it into
// his basket: the gun shoots the apples hanging over a catcher, and they
// are counted as they land, but the few that hang within the catchers'
// short walk grow back too slowly for the gauge in the game's time, so the
// run fills that game's gauge after its shots.
//
// Its frames are steady steps of game time: two 60 Hz frames while a game
// plays with its gauge not yet full (the script pulls the trigger every
// second frame, once every four 60 Hz frames), four, the frame-rate
// manager's cap, everywhere else. That makes about 3300 frames, some 1400
// of them held by the games' own clocks even at the cap (the apple tree's
// clock with its catches and the ten seconds its two steps add, each game's
// ready, verdict, result and close phases, the boss's loading); the run
// took 104 s (140 s CPU) under the emulator at load averages of 6 to 8.
TEST(CreditPlayTest, Stage1WonByAimedShotsFromTheCoinToTheResults) {
    Plan plan;
    plan.name = "stage1";
    plan.script = "fs-src/replay/stage1.replay";
    plan.timeLimit = 1.0e9f;
    plan.written = {GUN05_GAME_NO};
    plan.steadyFrames = true;
    plan.aimedFrames = 2;
    plan.fastFrames = 4;
    plan.endState = GM_MOVIE;
    plan.endVisit = 2;
    plan.limit = 6000;
    const Outcome out = RunPlan(plan);
    ExpectCleanRun(out,
                   {GM_STAGESTART, GM_MOVIE, GM_SELECT, GM_MINIGAMEDEMO, GM_MINIGAME, GM_BOSS, GM_RESULT},
                   {"stage-1", "route-selection-1", "boss-0", "results-1", "stage-2"});
    // Stage 1's two gun games (the apple tree, the wrestler), then its boss.
    ASSERT_EQ(out.played.size(), 3u) << out.seen;
    const int order[3] = {GUN05_GAME_NO, GUN03_GAME_NO, GUNGAME01_NO};
    for (size_t i = 0; i < 3; i++) {
        const Played& p = out.played[i];
        EXPECT_EQ(p.gameNo, order[i]);
        EXPECT_EQ(p.state, i < 2 ? GM_MINIGAME : GM_BOSS);
        EXPECT_TRUE(out.shots.count((i < 2 ? "minigame-" : "boss-") + std::to_string(p.gameNo))) << out.shotList;
        // The gun found targets on the screen, its shots hit them and
        // downed them, the gauge and the combo rose with the hits, and the
        // game's result score came from them; the game was won.
        EXPECT_GT(p.targetsSeen, 0) << "game " << p.gameNo;
        EXPECT_GT(p.hits, 0) << "game " << p.gameNo;
        EXPECT_TRUE(p.succeeded) << "game " << p.gameNo;
        EXPECT_GT(p.downed, 0) << "game " << p.gameNo;
        if (p.gameNo == GUN05_GAME_NO) {
            continue;  // its gauge, combo and score are the written state's
        }
        EXPECT_GT(p.maxCombo, 0) << "game " << p.gameNo;
        EXPECT_GT(p.gauge, 0.0f) << "game " << p.gameNo;
        EXPECT_GT(p.score, 0) << "game " << p.gameNo;
    }
    EXPECT_GT(out.stageScore, 0);
    EXPECT_EQ(out.states.back().stage, 1) << "the run ends at stage 2's start";
}

// A run's name as a test name: "gun-games-a" gives "gun_games_a".
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

// Each gun mini game once, offered on the route map in turn; nobody hits
// anything, so each ends when its clock runs out and the route map comes
// back with the next one.
struct GunGamesCase {
    const char* name;
    std::vector<int> games;
};

class CreditPlayGunGamesTest : public ::testing::TestWithParam<GunGamesCase> {};

TEST_P(CreditPlayGunGamesTest, EachOfferedGunGameIsPlayedToItsEnd) {
    GunGamesCase c = GetParam();
    GamesFromEnvironment(&c.games);
    Plan plan;
    plan.name = c.name;
    plan.script = "tests/credit_play/gun_games.replay";
    plan.offers = c.games;
    plan.endState = GM_SELECTINIT;
    plan.endVisit = int(c.games.size()) + 1;
    plan.endDelay = 10;
    // A route map after a game is not decided by the script's aims either:
    // both its rows hold the game offered.
    plan.selectFrames = kRouteAimsEnd;
    const Outcome out = RunPlan(plan);
    std::vector<std::string> labels;
    for (int g : c.games) {
        labels.push_back("minigame-" + std::to_string(g));
    }
    ExpectCleanRun(out, {GM_SELECT, GM_MINIGAMEDEMO, GM_MINIGAME}, labels);
    ASSERT_EQ(out.played.size(), c.games.size()) << out.seen;
    for (size_t i = 0; i < c.games.size(); i++) {
        EXPECT_EQ(out.played[i].gameNo, c.games[i]);
        EXPECT_EQ(out.played[i].state, GM_MINIGAME);
    }
}

INSTANTIATE_TEST_SUITE_P(Offers, CreditPlayGunGamesTest,
                         ::testing::Values(GunGamesCase{"gun-games-a", {1, 2}},
                                           GunGamesCase{"gun-games-b", {4, 5}},
                                           GunGamesCase{"gun-games-c", {6, 7}},
                                           GunGamesCase{"gun-games-d", {8, 9}},
                                           GunGamesCase{"gun-games-e", {11}}),
                         CaseName<GunGamesCase>);

// Each pedal mini game offered on the route map and played by pedal presses
// alone to its verdict (the stage-2 boss, shot rather than pedalled, with a
// few trigger pulls besides), photographed in play and at its result; one
// game a run, so that each run is a shard of its own. A stage boss offered on
// the route is followed by the stage's own boss, so a boss is always a run's
// last game. Game 24 stands in the table as no game and draws nothing of its
// own, so it is not offered.
struct PedalGamesCase {
    const char* name;
    std::vector<int> games;
};

// Pixels of a photograph's gauge rows (the bars' cells, 96 to 128 of the
// 768-row layout) that show the bars' picture: the ground of the label
// texture of bank 112 entry 228, within a few steps a channel.
int GaugeBarPixels(const std::string& file) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!photo::Load(file, &w, &h, &rgb)) {
        ADD_FAILURE() << "cannot read " << file;
        return -1;
    }
    const uint32_t ground = makefs::LabelPicture(112, 228, 128, 32)[128 + 1];
    int n = 0;
    for (int y = 96 * h / 768 + 2; y < 128 * h / 768 - 2; y++) {
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            bool near = true;
            for (int c = 0; c < 3; c++) {
                near = near && std::abs(int(p[c]) - int(ground >> (16 - 8 * c) & 0xFF)) <= 12;
            }
            n += near ? 1 : 0;
        }
    }
    return n;
}

class CreditPlayPedalGamesTest : public ::testing::TestWithParam<PedalGamesCase> {};

TEST_P(CreditPlayPedalGamesTest, EachOfferedPedalGameIsPedalledToItsResult) {
    PedalGamesCase c = GetParam();
    GamesFromEnvironment(&c.games);
    Plan plan;
    plan.name = c.name;
    plan.script = "fs-src/replay/pedal_games.replay";
    plan.offers = c.games;
    plan.verdictShots = true;
    plan.endAfterGames = int(c.games.size());
    plan.endDelay = 10;
    const Outcome out = RunPlan(plan);
    std::vector<std::string> labels;
    for (int g : c.games) {
        labels.push_back((g == 19 || g == 20 ? "boss-" : g == MINIGAME_BONUS ? "bonus-" : "minigame-") +
                         std::to_string(g));
        labels.push_back("result-" + std::to_string(g));
    }
    ExpectCleanRun(out, {GM_SELECT, GM_MINIGAMEDEMO}, labels);
    ASSERT_EQ(out.played.size(), c.games.size()) << out.seen;
    for (size_t i = 0; i < c.games.size(); i++) {
        EXPECT_EQ(out.played[i].gameNo, c.games[i]);
        EXPECT_EQ(out.played[i].state, MiniGame_NextState(c.games[i]));
    }
    // The pedalling shows on the gauge: at the result of a game whose gauge
    // rose, its bar reaches over more of its rows than early in play.
    const std::string shots = "credit-play-screens/" + std::string(c.name) + "/";
    for (size_t i = 0; i < out.played.size() && 2 * i + 1 < labels.size(); i++) {
        if (out.played[i].gauge < 0.25f) {
            continue;
        }
        const int early = GaugeBarPixels(shots + labels[2 * i] + ".ppm");
        const int late = GaugeBarPixels(shots + labels[2 * i + 1] + ".ppm");
        EXPECT_GT(late, early + 1000) << "game " << out.played[i].gameNo << ": gauge " << out.played[i].gauge;
    }
}

INSTANTIATE_TEST_SUITE_P(Offers, CreditPlayPedalGamesTest,
                         ::testing::Values(PedalGamesCase{"pedal-games-a", {13}},
                                           PedalGamesCase{"pedal-games-b", {22}},
                                           PedalGamesCase{"pedal-games-c", {21}},
                                           PedalGamesCase{"pedal-games-d", {23}},
                                           PedalGamesCase{"pedal-games-e", {25}},
                                           PedalGamesCase{"pedal-games-f", {20}},
                                           PedalGamesCase{"pedal-games-g", {19}},
                                           PedalGamesCase{"pedal-games-h", {15}},
                                           PedalGamesCase{"pedal-games-i", {16}},
                                           PedalGamesCase{"pedal-games-j", {17}},
                                           PedalGamesCase{"pedal-games-k", {18}}),
                         CaseName<PedalGamesCase>);

// The last stage from its start: two games won, the last boss beaten phase
// by phase, the ending, the final score and the name entry.
TEST(CreditPlayTest, TheLastStageThroughTheLastBossToTheNameEntry) {
    Plan plan;
    plan.name = "last-stage";
    plan.script = "tests/credit_play/last_boss.replay";
    plan.startStage = GM_STAGE_NUM - 1;
    plan.perfect = true;
    plan.endState = GM_NAMEENTRY;
    plan.endDelay = 300;
    plan.selectFrames = kRouteAimsEnd;
    plan.limit = 15000;
    const Outcome out = RunPlan(plan);
    // The final score's placeholder scene ends at once, so its state lasts
    // less than a frame: its set-up is what the run sees. The last boss's
    // state holds its three phases, each loading its banks, showing its
    // rules and its ready, playing until its photograph (the third after
    // its cut-in and its boss's rise) and giving its verdict: about a
    // thousand frames each.
    ExpectCleanRun(out,
                   {GM_MOVIE, GM_SELECT, GM_MINIGAME, GM_BOSS, GM_CALCRANKINIT, GM_FINALSCOREINIT, GM_NAMEENTRY},
                   {"stage-4", "boss-29", "boss-29-phase-2", "boss-29-phase-3", "ending", "name-entry"}, 3600);
    ASSERT_FALSE(out.played.empty()) << out.seen;
    const Played& boss = out.played.back();
    EXPECT_EQ(boss.gameNo, MINIGAME_LAST_BOSS);
    EXPECT_TRUE(boss.succeeded);
    EXPECT_TRUE(reached(out.states, GM_ENDINGMOVIE)) << out.seen;
    EXPECT_TRUE(reached(out.states, GM_STAFFROLL)) << out.seen;
    // The score took a ranking place: the name entry is for that place.
    EXPECT_GE(out.nameEntryPlace, 0);
}

}  // namespace
