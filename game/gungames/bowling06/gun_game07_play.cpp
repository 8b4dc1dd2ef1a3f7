// The bowling game's rules: set-up, the per-frame work by phase, the play
// step, shots on the ball, the throw and rack cycle, sub-phases, scoring and
// the big one at the lane end.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "game/gungames/gun_fx.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"

namespace {

HyObject3D* Object(int n) { return DataMgr_GetObject3D(GUN07_BANK, n); }
HyMotion* Item(int n) { return DataMgr_GetMotion(GUN07_BANK, n); }
// A missing motion counts as starting at frame 0, so callers need no test of their own.
float StartOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }

// A model with a motion from its start frame.
void Animate(G07Anim* a, HyObject3D* model, HyMotion* motion)
{
    // The model and motion are stored even when one of them is null; the model is touched only
    // when both exist. The motion goes in before the frame, since the frame refers to it.
    a->model = model;
    a->motion = motion;
    a->frame = StartOf(motion);
    if (model && motion) {
        model->SetMotion(motion);
        model->SetFrameMotion(a->frame);
    }
}
// Swaps the motion on the model already held, so Animate must have given the slot its model first.
void Restart(G07Anim* a, HyMotion* motion) { Animate(a, a->model, motion); }
void Show(const G07Anim& a)
{
    if (a.model && a.model->GetDrawState().motion)
        a.model->SetFrameMotion(a.frame);
}

void Se(int id) { mg::Calls().seStart(-1, id, 1.0f); }

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

float CGunGame07::Step() const { return gaugeStep[level >= 0 && level < 16 ? level : 0]; }

// Recovers the pin target from the gauge step: a target of 20 gives a step of 0.025, and 0.5 /
// 0.025 is 20 again. Rounding matters, as a quotient just below the whole number would lose a pin
// if cut off. Init must have filled gaugeStep before this is called.
int32_t CGunGame07::TargetPins() const { return int32_t(std::lround(0.5f / Step())); }

void CGunGame07::_fog(bool on, float nearDist, float farDist)
{
    // The member is updated before the environment is looked up, so it holds the wanted distance
    // even when there is no attribute to write to.
    fogFar = on ? farDist : 0.0f;
    if (!g_EnvMgr)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    HyAttribute* a = env ? env->GetCurrentAttribute() : nullptr;
    if (!a)
        return;
    if (!on) {
        a->m_control &= ~uint32_t(HY_ATTR_FOG);
        return;
    }
    a->m_control |= HY_ATTR_FOG;
    a->m_fogNear = nearDist;
    a->m_fogFar = farDist;
    a->m_fogNearAmount = 0.0f;
    a->m_fogFarAmount = 100.0f;
    a->m_fogColor = 0xFFFFCCu;
}

// Moves the far distance alone and leaves the fog bit and the other fog values as _fog set them,
// so _fog(true, ...) has to come first.
void CGunGame07::_fogFar(float farDist)
{
    fogFar = farDist;
    if (!g_EnvMgr)
        return;
    if (HyEnv* env = g_EnvMgr->SetEnv(5))
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->m_fogFar = farDist;
}

void CGunGame07::InitLifeBox()
{
    lifeBoxPos = KfVectorPoint(20.0f, 2.2f, -220.0f);
    lifeBoxTime = -100;
    lifeBoxRadius = 2.0f;
    lifeBoxWindow = int32_t(60 + KfRandomI(31));
    lifeBoxShown = 1;
}

void CGunGame07::Init()
{
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(5);
    targetValueShown = 0;
    resultTimer = 0;
    _fog(true, 100.0f, 1600.0f);
    // Half the gauge is shared out over the target, so reaching it with single pins adds 0.5. The
    // two-player table is used only in mode 2. This must precede the TargetPins call at the end of
    // Init.
    for (int l = 0; l < 16; l++)
        gaugeStep[l] = 0.5f / float(playerMode == 2 ? kTargetTwo[l] : kTargetOne[l]);
    rackNumber = 0;
    boardPosition = KfVectorPoint(0.0f, 22.0f, -110.0f);
    pinsThisThrow = rackTotal = firstThrowPins = secondThrowPins = 0;
    firstPlayerCredited = secondPlayerCredited = 0;
    InitLifeBox();
    lifeBoxEffectPending = 1;
    InitCombo();
    _lights();
    cameraOffset = -310.0f;
    firstPlayerIn = playerMode == 0 || playerMode == 2;
    secondPlayerIn = playerMode == 1 || playerMode == 2;
    firstPlayerBallHits = secondPlayerBallHits = 0;
    init_cse();
    // With this set, allDown at 0 and firstThrowOfRack at 0, the Reset below starts rack 1 as a
    // first throw and clears any combo.
    noPinThisThrow = 1;
    allDown = 0;
    throwState = 0;
    cameraPosition[0] = 0.0f;
    cameraPosition[1] = 11.0f;
    cameraPosition[2] = 45.0f;
    bigOneSpeed = 0.0f;

    Animate(&bigOne, Object(13), Item(95));
    bigOneState = 0;
    Animate(&pair, Object(14), Item(98));
    Animate(&swap, Object(15), Item(99));
    settleTimer = 0;
    introStarted = 0;
    firstThrowOfRack = 0;
    Animate(&sideA, Object(8), Item(92));
    Animate(&reaction, Object(4), Item(107));
    Animate(&sideB, Object(38), Item(101));
    boardMotion = Item(108);
    boardFrame = StartOf(boardMotion);
    boardMotionSpeed = 0.0f;
    boardFrameModelA = Object(74);
    boardFrameModelB = Object(75);
    boardBaseModel = Object(59);
    for (HyObject3D* m : {boardFrameModelA, boardFrameModelB, boardBaseModel})
        if (m && boardMotion) {
            m->SetMotion(boardMotion);
            m->SetFrameMotion(boardFrame);
        }
    for (int k = 0; k < 11; k++) {
        firstThrowDigits[k] = Object(27 + k);
        secondThrowDigits[k] = Object(62 + k);
        rackTotalDigits[k] = Object(16 + k);
    }
    for (int k = 0; k < 9; k++)
        rackNumberDigits[k] = Object(39 + k);
    firstThrowDigit = firstThrowDigits[0];
    secondThrowDigit = secondThrowDigits[0];
    rackTotalDigit = rackTotalDigits[0];
    rackNumberDigit = rackNumberDigits[0];

    // A set-up after a join replaces the bodies of the earlier play.
    delete ball;
    // Reset deletes this ball and, for a new rack, these pins and builds them again. It relies on
    // the pointers being valid or null, and leaves the final set in place.
    ball = new Cball(ballSeSlot);
    for (Ctarget*& p : pins) {
        delete p;
        p = new Ctarget();
    }
    Reset();
    gaugeSteps = TargetPins();
}

// ---------------------------------------------------------------------------
// Per frame

void CGunGame07::Main()
{
    // While paused the game's own work is skipped, but the base class still runs.
    if (mg::Paused()) {
        CMiniGame::Main();
        return;
    }
    const float s = mg::Scale();
    switch (phase) {
    case MG_INIT:
        resultStarted = 0;
        Init();
        break;
    case MG_RETRYBONUS:
    case MG_READY:
    case MG_LOOP:
        Update();
        break;
    case MG_SUCCESS:
        if (!resultStarted) {
            if (ballSeSlot >= 0)
                mg::seStop(ballSeSlot);
            Restart(&reaction, Item(107));
            resultStarted = 1;
            Se(GUN07_SE_SUCCESS);
        }
        resultTimer += 1;
        // For the first 45 frames of success the lane goes on playing through Update. After that
        // the end camera takes over and only the scenery moves.
        if (resultTimer > 45)
            endCamera = 1;
        // The result never falls below 0, so a lead-in offset that is still negative is cut to 0
        // here.
        cameraOffset = cameraOffset - s > 0.0f ? cameraOffset - s : 0.0f;
        if (endCamera)
            play_other();
        else
            Update();
        endWorkDone = 1;
        break;
    case MG_FAILED:
        if (!resultStarted) {
            if (ballSeSlot >= 0)
                mg::seStop(ballSeSlot);
            Restart(&reaction, Item(100));
            resultStarted = 1;
            endCamera = 1;
            Se(GUN07_SE_FAILED);
        }
        play_other();
        endWorkDone = 1;
        break;
    case MG_RESULT:
    case MG_CLOSE:
        play_other();
        break;
    case MG_CLEAR:
        // The fog is switched off on the shared attribute before the objects go, so it does not
        // stay on for whatever is drawn next.
        _fog(false, 0.0f, 0.0f);
        _freeObjects();
        mg::killAllEffects();
        break;
    default:
        break;
    }
    CMiniGame::Main();
}

void CGunGame07::Update()
{
    // Shots count only while a ball is under way. They are taken before ball->Move, so a hit
    // changes the ball's motion in the same frame.
    if (throwState == 1 && phase == MG_LOOP)
        Player_input();
    if (!targetValueShown) {
        init_target_value(TargetPins());
        targetValueShown = 1;
    }
    if (!introStarted) {
        Se(GUN07_SE_INTRO);
        GunFx_Create(GUN07_FX_INTRO, GUN07_BANK, 6, 13, 5, 1, KfVectorPoint(0.0f, 0.0f, 0.0f), 0);
        GunFx_Calls().setScl(GUN07_FX_INTRO, KfVectorDirection(2.0f, 2.0f, 2.0f));
        introStarted = 1;
    }
    if (ball)
        ball->Move(firstPlayerCredited != 0, secondPlayerCredited != 0);
    // This may call Reset, which replaces the ball and possibly the pins. Do not hold a pointer to
    // either across this call.
    state_control();
    // Two passes per frame let a push travel further along the rack. Each pin is moved right after
    // its own test, so the pins behind it in the array already see its new place.
    for (int pass = 0; pass < 2; pass++) {
        for (Ctarget* p : pins) {
            if (!p || !p->active)
                continue;
            p->Hit(pins, ball);
            if (p->creditPending) {
                // Cleared before crediting, so a pin pays once although the loop visits it twice
                // per frame. noPinThisThrow at 0 makes the next Reset keep the combos.
                p->creditPending = 0;
                CreditPin(*p);
                noPinThisThrow = 0;
                pinsThisThrow += 1;
            }
            p->Integrate();
        }
    }
    check_strike();
    Big_one();
    play_other();
    play_sb();
    draw_cse();
    // Worked out at the end, so the pins and ball of this frame used the flags of the frame
    // before. The first player needs strictly more hits on the ball to take the credit; otherwise
    // it goes to the second.
    firstPlayerCredited = firstPlayerBallHits > secondPlayerBallHits;
    secondPlayerCredited = !firstPlayerCredited;
}

// Returns 0 or 1, or -1 when neither flag is set in mode 2, as between Init and the end of the
// first Update. Callers must test for -1 before using it as a player number.
int CGunGame07::CreditedPlayer() const
{
    if (playerMode == 2)
        return firstPlayerCredited ? 0 : (secondPlayerCredited ? 1 : -1);
    return firstPlayerIn ? 0 : 1;
}

void CGunGame07::CreditPin(const Ctarget& pin)
{
    const int p = CreditedPlayer();
    if (p < 0)
        return;
    // A copy, because the gauge call takes a pointer to a vector it may change and the pin is
    // const here.
    KfVectorNNGL at = pin.position;
    IncSuccessGauge(static_cast<signed char>(p), Step(), &at, 0, 1, 0);
    Combo(static_cast<signed char>(p));
}

// ---------------------------------------------------------------------------
// Shots

bool CGunGame07::BallScreenX(float* sx) const { return ball && GunFx_Calls().screenX(&ball->position, sx); }

bool CGunGame07::AimScreenX(int player, float* x) const { return GunFx_Calls().aimX(player, x); }

void CGunGame07::Player_input()
{
    if (!ball)
        return;
    // Shots push hardest in sub-phase 0 and weakest outside 0 and 2. With two players each shot
    // counts half, so both together push about as hard as one.
    float k = subPhase == 0 ? 2.0f : (subPhase == 2 ? 1.0f : 0.5f);
    if (playerMode == 2)
        k *= 0.5f;
    for (int p = 0; p < 2; p++) {
        if (!(p == 0 ? firstPlayerIn : secondPlayerIn))
            continue;
        const signed char player = static_cast<signed char>(p);
        if (!mg::InputEnabled() || !mg::Playing(p) || !Input_GunPressSub(player))
            continue;
        // A shot without an aim ray, or at a ball that does not project,
        // misses.
        IzCollisionLine ray = {};
        if (!GunFx_Calls().aimRay(p, &ray.pos, &ray.vec))
            continue;
        // Tested before the ball, because a miss on the ball ends this player's turn below. A shot
        // that takes the box goes on to the ball test as well.
        if (GunFx_LifeBoxOpen(timeLeft, lifeBoxTime, lifeBoxWindow, lifeBoxShown) &&
            GunFx_LifeBoxShot(p, lifeBoxPos, lifeBoxRadius)) {
            GetLifeBox(player, &lifeBoxPos);
            lifeBoxShown = 0;
        }
        if (IzCollisionDistanceP2L(&ball->position, &ray, nullptr) > ball->radius)
            continue;
        float sx = 0.0f, c = 0.0f;
        if (!BallScreenX(&sx))
            continue;
        if (!AimScreenX(p, &c))
            c = 0.0f;
        // The sideways distance from the ball's centre on screen steers. With k = 2 and dx = 0.02,
        // x changes by -0.072 and z by -0.36. A centred shot gives the full -0.6 in z, at dx =
        // 0.05 nothing is left, and further out the term turns positive and slows the ball.
        const float dx = c - sx;
        ball->velocity.x -= (dx * 0.3f / 0.05f) * 0.3f * k;
        ball->velocity.z -= k * (0.05f - std::fabs(dx)) * 0.3f / 0.05f;
        GunFx_Kill(GUN07_FX_HIT);
        GunFx_Play(GUN07_FX_HIT, GUN07_BANK, 3, 10, 5, ball->position);
        GunFx_Calls().setScl(GUN07_FX_HIT, KfVectorDirection(0.5f, 0.5f, 0.5f));
        (p == 0 ? firstPlayerBallHits : secondPlayerBallHits) += 1;
    }
}

// ---------------------------------------------------------------------------
// Throws and racks

void CGunGame07::Reset()
{
    firstPlayerBallHits = secondPlayerBallHits = 0;
    // A throw opens a new rack if the last one was cleared or was the second throw. Otherwise
    // firstThrowOfRack becomes 0 and the standing pins get their second throw.
    const bool newRack = allDown || !firstThrowOfRack;
    firstThrowOfRack = newRack;
    pinsThisThrow = 0;
    if (newRack) {
        rackNumber += 1;
        firstThrowPins = secondThrowPins = rackTotal = 0;
    }
    // Must follow the rack count, which it tests, and precede the sub-phase test below, which sets
    // where the ball and the board start.
    phase_manage();
    boardPosition = KfVectorPoint(-6.0f, 22.0f, -145.0f);
    boardMotionSpeed = 1.0f;
    boardFrame = StartOf(boardMotion);
    if (noPinThisThrow) {
        combo[0] = combo[1] = 0;
        if (g_pGameUI) {
            g_pGameUI->DestroyCombo(0);
            g_pGameUI->DestroyCombo(1);
        }
    }
    noPinThisThrow = 1;
    delete ball;
    ball = new Cball(ballSeSlot);
    if (subPhase == 0) {
        ball->position.z -= 80.0f;
        boardPosition.z -= 80.0f;
        // The matrix is corrected by hand because the position was changed after the ball was
        // built; element 14 is its z translation.
        ball->translation.m[14] = ball->position.z;
    }
    for (int i = 0; i < GUN07_PIN_NUM; i++) {
        if (newRack) {
            delete pins[i];
            pins[i] = new Ctarget();
        } else if (pins[i] && pins[i]->knocked) {
            // The pin stays in the array with its knocked flag, and only its drawing and motion
            // stop. check_strike reads that flag for inactive pins too, which is how a spare is
            // found.
            pins[i]->active = 0;
        }
        if (!pins[i])
            continue;
        pins[i]->index = i;
        pins[i]->PlaceAt(KfVectorPoint(2.0f * all_x[i], 2.0f * all_y[i] + 1.0f, 2.0f * all_z[i] - 360.0f));
    }
    Restart(&bigOne, Item(95));
    bigOneState = 0;
    pair.frame = StartOf(pair.motion);
    swap.frame = StartOf(swap.motion) + 30.0f;
    throwState = 1;
    startSePlayed = returnSePlayed = startSe2Played = 0;
    settleTimer = 0;
    bigOneSpeed = 0.0f;
    // Cleared only with a fresh rack. While it is set, check_strike returns early and cannot pay
    // the same rack twice.
    if (newRack)
        allDown = 0;
    endCamera = 0;
    Ctarget::s_StrikeSEFlag = 1;
    backdropSwapped = 0;
    ballReturned = 0;
}

// Drives the throw by the ball's z: past -300 the big one starts moving, past -350 the throw ends
// and the settle time begins in the same frame.
void CGunGame07::state_control()
{
    if (ball && ball->position.z < -300.0f)
        bigOneSpeed = 0.7f;
    if (ball && ball->position.z < -350.0f && throwState == 1) {
        throwState = 2;
        boardPosition = KfVectorPoint(-6.0f, 22.0f, -350.0f);
        boardMotionSpeed = 1.0f;
        boardFrame = StartOf(boardMotion);
    }
    if (throwState == 2) {
        if (phase == MG_SUCCESS) {
            // State 4 matches none of the tests here, so no Reset comes during success to clear
            // endCamera or set up another throw.
            throwState = 4;
        } else {
            settleTimer = int32_t(float(settleTimer) + mg::Scale());
            // The pause gives the pins and the big one time to finish. At scale 1, Reset comes
            // when the timer reaches 121.
            if (settleTimer > 120)
                Reset();
        }
    }
    // Last, so that it follows the new ball if Reset has just replaced it.
    Camera_set();
}

// Called by Reset once per throw. Sub-phase 0 ends with rack 2 and sub-phase 2 with rack 3, and
// the far fog distance grows from 600 to 800 and then 1600 to open up the view.
void CGunGame07::phase_manage()
{
    if (subPhase == 0) {
        _fog(true, 100.0f, 600.0f);
        if (rackNumber >= 2) {
            ChangePhase();
            _fogFar(800.0f);
        }
    }
    if (subPhase == 2 && rackNumber >= 3) {
        _fogFar(1600.0f);
        ChangePhase();
    }
}

// ---------------------------------------------------------------------------
// Scoring and the big one

namespace {

// One sign's step: on while its frame is below the bank's end.
void SignStep(CCsPlayer* sign, CellSprite::CScene* scene, float* frame)
{
    // A missing scene gives -1, so the comparison fails and the sign is left alone.
    const int end = scene ? CsGetEndFrame(sign) : -1;
    if (*frame < float(end)) {
        *frame += mg::Scale();
        sign->SetFrame(*frame);
        sign->CalcScene(false);
    }
}

}  // namespace

void CGunGame07::check_strike()
{
    SignStep(&cseSprite[G07_SIGN_SPARE], cseScene[G07_SIGN_SPARE], &spareFrame);
    SignStep(&cseSprite[G07_SIGN_STRIKE], cseScene[G07_SIGN_STRIKE], &strikeFrame);
    if (allDown)
        return;
    // One standing or missing pin ends the check. Inactive pins are included on purpose, since
    // they fell on the first throw.
    for (const Ctarget* p : pins)
        if (!p || !p->knocked)
            return;
    const bool strike = firstThrowOfRack != 0;
    const int player = CreditedPlayer();
    if (player >= 0 && ball) {
        KfVectorNNGL at = ball->position;
        // A bonus on top of the single step each pin has already paid. With a target of 20 the
        // step is 0.025, so a strike adds 0.075 and a spare 0.05.
        IncSuccessGauge(static_cast<signed char>(player), Step() * (strike ? 3.0f : 2.0f), &at, 0, 1, 0);
    }
    allDown = 1;
    if (strike) {
        // Frame 0 is below the end frame, so SignStep and draw_cse pick the sign up again from the
        // start.
        strikeFrame = 0.0f;
        Se(GUN07_SE_STRIKE_A);
        Se(GUN07_SE_STRIKE_B);
    } else {
        spareFrame = 0.0f;
        Se(GUN07_SE_SPARE_A);
        Se(GUN07_SE_SPARE_B);
    }
}

// Three motions in a row: 0 plays the first once, 1 repeats the second until the ball is far
// enough, 2 plays the third and throws the ball back. All of them advance by bigOneSpeed, so
// nothing moves until state_control raises it from 0.
void CGunGame07::Big_one()
{
    const float s = mg::Scale();
    const float last = bigOne.motion ? bigOne.motion->GetMaxMotionFrame() - 1.0f : 0.0f;
    switch (bigOneState) {
    case 0:
        if (bigOneSpeed != 0.0f) {
            if (!startSePlayed) {
                Se(GUN07_SE_BIG_A);
                startSePlayed = 1;
            }
            if (!startSe2Played) {
                Se(GUN07_SE_BIG_B);
                startSe2Played = 1;
            }
        }
        bigOne.frame += s * bigOneSpeed;
        if (bigOne.motion && bigOne.frame > last) {
            Restart(&bigOne, Item(96));
            bigOneState = 1;
        }
        break;
    case 1:
        bigOne.frame += s * bigOneSpeed;
        if (bigOne.motion && bigOne.frame > last) {
            // The middle motion repeats while the ball is still short of z = -380. Without a ball
            // the last motion starts at once.
            if (ball && ball->position.z > -380.0f) {
                bigOne.frame = StartOf(bigOne.motion);
            } else {
                Restart(&bigOne, Item(97));
                bigOneState = 2;
            }
        }
        break;
    case 2: {
        bigOne.frame += s * bigOneSpeed;
        if (bigOne.frame > last)
            bigOne.frame = last;
        const float start = StartOf(bigOne.motion);
        if (bigOne.frame > start + 25.0f) {
            if (!returnSePlayed) {
                Se(GUN07_SE_RETURN);
                returnSePlayed = 1;
            }
            backdropSwapped = 1;
        }
        // ballReturned makes this happen once per throw; Reset clears it. From here on Draw uses
        // the return model and Camera_set holds the eye at -310.
        if (bigOne.frame > start + 60.0f && !ballReturned && ball) {
            ball->returnModel = Object(1);
            ball->returnMotion = Item(91);
            ball->returnFrame = StartOf(Item(92));
            if (ball->returnModel && ball->returnMotion)
                ball->returnModel->SetMotion(ball->returnMotion);
            ball->position = KfVectorPoint(0.0f, 5.2f, -400.0f);
            // The positive z speed sends the ball from -400 back towards the camera. The sideways
            // draw is shifted by half its span so that it can go either way.
            ball->velocity = KfVectorDirection(KfRandom(0.6f) - 0.3f, KfRandom(0.4f) + 0.8f, KfRandom(1.0f) + 2.0f);
            ballReturned = 1;
            Restart(&reaction, Item(107));
            Se(GUN07_SE_THROW_BACK);
        }
        break;
    }
    default:
        break;
    }
    if (ballReturned && ball) {
        ball->returnFrame += 1.0f;
        if (ball->returnModel && ball->returnModel->GetDrawState().motion)
            ball->returnModel->SetFrameMotion(ball->returnFrame);
    }
    // Both play once and rest on their last frame, in step with the big one. At speed 0 they stand
    // still.
    for (G07Anim* a : {&pair, &swap}) {
        const float end = a->motion ? a->motion->GetMaxMotionFrame() : 0.0f;
        if (a->frame < end - bigOneSpeed)
            a->frame += s * bigOneSpeed;
        else
            a->frame = end;
    }
    // The frames were changed only in the G07Anim records above; this hands them to the models
    // before drawing.
    Show(bigOne);
    Show(pair);
    Show(swap);
}
