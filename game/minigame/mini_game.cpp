// The mini-game task: construction, the per-try reset, the frame (coin
// hint, join during play, phase, press sounds), the load wait and the
// finish, and the destruction; with the outlets the phases play through.
#include "game/minigame/mini_game.h"

#include "cabinet/platform/am_credit.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/peffect_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/varn/iz_timer.h"

namespace {

void _sePlay(int id, float volume) { SoundMgr_SePlay(id, volume); }
void _seStart(int slot, int id, float volume)
{
    // Without a sound manager the start is dropped silently, so the phases can run with no sound
    // set up.
    if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}
void _streamStart(int port, int key)
{
    if (pSoundMgr)
        pSoundMgr->StreamStart(port, key);
}
// Builds an effect player from the interface bank and gives back what the creation call returned.
// The parameter block starts zeroed, so whatever is not set here, such as the other two rotation
// components, stays zero.
int _createEffect(int id, int packageEntry, int resourceEntry, int layer)
{
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = GAMEUI_BANK;
    p.packageEntry = packageEntry;
    p.resourceEntry = resourceEntry;
    p.layer = layer;
    p.rot[1] = 0x8000;
    // The result is kept first because the standard shader is built after the creation, whether or
    // not a player was made.
    const int made = AcrPlyMgr_CreateAcrPlay(&p);
    HyNnBuildStandardShader();
    return made;
}

// The entries are matched to the members of MiniGameCalls by position. seStop and streamStop share
// one signature, so swapping them would still compile and send the stops to the wrong place.
const MiniGameCalls kDefaultCalls = {
    _sePlay,         _seStart, SoundMgr_SeStop, _streamStart, SoundMgr_StreamStop, SoundMgr_ClearOnGame,
    _createEffect,   AcrPlyMgr_KillAcrPlayFromID, AcrPlyMgr_KillAcrPlayAll,
};
MiniGameCalls s_calls = kDefaultCalls;

// Row returns this for a number outside the table, so callers can read fields without a null
// check. Its kind is MINIGAME_KIND_NONE.
const MINIGAME_TBL kNoRow = {MINIGAME_KIND_NONE, 0.0f, -1, 0, 0, -1, -1, 0, 0.0f};

}  // namespace

// Replaces the whole set on each call: a member left null falls back to the default, not to what
// an earlier call installed. The fill-in is needed because the mg outlets call through s_calls
// without testing the pointers.
void MiniGame_SetCalls(const MiniGameCalls* calls)
{
    s_calls = calls ? *calls : kDefaultCalls;
    MiniGameCalls& c = s_calls;
    const MiniGameCalls& d = kDefaultCalls;
    c.sePlay = c.sePlay ? c.sePlay : d.sePlay;
    c.seStart = c.seStart ? c.seStart : d.seStart;
    c.seStop = c.seStop ? c.seStop : d.seStop;
    c.streamStart = c.streamStart ? c.streamStart : d.streamStart;
    c.streamStop = c.streamStop ? c.streamStop : d.streamStop;
    c.clearOnGame = c.clearOnGame ? c.clearOnGame : d.clearOnGame;
    c.createEffect = c.createEffect ? c.createEffect : d.createEffect;
    c.killEffect = c.killEffect ? c.killEffect : d.killEffect;
    c.killAllEffects = c.killAllEffects ? c.killAllEffects : d.killAllEffects;
}

namespace mg {

const MiniGameCalls& Calls() { return s_calls; }
void sePlay(int id) { s_calls.sePlay(id, 1.0f); }
void seStart(int slot, int id) { s_calls.seStart(slot, id, 1.0f); }
void seStop(int slot) { s_calls.seStop(slot); }
void streamStart(int port, int key) { s_calls.streamStart(port, key); }
void streamStop(int port) { s_calls.streamStop(port); }
void clearOnGame() { s_calls.clearOnGame(); }
void effect(int id, int packageEntry, int resourceEntry, int layer)
{
    s_calls.createEffect(id, packageEntry, resourceEntry, layer);
}
void killEffect(int id) { s_calls.killEffect(id); }
void killAllEffects() { s_calls.killAllEffects(); }

const MINIGAME_TBL& Row(int gameNo) { return MiniGame_ValidNo(gameNo) ? g_MiniGameTbl[gameNo] : kNoRow; }
// Any side other than 0 or 1, or a missing credit manager, counts as not playing.
int Playing(int side) { return pCreditMgr && (side == 0 || side == 1) && pCreditMgr->inPlay[side] ? 1 : 0; }
int InputEnabled() { return g_pGameInput && g_pGameInput->inputEnabled ? 1 : 0; }
void SetInput(int on)
{
    if (g_pGameInput)
        g_pGameInput->inputEnabled = on;
}
int Paused() { return g_CPauseMgr.paused ? 1 : 0; }
// The pause manager takes a toggle, not a target state, so the current state is tested first; a
// request made while paused would end the pause instead. Storing 1 rather than counting keeps
// repeated requests from adding up.
void RequestPause()
{
    if (!g_CPauseMgr.paused)
        g_CPauseMgr.toggleRequest = 1;
}
void EndPause()
{
    if (g_CPauseMgr.paused)
        g_CPauseMgr.toggleRequest = 1;
}
float Scale() { return FrameRateMgr_GetScale(); }

// Codes which sides have finished their share: 2 both, 0 only side 0, 1 only side 1, 3 neither.
// Init marks an absent side as done, so when side 0 plays alone the flags start as {0, 1} and the
// code is 1.
int HeartCode(const int32_t shareDone[2])
{
    if (shareDone[0] && shareDone[1])
        return 2;
    if (shareDone[0])
        return 0;
    if (shareDone[1])
        return 1;
    return 3;
}

// Gives 2 for both sides and 1 for side 1 alone. The value 0 covers side 0 alone and also the case
// where nobody is playing.
int PlayKind()
{
    if (Playing(0) && Playing(1))
        return 2;
    return Playing(1) && !Playing(0) ? 1 : 0;
}

// Selects the solarization and switches it on at once by clearing any fade. The strength is not
// touched here; HurryStrength sets it separately.
void HurryOn()
{
    if (!pPEffectMgr)
        return;
    pPEffectMgr->effect = PEFFECT_SOLARIZATION;
    pPEffectMgr->on = 1;
    pPEffectMgr->fading = 0;
}

// Only the first shader value follows the argument; the other two are rewritten with fixed values
// on each call. It does not check whether the effect is on.
void HurryStrength(float strength)
{
    if (!pPEffectMgr)
        return;
    float* v = pPEffectMgr->shader[PEFFECT_SHADER_SOLARIZATION].floatValue;
    v[0] = strength;
    v[1] = 0.8f;
    v[2] = 1.0f;
}

void HurryOff()
{
    if (!pPEffectMgr)
        return;
    pPEffectMgr->on = 0;
    pPEffectMgr->fading = 0;
}

}  // namespace mg

using namespace mg;

namespace {

// A gun game: the row's device 0, or 2 outside sub-phase 2.
bool gunGame(const CMiniGame* g)
{
    const int device = Row(g->gameNo).device;
    return device == MINIGAME_DEVICE_GUN || (device == MINIGAME_DEVICE_MIXED && g->subPhase != 2);
}

// The time display with its digits for the time left.
void showTime(float timeLeft)
{
    if (!g_pGameUI)
        return;
    g_pGameUI->CreateTime(0, timeLeft);
    g_pGameUI->UpdateTime(timeLeft, 0);
}

}  // namespace

// Everything is zeroed before the body runs because Init leaves some members alone, among them
// rank, joined and keepMusic, and the combos of the last boss. The later steps depend on Init: the
// time display needs timeLeft and the heart needs shareDone.
CMiniGame::CMiniGame(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : MlTask(parent), gameNo(gameNo), playerMode(playerMode), level(level), subPhase(0), phase(0), nextPhase(0),
      phaseTimer(0.0f), phaseTimerPrev(0.0f), timeLeft(0.0f), timeLeftPrev(0.0f), seSlot(-1), gaugeSteps(0),
      gauge{0.0f, 0.0f}, gaugeTotal{0.0f, 0.0f}, phaseStep(0), endWorkDone(0), succeeded(0), failed(0),
      shareDone{0, 0}, spareWord{0, 0}, joined(0), clockStop(0), keepMusic(0), timePenalty(0.0f), resultSeStep(0),
      resultStep(0), resultFrame(0), shownTarget{0, 0}, shownCombo{0, 0}, score{0, 0}, rank{0, 0},
      targetValue{0, 0}, maxCombo{0, 0}, combo{0, 0}, targetCount{0, 0}, shotEffects{1, 1}, m_lifeLostStarted(0)
{
    // Must be set before Init, which picks the time limit by sub-phase. Without a game manager it
    // is -1, which matches none of the special cases there, so the table's limit applies.
    if (gameNo == MINIGAME_LAST_BOSS)
        subPhase = pGameMgr ? pGameMgr->lastBossPhase : int8_t(-1);
    seSlot = pSoundMgr ? pSoundMgr->ReserveSeSlot() : -1;
    Init();
    showTime(timeLeft);
    if (g_pGameUI) {
        g_pGameUI->CreateSuccessGauge(playerMode);
        g_pGameUI->CreateGameStar();
        g_pGameUI->CreateAddLifeEffect();
        g_pGameUI->UpdateSuccessGaugeHeart(HeartCode(shareDone));
    }
}

// Returns the sound slot and takes down the HUD parts of the game, whatever phase the task was in
// when it was destroyed.
CMiniGame::~CMiniGame()
{
    // The slot is -1 when there was no sound manager at construction, so the range is checked
    // before it is released.
    if (pSoundMgr && seSlot >= 0 && seSlot < SOUND_SE_SLOT_NUM)
        pSoundMgr->ReleaseSeSlot(seSlot);
    if (g_pGameUI) {
        CGameUI* ui = g_pGameUI;
        ui->DestroyTime();
        ui->DestroySuccessGauge();
        ui->gaugeShown = 0;
        GameUI_TakeDownStars(ui);
        for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
            ui->starNext[side] = 0;
            ui->Clear_target_value(side);
        }
        ui->gaugeEnd = 0;
        ui->DestroyTimeBonus();
        ui->DestroyDark();
        ui->DestroyCountDown();
        ui->Clear_mini_result();
        ui->Clear_mini_result_goodjob();
        ui->ClearShootPoint();
    }
    // Init switched input off and the task may end before a phase switches it on again, so it is
    // restored here for whatever runs next.
    SetInput(1);
}

// Leaves phase, nextPhase and subPhase as they are, so a retry does not move the phase machine by
// itself. The sound slot, rank, joined and keepMusic also survive.
void CMiniGame::Init()
{
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->GetEnv(5)) {
            KfMatrixNNGL unit;
            KfUnitMatrix(&unit);
            env->SetCurrentMatrix(&unit);
            // The attribute is fetched after the stacking, so the settings below go to the one
            // that is current from then on.
            env->_stackAttribute();
            HyAttribute* a = env->GetCurrentAttribute();
            a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
            a->m_sortPriority = 127;
            a->_setControl(~uint32_t(HY_ATTR_FOG), 0);
        }
    }
    phaseTimer = phaseTimerPrev = 0.0f;
    // The last boss takes its limit from the sub-phase: 600 in sub-phase 2, 5940 in 0 and 4, and
    // the table's value in the others.
    if (gameNo == MINIGAME_LAST_BOSS)
        timeLeft = subPhase == 2 ? 600.0f : (subPhase == 0 || subPhase == 4) ? 5940.0f : Row(gameNo).timeLimit;
    else
        timeLeft = Row(gameNo).timeLimit;
    // Starts one above the current time so that the two differ from the outset: a limit of 600 is
    // paired with 601.
    timeLeftPrev = timeLeft + 1.0f;
    phaseStep = endWorkDone = succeeded = failed = 0;
    spareWord[0] = 0;
    // A side that is not playing counts as done from the start, so it cannot hold up the one that
    // is.
    for (int s = 0; s < 2; s++)
        shareDone[s] = Playing(s) ? 0 : 1;
    spareWord[1] = 0;
    // A playing side starts with the row's retry bonus, an absent one with half a gauge. The gauge
    // and its total start equal.
    for (int s = 0; s < 2; s++)
        gauge[s] = gaugeTotal[s] = Playing(s) ? Row(gameNo).retryBonus : 0.5f;
    timePenalty = 0.0f;
    clockStop = 0;
    // Input stays off until something switches it on again; until then _PressSounds returns at
    // once.
    SetInput(0);
    resultSeStep = resultStep = resultFrame = 0;
    for (int s = 0; s < 2; s++) {
        shownTarget[s] = shownCombo[s] = score[s] = targetValue[s] = 0;
        // The last boss keeps its combo and best combo through a reset, so they carry over from
        // one try or sub-phase to the next.
        if (Row(gameNo).kind != MINIGAME_KIND_LAST_BOSS)
            combo[s] = maxCombo[s] = 0;
        targetCount[s] = 0;
        shotEffects[s] = 1;
    }
    m_lifeLostStarted = 0;
    if (g_pGameUI)
        g_pGameUI->CreateGameStar();
}

// Runs one frame of the current phase. The join comes before the phase function, so that function
// already sees the new player mode and side in the same frame. The move from phase to nextPhase is
// not made here.
void CMiniGame::Main()
{
    // Relies on the enum order: RETRYBONUS, READY and LOOP are 6, 7 and 8.
    if (phase >= MG_RETRYBONUS && phase <= MG_LOOP)
        _CoinHint();
    if (phase == MG_LOOP)
        _JoinDuringPlay();
    switch (phase) {
    case MG_LOADINIT: MG_LOADINIT_func(); break;
    case MG_LOADWAIT: _LoadWait(); break;
    case MG_LASTBOSSLOAD: MG_LASTBOSSLOAD_func(); break;
    case MG_INIT: MG_INIT_func(); break;
    case MG_RULE: MG_RULE_func(); break;
    case MG_DEMO: MG_DEMO_func(); break;
    case MG_RETRYBONUS: MG_RETRYBONUS_func(); break;
    case MG_READY: MG_READY_func(); break;
    case MG_LOOP: MG_LOOP_func(); break;
    case MG_SUCCESS: MG_SUCCESS_func(); break;
    case MG_FAILED: MG_FAILED_func(); break;
    case MG_RESULT: mini_result_main(); break;
    case MG_CLOSE: MG_CLOSE_func(); break;
    case MG_CLEAR: MG_CLEAR_func(); break;
    case MG_FINISH: _Finish(); break;
    default: break;
    }
    // Comes after the phase function, so a change to the input switch made in this frame already
    // counts.
    _PressSounds();
}

// Shows whether the credits are enough for another player. The credit check is told whether a side
// is in its continue countdown.
void CMiniGame::_CoinHint()
{
    if (!g_pGameUI)
        return;
    bool continuing = false;
    for (int s = 0; s < 2 && pGameMgr; s++) {
        // A side that has paid but not yet joined is skipped like a playing one, so its countdown
        // no longer affects the check.
        const bool entering = pCreditMgr && pCreditMgr->startPaid[s];
        if (Playing(s) || entering)
            continue;
        if (pGameMgr->continueOn[s] && pGameMgr->continueTime[s] > GM_CONTINUE_OPEN)
            continuing = true;
    }
    const int status = pCreditMgr ? amCreditGetStatus(0, continuing ? 1 : 0) : 0;
    if (status == 2)
        g_pGameUI->SuccessGauge_enough_coin(playerMode);
    else
        g_pGameUI->SuccessGauge_insert_coin(playerMode);
}

// Brings in a side that paid for a start or whose join was requested by the game manager. The game
// is paused and the phase timer restarted for the newcomer display; the clock and the gauges are
// left as they are.
void CMiniGame::_JoinDuringPlay()
{
    for (int i = 0; i < 2; i++) {
        const bool entry = pCreditMgr && pCreditMgr->startPaid[i];
        const bool cont = pGameMgr && pGameMgr->joinRequest[i];
        if (!entry && !cont)
            continue;
        // Both requests are cleared before the rest, otherwise the same side would join again on
        // the next frame.
        if (pCreditMgr)
            pCreditMgr->startPaid[i] = 0;
        joined = 1;
        if (pGameMgr) {
            if (gameNo == MINIGAME_BONUS)
                pGameMgr->bonusPending = 0;
            pGameMgr->joinRequest[i] = 0;
        }
        if (g_pGameUI)
            g_pGameUI->timeShown = 0;
        SetInput(0);
        playerMode = 2;
        if (pGameMgr)
            pGameMgr->playerMode = 2;
        if (g_pGameUI) {
            g_pGameUI->DestroyCountDown();
            g_pGameUI->CreateNewComer(static_cast<signed char>(i));
        }
        seStop(seSlot);
        streamStart(SOUND_CHANNEL_VOICE, i == 0 ? 65617 : 65657);
        if (pCreditMgr)
            pCreditMgr->inPlay[i] = 1;
        // A continuing player is only booked as a continue and keeps the earlier results. A new
        // one gets a start time, the play flags and cleared results. Without a game manager the
        // join is treated as a continue.
        if (!pGameMgr || pGameMgr->continuing[i]) {
            if (pConfigMgr)
                pConfigMgr->SetBookPlGameCont(i);
        } else {
            if (pConfigMgr) {
                pConfigMgr->playerStart[i] = IzTimerCountToMilli(IzTimerGetCount());
                pConfigMgr->playFlags[i][CONFIG_PLAY_PAID_START] = 1;
                pConfigMgr->playFlags[i][CONFIG_PLAY_PLAYED] = 1;
            }
            GmMgr_ClearPlayerResult(static_cast<signed char>(i));
        }
        const int lives = ConfigMgr_GetLifeInitial();
        if (pGameMgr)
            pGameMgr->life[i] = lives;
        if (g_pGameUI) {
            g_pGameUI->SetLifeIcon(i, lives);
            if (gunGame(this))
                g_pGameUI->ClearShootPoint();
        }
        RequestPause();
        // Set as a pair one apart, as Init does with the time left.
        phaseTimer = 180.0f;
        phaseTimerPrev = 181.0f;
    }
}

// Polls once per frame and never blocks: each check that fails returns and is repeated on the next
// frame. Only when all pass is MG_INIT requested.
void CMiniGame::_LoadWait()
{
    const MINIGAME_TBL& row = Row(gameNo);
    if (row.ruleBank >= 0 && !DataMgr_IsLoadDataBank(row.ruleBank))
        return;
    if (MiniGame_ValidNo(gameNo)) {
        // Both lists get the same test. Negative entries are empty places and are skipped, since
        // they would never report as loaded.
        for (const MINIGAME_BANK_LIST* list : {&s_BankListTbl_All[gameNo], &s_SEBankListTbl_All[gameNo]})
            for (int i = 0; i < list->num; i++)
                if (list->banks[i] >= 0 && !DataMgr_IsLoadDataBank(list->banks[i]))
                    return;
    }
    if (gameNo == MINIGAME_LAST_BOSS && !CheckLastBossLoadBankEnd())
        return;
    // Keeps the loading rule up until its frame 360 even if the banks are ready sooner: at frame
    // 359 the wait goes on, at 360 it ends.
    if (g_pGameUI && g_pGameUI->loadingRuleShown && g_pGameUI->loadingRule.GetFrame() < 360.0f)
        return;
    if (g_pGameUI)
        g_pGameUI->DestroyLoadingRule();
    nextPhase = MG_INIT;
}

// Main calls this on every frame of MG_FINISH, so phaseStep lets the work run once. It must be 0
// when the phase begins, or nothing is freed and the end is not reported.
void CMiniGame::_Finish()
{
    if (phaseStep)
        return;
    phaseStep = 1;
    if (gameNo == MINIGAME_LAST_BOSS)
        LastBossUnloadBank();
    const MINIGAME_TBL& row = Row(gameNo);
    if (g_pJobMgr && row.ruleBank >= 0)
        g_pJobMgr->ReqFreeDataBank(row.ruleBank, 0);
    if (MiniGame_ValidNo(gameNo)) {
        const MINIGAME_BANK_LIST& banks = s_BankListTbl_All[gameNo];
        // Freed in reverse list order, and only if loaded.
        for (int i = banks.num - 1; i >= 0; i--)
            if (g_pJobMgr && banks.banks[i] >= 0 && DataMgr_IsLoadDataBank(banks.banks[i]))
                g_pJobMgr->ReqFreeDataBank(banks.banks[i], 0);
        const MINIGAME_BANK_LIST& se = s_SEBankListTbl_All[gameNo];
        for (int i = se.num - 1; i >= 0 && pGameMgr; i--) {
            // Sound banks are freed through the game manager's own list. The loop holds a
            // reference, so writing -1 empties the manager's entry. Only the first match is taken,
            // so a bank entered twice loses one entry per listing; the test for negative values
            // keeps an empty entry from matching a -1 in the list.
            for (int32_t& entry : pGameMgr->banks) {
                if (entry != se.banks[i] || entry < 0)
                    continue;
                if (g_pJobMgr)
                    g_pJobMgr->ReqFreeDataBank(entry, 0);
                entry = -1;
                break;
            }
        }
        g_MiniGameTbl[gameNo].status = MINIGAME_STATUS_ENDED;
    }
    EndPause();
}

void CMiniGame::_PressSounds()
{
    if (!InputEnabled())
        return;
    // The number comes from the game manager when there is one, while the sub-phase is this task's
    // own.
    const int current = pGameMgr ? pGameMgr->gameNo : gameNo;
    const MINIGAME_TBL& row = Row(current);
    // In a mixed game sub-phase 2 belongs to the pedals and the others to the gun, so the two
    // flags are never both set.
    const bool gun = row.device == MINIGAME_DEVICE_GUN || (row.device == MINIGAME_DEVICE_MIXED && subPhase != 2);
    const bool pedal = row.device == MINIGAME_DEVICE_PEDAL || (row.device == MINIGAME_DEVICE_MIXED && subPhase == 2);
    for (int i = 0; i < 2; i++) {
        if (!Playing(i))
            continue;
        const signed char side = static_cast<signed char>(i);
        // The trigger is read once and shared by the sound and the flash, and not read at all when
        // the gun is not in use.
        const bool trigger = gun && Input_GunPressSub(side);
        // Game 0 has one shot sound for both sides; the other games have one for each side.
        if (trigger && row.inputSe && shotEffects[i])
            sePlay(current == 0 ? 247627 : i == 0 ? 871977 : 871980);
        if (pedal && row.inputSe && Input_PedalPressSub(side))
            sePlay(i == 0 ? 871979 : 871982);
        // Independent of inputSe, so a row can flash without a sound. Clearing shotEffects for a
        // side stops both its shot sound and its flash, but not its pedal sound.
        if (trigger && row.muzzleFlash && shotEffects[i] && g_pGameUI)
            g_pGameUI->CreateMuzzleFlash(side, current);
    }
}
