// The play of the slot machine: the pedals stop the reels, the window is
// judged and paid into the gauges, the camera swings, the lever and buttons
// move, and the next spin starts.
#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/pedal_owned.h"
#include "game/pedalgames/slot09/pedal_game09.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_object3d.h"

namespace {

constexpr int B = SLOT09_BANK;

// The ready view's step a frame (eye y, eye z, target y, target z) and the
// play view it stops at.
const float kReadyStep[4] = {-0.09043866f, -0.19862352f, -0.05220252f, -0.10927060f};
const float kPlayView[4] = {12.5813f, 10.8655f, 10.1813f, -14.1175f};
// The win swing's step a frame and the view it ends at.
const float kWinStep[4] = {0.10497681f, 0.23248765f, -0.0026201566f, 0.2499564f};
// This is the play view plus 30 win steps: for eye y, 12.5813 + 30 * 0.10497681 = 15.7306. Change
// the step, the play view or the count of 30 in Camera_LOOP_Move alone and the camera jumps when
// it snaps to this view.
const float kWinView[4] = {15.730604f, 17.840130f, 10.102695f, -6.618808f};

constexpr int kIdleMotion[2] = {106, 99};
constexpr int kPressMotion[2] = {112, 104};
// One row per player, like the two tables above; the three motions are handed to that player's
// pedal button in Shock during a penalty.
constexpr int kShock[2][3] = {{107, 109, 110}, {100, 102, 113}};
constexpr int kPayouts[7] = {2, 5, 10, 20, 30, 50, 100};
// A payout's branch in the payout trunk is this base plus the points, so a win of 20 plays branch
// 1020.
constexpr int kPayoutBranchBase = 1000;

// The float just below 0.2: what a win of 20 adds, whatever the level.
const float kTwentyAmount = std::nextafter(0.2f, 0.0f);

// Fixed mode with the eye at (0, w[0], w[1]) and the target at (0, w[2], w[3]).
void fixCamera(CCameraCtrl* cam, const float* w)
{
    if (!cam)
        return;
    cam->mode = 0;
    cam->restPos.Set(0.0f, w[0], w[1]);
    cam->restPos.w = 1.0f;
    cam->target.Set(0.0f, w[2], w[3]);
    cam->target.w = 1.0f;
}

int isPayout(int n)
{
    for (int p : kPayouts)
        if (p == n)
            return 1;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Camera.

void CPedalGame09::Camera_READY_Move(SharedPointer<CCameraCtrl> cam)
{
    // The view is applied before it is stepped, so a frame shows the values the previous one left.
    fixCamera(cam.Get(), readyCamera);
    const float s = FrameRateMgr_GetScale();
    for (int i = 0; i < 4; i++) {
        readyCamera[i] += s * kReadyStep[i];
        // Testing only for values below the play view works because all four steps are negative. A
        // step with a positive sign would need the opposite test.
        if (readyCamera[i] < kPlayView[i])
            readyCamera[i] = kPlayView[i];
    }
}

// Runs three stages in turn, each flag handing over to the next: winCameraOut, winHold,
// cameraBack. A penalty sets resultShown without winCameraOut, so the camera is then just held at
// playCamera.
void CPedalGame09::Camera_LOOP_Move(SharedPointer<CCameraCtrl> cam)
{
    if (!resultShown)
        return;
    fixCamera(cam.Get(), playCamera);
    const float s = FrameRateMgr_GetScale();
    if (winCameraOut) {
        cameraCounter = PedalAdvance(cameraCounter, s);
        for (int i = 0; i < 4; i++)
            playCamera[i] += s * kWinStep[i];
        // At scale 1 this is reached on the 31st frame. Writing the exact end view removes the
        // extra step and any error from uneven frame scales.
        if (cameraCounter > 30) {
            for (int i = 0; i < 4; i++)
                playCamera[i] = kWinView[i];
            winCameraOut = 0;
            winHold = 1;
        }
    } else if (winHold) {
        holdCounter = static_cast<int8_t>(PedalAdvance(holdCounter, s));
        if (holdCounter > 20) {
            cameraBack = 1;
            winHold = 0;
            holdCounter = 0;
        }
    } else if (cameraBack) {
        // The counter left by the way out, 31 at scale 1, is run down below 0, so the way back
        // takes about as long. The view is then set exactly to the play view, so no drift builds
        // up from win to win.
        cameraCounter = static_cast<int32_t>(static_cast<float>(cameraCounter) - s);
        for (int i = 0; i < 4; i++)
            playCamera[i] -= s * kWinStep[i];
        if (cameraCounter < 0) {
            for (int i = 0; i < 4; i++)
                playCamera[i] = kPlayView[i];
            cameraCounter = 0;
            cameraBack = 0;
            resultShown = 0;
            judged = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// Pedals.

void CPedalGame09::_PressStop(int p, int r)
{
    CSlot* reel = reels[r].Get();
    if (!reel || !reel->turning)
        return;
    reel->turning = 0;
    reel->stopping = 1;
    reel->GetNewStatus();
    if (CButton* b = buttons[SLOT09_BUTTON_PEDAL1 + p].Get()) {
        b->InitMotion(B, kPressMotion[p], 0.0f);
        b->looping = 0;
        // The press motion plays whole even when the motion before it had
        // reached its end.
        b->finished = 0;
        // Tells PlayFrame to put the idle motion back once this one has finished.
        pressMotion[p] = 1;
    }
    // Rewinds the side's flash button to its start frame and clears finished, so each accepted
    // press shows the flash from the beginning.
    if (CButton* f = buttons[SLOT09_BUTTON_FLASH1 + p].Get()) {
        f->frame = f->startFrame;
        f->finished = 0;
        if (f->model)
            f->model->SetFrameMotion(f->frame);
    }
    const CSlot* other = reels[1 - r].Get();
    // The other reel still turns, so this was the first stop: only a sound is played, a special
    // one if the jackpot symbol stands in any of the three rows. Judgement waits for the second
    // stop.
    if (other && other->turning) {
        const bool seven = reel->symbolAtStop == SLOT09_SYMBOL_JACKPOT || reel->symbolAfter == SLOT09_SYMBOL_JACKPOT ||
                           reel->symbolBefore == SLOT09_SYMBOL_JACKPOT;
        PedalSeStart(-1, seven ? PEDALGAME09_SE_SEVEN : PEDALGAME09_SE_REEL_STOP);
        return;
    }
    // Only requests the judgement. PlayFrame carries it out once neither reel has stopping set,
    // since the reels still have to run out.
    judgePending = 1;
    secondStopSe = 1;
    PedalSeStart(-1, PEDALGAME09_SE_REEL_STOP);
    // Stored as 1 or 2, so that 0 can mean nobody. With two players it decides who is paid for
    // most wins and which side's lamp blinks.
    if (playerMode == 2)
        lastStopper = p + 1;
}

// With two players this pedal owns the left reel. Alone, the first press stops the left reel and
// the next one the right.
void CPedalGame09::Ctrl_Player01()
{
    if (playerMode == 1 || !PedalPress(0))
        return;
    if (playerMode == 2) {
        _PressStop(0, 0);
        return;
    }
    const bool both = reels[0] && reels[1] && reels[0]->turning && reels[1]->turning;
    _PressStop(0, both ? 0 : 1);
}

// The mirror of player 1: with two players this pedal owns the right reel, and alone it stops the
// right reel first and then the left.
void CPedalGame09::Ctrl_Player02()
{
    if (playerMode == 0 || !PedalPress(1))
        return;
    if (playerMode == 2) {
        _PressStop(1, 1);
        return;
    }
    const bool both = reels[0] && reels[1] && reels[0]->turning && reels[1]->turning;
    _PressStop(1, both ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Judgement and payouts.

void CPedalGame09::_ComboPresent()
{
    for (int p = 0; p < 2; p++)
        if (PedalGame09_Present(playerMode, p))
            Combo(static_cast<signed char>(p));
}

void CPedalGame09::_BreakCombos()
{
    for (int p = 0; p < 2; p++) {
        if (!PedalGame09_Present(playerMode, p))
            continue;
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
    }
}

// The order of the tests is the rule of precedence. A three in either centre beats everything,
// even sevens in an outer row. Sevens and the penalty symbol 5 count in any row, the other pairs
// only in the centre. The pair of 6 is tested after the penalty, so fives in an outer row win over
// it.
void CPedalGame09::HitJudgement(int l, int r, int la, int ra, int lb, int rb)
{
    if (reelSeSlot >= 0)
        PedalSeStop(reelSeSlot);
    auto pair = [](int a, int b, int symbol) { return a == symbol && b == symbol; };
    int win = 0;
    int se = 0;
    if (l == SLOT09_SYMBOL_THREE) {
        // Threes in both centres pay 5, a single one on either side pays 2.
        win = r == SLOT09_SYMBOL_THREE ? 5 : 2;
        se = PEDALGAME09_SE_THREE;
    } else if (r == SLOT09_SYMBOL_THREE) {
        win = 2;
        se = PEDALGAME09_SE_THREE;
    } else if (pair(l, r, 7) || pair(la, ra, 7) || pair(lb, rb, 7)) {
        // The jackpot leaves lastResult alone, so no payout branch is started for it.
        // jackpotPending makes WaitForResume exchange the reels before the next spin.
        gaugeKey = PEDALGAME09_KEY_JACKPOT;
        winCameraOut = resultShown = judged = jackpotPending = 1;
        PedalSeStart(-1, PEDALGAME09_SE_WIN_BIG);
        _ComboPresent();
        return;
    } else if (pair(l, r, 2)) {
        win = 10;
        se = PEDALGAME09_SE_WIN_SMALL;
    } else if (pair(l, r, 4)) {
        win = 20;
        se = PEDALGAME09_SE_WIN_SMALL;
    } else if (pair(l, r, 0)) {
        win = 30;
        se = PEDALGAME09_SE_WIN_MIDDLE;
    } else if (pair(l, r, 1)) {
        win = 50;
        se = PEDALGAME09_SE_WIN_MIDDLE;
    } else if (pair(l, r, 5) || pair(la, ra, 5) || pair(lb, rb, 5)) {
        gaugeKey = PEDALGAME09_KEY_PENALTY;
        lastResult = PEDALGAME09_KEY_PENALTY;
        // winCameraOut stays clear, so a penalty has no camera swing and its wait can begin at
        // once.
        resultShown = judged = 1;
        PedalSeStart(-1, PEDALGAME09_SE_PENALTY);
        _BreakCombos();
        return;
    } else if (pair(l, r, 6)) {
        win = 100;
        se = PEDALGAME09_SE_WIN_BIG;
    } else {
        // gaugeKey is not written on a miss. It is still 0 from the end of the last judgement,
        // which IncreaseSuccessGauge ignores.
        lastResult = PEDALGAME09_NO_RESULT;
        judged = 1;
        _BreakCombos();
        return;
    }
    gaugeKey = win;
    lastResult = win;
    winCameraOut = resultShown = judged = 1;
    PedalSeStart(-1, se);
    _ComboPresent();
}

void CPedalGame09::IncreaseSuccessGauge(int key)
{
    if (key == PEDALGAME09_KEY_PENALTY) {
        if (penaltySeSlot >= 0)
            PedalSeStart(penaltySeSlot, PEDALGAME09_SE_PENALTY_SLOT);
        penaltyShown = 1;
        // Effects left over from an earlier penalty are ended first, because the same ids are used
        // again just below.
        for (int k : {1, 0})
            if (PedalEffectAlive(effectId[k]))
                PedalKillEffect(effectId[k]);
        PedalCreateEffect(effectId[1], B, 0, 9, ENV_LAYER_MAIN, 0.0f, 0.0f, 0.0f);
        for (int p = 0; p < 2; p++) {
            if (!PedalGame09_Present(playerMode, p))
                continue;
            PedalCreateEffect(effectId[0], B, 1, 10, ENV_LAYER_MAIN, s_buttonPos[p][0], s_buttonPos[p][1],
                              s_buttonPos[p][2]);
            PedalSeStart(-1, p == 0 ? PEDALGAME09_SE_PENALTY_P1 : PEDALGAME09_SE_PENALTY_P2);
        }
        return;
    }
    // A win adds its points divided by twice the level's divisor: with a divisor of 50, a win of
    // 10 adds 10 / 100 = 0.1. The divisor must not be 0. The win of 20 and the jackpot add fixed
    // amounts at every level.
    const float d2 = 2.0f * static_cast<float>(pointDivisor);
    float amount;
    int stars;
    switch (key) {
    case 2:
    case 5:
        amount = static_cast<float>(key) / d2;
        stars = 1;
        break;
    case 10:
        amount = 10.0f / d2;
        stars = 2;
        break;
    case 20:
        amount = kTwentyAmount;
        stars = 3;
        break;
    case 30:
        amount = 30.0f / d2;
        stars = 4;
        break;
    case 50:
        amount = 50.0f / d2;
        stars = 5;
        break;
    case 100:
        // Counts as 99 points, so with a divisor of 50 it adds 0.99 and not a whole 1.
        amount = 99.0f / d2;
        stars = 5;
        break;
    case PEDALGAME09_KEY_JACKPOT:
        amount = 0.5f;
        stars = 5;
        break;
    default:
        return;
    }
    int receives[2] = {0, 0};
    if (playerMode == 0) {
        receives[0] = 1;
    } else if (playerMode == 1) {
        receives[1] = 1;
    } else if (key == 2) {
        receives[0] = reels[0] && reels[0]->resultSymbol == SLOT09_SYMBOL_THREE;
        receives[1] = reels[1] && reels[1]->resultSymbol == SLOT09_SYMBOL_THREE;
    } else if (key == PEDALGAME09_KEY_JACKPOT) {
        receives[0] = receives[1] = 1;
    } else if (lastStopper == 1 || lastStopper == 2) {
        // Other wins go to the player who stopped the second reel; with lastStopper at 0 nobody is
        // paid.
        receives[lastStopper - 1] = 1;
    }
    for (int p = 0; p < 2; p++) {
        if (!receives[p])
            continue;
        KfVectorNNGL at;
        at.Set(s_starPos[p][0], s_starPos[p][1], s_starPos[p][2]);
        at.w = 1.0f;
        IncSuccessGauge(static_cast<signed char>(p), amount, &at, 0, stars, 0);
    }
}

// Builds a fresh trunk for each judgement, so the payout effect starts from its beginning. If the
// package is missing or not loaded, the old trunk is still removed and none replaces it.
void CPedalGame09::_RestartPayoutTrunk()
{
    PedalDelete(payoutTrunk);
    if (!payoutPackage || !payoutPackage->IsLoaded())
        return;
    CTrunk* trunk = new CTrunk(1.0f);
    trunk->Start(payoutPackage->GetDataInst(), 0, nullptr, payoutPackage->GetMomServer(),
                 payoutPackage->GetLightServer());
    // All payout branches are put to sleep before the one that was won is started, so only that
    // one plays: 50 starts branch 1050. A miss, a penalty or a jackpot starts none.
    for (int n : kPayouts)
        trunk->SleepBranch(kPayoutBranchBase + n);
    if (isPayout(lastResult))
        trunk->StartBranch(kPayoutBranchBase + lastResult, 1);
    payoutTrunk = trunk;
}

// ---------------------------------------------------------------------------
// The wait between spins.

void CPedalGame09::_NextSpin()
{
    lastResult = PEDALGAME09_NO_RESULT;
    spinRestart = 1;
    judged = 0;
    spinWait = 0;
    leverState = 1;
    lastStopper = 0;
}

// Rotation and counter move together, so the lever goes back the way it came. At scale 1 it turns
// 336 units a frame and reverses at a count of 15, which is 15 * 336 = 5040 units, then again at
// 0.
void CPedalGame09::_SwingLever(CMachine* l)
{
    if (!l)
        return;
    const float s = FrameRateMgr_GetScale();
    if (leverState == 1) {
        if (l->rotation.x >= SLOT09_FULL_TURN)
            l->rotation.x -= SLOT09_FULL_TURN;
        l->rotation.x = static_cast<int32_t>(static_cast<float>(l->rotation.x) + 336.0f * s);
        leverCounter = PedalAdvance(leverCounter, s);
    } else if (leverState == 2) {
        l->rotation.x = static_cast<int32_t>(static_cast<float>(l->rotation.x) - 336.0f * s);
        leverCounter = static_cast<int32_t>(static_cast<float>(leverCounter) - s);
    }
    if (leverCounter >= 15)
        leverState = 2;
    else if (leverCounter <= 0)
        leverState = 1;
}

void CPedalGame09::WaitForResume(SharedPointer<CMachine> leverPiece)
{
    // The wait stands still while the camera swings out or back. The hold between the two does not
    // stop it, so those frames already count towards the 30.
    if (!judged || winCameraOut || cameraBack)
        return;
    for (auto& r : reels)
        if (r && r->turning)
            return;
    // Kept in a local because the penalty branch clears penaltyShown, and the lever test at the
    // end still needs the value from the start of the frame.
    const bool penalty = penaltyShown != 0;
    const int32_t next = PedalAdvance(spinWait, FrameRateMgr_GetScale());
    if (!penalty) {
        if (next < 30) {
            spinWait = next;
        } else {
            _NextSpin();
            PedalSeStart(reelSeSlot, PEDALGAME09_SE_REELS_START);
            // After a jackpot both reels are replaced by ones with other strips. This comes before
            // the boost is set, so that the new reels receive it.
            if (jackpotPending) {
                for (int r = 0; r < 2; r++) {
                    SharedPointer<CSlot> reel = ObjectFactory::GetObject<CSlot>();
                    if (reel) {
                        reel->LoadObject(0, r == 0 ? g_SlotStripAfterJackpot.leftModel
                                                   : g_SlotStripAfterJackpot.rightModel);
                        reel->position.Set(s_reelPos[r][0], s_reelPos[r][1], s_reelPos[r][2]);
                        reel->position.w = 1.0f;
                        reel->InitSlotType(r == 0 ? g_SlotStripAfterJackpot.left : g_SlotStripAfterJackpot.right);
                        // The new reel must be at rest here: the restart in PlayFrame inverts
                        // turning, so a reel created turning would be stopped by it.
                        reel->turning = 0;
                        reel->stopping = 1;
                    }
                    reels[r] = reel;
                }
                jackpotPending = 0;
            }
            for (int r = 0; r < 2; r++)
                if (reels[r])
                    reels[r]->boost = r == 0 ? 544 : 512;
        }
    } else if (lastResult == PEDALGAME09_KEY_PENALTY) {
        if (next < 180) {
            spinWait = next;
        } else {
            _NextSpin();
            penaltyShown = 0;
            for (int p = 0; p < 2; p++) {
                CButton* b = buttons[SLOT09_BUTTON_PEDAL1 + p].Get();
                if (!b)
                    continue;
                b->InitMotionLastFrame(B, kIdleMotion[p]);
                b->looping = 1;
                // The shock fields are reset along with the idle motion, so the next penalty does
                // not carry on from this one's state.
                b->shockCount = 0;
                b->shockDone = 0;
                b->shockState = 6;
            }
            PedalSeStart(reelSeSlot, PEDALGAME09_SE_REELS_START);
            if (penaltySeSlot >= 0)
                PedalSeStop(penaltySeSlot);
            for (int k : {1, 0})
                if (PedalEffectAlive(effectId[k]))
                    PedalKillEffect(effectId[k]);
            for (int r = 0; r < 2; r++)
                if (reels[r])
                    reels[r]->boost = r == 0 ? 544 : 512;
        }
    }
    // Plays the waiting sound once per spin, on the first frame that gets past the checks above;
    // after a win that is when the outward swing has ended.
    if (secondStopSe) {
        PedalSeStart(-1, PEDALGAME09_SE_WAIT);
        secondStopSe = 0;
    }
    // In a penalty the lever stays still until the wait reaches 148 of its 180 frames.
    if (!penalty || spinWait >= 148)
        _SwingLever(leverPiece.Get());
}

// ---------------------------------------------------------------------------
// The play frame.

void CPedalGame09::PlayFrame()
{
    const float s = FrameRateMgr_GetScale();
    // On the first play frame only, both pedal buttons are put into their looping idle motion.
    if (!playStarted) {
        playStarted = 1;
        for (int p = 0; p < 2; p++) {
            if (CButton* b = buttons[SLOT09_BUTTON_PEDAL1 + p].Get()) {
                b->InitMotionLastFrame(B, kIdleMotion[p]);
                b->looping = 1;
            }
        }
    }
    for (int p = 0; p < 2; p++) {
        CButton* b = buttons[SLOT09_BUTTON_PEDAL1 + p].Get();
        if (b && pressMotion[p] && b->finished) {
            b->InitMotionLastFrame(B, kIdleMotion[p]);
            b->looping = 1;
            pressMotion[p] = 0;
        }
    }
    // Pedals are read before the reels are moved, so a press takes effect on the reel in this same
    // frame.
    Ctrl_Player01();
    Ctrl_Player02();
    for (auto& d : displays)
        if (d)
            d->RotateUV(-0.012f, 0.0f);
    for (int p = 0; p < 2; p++) {
        CButton* b = buttons[SLOT09_BUTTON_PEDAL1 + p].Get();
        if (!b)
            continue;
        // During a penalty the shock motions replace the normal update of the pedal buttons, until
        // WaitForResume clears penaltyShown.
        if (penaltyShown && lastResult == PEDALGAME09_KEY_PENALTY)
            b->Shock(kShock[p][0], kShock[p][1], kShock[p][2], 2);
        else
            b->UpdateMotionFrame(1.0f, 0, 0);
    }
    if (buttons[SLOT09_BUTTON_FLASH1])
        buttons[SLOT09_BUTTON_FLASH1]->UpdateMotionFrame(26.0f, 0, 0);
    if (buttons[SLOT09_BUTTON_FLASH2])
        buttons[SLOT09_BUTTON_FLASH2]->UpdateMotionFrame(1.0f, 0, 0);
    // The freeze also holds the ornament button and the machine's scrolling texture, not just the
    // reels.
    if (!reelsFrozen) {
        for (auto& r : reels) {
            if (!r)
                continue;
            r->NormalRotate(reelSpeed);
            r->SlowRotate(256);
        }
        if (buttons[SLOT09_BUTTON_ORNAMENT])
            buttons[SLOT09_BUTTON_ORNAMENT]->UpdateMotionFrame(1.0f, 0, 0);
        if (machine)
            machine->RotateUV(0.0f, 0.05f);
    }
    // The order matters: HitJudgement sets gaugeKey and lastResult, the gauge step uses the key,
    // and the trunk restart uses lastResult. Clearing gaugeKey keeps a later miss from paying this
    // win again, and clearing judgePending limits it to one judgement a spin.
    if (judgePending && reels[0] && reels[1] && !reels[0]->stopping && !reels[1]->stopping) {
        const CSlot& l = *reels[0];
        const CSlot& r = *reels[1];
        HitJudgement(l.resultSymbol, r.resultSymbol, l.symbolAfter, r.symbolAfter, l.symbolBefore, r.symbolBefore);
        IncreaseSuccessGauge(gaugeKey);
        gaugeKey = 0;
        judgePending = 0;
        _RestartPayoutTrunk();
    }
    if (payoutTrunk && payoutPackage) {
        payoutTrunk->ServerExec(s);
        payoutTrunk->ServerPostExec();
    }
    // The camera runs first because it changes the flags that WaitForResume tests.
    Camera_LOOP_Move(camera);
    WaitForResume(lever);
    if (spinRestart) {
        for (auto& r : reels) {
            if (!r)
                continue;
            // WaitForResume requests a restart only when no reel turns, so the inversion starts
            // both. The symbols become -1, which matches no winning pair, until the reels are
            // stopped again.
            r->turning = !r->turning;
            r->resultSymbol = r->symbolAfter = r->symbolBefore = -1;
        }
        spinRestart = 0;
    }
}
