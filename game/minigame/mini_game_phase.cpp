// The phases of a mini game from loading to the clear: each runs once per
// frame from CMiniGame::Main and moves on only by writing nextPhase, which
// the game manager hands over before the next frame.
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_continue.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"

using namespace mg;

namespace {

// Runs a mini game as a state machine whose phases share phaseTimer, phaseTimerPrev and phaseStep.
// The usual path is load, init, rule, an optional retry bonus, ready and loop, then success or
// failure, close or result, and clear. Sounds and effects fire when the timer passes a mark
// between two frames, so the previous value must be saved before each step of the timer. A phase
// that uses phaseStep puts it back to 0 on leaving. A joining player or a new last-boss phase
// leads from clear back to init.
constexpr float kRuleCurtainFrame = 360.0f;

// A mixed-device game counts as a gun game except in sub-phase 2, so the answer can change during
// one game and is asked again in each phase.
bool gunGame(const CMiniGame* g)
{
    const int device = Row(g->gameNo).device;
    return device == MINIGAME_DEVICE_GUN || (device == MINIGAME_DEVICE_MIXED && g->subPhase != 2);
}

// Games that play their own music from INIT on.
bool ownMusicFromInit(int gameNo)
{
    // MG_INIT starts these tracks. Other games get stream 32 there and their own music at the end
    // of MG_READY.
    return gameNo == 0 || gameNo == 19 || gameNo == 20 || gameNo == MINIGAME_BONUS || gameNo == MINIGAME_LAST_BOSS;
}

int music(int gameNo) { return MiniGame_ValidNo(gameNo) ? s_BGM_All[gameNo] : -1; }

// An invalid bank number must not index the table, so it falls back to type 1.
int bankType(int bank) { return DataBankIsValid(bank) ? int(DataBankTypeTable[bank].bufferFlag) : 1; }

void requestBank(int bank)
{
    // Negative numbers mean no bank, which lets callers pass a table's -1 unchecked. A bank
    // already loaded is not requested again.
    if (g_pJobMgr && bank >= 0 && !DataMgr_IsLoadDataBank(bank))
        g_pJobMgr->ReqEntryDataBank(bank, 0, unsigned(bankType(bank)));
}

// A playing side pressed START this frame on the active input.
bool startPressed()
{
    // Without an enabled current input nobody can skip a screen, and START from a side that is not
    // playing is ignored.
    CInputBase* source = g_InputMgr.GetCurrent();
    if (!source || !g_InputMgr.IsEnable(source))
        return false;
    for (int s = 0; s < 2; s++)
        if (Playing(s) && source->StartPress(static_cast<signed char>(s)))
            return true;
    return false;
}

// The display flags of play: the time with its clock and the warning's
// second sprite, life, gauge, stars, add-life.
void showPlayFlags()
{
    if (!g_pGameUI)
        return;
    CGameUI* ui = g_pGameUI;
    ui->timeShown = ui->timeClockShown = ui->timeWarningSecondShown = 1;
    ui->lifeShown = ui->gaugeShown = ui->starShown = ui->addLifeShown = 1;
}

// The tolerance absorbs rounding from many small additions: shares of 0.4 and 0.59995 give
// -0.00005, which snaps to 0 and counts as full.
bool gaugeFull(const CMiniGame* g) { return Snap(g->gauge[0] + g->gauge[1] - 1.0f) >= 0.0f; }

// A gauge share with values within 1e-4 of 1.0 taken as 1.0.
float share(float v) { return Snap(v - 1.0f) == 0.0f ? 1.0f : v; }

}  // namespace

// Only queues the loads and moves on at once; nothing here waits for a bank to arrive.
void CMiniGame::MG_LOADINIT_func()
{
    if (MiniGame_ValidNo(gameNo)) {
        const MINIGAME_BANK_LIST& se = s_SEBankListTbl_All[gameNo];
        for (int i = 0; i < se.num; i++) {
            if (se.banks[i] < 0 || !pGameMgr)
                continue;
            // Each sound bank is noted in the first free entry (-1) of the game manager's list.
            // The request sits inside this search, so a bank is requested only when an entry was
            // free to record it.
            for (int32_t& entry : pGameMgr->banks) {
                if (entry != -1)
                    continue;
                entry = se.banks[i];
                if (g_pJobMgr)
                    g_pJobMgr->ReqEntryDataBank(se.banks[i], 0, 0);
                break;
            }
        }
        const MINIGAME_BANK_LIST& banks = s_BankListTbl_All[gameNo];
        for (int i = 0; i < banks.num; i++)
            requestBank(banks.banks[i]);
    }
    // Rows without a rule screen hold -1 here, which requestBank ignores.
    requestBank(Row(gameNo).ruleBank);
    if (gameNo == MINIGAME_LAST_BOSS)
        LastBossLoadBank();
    nextPhase = MG_LOADWAIT;
}

// Returns without writing nextPhase until the banks of the new sub-phase are in, so it is run
// again each frame.
void CMiniGame::MG_LASTBOSSLOAD_func()
{
    if (!CheckLastBossLoadBankEnd())
        return;
    // A loading rule on screen stays for at least 360 of its frames, even if the banks arrive
    // sooner. If it is not shown, only the banks are waited for.
    if (g_pGameUI && g_pGameUI->loadingRuleShown && g_pGameUI->loadingRule.GetFrame() < kRuleCurtainFrame)
        return;
    if (g_pGameUI) {
        g_pGameUI->DestroyMiniGameDemo();
        g_pGameUI->DestroyLoadingRule();
    }
    nextPhase = MG_INIT;
}

// Both targets count down. The previous value starts one above the timer, so no mark is crossed
// before the first step. At a scale of 1 the bonus lasts 240 frames and the ready screen 180.
void CMiniGame::_ToRetryOrReady()
{
    if (Row(gameNo).retryBonus > 0.0f) {
        nextPhase = MG_RETRYBONUS;
        phaseTimer = 240.0f;
        phaseTimerPrev = 241.0f;
    } else {
        nextPhase = MG_READY;
        phaseTimer = 180.0f;
        phaseTimerPrev = 181.0f;
    }
}

// Entered after loading, and again from MG_CLEAR for a joining player or MG_LASTBOSSLOAD for the
// next boss phase.
void CMiniGame::MG_INIT_func()
{
    if (g_pGameUI) {
        g_pGameUI->timeWarningShown = g_pGameUI->timeWarningSecondShown = g_pGameUI->countDownShown = 0;
        g_pGameUI->DestroyDark();
    }
    // Init is called here only on such a return, because the task already exists and its play
    // state has to be set up again. The clock is then redrawn from the new timeLeft.
    if (joined || keepMusic) {
        Init();
        if (g_pGameUI) {
            g_pGameUI->CreateTime(0, timeLeft);
            g_pGameUI->UpdateTime(timeLeft, gaugeFull(this) ? 1 : 0);
            g_pGameUI->timeShown = 1;
        }
    }
    if (gaugeSteps > 0) {
        // The bonus is rounded down to a whole gauge step: 0.25 with 10 steps gives int(2.5) = 2,
        // so the gauge starts at 0.2. A side that is not playing gets 0.5, which leaves a lone
        // player just the other half to fill.
        const float q = float(int(Row(gameNo).retryBonus * float(gaugeSteps))) / float(gaugeSteps);
        for (int s = 0; s < 2; s++)
            gauge[s] = gaugeTotal[s] = Playing(s) ? q : 0.5f;
    }
    if (g_pGameUI) {
        // The gauge starts hidden, with its marks on, until the ready or
        // retry-bonus phase shows it.
        g_pGameUI->InitSuccessGauge(playerMode);
        g_pGameUI->gaugeShown = 0;
        g_pGameUI->gaugeMarksEnabled = 1;
    }
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(5);
    if (g_pGameUI)
        g_pGameUI->loadingShown = 0;
    // Between last-boss phases the stream is still running and must not be restarted.
    if (!keepMusic) {
        clearOnGame();
        streamStart(SOUND_CHANNEL_BGM, ownMusicFromInit(gameNo) ? music(gameNo) : 32);
    }
    // Games without a rule bank have no rule screen to show and go directly to the bonus or ready
    // phase.
    if (Row(gameNo).ruleBank == -1) {
        _ToRetryOrReady();
    } else if (gameNo == MINIGAME_LAST_BOSS && subPhase != 0) {
        // The later boss phases skip the rule. The flag has done its work by now, and clearing it
        // lets the next MG_CLEAR stop the music again unless another phase change sets it.
        keepMusic = 0;
        _ToRetryOrReady();
    } else {
        if (g_pGameUI) {
            if (!g_pGameUI->miniGameDemoShown)
                g_pGameUI->CreateMiniGameDemo(gameNo, -2);
            g_pGameUI->UpdateMiniGameDemo();
            g_pGameUI->CreateMiniGameRule(gameNo, playerMode);
            g_pGameUI->CreateBlack(2);
        }
        ChangePhaseInit();
        nextPhase = MG_RULE;
        // The rule counts up from 0. A row at frame 0 still fires, since its crossing test accepts
        // a previous value equal to the mark.
        phaseTimer = 0.0f;
        phaseTimerPrev = -1.0f;
    }
    // Cleared last because the Init decision above reads it. Left set, MG_LOOP would take its
    // newcomer branch instead of playing.
    joined = 0;
}

// Plays the timed rows of the rule screen. Player modes 0 and 1 have their own tables, any other
// mode uses the shared ones, and rows of other games are passed over.
void CMiniGame::_RuleRows()
{
    const MG_RULE_EQUIPMENT* equipment = s_RuleEquipmentTbl_Both.data();
    int equipmentNum = MG_RULE_EQUIPMENT_BOTH_NUM;
    const MG_RULE_SOUND* sounds = s_RuleSETbl_Both;
    const MG_RULE_SOUND* voices = s_RuleVoiceTbl_Both;
    if (playerMode == 0) {
        equipment = s_RuleEquipmentTbl_P1.data();
        equipmentNum = MG_RULE_EQUIPMENT_P1_NUM;
        sounds = s_RuleSETbl_P1;
        voices = s_RuleVoiceTbl_P1;
    } else if (playerMode == 1) {
        equipment = s_RuleEquipmentTbl_P2.data();
        equipmentNum = MG_RULE_EQUIPMENT_P2_NUM;
        sounds = s_RuleSETbl_P2;
        voices = s_RuleVoiceTbl_P2;
    }
    const int device = Row(gameNo).device;
    const bool gun = gunGame(this);
    for (int i = 0; i < equipmentNum; i++) {
        const MG_RULE_EQUIPMENT& r = equipment[i];
        // Testing for a crossing rather than equality fires a row once even when the timer scale
        // steps over its exact frame.
        if (r.gameNo != gameNo || !CrossedUp(phaseTimerPrev, phaseTimer, float(r.frame)))
            continue;
        // Codes 2 and 3 show no sign themselves; they only forbid (2) or allow (3) the equipment
        // sign.
        if (r.code == 3 || r.code == 2) {
            if (g_pGameUI)
                g_pGameUI->equipmentSignAllowed = r.code == 3 ? 1 : 0;
            continue;
        }
        if (g_pGameUI)
            g_pGameUI->CreateGameSignEquipment(static_cast<signed char>(r.side), 99999.0f,
                                               static_cast<signed char>(device), r.code == 1 ? 1 : 2);
        // Only code 1 has sounds. Two-player mode passes both tests below and so plays the sound
        // of each side.
        if (r.code != 1)
            continue;
        if (playerMode == 0 || playerMode == 2)
            sePlay(gun ? 871977 : 871979);
        if (playerMode == 1 || playerMode == 2)
            sePlay(gun ? 871980 : 871982);
    }
    for (int i = 0; i < MG_RULE_SE_NUM; i++)
        if (sounds[i].gameNo == gameNo && CrossedUp(phaseTimerPrev, phaseTimer, float(sounds[i].frame)))
            sePlay(sounds[i].value == 1 ? 871969 : 871970);
    for (int i = 0; i < MG_RULE_VOICE_NUM; i++)
        if (voices[i].gameNo == gameNo && CrossedUp(phaseTimerPrev, phaseTimer, float(voices[i].frame)))
            streamStart(SOUND_CHANNEL_VOICE, voices[i].value);
}

// Ends on START from a playing side or when the rule animation is over. Without a HUD there is
// nothing to wait for, so it ends on its first frame.
void CMiniGame::MG_RULE_func()
{
    phaseTimerPrev = phaseTimer;
    phaseTimer += Scale();
    _RuleRows();
    const bool end = startPressed() || (g_pGameUI ? g_pGameUI->CheckMiniGameRuleEnd() != 0 : true);
    if (!end)
        return;
    const int kind = Row(gameNo).kind;
    // Boss and last-boss games and the bonus game skip this call and carry their sound over into
    // the next phase.
    if (kind != MINIGAME_KIND_BOSS && kind != MINIGAME_KIND_LAST_BOSS && gameNo != MINIGAME_BONUS)
        clearOnGame();
    if (g_pGameUI) {
        g_pGameUI->miniGameRuleShown = 0;
        g_pGameUI->DestroyMiniGameDemo();
        g_pGameUI->DestroyMiniGameRule();
        g_pGameUI->equipmentSignAllowed = 0;
        // The black element the rule screen opened with goes with it, so
        // that the play is not drawn under it.
        g_pGameUI->DestroyBlack();
    }
    if (gameNo == 0 && pEvtMgr)
        pEvtMgr->SetEventTable(0, 0, 0);
    _ToRetryOrReady();
}

// Shown between last-boss phases, after MG_SUCCESS. It leads to MG_CLEAR, which makes the actual
// change of sub-phase.
void CMiniGame::MG_DEMO_func()
{
    phaseTimerPrev = phaseTimer;
    phaseTimer += Scale();
    // subPhase still names the phase just won, so 0 selects the table of phase 2 and 2 that of
    // phase 3. Any other value gives a null table, which the loop condition catches.
    const MG_DEMO_SE* table = subPhase == 0 ? s_LastBossDemoSETbl_Phase2
                              : subPhase == 2 ? s_LastBossDemoSETbl_Phase3
                                              : nullptr;
    for (int i = 0; table && i < 7; i++)
        if (CrossedUp(phaseTimerPrev, phaseTimer, float(table[i].frame)))
            sePlay(table[i].sound);
    const bool end = startPressed() || (g_pGameUI ? g_pGameUI->CheckMiniGameDemoEnd() != 0 : true);
    if (!end)
        return;
    if (g_pGameUI) {
        g_pGameUI->miniGameRuleShown = 0;
        g_pGameUI->DestroyMiniGameDemo();
        // The finished demo is replaced at once by another one, which stays up until
        // MG_LASTBOSSLOAD destroys it.
        g_pGameUI->CreateMiniGameDemo(gameNo, -1);
        g_pGameUI->UpdateMiniGameDemo();
    }
    nextPhase = MG_CLEAR;
}

void CMiniGame::MG_RETRYBONUS_func()
{
    // The first frame only sets up the screen and returns without touching the timer, so the
    // countdown starts on the next frame.
    if (phaseStep == 0) {
        phaseStep = 1;
        if (g_pGameUI) {
            CGameUI* ui = g_pGameUI;
            ui->DestroyMiniGameDemo();
            for (CCsPlayer* sprite : {&ui->retryBonusMark[0], &ui->retryBonusMark[1], &ui->retryBonusPanel})
                sprite->SetFrame(0.0f);
            ui->retryBonusMode = 1;
        }
        // Holds the game while the bonus is shown. The EndPause below must match it, or play would
        // start paused.
        RequestPause();
        if (g_pGameUI) {
            g_pGameUI->DestroyDark();
            g_pGameUI->CreateDark(0);
        }
        showPlayFlags();
        return;
    }
    phaseTimerPrev = phaseTimer;
    phaseTimer -= Scale();
    if (phaseTimer > 0.0f)
        return;
    if (g_pGameUI)
        g_pGameUI->retryBonusMode = 0;
    EndPause();
    // MG_READY uses the same step counter; left at 1, it would skip its own setup.
    phaseStep = 0;
    nextPhase = MG_READY;
    phaseTimer = 180.0f;
    phaseTimerPrev = 181.0f;
}

void CMiniGame::MG_READY_func()
{
    const bool gun = gunGame(this);
    // Setup runs once, on the first frame. The shoot points are created in state 0 here and in
    // state 1 when play begins.
    if (phaseStep == 0) {
        phaseStep = 1;
        if (g_pGameUI) {
            g_pGameUI->DestroyDark();
            g_pGameUI->CreateDark(0);
        }
        effect(MG_EFFECT_READY, 8, 24, 19);
        showPlayFlags();
        if (gun && g_pGameUI)
            g_pGameUI->CreateShootPoint(0);
        sePlay(872085);
        sePlay(872046);
        return;
    }
    phaseTimerPrev = phaseTimer;
    phaseTimer -= Scale();
    // The second pair of voices comes about 80 frames into the 180 at a scale of 1.
    if (CrossedDown(phaseTimerPrev, phaseTimer, 100.0f)) {
        sePlay(872075);
        sePlay(872036);
    }
    if (phaseTimer > 0.0f)
        return;
    killEffect(MG_EFFECT_READY);
    if (g_pGameUI) {
        g_pGameUI->DestroyDark();
        // In play the time's digits count down in place of the clock face.
        g_pGameUI->timeClockShown = 0;
    }
    // Players gain control only now, so nothing they do during the ready screen counts.
    // SuccessMain and FailedMain take it away again.
    SetInput(1);
    if (gun && g_pGameUI)
        g_pGameUI->CreateShootPoint(1);
    if (!ownMusicFromInit(gameNo))
        streamStart(SOUND_CHANNEL_BGM, music(gameNo));
    phaseStep = 0;
    nextPhase = MG_LOOP;
}

// Warns a side that uses the wrong device: the pedal without a valid aim in a gun game, or the gun
// while aiming in a pedal game. The last boss's pedal phase gives no sign, and its sub-phase 4 is
// skipped entirely.
void CMiniGame::_WrongDeviceSigns()
{
    if (gameNo == MINIGAME_LAST_BOSS && subPhase == 4)
        return;
    if (!InputEnabled() || !g_pGameInput)
        return;
    CInputBase* source = g_InputMgr.GetCurrent();
    const bool asked = source && g_InputMgr.IsEnable(source);
    const bool gun = gunGame(this);
    for (int i = 0; i < 2; i++) {
        if (!Playing(i))
            continue;
        const signed char side = static_cast<signed char>(i);
        const bool aimed = (i == 0 ? g_pGameInput->info.aimValid1 : g_pGameInput->info.aimValid2) != 0;
        if (gun) {
            if (!aimed && asked && source->PedalOn(side)) {
                if (g_pGameUI)
                    g_pGameUI->CreateGameSignEquipment(side, 30.0f, 0, gameNo == 1 ? 3 : 1);
                // The sign is renewed for as long as the pedal is held, but the voice plays only
                // on the press itself, so it does not repeat every frame.
                if (Input_PedalPressSub(side))
                    sePlay(gameNo == 1 ? (i == 0 ? 872155 : 872154) : (i == 0 ? 872086 : 872047));
            }
        } else if (gameNo != MINIGAME_LAST_BOSS) {
            if (aimed && asked && source->GunOn(side)) {
                if (g_pGameUI)
                    g_pGameUI->CreateGameSignEquipment(side, 30.0f, 1, 1);
                if (Input_GunPressSub(side))
                    sePlay(i == 0 ? 872087 : 872048);
            }
        }
    }
}

void CMiniGame::MG_LOOP_func()
{
    // A newcomer has interrupted the game. Play stands still until the timer runs out, then the
    // pause ends and the game closes for a pending bonus game or restarts through MG_CLEAR.
    if (joined) {
        phaseTimerPrev = phaseTimer;
        phaseTimer -= Scale();
        if (phaseTimer > 0.0f)
            return;
        EndPause();
        if (g_pGameUI)
            g_pGameUI->DestroyNewComer();
        nextPhase = pGameMgr && pGameMgr->bonusPending && gameNo != MINIGAME_BONUS ? MG_CLOSE : MG_CLEAR;
        return;
    }
    // The odd sub-phases are transitions: the clock, the win and loss checks and the HUD update
    // all stop.
    if (subPhase == 1 || subPhase == 3)
        return;
    const bool full = gaugeFull(this);
    if (full) {
        // These games end as soon as the gauge is full. The others must first run out the clock,
        // and reaching zero with a full gauge is a success, not a failure.
        if (gameNo == 0 || gameNo == 20 || gameNo == MINIGAME_BONUS || gameNo == MINIGAME_LAST_BOSS) {
            SuccessMain();
        } else if (timeLeft <= 0.0f) {
            SuccessMain();
        } else {
            timeLeftPrev = timeLeft;
            if (!clockStop)
                timeLeft -= Scale();
            // Time runs at 60 units a second, so the countdown starts with three seconds left.
            if (CrossedDown(timeLeftPrev, timeLeft, 180.0f)) {
                if (g_pGameUI)
                    g_pGameUI->CreateCountDown();
                seStart(seSlot, 872103);
            }
        }
    } else {
        _WrongDeviceSigns();
        timeLeftPrev = timeLeft;
        if (!clockStop) {
            timeLeft -= Scale();
            // A penalty is charged once and then cleared. While the clock is stopped it stays
            // pending until the clock runs again.
            if (timePenalty > 0.0f) {
                timeLeft -= timePenalty;
                timePenalty = 0.0f;
            }
        }
        if (CrossedDown(timeLeftPrev, timeLeft, 300.0f)) {
            seStop(seSlot);
            seStart(seSlot, 872010);
        }
        if (CrossedDown(timeLeftPrev, timeLeft, 600.0f)) {
            sePlay(872078);
            sePlay(872039);
            seStart(seSlot, 872009);
            HurryOn();
        }
        // The strength rises in a straight line as time runs out: 300 left gives 300 * 0.6 / 600 =
        // 0.3, and zero gives 0.6.
        if (timeLeft <= 600.0f)
            HurryStrength((600.0f - timeLeft) * 0.6f / 600.0f);
        if (timeLeft <= 0.0f)
            FailedMain();
    }
    if (g_pGameUI) {
        g_pGameUI->UpdateTime(timeLeft, gaugeFull(this) ? 1 : 0);
        for (int s = 0; s < 2; s++) {
            // The side's fill moves toward its rate's frame of the bar: the
            // interface steps the bars' frames there.
            const int end = g_pGameUI->GaugeBarEndFrame(s);
            // A negative end frame means the bar has no frame to aim for, so the old target is
            // kept.
            if (end >= 0)
                g_pGameUI->gaugeTarget[s] = gauge[s] * float(end);
            g_pGameUI->UpdateGaugeCoordinate(static_cast<signed char>(s), gauge[s]);
        }
    }
}

// Called from MG_LOOP when the game is won. It records the result, takes input away and hands the
// display over to MG_SUCCESS.
void CMiniGame::SuccessMain()
{
    succeeded = 1;
    // The beaten last boss ends the continue offer.
    if (gameNo == MINIGAME_LAST_BOSS && subPhase == 4) {
        if (pCreditMgr)
            pCreditMgr->continueFlag = 0;
        GmMgr_ForceContinueOver();
    }
    if (playerMode == 2 && gameNo != MINIGAME_BONUS && pGameMgr) {
        // Player 2's percentage is the remainder, so the pair adds up to 100 despite truncation: a
        // share of 0.625 is stored as 62 and 38.
        const int s = int(share(gauge[0]) * 100.0f);
        int slot = gameNo;
        // Each last-boss phase keeps its shares in a row of its own, so a later phase does not
        // overwrite an earlier one.
        if (gameNo == MINIGAME_LAST_BOSS)
            slot = subPhase == 0 ? 26 : subPhase == 2 ? 27 : subPhase == 4 ? 28 : 29;
        if (MiniGame_ValidNo(slot)) {
            pGameMgr->share[slot][0] = s;
            pGameMgr->share[slot][1] = 100 - s;
        }
    }
    if (gameNo != MINIGAME_BONUS) {
        effect(MG_EFFECT_SUCCESS, 13, 29, 19);
        sePlay(872111);
        sePlay(872110);
    }
    sePlay(871985);
    SetInput(0);
    if (gunGame(this) && g_pGameUI)
        g_pGameUI->CreateShootPoint(0);
    SuccessInit();
    HurryOff();
    if (g_pGameUI)
        g_pGameUI->timeWarningSecondShown = 0;
    nextPhase = MG_SUCCESS;
    phaseTimer = 270.0f;
    phaseTimerPrev = 271.0f;
}

void CMiniGame::FailedMain()
{
    failed = 1;
    timeLeft = 0.0f;
    // The loss rate is recorded as the sum of both shares in percent, so 0.25 and 0.5 give 75.
    ConfigMgr_SetBookLoseRateHistogram(PlayKind(), gameNo, (share(gauge[0]) + share(gauge[1])) * 100.0f);
    InitCombo();
    effect(MG_EFFECT_FAILED, 3, 19, 17);
    if (g_pGameUI)
        g_pGameUI->GaugeEndFailed();
    SetInput(0);
    if (gunGame(this) && g_pGameUI)
        g_pGameUI->CreateShootPoint(0);
    seStop(seSlot);
    sePlay(872105);
    sePlay(871973);
    FailedInit();
    // Lets MG_FAILED start the life-loss animation once for this failure.
    m_lifeLostStarted = 0;
    nextPhase = MG_FAILED;
    phaseTimer = 185.0f;
    phaseTimerPrev = 186.0f;
}

void CMiniGame::MG_SUCCESS_func()
{
    phaseTimerPrev = phaseTimer;
    phaseTimer -= Scale();
    // In game 0 the boss reacts 60 units into the 270 of this phase.
    if (gameNo == 0 && CrossedDown(phaseTimerPrev, phaseTimer, 210.0f))
        BossSuccess();
    if (phaseTimer > 0.0f)
        return;
    killEffect(MG_EFFECT_SUCCESS);
    if (g_pGameUI) {
        CGameUI* ui = g_pGameUI;
        ui->timeShown = ui->timeClockShown = ui->timeWarningShown = ui->timeWarningSecondShown = 0;
        ui->gaugeShown = ui->starShown = ui->addLifeShown = 0;
    }
    seStop(seSlot);
    if (g_pGameUI) {
        g_pGameUI->Clear_target_value(0);
        g_pGameUI->Clear_target_value(1);
    }
    if (gameNo == MINIGAME_LAST_BOSS && (subPhase == 0 || subPhase == 2)) {
        // The demo is picked by the sub-phase just won, which stays unchanged until MG_CLEAR. The
        // interim result is worked out only after the first phase.
        if (subPhase == 0)
            CalcMiniResult();
        if (g_pGameUI)
            g_pGameUI->CreateMiniGameDemo(MINIGAME_LAST_BOSS, subPhase);
        phaseTimer = 0.0f;
        phaseTimerPrev = -1.0f;
        nextPhase = MG_DEMO;
    } else if (gameNo == MINIGAME_BONUS) {
        nextPhase = MG_CLOSE;
    } else {
        RequestPause();
        nextPhase = MG_RESULT;
    }
}

// Returns 0 while a visible life icon is still playing one of the dying animations. Icons on other
// banks do not hold things up, and without a HUD the answer is 1 so that MG_FAILED cannot hang.
int CMiniGame::_LifeLostDone()
{
    if (!g_pGameUI)
        return 1;
    for (int s = 0; s < 2; s++) {
        CCsPlayer& icon = g_pGameUI->lifeIcon[s];
        if (!g_pGameUI->lifeIconScene[s])
            continue;
        const int bank = icon.GetAnimBankNo();
        bool dying = false;
        for (int32_t b : LifeDieAnimBankTbl)
            dying = dying || b == bank;
        if (dying && !CsIsEnd(&icon))
            return 0;
    }
    return 1;
}

// Works in three stages: the timed failure display, the start of the life-loss animation, then a
// wait for it to end.
void CMiniGame::MG_FAILED_func()
{
    phaseTimerPrev = phaseTimer;
    phaseTimer -= Scale();
    if (gameNo == 0 && CrossedDown(phaseTimerPrev, phaseTimer, 125.0f))
        BossFailed();
    if (gameNo != MINIGAME_BONUS) {
        if (CrossedDown(phaseTimerPrev, phaseTimer, 125.0f)) {
            effect(MG_EFFECT_FAILED_LATE, 14, 30, 19);
            sePlay(872109);
            sePlay(872108);
        }
        // The timer keeps falling below zero during the life-loss stages. If it lands exactly on
        // 0, this crossing comes one frame later, while the phase is still running.
        if (CrossedDown(phaseTimerPrev, phaseTimer, 0.0f))
            killEffect(MG_EFFECT_FAILED_LATE);
    }
    if (phaseTimer > 0.0f)
        return;
    if (gameNo == MINIGAME_BONUS) {
        nextPhase = MG_CLOSE;
        return;
    }
    const int both = Playing(0) && Playing(1) ? 1 : 0;
    if (!m_lifeLostStarted) {
        m_lifeLostStarted = 1;
        for (int s = 0; s < 2; s++) {
            // A side that filled its half of the gauge shows no life loss.
            if (!Playing(s) || shareDone[s])
                continue;
            const int lives = pGameMgr ? pGameMgr->life[s] : -1;
            // The bounds keep the index inside the table, which has 20 entries per play mode and
            // 10 per side. With both playing, side 1 at 3 lives uses 20 + 10 + 2 = 32.
            if (g_pGameUI && g_pGameUI->lifeIconScene[s] && lives >= 1 && lives <= 10)
                GameUI_SetBank(&g_pGameUI->lifeIcon[s], LifeDieAnimBankTbl[both * 20 + s * 10 + lives - 1], false);
            sePlay(872012);
            sePlay(s == 0 ? 871978 : 871981);
        }
        return;
    }
    if (!_LifeLostDone())
        return;
    for (int s = 0; s < 2; s++) {
        if (!Playing(s) || shareDone[s])
            continue;
        const int lives = pGameMgr ? pGameMgr->life[s] : -1;
        // Once the dying animation is over, the icon goes back to its living look. This table has
        // no split by play mode, so side 1 at 3 lives uses entry 12.
        if (g_pGameUI && g_pGameUI->lifeIconScene[s] && lives >= 1 && lives <= 10)
            GameUI_SetBank(&g_pGameUI->lifeIcon[s], LifeLiveAnimBankTbl[s * 10 + lives - 1], true);
    }
    nextPhase = MG_CLOSE;
}

void CMiniGame::MG_CLOSE_func()
{
    // The loading screen is started on the first frame and polled from the next, so the demo and
    // result pictures are removed only once it reports its end.
    if (phaseStep == 0) {
        phaseStep = 1;
        if (g_pGameUI) {
            g_pGameUI->loadingShown = 1;
            g_pGameUI->UpdateLoading(2, 4, 1);
        }
        return;
    }
    if (g_pGameUI && !g_pGameUI->CheckLoadingEnd(4))
        return;
    if (g_pGameUI) {
        g_pGameUI->DestroyMiniGameDemo();
        g_pGameUI->Clear_mini_result_goodjob();
    }
    phaseStep = 0;
    nextPhase = MG_CLEAR;
}

void CMiniGame::MG_CLEAR_func()
{
    if (gunGame(this) && g_pGameUI)
        g_pGameUI->ClearShootPoint();
    HurryOff();
    killEffect(MG_EFFECT_GAUGE_FULL);
    killEffect(MG_EFFECT_FAILED);
    killAllEffects();
    if (g_pGameUI) {
        g_pGameUI->Clear_target_value(0);
        g_pGameUI->Clear_target_value(1);
    }
    // The flag is left set here because MG_INIT needs it to call Init, and clears it there.
    if (joined) {
        if (pGameMgr && pGameMgr->bonusPending && gameNo != MINIGAME_BONUS) {
            nextPhase = MG_FINISH;
        } else {
            // A newcomer restarts an ordinary game from its first sub-phase, whereas the last boss
            // stays in the phase it had reached.
            if (gameNo != MINIGAME_LAST_BOSS)
                subPhase = 0;
            nextPhase = MG_INIT;
        }
    } else if (gameNo == MINIGAME_LAST_BOSS && succeeded && subPhase != 4) {
        ChangePhase_LastBoss();
        nextPhase = MG_LASTBOSSLOAD;
    } else {
        nextPhase = MG_FINISH;
    }
    // Must follow ChangePhase_LastBoss, which sets keepMusic so that the boss music plays on
    // through the load.
    if (!keepMusic) {
        streamStop(SOUND_CHANNEL_BGM);
        clearOnGame();
    }
}
