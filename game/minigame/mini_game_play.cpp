// What a mini game calls while it plays: the success gauge, combos, the
// move to its next stage with a time bonus, the target-value counters, the
// extra-life box, and the motion step of a model.
#include <algorithm>

#include "game/app/config_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/minigame/mini_game.h"
#include "game/minigame/mini_game_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

using namespace mg;

namespace {

// Holds the calls a running game makes to score, gain time and update its counters. A hit feeds
// IncSuccessGauge, which keeps two figures per side: gauge, clipped so that both sides never sum
// past full, and gaugeTotal, which keeps growing and drives the target counters. MG_LOOP reads
// gauge and timeLeft to decide the end of the game. Gauge and time changes count only while the
// loop phase is current and no other phase has been requested.
bool playing(const CMiniGame* g) { return g->phase == MG_LOOP && g->nextPhase == MG_LOOP; }

}  // namespace

void CMiniGame::IncSuccessGauge(signed char player, float amount, KfVectorNNGL* position, unsigned, int starKind,
                                unsigned starFlags)
{
    // Once time has run out a late hit must not fill the gauge, so it is dropped here.
    if (!playing(this) || timeLeft <= 0.0f || (player != 0 && player != 1))
        return;
    const int p = player;
    float a = amount;
    // With two players each side's own half is 0.5. Reaching it sets shareDone, which later spares
    // that side the life loss in MG_FAILED.
    if (playerMode == 2 && !shareDone[p] && Snap(gauge[p] - 0.5f + a) >= 0.0f) {
        shareDone[p] = 1;
        if (g_pGameUI)
            g_pGameUI->UpdateSuccessGaugeHeart(HeartCode(shareDone));
    }
    gaugeTotal[p] += a;
    const float h = gauge[0] + gauge[1] - 1.0f;
    // The add that fills the gauge is cut to what is missing. With shares of 0.5 and 0.45, adding
    // 0.1 gives h = -0.05, so a becomes 0.05, while gaugeTotal has already taken the whole 0.1.
    if (Snap(h + a) >= 0.0f) {
        // A negative h means the gauge was not yet full before this hit, so hits on a full gauge
        // do not replay the effect or record another win time.
        if (h < 0.0f) {
            effect(MG_EFFECT_GAUGE_FULL, 12, 28, 17);
            if (g_pGameUI) {
                CGameUI* ui = g_pGameUI;
                // Both sides freeze on the rising look with the end animation.
                for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
                    ui->gaugeDir[s] = 1;
                    ui->gaugeRiseFlash[s] = 1;
                    ui->gaugeFallFlash[s] = 0;
                    if (ui->gaugeBarFillScene[s])
                        ui->gaugeBarFill[s].CalcScene(false);
                }
                ui->gaugeEnd = 1;
                ui->gaugeSteadyResets = 0;
                ui->gaugeFlashIndependent = 0;
                ui->gaugeOverride = 0;
                ui->gaugeShineCount = 0;
                for (int s = 0; s < 2; s++)
                    ui->gaugeSuccessTime[s] = 0;
                ui->UpdateGaugeCoordinate(0, gauge[0]);
                ui->ReLoadGameStar();
            }
            HurryOff();
            seStop(seSlot);
            ConfigMgr_SetBookWinTimeHistogram(PlayKind(), gameNo, timeLeft / 60.0f);
        }
        a = 1.0f - gauge[0] - gauge[1];
        shareDone[0] = shareDone[1] = 1;
        if (g_pGameUI) {
            for (CCsPlayer* sprite : {&g_pGameUI->gaugeEndA, &g_pGameUI->gaugeEndB}) {
                sprite->SetAnimBankNo(0);
                sprite->SetFrame(0.0f);
            }
        }
    }
    gauge[p] += a;
    update_target_value(p, gaugeTotal[p]);
    if (g_pGameUI)
        g_pGameUI->UpdateGameStarA(player, 0, position, 1, 100, starKind, starFlags);
}

void CMiniGame::Combo(signed char player)
{
    if (player != 0 && player != 1)
        return;
    const int p = player;
    combo[p]++;
    if (g_pGameUI) {
        g_pGameUI->DestroyCombo(player);
        g_pGameUI->CreateCombo(player, combo[p]);
    }
    // Hits from the 23rd on share the last sound, as the index stops at 22.
    sePlay(s_ComboSeTbl[std::min(combo[p] - 1, 22)]);
    // The voice comes at every tenth hit up to 100: a combo of 30 plays entry 2, and 110 would be
    // entry 10, past the limit.
    if (combo[p] % 10 == 0 && combo[p] / 10 - 1 < 10)
        sePlay(s_ComboVoiceTbl[p][combo[p] / 10 - 1]);
    maxCombo[p] = std::max(maxCombo[p], combo[p]);
}

// Clears the best combo as well as the running one.
int CMiniGame::InitCombo()
{
    for (int p = 0; p < 2; p++) {
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
        maxCombo[p] = 0;
    }
    return 0;
}

void CMiniGame::ChangePhase()
{
    if (subPhase == 0)
        subPhase = 2;
    else if (subPhase == 2)
        subPhase = 4;
    int bonus = -1;
    // The bonus column is the remaining time in steps of 60 with the upper bound included: 600
    // lies in (540, 600] and gives column 9. From 1260 on, column 20 stands.
    if (MiniGame_ValidNo(gameNo) && timeLeft > 0.0f) {
        int column = 20;
        if (timeLeft < 1260.0f)
            for (int i = 0; i < 21; i++)
                if (float(i * 60) < timeLeft && timeLeft <= float((i + 1) * 60)) {
                    column = i;
                    break;
                }
        bonus = s_TimeBonusTbl[gameNo][column];
    }
    // Covers an invalid game, no time left and negative table entries, which all give ten seconds.
    if (bonus < 0)
        bonus = 10;
    GetTimeBonus(bonus);
    ChangePhaseInit();
    sePlay(872091);
    sePlay(872104);
}

void CMiniGame::GetTimeBonus(int seconds)
{
    if (!playing(this))
        return;
    const float before = timeLeft;
    timeLeft += 60.0f * float(seconds);
    // Climbing back over 600 ends the hurry state. MG_LOOP starts it again when the clock next
    // crosses that mark.
    if (before <= 600.0f && timeLeft > 600.0f) {
        if (g_pGameUI)
            g_pGameUI->timeWarningShown = 0;
        seStop(seSlot);
        HurryOff();
    }
    if (g_pGameUI)
        g_pGameUI->CreateTimeBonus(playerMode, seconds);
}

namespace {

// The counter of a side shows a new value: both update flags set, the
// value stored, its two animation words cleared.
void showTarget(int side, int value)
{
    if (!g_pGameUI)
        return;
    CGameUI* ui = g_pGameUI;
    ui->targetIconState[side] = ui->targetHitState[side] = 1;
    ui->targetValueCount[side] = value;
    ui->targetIconFrame[side] = ui->targetHitFrame[side] = 0;
}

}  // namespace

void CMiniGame::init_target_value(int count)
{
    if (g_pGameUI) {
        g_pGameUI->Clear_target_value(0);
        g_pGameUI->Clear_target_value(1);
    }
    if (playerMode == 2) {
        for (int p = 0; p < 2; p++) {
            if (g_pGameUI)
                g_pGameUI->Create_target_value(static_cast<signed char>(p), count, gameNo);
            targetCount[p] = count;
            // A side's goal is half the gauge, hence the doubling: a total of 0.25 with a count of
            // 10 shows 5. The 0.001 keeps a product such as 4.9999 from being cut to 4.
            const int shown = int(gaugeTotal[p] * 2.0f * float(count) + 0.001f);
            showTarget(p, shown);
            targetValue[p] = std::max(targetValue[p], shown);
        }
        return;
    }
    if (playerMode != 0 && playerMode != 1)
        return;
    // A lone player has just one counter. Its count must be stored before the update below, which
    // multiplies by it.
    if (g_pGameUI)
        g_pGameUI->Create_target_value(playerMode, count, gameNo);
    targetCount[int(playerMode)] = count;
    update_target_value(playerMode, gaugeTotal[int(playerMode)]);
}

void CMiniGame::update_target_value(int player, float total)
{
    if (player != 0 && player != 1)
        return;
    const int shown = int((total + total) * float(targetCount[player]) + 0.001f);
    showTarget(player, shown);
    // The stored value keeps the highest figure reached, even if a lower one is shown.
    targetValue[player] = std::max(targetValue[player], shown);
}

int CMiniGame::GetLifeBox(signed char player, KfVectorNNGL* position)
{
    if (player != 0 && player != 1)
        return 0;
    const int lives = pGameMgr ? pGameMgr->life[int(player)] : -1;
    const int max = pConfigMgr ? pConfigMgr->GetLifeMax() : 0;
    // Without a game manager there is no count to raise.
    if (lives >= max || !pGameMgr)
        return 0;
    pGameMgr->life[int(player)] = lives + 1;
    if (g_pGameUI)
        g_pGameUI->UpdateAddLifeEffect(player, position);
    return 1;
}

// Advances the motion without looping and returns 1 once it stands on the last frame. With no
// model or motion it returns 0, so a caller waiting for the end never sees one.
int MotionPlay(HyObject3D* model, float speed)
{
    if (!model || !model->GetDrawState().motion)
        return 0;
    const float last = model->GetDrawState().motion->GetMaxMotionFrame();
    const float frame = model->GetDrawState().frame + Scale() * speed;
    // An overshoot is held at the end: with a last frame of 60, a step to 60.5 sets 60.
    if (frame >= last) {
        model->SetFrameMotion(last);
        return 1;
    }
    model->SetFrameMotion(frame);
    return 0;
}
