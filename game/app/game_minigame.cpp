// The game manager's mini-game entry, the states around a mini game (rule
// demonstration, ordinary game, stage boss, bonus game) and their judgment.
#include <algorithm>
#include <iterator>

#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/app/job_que.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/evt_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"

namespace {

// Takes one mini game from its set-up through play to its verdict and picks the state that
// follows. The set-up states wait for the rule bank and then call EnterMiniGame, which creates the
// game task and chooses the running state. The running states poll gameEnded, read the verdict, do
// the bookkeeping and drop the task, in that order, because dropping it clears the pointer that
// holds the verdict. The states share step and step2 as progress marks that must be 0 on entry,
// while bossNext and bonusPending steer between selection, boss and bonus game.
enum : int32_t {
    CUE_DEMO_MUSIC = 59,
    MOVIE_BOSS_FIRST = 80,  // 80, 82, 84, 86
};
constexpr float RETRY_BONUS_STEP = 0.1f;
constexpr float RETRY_BONUS_STEP_BOSS = 0.15f;
constexpr float RETRY_BONUS_MAX = 0.25f;
// Indexed by stage, so stage 2 plays game 19. isBossGame repeats these four numbers, and both must
// change together.
const int32_t s_StageBossTbl[GM_STAGE_NUM] = {0, 20, 19, 29};

const GameMgrLinks& L() { return GameLinks(); }
int inPlay(int p) { return GmMgr_InPlay(p); }
// Keeps table lookups in range: a stage of -1 reads entry 0 and a stage of 4 reads entry 3.
int clampStage(int s) { return std::clamp(s, 0, GM_STAGE_NUM - 1); }

void flush()
{
    if (g_pJobMgr)
        g_pJobMgr->Flush();
}

int isBossGame(int gameNo) { return gameNo == 0 || gameNo == 19 || gameNo == 20 || gameNo == 29; }

}  // namespace

// Expects gameNo and level to be set. The next state comes from the game number alone, so it is
// entered even when no task could be created; gameEnded then treats the game as ended.
void CGameMgr::EnterMiniGame()
{
    step = step2 = 0;
    // Has to come before the factory call below, which receives playerMode.
    SetPlayerModeFromPlay();
    if (MiniGame_HasTask(gameNo)) {
        // Game 0 gets its managers before the game task exists. The other games get theirs
        // afterwards, and only if the task was really created.
        if (gameNo == 0 && L().st1BossCreateMgr)
            L().st1BossCreateMgr(this);
        CMiniGame* game = L().newMiniGame
                              ? L().newMiniGame(this, gameNo, playerMode, static_cast<signed char>(level & 0xFF))
                              : nullptr;
        miniGame = game;
        if (game && gameNo != 0 && L().miniGameCreateMgr)
            L().miniGameCreateMgr(this);
    }
    state = MiniGame_NextState(gameNo);
}

// Resets the table rows and the selection for a new round. A cleared game becomes DONE and a DONE
// game stays so; every other status returns to AVAILABLE. A failed game with a retry bonus of 0.2,
// for example, is offered again with a bonus of 0.
void CGameMgr::ResetMiniGame()
{
    for (MINIGAME_TBL& row : g_MiniGameTbl) {
        // Must precede the test below, which would otherwise turn a cleared game back into an
        // available one.
        if (row.status == MINIGAME_STATUS_CLEARED)
            row.status = MINIGAME_STATUS_DONE;
        row.retryBonus = 0.0f;
        if (row.status != MINIGAME_STATUS_DONE)
            row.status = MINIGAME_STATUS_AVAILABLE;
    }
    enemyMarker.x = enemyMarker.y = enemyMarker.z = 0.0f;
    enemyMarker.w = 1.0f;
    enemyMarkerTime = 0.0f;
    std::fill(std::begin(rowLit), std::end(rowLit), 0);
    clearCount = 0;
    selectDecided = 0;
    // Only forgets the pointer; ending a running task is the job of DeleteMiniGame.
    miniGame = nullptr;
    gameNo = -1;
    aimRow[0] = aimRow[1] = lastAimRow[0] = lastAimRow[1] = -1;
    pathRow = prevPathRow = -1;
    std::fill(std::begin(g_PathState), std::end(g_PathState), 0);
    for (auto& st : g_SelectTbl)
        for (auto& sp : st)
            for (SELECT_TBL& row : sp)
                row.sign = SIGN_HIDDEN;
    bossNext = 0;
    SetPlayerModeFromPlay();
    firstSelect = 1;
    endedPlayers = -1;
    gameOver = 0;
    // The empty mark is -1 because 0 is a real game number, the boss of the first stage.
    for (GameResultSlot& r : result)
        r = {-1, {0, 0}};
    resultKind = -1;
    lastBossPhase = 0;
    comboSum[0] = comboSum[1] = comboBest[0] = comboBest[1] = 0;
}

// May be called with no game running. Callers read succeeded, failed and shareDone first, since
// the pointer is null afterwards.
void CGameMgr::DeleteMiniGame()
{
    if (miniGame)
        miniGame->Kill();  // the clean-up deletes it; nothing reads it again
    miniGame = nullptr;
}

// The scene after a boss game goes back to what the stage expects: no
// shadow maps or screen passes, and after the stage-1 boss no effects,
// enemy, boss, camera work, background or reflection of the fight.
void CGameMgr::MiniGameClear()
{
    if (pShadowMgr) {
        pShadowMgr->Disable(0);
        pShadowMgr->Disable(1);
    }
    if (pPEffectMgr) {
        pPEffectMgr->on = 0;
        pPEffectMgr->effect = 0;
    }
    if (pGlareMgr)
        pGlareMgr->on = 0;
    if (stage == 0) {
        AcrPlyMgr_KillAcrPlayAll();
        if (pEnemyMgr && pEnemyMgr->m_pEnemy[0])
            pEnemyMgr->m_pEnemy[0]->Vanish();
        if (pBossMgr)
            pBossMgr->KillStage();
        if (pCamCtrlMgr)
            pCamCtrlMgr->SetCamCtrlMode(0, 0, 0.0f);
        if (pBgMgr)
            pBgMgr->SetBgClear();
        EvtReflectStopSlot(0);
        HyEnv* main = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
        // Makes the y axis the camera's up direction again, undoing any roll left from the fight.
        if (main && main->m_camera)
            main->m_camera->SetUpVector(0.0f, 1.0f, 0.0f);
    }
    DeleteMiniGame();
}

// A retry bonus above 0 means the game was already failed since the last ResetMiniGame, so the win
// is booked as a second try. Invalid game numbers are not booked.
void CGameMgr::SetBookWin()
{
    if (!pConfigMgr || !MiniGame_ValidNo(gameNo))
        return;
    if (g_MiniGameTbl[gameNo].retryBonus > 0.0f)
        pConfigMgr->SetBookWin2nd(playerMode, gameNo);
    else
        pConfigMgr->SetBookWin1st(playerMode, gameNo);
}

void CGameMgr::SetBookLose()
{
    if (!pConfigMgr || !MiniGame_ValidNo(gameNo))
        return;
    if (g_MiniGameTbl[gameNo].retryBonus > 0.0f)
        pConfigMgr->SetBookLose2nd(playerMode, gameNo);
    else
        pConfigMgr->SetBookLose1st(playerMode, gameNo);
}

void CGameMgr::JudgeSuccess()
{
    GameStatus() = MINIGAME_STATUS_CLEARED;
    // Capped at the maximum: level 14 becomes 15, not 16.
    level = std::min(level + 2, int(GM_LEVEL_MAX));
    SetBookWin();
}

void CGameMgr::JudgeFailure(bool boss)
{
    GameStatus() = MINIGAME_STATUS_FAILED;
    // Booked before the bonus is raised below; the other way round, a first loss would already
    // count as a second one.
    SetBookLose();
    if (MiniGame_ValidNo(gameNo)) {
        float& bonus = g_MiniGameTbl[gameNo].retryBonus;
        // Ordinary games climb 0.1, 0.2, 0.25 and bosses 0.15, 0.25, where the cap holds. The boss
        // flag alone is not enough: a game number outside the four in isBossGame takes the
        // ordinary step.
        bonus = std::min(bonus + (boss && isBossGame(gameNo) ? RETRY_BONUS_STEP_BOSS : RETRY_BONUS_STEP),
                         RETRY_BONUS_MAX);
    }
    // Failure costs more than success gains, but the level stops at 0: level 2 becomes 0.
    level = std::max(level - 3, 0);
    // Each player in play loses a life unless the game set that player's shareDone. This reads
    // miniGame, so the task must not be deleted yet; without a task nobody is spared.
    for (int p = 0; p < 2; p++)
        if (inPlay(p) && !(miniGame && miniGame->shareDone[p]))
            life[p]--;
}

// A state that waits for the running game's end: the requested phase is
// handed over each frame; 1 once the row reports the end. A game that has
// no task has nothing to wait for and counts as ended.
static int gameEnded(CGameMgr* m)
{
    if (m->miniGame) {
        m->miniGame->phase = m->miniGame->nextPhase;
    } else {
        int32_t& st = m->GameStatus();
        // A status already between ENDED and FAILED is kept; anything else is forced to ENDED so
        // that the caller does not wait forever.
        if (st < MINIGAME_STATUS_ENDED || st > MINIGAME_STATUS_FAILED)
            st = MINIGAME_STATUS_ENDED;
    }
    const int st = m->GameStatus();
    return st >= MINIGAME_STATUS_ENDED && st <= MINIGAME_STATUS_FAILED;
}

// ---------------------------------------------------------------------------
// State 8: the rule demonstration of the chosen game.

int CGameMgr::GM_MINIGAMEDEMO_func()
{
    // An invalid game number yields -1 for both banks and so takes the path without a rule screen.
    // That path clears the selection and enters the game in a single call. The other path spans
    // several frames: step marks the bank request and step2 the start of the screen.
    const MINIGAME_TBL* row = MiniGame_ValidNo(gameNo) ? &g_MiniGameTbl[gameNo] : nullptr;
    const int ruleBank = row ? row->ruleBank : -1;
    const int previewBank = row ? row->previewBank : -1;
    bool selectLeft = false;
    if (ruleBank < 0) {
        GmMgr_SetSelectDecided(0);
        if (previewBank >= 0) {
            gamemgr_link::destroyMiniGamePic();
            FreeBank(previewBank);
        }
        gamemgr_link::destroySelect();
        UnloadSelectBank();
        LeaveSelectBank();
        // Keeps the common exit below from unloading the selection banks a second time.
        selectLeft = true;
    } else {
        if (step == 0) {
            RequestBank(ruleBank);
            step = 1;
        }
        if (!IsLoaded(ruleBank))
            return 0;
        // Runs once, on the first frame with the rule bank loaded, and returns so that the end
        // checks start a frame after the movie or demonstration was started.
        if (step2 == 0) {
            step2 = 1;
            gamelink::streamStop(SOUND_STREAM_MUSIC);
            if (bossNext) {
                // Boss movies are two apart: stage 2 loads 80 + 2 * 2 = 84.
                gamelink::movieLoad(MOVIE_BOSS_FIRST + 2 * clampStage(stage));
                gamelink::moviePlay();
                gamemgr_link::createBlack(2);
                gamemgr_link::createMovieText(clampStage(stage), 2);
                if (L().setShown)
                    L().setShown(GAMEUI_SHOWN_LOADING, 0);
            } else {
                gamelink::streamStart(SOUND_STREAM_MUSIC, CUE_DEMO_MUSIC);
                if (L().createMiniGameDemo)
                    L().createMiniGameDemo(gameNo, -2);
            }
            gamemgr_link::destroySelect();
            GmMgr_SetSelectDecided(0);
            if (previewBank >= 0) {
                gamemgr_link::destroyMiniGamePic();
                FreeBank(previewBank);
            }
            return 0;
        }
        const float frame = L().miniGameDemoFrame ? L().miniGameDemoFrame() : 0.0f;
        for (const MINIGAME_DEMO_SE& se : s_MiniGameDemoSETbl)
            if (se.gameNo == gameNo && frame - 1.0f <= float(se.frame) && float(se.frame) < frame)
                gamelink::seStart(-1, se.sound, 1.0f);
        // START cuts either kind short. Otherwise a boss waits for its movie to stop and an
        // ordinary game for the demonstration's own end check.
        const bool end = StartPressInPlay() ||
                         (bossNext ? !gamelink::movieIsPlay() : gamelink::ended(L().checkMiniGameDemoEnd) != 0);
        if (!end)
            return 0;
    }
    if (!selectLeft) {
        UnloadSelectBank();
        LeaveSelectBank();
    }
    // For a boss the movie took the place of the rule demonstration, which is therefore created
    // only now, before the black screen and movie text go.
    if (bossNext && ruleBank >= 0) {
        if (L().createMiniGameDemo)
            L().createMiniGameDemo(gameNo, -2);
        gamemgr_link::destroyBlack();
        gamemgr_link::destroyMovieText();
        gamelink::movieRelease();
        gamelink::clearSound();
    }
    gamemgr_link::updateMiniGameDemo();
    if (L().createLoadingRule)
        L().createLoadingRule(gameNo, MiniGame_Device(gameNo), 0);
    gamelink::streamStop(SOUND_STREAM_MUSIC);
    flush();
    EnterMiniGame();
    // EnterMiniGame has already set the new state; returning 1 lets it run in this same frame.
    return 1;
}

// ---------------------------------------------------------------------------
// State 9: an ordinary mini game.

int CGameMgr::GM_MINIGAME_func()
{
    if (!gameEnded(this))
        return 0;
    KillFamily();
    // A verdict outranks a pending bonus game: bonusPending is neither read nor cleared when the
    // game was won or lost.
    if (miniGame && miniGame->succeeded) {
        JudgeSuccess();
        ChangePathState();
        // Updated after ChangePathState, so prevPathRow still holds the earlier row while that
        // call runs.
        prevPathRow = pathRow;
        clearCount++;
        // With a table count of 3, the first two clears leave bossNext alone and the third sets
        // it.
        if (clearCount >= s_StageMiniGameNumberTbl[clampStage(stage)])
            bossNext = 1;
        state = GM_SELECTINIT;
    } else if (miniGame && miniGame->failed) {
        JudgeFailure(false);
        state = GM_SELECTINIT;
    } else if (bonusPending) {
        // Must happen before gameNo changes, because GameStatus refers to the row of the current
        // game.
        GameStatus() = MINIGAME_STATUS_AVAILABLE;
        gameNo = MINIGAME_BONUS;
        bonusPending = 0;
        // Makes the bonus set-up take its branch that tears down the selection; GM_BONUSGAME_func
        // works bossNext out again from clearCount.
        bossNext = 0;
        state = GM_BONUSGAMEINIT;
    } else {
        // Ended without a verdict: back to the selection, the game offered
        // again.
        GameStatus() = MINIGAME_STATUS_AVAILABLE;
        state = GM_SELECTINIT;
    }
    DeleteMiniGame();
    return 0;
}

// ---------------------------------------------------------------------------
// States 10 and 12: set-up of the stage boss and of the bonus game.

static void firstSetUpFrame(CGameMgr* m, int ruleBank)
{
    // Acts once per set-up. The calling state resets step when it leaves, or the next set-up would
    // skip its bank request.
    if (m->step != 0)
        return;
    CGameMgr::RequestBank(ruleBank);
    m->StartPendingPlayers(true);
    m->step = 1;
}

int CGameMgr::GM_BOSSINIT_func()
{
    flush();
    gameNo = s_StageBossTbl[clampStage(stage)];
    const int ruleBank = g_MiniGameTbl[gameNo].ruleBank;
    firstSetUpFrame(this, ruleBank);
    // A negative rule bank means there is nothing to wait for.
    if (ruleBank >= 0 && !IsLoaded(ruleBank))
        return 0;
    step = 0;
    if (L().setShown)
        L().setShown(GAMEUI_SHOWN_LOADING, 0);
    // A retried boss still carries FAILED from the last attempt, which gameEnded would read as an
    // immediate end.
    g_MiniGameTbl[gameNo].status = MINIGAME_STATUS_AVAILABLE;
    if (L().createMiniGameDemo)
        L().createMiniGameDemo(gameNo, -2);
    if (L().createLoadingRule)
        L().createLoadingRule(gameNo, MiniGame_Device(gameNo), 1);
    gamelink::streamStop(SOUND_STREAM_MUSIC);
    EnterMiniGame();
    return 1;
}

int CGameMgr::GM_BONUSGAMEINIT_func()
{
    gameNo = MINIGAME_BONUS;
    const int ruleBank = g_MiniGameTbl[gameNo].ruleBank;
    if (step == 0)
        flush();
    firstSetUpFrame(this, ruleBank);
    if (!IsLoaded(ruleBank))
        return 0;
    step = 0;
    gamelink::streamStop(SOUND_STREAM_MUSIC);
    // With bossNext set the rule screen is created. A bonus game reached from an ordinary game
    // arrives with it cleared and has the selection to take down instead.
    if (bossNext) {
        if (L().createMiniGameDemo)
            L().createMiniGameDemo(gameNo, -2);
    } else {
        UnloadSelectBank();
        LeaveSelectBank();
        gamemgr_link::destroySelect();
        GmMgr_SetSelectDecided(0);
    }
    if (L().createLoadingRule)
        L().createLoadingRule(gameNo, MiniGame_Device(gameNo), 0);
    flush();
    EnterMiniGame();
    return 1;
}

// ---------------------------------------------------------------------------
// State 11: a stage boss or the last boss.

int CGameMgr::GM_BOSS_func()
{
    // Works in two phases. While step2 is 0 it waits for the end and judges; while step2 is 1 it
    // waits for the continue offer to be settled.
    if (step2 == 0) {
        if (!gameEnded(this))
            return 0;
        // Set before judging, so that a failure is not judged again, at the cost of another life,
        // on each frame of the wait.
        step2 = 1;
        KillFamily();
        gamelink::clearSound();
        if (miniGame && miniGame->succeeded) {
            JudgeSuccess();
            JudgeStageRanks();
            step2 = 0;
            // Only the last stage counts as clearing the play and goes to the ranking; earlier
            // stages show their results.
            if (stage == GM_STAGE_NUM - 1) {
                gameCleared = 1;
                state = GM_CALCRANKINIT;
            } else {
                state = GM_RESULTINIT;
            }
        } else {
            JudgeFailure(true);
            if (!gameOver)
                CheckContinue(1);
        }
        // Comes after the judgment because it ends by deleting the game.
        MiniGameClear();
        return 0;
    }
    if (continueMusic)
        return 0;
    step2 = 0;
    if (gameOver) {
        state = GM_CALCRANKINIT;
        gameOver = 0;
        gameCleared = 0;
        return 1;
    }
    // A pending bonus game is played before the retry; if bossNext is set, GM_BONUSGAME_func leads
    // back to the boss.
    if (bonusPending) {
        bonusPending = 0;
        gameNo = MINIGAME_BONUS;
        state = GM_BONUSGAMEINIT;
    } else {
        state = GM_BOSSINIT;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// State 13: the bonus game.

int CGameMgr::GM_BONUSGAME_func()
{
    if (!gameEnded(this))
        return 0;
    KillFamily();
    // The row is made available again whatever the outcome. A bonus game is only booked: level,
    // lives, retry bonus and clearCount stay as they were.
    GameStatus() = MINIGAME_STATUS_AVAILABLE;
    if (miniGame && miniGame->succeeded)
        SetBookWin();
    else if (miniGame && miniGame->failed)
        SetBookLose();
    DeleteMiniGame();
    if (bossNext) {
        state = GM_BOSSINIT;
    } else {
        if (clearCount >= s_StageMiniGameNumberTbl[clampStage(stage)])
            bossNext = 1;
        state = GM_SELECTINIT;
    }
    return 0;
}
