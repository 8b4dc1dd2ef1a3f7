/*
 * Runs a whole game as a state machine. Each frame Main moves the aim cursors, works the continue
 * offers and then calls the function of the current state, which waits, or sets the next state and
 * returns 1 to run it in the same frame. Init states queue their data banks, poll until these are
 * loaded, with step remembering that the request was made, and build displays that the following
 * state watches and frees. The single instance is published in pGameMgr for the free functions,
 * while the flags of who is in play live in the credit manager.
 */
#include "game/app/game_mgr.h"

#include <algorithm>
#include <iterator>

#include "cabinet/platform/am_credit.h"
#include "game/app/check_point.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_select.h"
#include "game/app/job_que.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/io/jvs_mode.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/blur_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"

CGameMgr* pGameMgr = nullptr;

// The functions below clamp the stage to 0 to 3 before they index these tables.
const int32_t g_StageBankTbl[GM_STAGE_NUM] = {121, 122, 123, 124};
const int32_t g_MovieBankTbl[GM_STAGE_NUM] = {117, 118, 119, 120};
const int32_t s_StageStartMovieVoiceTbl[GM_STAGE_NUM] = {65616, 65613, 65615, 65614};
const int32_t s_StageMiniGameNumberTbl[GM_STAGE_NUM] = {2, 3, 3, 2};

// Bit 0 of the second value decides whether GM_STAGESTARTINIT_func requests the bank: 324, 1, 239,
// 240 and 9 have it set, while the rows with 2 are passed over.
const GameBankListEntry g_Stage1BankList[GM_STAGE1_BANK_NUM] = {
    {324, 1}, {1, 1}, {239, 1}, {240, 1}, {9, 1}, {253, 2}, {254, 2}, {255, 2}, {256, 2},
};

namespace {

enum : int32_t {
    CUE_STAGE_START = 55,
    CUE_HINT_VOICE = 65619,
    CUE_GAMEOVER = 34,
    MOVIE_STAGE_FIRST = 79,  // 79, 81, 83, 85; the boss movies follow each
    MOVIE_ENDING1 = 87,
    MOVIE_ENDING2 = 88,
    PANEL_MODE_OFF = 0,
    PANEL_MODE_GAMEOVER = 10,
    PANEL_MODE_OFFER_P1 = 24,  // player 1's offer open
    PANEL_MODE_OFFER_P0 = 25,  // player 0's offer open
    // Bounds the states run in one frame, so a ring of states that each return 1 cannot hang the
    // frame.
    SAME_FRAME_LIMIT = GM_STATE_NUM,
};

const GameMgrLinks& L() { return GameLinks(); }

float scale() { return FrameRateMgr_GetScale(); }

int inPlay(int p) { return GmMgr_InPlay(p); }

void shown(int element, int on)
{
    if (L().setShown)
        L().setShown(element, on);
}

void blackBackground() { gamelink::blackBackground(); }

void panelMode(int mode)
{
    if (CPanelMgr::m_pPanelMgr)
        CPanelMgr::ChangeMode(mode);
}

// Gives GameStatus something to refer to when gameNo names no table row.
int32_t s_noStatus;

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CGameMgr::CGameMgr(MlTask* parent)
    : MlTask(parent), state(GM_INIT), eventRow(0), eventTable(0), level(0), stage(0), life{0, 0}, clearCount(0),
      step(0), step2(0), movieDone(0), gameCleared(0), gameNo(-1), miniGame(nullptr), rowLit{0, 0, 0},
      selectDecided(0), aimRow{-1, -1}, lastAimRow{-1, -1}, pathRow(-1), prevPathRow(-1), enemyMarkerTime(0.0f),
      bossNext(0), playerMode(0), continueMusic(0), continueOn{0, 0, 0}, continueTime{0, 0, 0}, continuing{0, 0, 0},
      continuesUsed{0, 0}, joinRequest{0, 0}, startNoCredit{0, 0}, continueByLoss{0, 0}, bonusPending(0),
      endedPlayers(-1), gameOver(0), firstSelect(1), lastBossPhase(0), comboSum{0, 0}, comboBest{0, 0}, result{},
      share{}, stageScore{}, stageRank{}, resultKind(-1), totalScore{0, 0}, secretEnding(0), banks{}, timer(0.0f),
      seHandle{-1, -1}, nameEntry(nullptr), rankPos(-1), rankData{}, rankDataBoth{}
{
    // Published first, so code called from the rest of the constructor can reach this instance,
    // although the fields below are not final yet.
    pGameMgr = this;
    enemyMarker.x = enemyMarker.y = enemyMarker.z = 0.0f;
    enemyMarker.w = 1.0f;
    // The table is global and outlives a game, so the marks of the previous one are cleared here.
    for (MINIGAME_TBL& row : g_MiniGameTbl)
        row.status = MINIGAME_STATUS_AVAILABLE;
    // The initialiser list left zeros in the shares and ranks; -1 is their value for nothing
    // recorded, hence the second pass.
    for (int g = 0; g < MINIGAME_NUM; g++)
        share[g][0] = share[g][1] = -1;
    for (int p = 0; p < 2; p++)
        for (int s = 0; s < GM_STAGE_NUM; s++)
            stageRank[p][s] = -1;
    ResetDifficulty();
    ResetMiniGame();
    // Without a sound manager both handles stay -1, which the destructor's range check skips.
    if (pSoundMgr) {
        seHandle[0] = pSoundMgr->ReserveSeSlot();
        seHandle[1] = pSoundMgr->ReserveSeSlot();
    }
    g_CPauseMgr.Init();
    if (pConfigMgr)
        pConfigMgr->playStart = CConfigMgr::NowMilli();
    // A negative entry is a free slot to EntryOwnBank; the zeros from the initialiser list would
    // read as bank 0 being held.
    std::fill(std::begin(banks), std::end(banks), -1);
    rankData.player = -1;
    rankDataBoth.syncRate = -1;
}

CGameMgr::~CGameMgr()
{
    // Only handle numbers that were reserved go back.
    for (int h : seHandle)
        if (pSoundMgr && h >= 0 && h < SOUND_SE_SLOT_NUM)
            pSoundMgr->ReleaseSeSlot(h);
    InitTips();
    // Covers the banks noted by EntryOwnBank. Those asked for through RequestBank or the job
    // manager directly are not noted, so the states that load them free them.
    for (int& bank : banks) {
        if (bank >= 0 && g_pJobMgr)
            g_pJobMgr->ReqFreeDataBank(bank, 0);
        bank = -1;
    }
    // The children (mini game, name entry) are deleted with the subtree.
    miniGame = nullptr;
    nameEntry = nullptr;
    // A newer manager may have taken the pointer already, and it must not be cleared then.
    if (pGameMgr == this)
        pGameMgr = nullptr;
}

MlTask* GameMgr_New(MlTask* parent) { return new CGameMgr(parent); }

// ---------------------------------------------------------------------------
// Banks

int CGameMgr::IsLoaded(int bank) { return DataMgr_IsLoadDataBank(bank); }

// The load is only queued: callers poll IsLoaded on later frames. A negative number or a bank
// already loaded is ignored.
void CGameMgr::RequestBank(int bank)
{
    if (g_pJobMgr && bank >= 0 && !IsLoaded(bank))
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
}

void CGameMgr::FreeBank(int bank)
{
    if (g_pJobMgr && bank >= 0)
        g_pJobMgr->ReqFreeDataBank(bank, 0);
}

void CGameMgr::EntryOwnBank(int bank)
{
    for (int& b : banks) {
        if (b == bank)
            break;  // already held: one free will do
        if (b < 0) {
            b = bank;
            break;
        }
    }
    // The request goes out whether or not the bank was noted before; the list serves the later
    // free, not the load.
    if (g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
}

void CGameMgr::FreeOwnBank(int bank)
{
    for (int& b : banks) {
        if (b == bank) {
            // The slot is given up together with the bank, so the destructor does not ask for the
            // same free again. A bank that is not in the list is left alone.
            b = -1;
            FreeBank(bank);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Players

int CGameMgr::StartPressInPlay() const
{
    CInputBase* source = g_InputMgr.GetCurrent();
    if (!source || !g_InputMgr.IsEnable(source))
        return 0;
    // Only a player in play can skip a movie; a start press by someone who has not joined is
    // ignored.
    for (int p = 0; p < 2; p++)
        if (inPlay(p) && source->StartPress(static_cast<signed char>(p)))
            return 1;
    return 0;
}

// Puts a player in play and books the start. A player whose continuing flag is set keeps the
// results and is booked as a continue; anyone else gets a new start time, play flags and cleared
// results.
void CGameMgr::StartPlayerReq(int player)
{
    if (player != 0 && player != 1)
        return;
    if (pCreditMgr)
        pCreditMgr->inPlay[player] = 1;
    // The panel goes on showing the other player's offer while that is open. If player 0 starts
    // while player 1's offer has 1000 frames left, mode 24 is set; once that time is down to the
    // open mark, the panel goes off. If the only player offer on is the starting player's own, the
    // mode is left as it is.
    if (!continueOn[0] && !continueOn[1]) {
        panelMode(PANEL_MODE_OFF);
    } else if (player == 0 && continueOn[1]) {
        panelMode(continueTime[1] > GM_CONTINUE_OPEN ? PANEL_MODE_OFFER_P1 : PANEL_MODE_OFF);
    } else if (player == 1 && continueOn[0]) {
        panelMode(continueTime[0] > GM_CONTINUE_OPEN ? PANEL_MODE_OFFER_P0 : PANEL_MODE_OFF);
    }
    if (continuing[player]) {
        if (pConfigMgr)
            pConfigMgr->SetBookPlGameCont(player);
    } else {
        if (pConfigMgr) {
            pConfigMgr->playerStart[player] = CConfigMgr::NowMilli();
            pConfigMgr->playFlags[player][CONFIG_PLAY_PAID_START] = 1;
            pConfigMgr->playFlags[player][CONFIG_PLAY_PLAYED] = 1;
        }
        ClearPlayerResult(static_cast<signed char>(player));
    }
}

void CGameMgr::ClearPlayerReq(int player)
{
    if (pCreditMgr && (player == 0 || player == 1))
        pCreditMgr->inPlay[player] = 0;
}

// A number other than 0 or 1 changes nothing but still answers 1; the 0 of GmMgr_ClearPlayerResult
// means that there is no game manager.
int CGameMgr::ClearPlayerResult(signed char player)
{
    if (player != 0 && player != 1)
        return 1;
    for (GameResultSlot& r : result)
        r.value[int(player)] = 0;
    // Both columns are reset, unlike the scores around them, which are cleared for this player
    // alone.
    for (auto& s : share)
        s[0] = s[1] = -1;
    for (int s = 0; s < GM_STAGE_NUM; s++) {
        stageScore[int(player)][s] = 0;
        stageRank[int(player)][s] = -1;
    }
    totalScore[int(player)] = 0;
    comboSum[int(player)] = 0;
    comboBest[int(player)] = 0;
    return 1;
}

// The number must be 0 or 1, as life is indexed with it directly. A continuing player gets the
// full initial lives as well.
void CGameMgr::JoinPlayer(int player)
{
    StartPlayerReq(player);
    life[player] = ConfigMgr_GetLifeInitial();
    if (L().resetLifeSprite)
        L().resetLifeSprite(player, life[player]);
}

// Turns paid starts and waiting join requests into joins. With creditStartsToo false, a paid start
// stays pending unless the same player also has a join request.
void CGameMgr::StartPendingPlayers(bool creditStartsToo)
{
    for (int p = 0; p < 2; p++) {
        const bool paid = creditStartsToo && pCreditMgr && pCreditMgr->startPaid[p];
        if (!paid && !joinRequest[p])
            continue;
        // Both marks are used up even if the player is already in play, so an old one cannot cause
        // a join later.
        if (pCreditMgr)
            pCreditMgr->startPaid[p] = 0;
        joinRequest[p] = 0;
        if (!inPlay(p))
            JoinPlayer(p);
    }
}

// Mode 0 or 1 is the lone player and 2 is both. With nobody in play the last mode is kept, and
// Main goes by it to tell whose lamps a shared offer lights.
void CGameMgr::SetPlayerModeFromPlay()
{
    const int p0 = inPlay(0), p1 = inPlay(1);
    if (p0 && p1)
        playerMode = 2;
    else if (p0)
        playerMode = 0;
    else if (p1)
        playerMode = 1;
}

// ---------------------------------------------------------------------------
// The frame

void CGameMgr::Main()
{
    // Aim cursors.
    for (int p = 0; p < 2; p++) {
        // During name entry both cursors follow their aim, whether or not the player is still in
        // play.
        if (!inPlay(p) && state != GM_NAMEENTRY)
            continue;
        float x, y;
        GmMgr_ReadAim(p, &x, &y);
        if (L().setCursor)
            L().setCursor(p, x, y, 0.0f, 1.0f);
    }

    // Continues and the joins they hand over.
    if (continueOn[0] || continueOn[1] || continueOn[2]) {
        // Offers and joins come before the state runs, so the state already sees the lives and
        // in-play flags of a player who joined in this frame.
        DoContinue();
        // While the continue music is on, join requests are carried out at once; otherwise they
        // stay set until StartPendingPlayers takes them.
        if (continueMusic) {
            for (int p = 0; p < 2; p++) {
                if (!joinRequest[p])
                    continue;
                joinRequest[p] = 0;
                if (!inPlay(p))
                    JoinPlayer(p);
            }
            // One player back in play is enough to stop the cue, even if another offer is still
            // counting down.
            if (inPlay(0) || inPlay(1)) {
                continueMusic = 0;
                gamelink::streamStop(SOUND_STREAM_VOICE);
            }
        }
    } else if (continueMusic) {
        // No offer is left but the cue is still marked as playing; clearing the mark makes this
        // stop happen once.
        continueMusic = 0;
        gamelink::streamStop(SOUND_STREAM_VOICE);
    }

    // States; a switch that asks for it runs the new state in this frame.
    for (int n = 0; n < SAME_FRAME_LIMIT && RunState(); n++) {
    }

    // Start lamps of players who may start.
    for (int p = 0; p < 2; p++) {
        // A shared offer concerns the players that playerMode covers: with mode 1 only player 1,
        // with mode 2 both. An offer that is on but has run down to the open mark no longer counts
        // as open.
        const bool shared = continueOn[2] && continueTime[2] > GM_CONTINUE_OPEN && (playerMode == p || playerMode == 2);
        const bool own = continueOn[p] && continueTime[p] > GM_CONTINUE_OPEN;
        const int open = shared || own ? 1 : 0;
        if (!pCreditMgr || pCreditMgr->startPaid[p] || pCreditMgr->inPlay[p] || joinRequest[p])
            continue;
        if (amCreditGetStatus(uint8_t(p), uint8_t(open)) == 2 && pCreditMgr->startAccept)
            pCreditMgr->lampRequest[p] = 1;
    }
}

// Passes on the state's answer: 1 makes Main run the state that is now set, 0 ends the work for
// this frame. An unknown state answers 0 and so idles.
int CGameMgr::RunState()
{
    switch (state) {
    case GM_INIT: return GM_INIT_func();
    case GM_STAGESTARTINIT: return GM_STAGESTARTINIT_func();
    case GM_STAGESTART: return GM_STAGESTART_func();
    case GM_MOVIEINIT: return GM_MOVIEINIT_func();
    case GM_MOVIE: return GM_MOVIE_func();
    case GM_SELECTINIT: return GM_SELECTINIT_func();
    case GM_SELECTDEMO: return GM_SELECTDEMO_func();
    case GM_SELECT: return GM_SELECT_func();
    case GM_MINIGAMEDEMO: return GM_MINIGAMEDEMO_func();
    case GM_MINIGAME: return GM_MINIGAME_func();
    case GM_BOSSINIT: return GM_BOSSINIT_func();
    case GM_BOSS: return GM_BOSS_func();
    case GM_BONUSGAMEINIT: return GM_BONUSGAMEINIT_func();
    case GM_BONUSGAME: return GM_BONUSGAME_func();
    case GM_ENDINGMOVIEINIT: return GM_ENDINGMOVIEINIT_func();
    case GM_ENDINGMOVIE: return GM_ENDINGMOVIE_func();
    case GM_STAFFROLLINIT: return GM_STAFFROLLINIT_func();
    case GM_STAFFROLL: return GM_STAFFROLL_func();
    case GM_RESULTINIT: return GM_RESULTINIT_func();
    case GM_RESULT: return GM_RESULT_func();
    case GM_CALCRANKINIT: return GM_CALCRANKINIT_func();
    case GM_SECRETENDINGINIT: return GM_SECRETENDINGINIT_func();
    case GM_SECRETENDING: return GM_SECRETENDING_func();
    case GM_FINALSCOREINIT: return GM_FINALSCOREINIT_func();
    case GM_FINALSCORE: return GM_FINALSCORE_func();
    case GM_NAMEENTRYINIT: return GM_NAMEENTRYINIT_func();
    case GM_NAMEENTRY: return GM_NAMEENTRY_func();
    case GM_GAMEOVERINIT: return GM_GAMEOVERINIT_func();
    case GM_GAMEOVER: return GM_GAMEOVER_func();
    case GM_COMINGSOONINIT: return GM_COMINGSOONINIT_func();
    case GM_COMINGSOON: return GM_COMINGSOON_func();
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Stage start and movie

int CGameMgr::GM_INIT_func()
{
    blackBackground();
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    eventRow = eventTable = stage = 0;
    if (L().createLife)
        L().createLife();
    for (int p = 0; p < 2; p++) {
        // Players already in play get their lives directly, since JoinPlayer would also book a
        // start and clear their results.
        if (!inPlay(p))
            continue;
        life[p] = ConfigMgr_GetLifeInitial();
        if (L().resetLifeSprite)
            L().resetLifeSprite(p, life[p]);
    }
    gamelink::clearSound();
    state = GM_STAGESTARTINIT;
    return 0;
}

// Works in two parts. The first call resets the stage's data and queues its banks; later calls
// wait until the stage bank and the movie bank are both loaded, then build the displays and start
// the sound.
int CGameMgr::GM_STAGESTARTINIT_func()
{
    const int s = std::clamp(stage, 0, GM_STAGE_NUM - 1);
    if (step == 0) {
        ResetMiniGame();
        AssignRandomGame();
        ResetPath();
        blackBackground();
        if (g_pJobMgr) {
            // The first stage has no predecessor to free. Stage 2, for example, frees bank 122 and
            // requests 123 and, for its start movie, 119.
            if (s > 0)
                g_pJobMgr->ReqFreeDataBank(g_StageBankTbl[s - 1], 0);
            g_pJobMgr->ReqEntryDataBank(g_StageBankTbl[s], 0, 0);
            g_pJobMgr->ReqEntryDataBank(g_MovieBankTbl[s], 0, 0);
            if (s == 0) {
                for (const GameBankListEntry& e : g_Stage1BankList) {
                    if (!(e.flags & 1))
                        continue;
                    // A number outside the bank table has no state or buffer flag to look up, so
                    // it is requested with flag 1. A bank inside it is skipped when loaded and
                    // otherwise takes its flag from the table.
                    if (e.bank < 0 || e.bank >= DATA_BANK_NUM)
                        g_pJobMgr->ReqEntryDataBank(e.bank, 0, 1);
                    else if ((DataMgr_GetBankState(e.bank) & DATA_BANK_STATE_MASK) != DATA_BANK_STATE_LOADED)
                        g_pJobMgr->ReqEntryDataBank(e.bank, 0, DataBankTypeTable[e.bank].bufferFlag);
                }
                // Neither the listed banks nor this compaction is waited for; only the stage and
                // movie banks hold back the start.
                g_pJobMgr->AddJob(JOB_CATEGORY_COMPACTION, JOB_KIND_ENTRY, 0);
            }
        }
        step = 1;
        return 0;
    }
    if (!IsLoaded(g_StageBankTbl[s]) || !IsLoaded(g_MovieBankTbl[s]))
        return 0;
    // The init states share step, so it must be 0 again before the next one runs, or that one
    // would skip its requests.
    step = 0;
    if (L().createLoading)
        L().createLoading(s);
    if (L().createStageStartMovie)
        L().createStageStartMovie(s);
    gamelink::streamStart(SOUND_STREAM_MUSIC, CUE_STAGE_START);
    gamelink::streamStart(SOUND_STREAM_VOICE, s_StageStartMovieVoiceTbl[s]);
    state = GM_STAGESTART;
    return 1;
}

int CGameMgr::GM_STAGESTART_func()
{
    if (!gamelink::ended(L().checkStageStartMovieEnd))
        return 0;
    gamemgr_link::destroyStageStartMovie();
    gamelink::clearSound();
    // The same clamp as in GM_STAGESTARTINIT_func makes this free the very bank that was requested
    // there.
    FreeBank(g_MovieBankTbl[std::clamp(stage, 0, GM_STAGE_NUM - 1)]);
    state = GM_MOVIEINIT;
    return 0;
}

int CGameMgr::GM_MOVIEINIT_func()
{
    const int s = std::clamp(stage, 0, GM_STAGE_NUM - 1);
    // Stage movies are two numbers apart: stage 2 loads 79 + 2 * 2 = 83.
    gamelink::movieLoad(MOVIE_STAGE_FIRST + 2 * s);
    gamelink::moviePlay();
    gamemgr_link::createBlack(2);
    gamemgr_link::createMovieText(s, 1);
    // The loading display built at the stage start is only hidden during the movie; GM_MOVIE_func
    // shows it again.
    shown(GAMEUI_SHOWN_LOADING, 0);
    state = GM_MOVIE;
    return 1;
}

// Waits first for the movie to end or be skipped, then for the loading animation. movieDone
// separates the two waits, so the loading update is sent once and the start button need not stay
// pressed.
int CGameMgr::GM_MOVIE_func()
{
    gamemgr_link::updateBlack();
    if (!movieDone) {
        if (gamelink::movieIsPlay() && !StartPressInPlay())
            return 0;
        movieDone = 1;
        shown(GAMEUI_SHOWN_LOADING, 1);
        if (!bossNext && L().updateLoading)
            L().updateLoading(2, 3, 1);
    }
    // The same rule as gamelink::ended, written out because that helper takes only checks without
    // an argument.
    if (!(L().checkLoadingEnd ? L().checkLoadingEnd(3) : 1))
        return 0;
    movieDone = 0;
    gamemgr_link::destroyBlack();
    gamemgr_link::destroyMovieText();
    gamelink::movieRelease();
    gamelink::clearSound();
    if (L().createHint)
        L().createHint();
    gamelink::streamStart(SOUND_STREAM_VOICE, CUE_HINT_VOICE);
    state = GM_SELECTINIT;
    return 0;
}

// ---------------------------------------------------------------------------
// Ending movies and the staff roll

int CGameMgr::GM_ENDINGMOVIEINIT_func()
{
    gamelink::movieLoad(MOVIE_ENDING1);
    gamelink::moviePlay();
    gamemgr_link::createMovieText(std::clamp(stage, 0, GM_STAGE_NUM - 1), 3);
    shown(GAMEUI_SHOWN_LOADING, 0);
    state = GM_ENDINGMOVIE;
    return 1;
}

static void blinkInPlay()
{
    // pCreditMgr needs no test of its own here: inPlay answers 0 when there is no credit manager.
    for (int p = 0; p < 2; p++)
        if (inPlay(p))
            pCreditMgr->lampRequest[p] = 1;
}

int CGameMgr::GM_ENDINGMOVIE_func()
{
    // The lamp request is repeated in every frame of the movie.
    blinkInPlay();
    if (gamelink::movieIsPlay() && !StartPressInPlay())
        return 0;
    gamemgr_link::destroyMovieText();
    gamelink::movieRelease();
    state = GM_STAFFROLLINIT;
    return 0;
}

int CGameMgr::GM_STAFFROLLINIT_func()
{
    blackBackground();
    if (step == 0) {
        RequestBank(BANK_STAFFROLL);
        step = 1;
    }
    // Unlike the stage start, the first call goes straight on to this check, so a bank that is
    // already loaded costs no extra frame.
    if (!IsLoaded(BANK_STAFFROLL))
        return 0;
    step = 0;
    gamelink::movieLoad(MOVIE_ENDING2);
    gamelink::moviePlay();
    gamemgr_link::createStaffRoll();
    gamemgr_link::createMovieText(std::clamp(stage, 0, GM_STAGE_NUM - 1), 4);
    state = GM_STAFFROLL;
    return 1;
}

int CGameMgr::GM_STAFFROLL_func()
{
    blinkInPlay();
    if (gamelink::movieIsPlay() && !StartPressInPlay())
        return 0;
    gamelink::clearSound();
    gamelink::movieRelease();
    gamemgr_link::destroyStaffRoll();
    gamemgr_link::destroyMovieText();
    // The bank goes last, after the staff roll that was built once it had loaded is destroyed.
    FreeBank(BANK_STAFFROLL);
    state = secretEnding ? GM_SECRETENDINGINIT : GM_FINALSCOREINIT;
    return 0;
}

// ---------------------------------------------------------------------------
// Game over

int CGameMgr::GM_GAMEOVERINIT_func()
{
    if (step == 0) {
        RequestBank(BANK_GAMEOVER);
        blackBackground();
        step = 1;
        // Inside the step 0 block, so the panel and pedal lamp modes are set once and not in each
        // frame spent waiting for the bank.
        panelMode(PANEL_MODE_GAMEOVER);
        if (CPedalLampMgr::m_pPedalLampMgr)
            CPedalLampMgr::ChangeMode(0);
    }
    if (!IsLoaded(BANK_GAMEOVER))
        return 0;
    step = 0;
    gamelink::clearSound();
    gamelink::streamStart(SOUND_STREAM_MUSIC, CUE_GAMEOVER);
    gamemgr_link::destroyLifeSprites();
    gamemgr_link::destroyLoading();
    gamemgr_link::createGameOver(unsigned(gameCleared));
    state = GM_GAMEOVER;
    return 1;
}

int CGameMgr::GM_GAMEOVER_func()
{
    timer -= scale();
    // Once the end has been handled, step keeps this state idle until the mode changes, so nothing
    // is booked or freed twice.
    if (step || !gamelink::ended(L().checkGameOverEnd))
        return 0;
    step = 1;  // the mode change is asked for once
    gamemgr_link::destroyGameOver();
    FreeBank(BANK_GAMEOVER);
    if (pConfigMgr) {
        // A cleared game books the players still in play. Otherwise endedPlayers decides: 0 or 1
        // is one player, 2 is both, and its initial -1 books nobody.
        if (gameCleared) {
            for (int p = 0; p < 2; p++)
                if (inPlay(p))
                    pConfigMgr->SetBookPlGameEnd(p);
        } else if (endedPlayers == 2) {
            pConfigMgr->SetBookPlGameEnd(0);
            pConfigMgr->SetBookPlGameEnd(1);
        } else if (endedPlayers == 0 || endedPlayers == 1) {
            pConfigMgr->SetBookPlGameEnd(endedPlayers);
        }
        pConfigMgr->SetBookGmGameEnd();
    }
    // The in-play flags may be cleared only now, because the bookkeeping above reads them.
    ClearPlayerReq(0);
    ClearPlayerReq(1);
    panelMode(PANEL_MODE_OFF);
    // The current mode is checked against the table's range before it picks the row; the next mode
    // then comes from the column given by JvsMode_RegionColumn.
    if (ModeCtrl && ModeCtrl->m_pModeTbl && ModeCtrl->m_CurrentMode >= 0 && ModeCtrl->m_CurrentMode < MODE_NUM)
        ModeCtrl->SetNextMode(ModeCtrl->m_pModeTbl[ModeCtrl->m_CurrentMode].next[JvsMode_RegionColumn()]);
    return 0;
}

// ---------------------------------------------------------------------------
// Queries

int GmMgr_InPlay(int player) { return pCreditMgr && (player == 0 || player == 1) && pCreditMgr->inPlay[player] ? 1 : 0; }

// Gives the aim in whole numbers, with the fraction cut off: 319.8 becomes 319. The position
// starts at (0, 0), which is the answer when no usable input source exists.
void GmMgr_ReadAim(int player, float* x, float* y)
{
    KfVectorNNGL pos;
    pos.x = pos.y = pos.z = 0.0f;
    pos.w = 1.0f;
    CInputBase* source = g_InputMgr.GetCurrent();
    // The auto-play source is accepted without asking IsEnable; any other has to be enabled.
    if (source && (source == g_InputMgr.autoPlay || source->IsEnable()))
        source->GetPosition(static_cast<signed char>(player), &pos);
    *x = float(int(pos.x));
    *y = float(int(pos.y));
}

int GmMgr_ClearPlayerResult(signed char player) { return pGameMgr ? pGameMgr->ClearPlayerResult(player) : 0; }

int GmMgr_IsInGame()
{
    // A bonus game does not count, nor does a mini-game or boss state whose task does not exist.
    return pGameMgr && (pGameMgr->state == GM_MINIGAME || pGameMgr->state == GM_BOSS) && pGameMgr->miniGame ? 1 : 0;
}

int GmMgr_IsUseGun()
{
    if (!pGameMgr || !pGameMgr->miniGame)
        return 0;
    switch (MiniGame_Device(pGameMgr->gameNo)) {
    case MINIGAME_DEVICE_GUN: return 1;
    // A mixed game uses the gun except in sub-phase 2.
    case MINIGAME_DEVICE_MIXED: return pGameMgr->miniGame->subPhase != 2 ? 1 : 0;
    default: return 0;
    }
}

// Returns a reference, so callers can also write the status of the current game. Without a valid
// game it refers to s_noStatus, set to ended again at each call so that a value written there does
// not last.
int32_t& CGameMgr::GameStatus()
{
    if (MiniGame_ValidNo(gameNo))
        return g_MiniGameTbl[gameNo].status;
    s_noStatus = MINIGAME_STATUS_ENDED;
    return s_noStatus;
}

// ---------------------------------------------------------------------------
// Attract scene managers

void GameInitMgr(MlTask* parent)
{
    // Each manager is created under the given parent task, and nothing is handed back to the
    // caller.
    new_EvtMgr(parent);
    new_BossMgr(parent);
    new_CamCtrlMgr(parent);
    new_FogMgr(parent);
    new_LightMgr(parent);
    new_PlayerMgr(parent);
    new_BgMgr(parent);
    new_SubWeaponMgr(parent);
    new_EnemyMgr(parent);
    new_EnemyEffectMgr(parent);
    new_ArticleMgr(parent);
    new_TelopMgr(parent);
    new_ReflectMgr(parent);
    new_BlurMgr(parent);
    // Glare and post effects: common parameters, enables cleared.
    ScreenEffects_PrepareForPlay();
    new_SubTitleMgr(parent);
    new_CheckPointMgr(parent);
    new_ShadowMgr(parent);
    new_AttackColliMgr(parent);
    new_BodyColliMgr(parent);
    new_BgColliMgr(parent);
}

// ---------------------------------------------------------------------------
// Hooks

int inputgame_link::gameMgrExists() { return pGameMgr ? 1 : 0; }

// A 0 alone does not show whether a manager exists; gameMgrExists answers that.
int inputgame_link::gameState() { return pGameMgr ? pGameMgr->state : 0; }

int inputgame_link::gameNo() { return pGameMgr ? pGameMgr->gameNo : -1; }

int inputgame_link::lastBossPhase() { return pGameMgr ? pGameMgr->lastBossPhase : 0; }

// The caller's value is written only when 1 is returned.
int inputgame_link::miniGameTimeLeft(float* frames)
{
    if (!pGameMgr || !pGameMgr->miniGame)
        return 0;
    *frames = pGameMgr->miniGame->timeLeft;
    return 1;
}

// Takes a copy of the shared offer and both player offers; out stays untouched when 0 is returned.
// sharedPlayer carries playerMode, so 2 stands for both players.
int inputgame_link::getContinue(GameContinueState* out)
{
    if (!pGameMgr)
        return 0;
    out->sharedActive = pGameMgr->continueOn[2];
    out->sharedCountdown = pGameMgr->continueTime[2];
    out->sharedPlayer = pGameMgr->playerMode;
    for (int p = 0; p < 2; p++) {
        out->active[p] = pGameMgr->continueOn[p];
        out->countdown[p] = pGameMgr->continueTime[p];
    }
    return 1;
}

int inputgame_link::joinPending(int p) { return pGameMgr && (p == 0 || p == 1) ? pGameMgr->joinRequest[p] : 0; }

// Without a game manager the refusal is dropped, not kept for the next game.
void inputgame_link::setStartRefused(int p)
{
    if (pGameMgr && (p == 0 || p == 1))
        pGameMgr->startNoCredit[p] = 1;
}

